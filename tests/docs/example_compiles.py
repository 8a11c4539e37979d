#!/usr/bin/env python3
"""Converts a copy of the bundled example as the README shows it, then compiles the converted
text with its headers as C, runs it, and compares what it prints.

    example_compiles.py QUILLET EXAMPLES
EXAMPLES is the folder examples/.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure
FILES = ["greeting.cpp", "greeting.h", "tchar_stand_in.h"]
PRINTED = "Hello, world!\n\tIt starts with a w.\n"


def fail(message):
    print(f"example_compiles: {message}", file=sys.stderr)
    sys.exit(1)


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS)
    if done.returncode != 0:
        fail(f"{' '.join(command)}: exit status {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    examples = pathlib.Path(sys.argv[2])
    compiler = shutil.which("cc")
    if compiler is None:
        fail("no C compiler (cc) on PATH")
    with tempfile.TemporaryDirectory(prefix="quillet-example-") as scratch:
        work = pathlib.Path(scratch)
        for name in FILES:
            shutil.copyfile(examples / name, work / name)
        run([quillet, "greeting.cpp"], work)
        if (work / "greeting.c").read_bytes() != (examples / "greeting.expected.c").read_bytes():
            fail("greeting.c differs from examples/greeting.expected.c")
        run([compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", "-o", "greeting", "greeting.c"], work)
        printed = run([str(work / "greeting")], work).stdout
        if printed != PRINTED:
            fail(f"the converted example prints {printed!r}, expected {PRINTED!r}")


main()
