#!/usr/bin/env python3
"""quillet --fix on a small sample of real code (tests/real_code, see ORIGIN.md there): each
file is mended in a scratch copy with the summary it must give; the mended text holds the
same characters once blanks and carriage returns are set aside and, where clang is on PATH,
the same tokens (clang -cc1 -dump-raw-tokens, whitespace and comments left out); a second
--fix changes nothing; and a file left with no problem converts.

    real_code.py --program QUILLET SAMPLE_FOLDER
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# What --fix says of each file of the sample, and its exit status.
EXPECTED = {
    "zpipe.c": (0, "quillet: mended 156 problems in 1 of 1 file; 0 problems left in 0 of 1 file\n"),
    "fitblk.c": (0, "quillet: mended 180 problems in 1 of 1 file; 0 problems left in 0 of 1 file\n"),
    "zconf.h": (1, "quillet: mended 354 problems in 1 of 1 file; 13 problems left in 1 of 1 file\n"),
    "gzjoin.c": (1, "quillet: mended 321 problems in 1 of 1 file; 8 problems left in 1 of 1 file\n"),
    "gzjoin-crlf.c": (1, "quillet: mended 769 problems in 1 of 1 file; 10 problems left in 1 of 1 file\n"),
    "gzjoin-cr.c": (1, "quillet: mended 1 problem in 1 of 1 file; 6 problems left in 1 of 1 file\n"),
}
TOKEN = re.compile(r"^(\w+) '(.*)'\t", re.S)


def tokens(path):
    done = subprocess.run(["clang", "-cc1", "-dump-raw-tokens", "-x", "c", path],
                          capture_output=True, stdin=subprocess.DEVNULL)
    return [m.groups() for m in map(TOKEN.match, done.stderr.decode("latin-1").split("\n"))
            if m and m.group(1) not in ("unknown", "comment")]


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)


def check(program, folder, name, failures):
    status, summary = EXPECTED[name]
    with tempfile.TemporaryDirectory(prefix="quillet-real-") as work:
        shutil.copyfile(os.path.join(folder, name), os.path.join(work, name))
        with open(os.path.join(work, name), "rb") as f:
            before = f.read()
        tokens_before = tokens(os.path.join(work, name)) if shutil.which("clang") else None
        first = run([program, "--fix", name], work)
        if first.returncode != status or first.stderr.decode() != summary:
            failures.append(f"{name}: --fix gave status {first.returncode} and {first.stderr!r}")
        with open(os.path.join(work, name), "rb") as f:
            mended = f.read()
        if re.sub(rb"[ \t\r]", b"", before) != re.sub(rb"[ \t\r]", b"", mended):
            failures.append(f"{name}: the characters besides blanks changed")
        if tokens_before is not None and tokens(os.path.join(work, name)) != tokens_before:
            failures.append(f"{name}: the tokens changed")
        second = run([program, "--fix", name], work)
        with open(os.path.join(work, name), "rb") as f:
            if f.read() != mended or b"mended 0 problems in 0 of 1 file" not in second.stderr:
                failures.append(f"{name}: a second --fix changed it: {second.stderr!r}")
        if status == 0:
            converted = run([program, name], work)
            if converted.returncode != 0:
                failures.append(f"{name}: the mended file does not convert: {converted.stdout!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("folder")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    failures = []
    for name in EXPECTED:
        check(program, options.folder, name, failures)
    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    print(f"{len(EXPECTED) - len({f.split(':')[0] for f in failures})} passed, "
          f"{len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
