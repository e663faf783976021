#!/usr/bin/env bash
# Formats the project's C++ sources with the clang-format that scripts/setup.sh installs.
#   scripts/format.sh            reformat every tracked and new source file in place
#   scripts/format.sh FILE...    reformat these files
#   scripts/format.sh --check    change nothing; list the files that differ and exit 1 if any do
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "format: $formatter is missing; run scripts/setup.sh" >&2
  exit 2
fi

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

files=("$@")
if ((${#files[@]} == 0)); then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' | grep -v '^build/' |
    while read -r f; do [[ -f $f ]] && echo "$f"; done)
fi

if ((check == 0)); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i --style=file
  exit 0
fi

differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  'clang-format-14 --style=file "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
if [[ -n "$differ" ]]; then
  echo "format: these files differ from .clang-format (run scripts/format.sh):" >&2
  printf '  %s\n' $differ >&2
  exit 1
fi
echo "format: every source file follows .clang-format"
