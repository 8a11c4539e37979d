#!/usr/bin/env python3
"""Kills quillet with SIGKILL at many moments of a large conversion of a.c into itself.

Whenever the run ends, a.c must hold the old text or the whole new one, never a mix, with
its permission bits, and beside it at most the one temporary file of the run. The moments
are spread over the time of a whole run, and two more are taken by watching the directory:
as soon as writing begins, and once half of the new text is written. Under Wine a.c takes
the permission bits of a new file when it gets the new text. Some kills must land while the
new text is being written (the run still going, its temporary file left beside a.c), or the
test has shown nothing: when none of those moments did, runs are killed as soon as their
temporary file appears, up to 20 times, until one does.

    kill_during_write.py --program BIN [--platform linux|windows] [--wrapper CMD]

The text is as large as a run of about 150 ms converts (at most 8 MB, at least one), so that
a slow build (the sanitizers') takes a smaller one. Under $QUILLET_E2E_WRAPPER (Valgrind) it
is a megabyte, and fewer moments are taken.
"""

import argparse
import fnmatch
import os
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import time

from run_cases import windows_environment

MODE = 0o640  # not that of a new file, so that a replaced a.c shows whether it kept its bits
LINE = b'x = f("a"); // c\n'
RETRIES = 20


def sizes(root):
    return {entry.name: entry.stat().st_size for entry in os.scandir(root)}


def start(command, root, env, old):
    path = os.path.join(root, "a.c")
    with open(path, "wb") as f:
        f.write(old)
    os.chmod(path, MODE)
    return subprocess.Popen(command, cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)


def wait_until(process, root, reached, limit):
    """Polls the directory until reached(sizes) holds, the run ends or the time is up."""
    end = time.monotonic() + limit
    while process.poll() is None and time.monotonic() < end:
        try:
            if reached(sizes(root)):
                return
        except FileNotFoundError:
            pass  # a file went between listing and looking


def judge(root, old, new, new_mode):
    """What the run left: 'old', 'new' or a failure, and the temporary files beside a.c."""
    names = sorted(os.listdir(root))
    temps = [n for n in names if fnmatch.fnmatch(n, "a.c.quillet-*")]
    others = [n for n in names if n != "a.c" and n not in temps]
    with open(os.path.join(root, "a.c"), "rb") as f:
        got = f.read()
    mode = stat.S_IMODE(os.stat(os.path.join(root, "a.c")).st_mode)
    problems = []
    if got not in (old, new):
        problems.append(f"a.c holds {len(got)} bytes, neither the old text ({len(old)}) nor the new ({len(new)})")
    want_mode = new_mode if got == new else MODE
    if mode != want_mode:
        problems.append(f"a.c has mode {mode:o}, not {want_mode:o}")
    if others or len(temps) > 1 or (temps and got == new):
        problems.append(f"left beside a.c: {names}")
    return ("old" if got == old else "new"), temps, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], default="linux")
    parser.add_argument("--wrapper", default="")
    options = parser.parse_args()
    wrapper = shlex.split(options.wrapper or os.environ.get("QUILLET_E2E_WRAPPER", ""))
    slow = not options.wrapper and bool(wrapper)
    steps = 4 if slow else 16
    command = wrapper + [os.path.abspath(options.program), "a.c"]
    env = windows_environment() if options.platform == "windows" else None
    megabyte = LINE * (1024 * 1024 // len(LINE))
    # Windows keeps no permission bits: under Wine the new file has those of any new file.
    mask = os.umask(0)
    os.umask(mask)
    new_mode = 0o666 & ~mask if options.platform == "windows" else MODE

    failures = 0
    during_write = 0
    runs = 0
    tally = {}
    with tempfile.TemporaryDirectory(prefix="quillet-kill-") as scratch:
        def run_whole(name, old):
            """The new text, as the platform writes it, and how long a whole run takes."""
            root = os.path.join(scratch, name)
            os.mkdir(root)
            began = time.monotonic()
            process = start(command, root, env, old)
            if process.wait() != 0:
                raise SystemExit(f"a whole run ended with status {process.returncode}")
            with open(os.path.join(root, "a.c"), "rb") as f:
                return f.read(), time.monotonic() - began

        _, probe = run_whole("probe", megabyte)
        old = megabyte * (1 if slow else max(1, min(8, round(0.15 / probe))))
        new, whole = run_whole("whole", old)

        # A file other than the old a.c that has begun, or is half way, to the new text.
        def writing(fraction):
            def reached(found):
                return any(0 < size < len(new) and size >= fraction * len(new)
                           and (name != "a.c" or size != len(old)) for name, size in found.items())
            return reached

        # The run's temporary file is there: its text is being written.
        def temporary(found):
            return any(fnmatch.fnmatch(name, "a.c.quillet-*") for name in found)

        def kill(label, delay, reached):
            """Kills a run at the moment; whether the kill landed while it was writing."""
            nonlocal failures
            root = os.path.join(scratch, str(len(os.listdir(scratch))))
            os.mkdir(root)
            process = start(command, root, env, old)
            if reached is None:
                time.sleep(delay)
            else:
                wait_until(process, root, reached, whole * 3)
            killed = process.poll() is None
            if killed:
                process.send_signal(signal.SIGKILL)
            process.wait()
            outcome, temps, problems = judge(root, old, new, new_mode)
            key = outcome + (" with its temporary file" if temps else "")
            tally[key] = tally.get(key, 0) + 1
            for problem in problems:
                failures += 1
                print(f"FAIL killed {label}: {problem}")
            return killed and bool(temps)

        # Up to twice a whole run's time, since a run that writes beside others takes longer.
        moments = [(f"after {whole * k / steps * 1000:.0f} ms", whole * k / steps, None)
                   for k in range(2 * steps + 1)]
        moments += [("as writing begins", 0, writing(0)), ("half way through writing", 0, writing(0.5))]
        for label, delay, reached in moments:
            during_write += kill(label, delay, reached)
        # A slow machine may let every moment miss the write: watch for the temporary file
        # until a kill lands in it.
        for _ in range(RETRIES):
            if during_write:
                break
            during_write += kill("as its temporary file appears", 0, temporary)
            runs += 1
    print(f"a run takes {whole * 1000:.0f} ms on {len(old)} bytes; {len(moments) + runs} runs killed: "
          + ", ".join(f"{count} left {key}" for key, count in sorted(tally.items()))
          + f"; {during_write} killed while writing")
    if during_write == 0:
        print("FAIL no kill landed while the new text was being written")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
