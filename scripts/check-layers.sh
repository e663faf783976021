#!/usr/bin/env bash
# Checks every #include of the project's sources against the layer table in docs/ARCHITECTURE.md
# (rows "| `folder` | `a`, `b/*` |" between the "layers:begin" and "layers:end" markers): a file
# belongs to the deepest folder with a row, and may include its own folder and the folders its row
# names ("b/*" names every folder under b/), never another folder's internal/ headers. A source
# outside every row, and an include of a project file outside every row, fail too, so a new folder
# gets a row before it gets code. Tests, benchmarks and fuzz targets may include anything.
# Exit status 1 lists each include against the table; 2 means the table is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

table=docs/ARCHITECTURE.md
rows=$(awk '/<!-- layers:begin -->/{on=1; next} /<!-- layers:end -->/{on=0} on && /^\| *`/' "$table")
if [[ -z "$rows" ]]; then
  echo "check-layers: no layer table between the layers:begin/layers:end markers in $table" >&2
  exit 2
fi

# Every file of the tree (tracked and new), so an include written relative to its own folder
# ("internal/X.h", "../host/X.h") is judged by the file it names.
tree=$(git ls-files --cached --others --exclude-standard | grep -vE '^build/')

sources=$(printf '%s\n' "$tree" | grep -E '\.(h|hpp|cpp|cc)$' | grep -vE '^(tests|bench|fuzz)/' || true)

# One line per include: "source<TAB>line<TAB>included path".
includes=$(printf '%s\n' "$sources" | tr '\n' '\0' | xargs -0 grep -nHE '^\s*#\s*include\s*[<"]' /dev/null |
  sed -E 's/^([^:]+):([0-9]+):\s*#\s*include\s*[<"]([^>"]+)[>"].*/\1\t\2\t\3/' || true)

{
  printf '%s\n' "$rows" | sed 's/^/ROW\t/'
  printf '%s\n' "$tree" | sed 's/^/FILE\t/'
  printf '%s\n' "$sources" | sed 's/^/SOURCE\t/'
  printf '%s\n' "$includes" | sed 's/^/INCLUDE\t/'
} | awk -F'\t' '
function owner(path,   i) {  # the deepest folder with a row that holds path, or ""
  for (i = 1; i <= nFolders; i++)
    if (index(path, folders[i] "/") == 1) return folders[i]
  return ""
}
function allows(from, to,   n, list, i) {
  n = split(allowed[from], list, " ")
  for (i = 1; i <= n; i++) {
    if (list[i] == to) return 1
    if (list[i] ~ /\/\*$/ && index(to, substr(list[i], 1, length(list[i]) - 1)) == 1) return 1
  }
  return 0
}
function normalize(path,   n, parts, out, i, k) {  # folds "." and ".." segments
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
$1 == "ROW" {
  # Cells: "", folder, allowed folders, anything else (notes). Only back-quoted names count, so a
  # dash or a note in the allowed cell names nothing.
  split($0, cells, "|")
  folder = cells[2]; gsub(/[` \t]/, "", folder)
  sub(/^ROW/, "", folder)
  list = ""; cell = cells[3]
  while (match(cell, /`[^`]+`/)) {
    list = list " " substr(cell, RSTART + 1, RLENGTH - 2)
    cell = substr(cell, RSTART + RLENGTH)
  }
  if (folder in allowed) { print "check-layers: two rows for " folder > "/dev/stderr"; bad = 1 }
  allowed[folder] = list
  # Longest first, so the deepest row wins.
  for (i = ++nFolders; i > 1 && length(folders[i - 1]) < length(folder); i--) folders[i] = folders[i - 1]
  folders[i] = folder
  next
}
$1 == "FILE" { inTree[$2] = 1; next }
$1 == "SOURCE" {
  if (owner($2) == "") { print $2 ": no row of the layer table holds this file" > "/dev/stderr"; bad = 1 }
  next
}
$1 == "INCLUDE" {
  source = $2; line = $3; include = $4
  from = owner(source)
  if (from == "") next
  dir = source; sub(/\/[^\/]*$/, "", dir)
  path = include
  if (!(path in inTree) && ((dir "/" include) in inTree || include ~ /^\.\.?\//))
    path = normalize(dir "/" include)
  to = owner(path)
  if (to == "") {
    # System and third-party headers are not in the tree; a project file outside every row is.
    if (path in inTree) {
      print source ":" line ": includes " include ", which no row of the layer table holds" > "/dev/stderr"; bad = 1
    }
    next
  }
  if (path ~ /(^|\/)internal\//) {
    home = path; sub(/\/internal\/.*$/, "", home)
    if (index(source, home "/") != 1) {
      print source ":" line ": includes " include ", an internal header of " home > "/dev/stderr"; bad = 1
      next
    }
  }
  if (to == from || allows(from, to)) next
  print source ":" line ": " from " may not include " include " (" to " is not in its row of the layer table)" > "/dev/stderr"
  bad = 1
}
END {
  if (bad) exit 1
  print "check-layers: every include follows the layer table"
}'
