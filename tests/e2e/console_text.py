#!/usr/bin/env python3
"""Runs quillet.exe under Wine with a terminal as its console and checks that a path outside
ASCII reaches the console as characters, on standard output and on standard error.

    console_text.py --program quillet.exe [--wrapper CMD]

Wine's console writes to the terminal in UTF-8 and wraps its text in cursor sequences, which
are dropped before comparing. UTF-8 bytes written as they are would reach it as characters
of the console's code page, and come out garbled.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import shlex
import struct
import subprocess
import sys
import termios
import time

from run_cases import windows_environment

PATH = "\u00e9\u65e5.cpp"
CASES = [
    (["--check", PATH], 2,
     f"quillet: {PATH}: readSrcFile(): can't open the source file. (No such file or directory)\n"
     "quillet: 1 of 1 file could not be read\n"),
    ([PATH], 1,
     f"\nError while processing source file #1 ({PATH}).\n\nreadSrcFile(): can't open the source "
     "file.\nERRNO(2): No such file or directory\n"),
]


def on_terminal(command):
    """The exit status and what the terminal showed, its control sequences dropped."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                               env=windows_environment(), close_fds=True, start_new_session=True)
    os.close(slave)
    shown = b""
    end = time.monotonic() + 60
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 1)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
    os.close(master)
    status = process.wait(timeout=60)
    # A blank before a later write is drawn as a move of the cursor.
    shown = re.sub(rb"\x1b\[(\d*)C", lambda move: b" " * int(move.group(1) or 1), shown)
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")
    return status, text.decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--wrapper", default="")
    options = parser.parse_args()
    wrapper = shlex.split(options.wrapper)
    failed = 0
    for args, want_status, want_text in CASES:
        status, text = on_terminal(wrapper + [options.program] + args)
        if (status, text) != (want_status, want_text):
            failed += 1
            print(f"FAIL {args}: expected {want_status} {want_text!r}\n  got {status} {text!r}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
