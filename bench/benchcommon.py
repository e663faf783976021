"""What the compare-*.sh scripts share: timing whole processes, checking what each side produced,
and one way of printing a comparison.

The ratio convention, printed with every figure: speed = the peer's time / our time (for rates:
our rate / the peer's rate). Above 1.0 ours is faster; a target is always "speed >= T".
Each comparison runs the sides in turn (A B A B ...), one ratio per pair, and quotes the
median pair with the lowest and highest beside it.
"""

import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

CONVENTION = "speed = peer time / our time, above 1.0 ours is faster"


class BenchFailure(Exception):
    """A side failed or produced the wrong output; the script stops and says so."""


def fail(script, message):
    print(f"{script}: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def run_timed(command, env=None, cwd=None, stdin=None, stdout_path=None):
    """Wall seconds and peak resident memory (KiB, from /usr/bin/time: the process after exec) of one
    whole process, from fork to exit. Its standard error goes to a file, so a talkative process
    never blocks on a pipe; a non-zero exit raises BenchFailure with the end of that log."""
    with tempfile.TemporaryFile() as log, tempfile.NamedTemporaryFile("r") as peak:
        out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            process = subprocess.Popen(["/usr/bin/time", "-o", peak.name, "-f", "%M", *command], env=env, cwd=cwd,
                                       stdin=stdin, stdout=out, stderr=log)
            process.wait()
            seconds = time.perf_counter() - start
        finally:
            if stdout_path:
                out.close()
        if process.returncode != 0:
            log.seek(0)
            text = log.read().decode(errors="replace")
            raise BenchFailure(f"{' '.join(command[:3])} ... exited with {process.returncode}:\n{text[-3000:]}")
        return seconds, int(peak.read().split()[-1])


def md5_file(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def verify_folder(side, folder, expected):
    """Every name of `expected` (relative path -> lowercase MD5) is in `folder` with those bytes."""
    missing, wrong = [], []
    for name, digest in expected.items():
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            missing.append(name)
        elif md5_file(path) != digest:
            wrong.append(name)
    if missing or wrong:
        raise BenchFailure(f"{side}: {len(expected) - len(missing) - len(wrong)} of {len(expected)} files right; "
                           f"missing {missing[:5]}{' ...' if len(missing) > 5 else ''}, "
                           f"wrong bytes {wrong[:5]}{' ...' if len(wrong) > 5 else ''}")


def interleave(runs, *sides):
    """Runs the sides in turn (A B A B ...) `runs` times after one warm-up round; each side is a
    callable that does one complete, verified run and answers its seconds. Answers one list of
    seconds per side."""
    for side in sides:
        side()
    seconds = [[] for _ in sides]
    for _ in range(runs):
        for index, side in enumerate(sides):
            seconds[index].append(side())
    return seconds


def speed(ours_seconds, peer_seconds):
    """The median, lowest and highest of the pair-by-pair speeds (peer time / our time)."""
    ratios = sorted(p / o for o, p in zip(ours_seconds, peer_seconds))
    return statistics.median(ratios), ratios[0], ratios[-1]


def verdict(value, target):
    return "meets" if value >= target else "BELOW"


def speed_line(peer, ours_seconds, peer_seconds, target=None):
    """One printed comparison: the speed against `peer` with its direction, spread and verdict."""
    median, low, high = speed(ours_seconds, peer_seconds)
    text = f"speed vs {peer}: {median:.2f} ({low:.2f}-{high:.2f}; peer time / our time, above 1.0 ours is faster)"
    if target is not None:
        text += f"  target >= {target}: {verdict(median, target)}"
    return text


def rate_line(peer, ours_rate, peer_rate, target=None):
    """The same for two rates measured elsewhere (our rate / the peer's rate)."""
    value = ours_rate / peer_rate
    text = f"speed vs {peer}: {value:.2f} (our rate / peer rate, above 1.0 ours is faster)"
    if target is not None:
        text += f"  target >= {target}: {verdict(value, target)}"
    return text


def seconds_figure(values):
    return f"median {statistics.median(values):.3f} s (min {min(values):.3f})"
