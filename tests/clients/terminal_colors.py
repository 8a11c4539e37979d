#!/usr/bin/env python3
"""Runs quillet --check on a terminal (a pseudo-terminal), where --color=auto colours the
gcc report, and into a pipe, where it does not; --color=never colours nothing anywhere.

    terminal_colors.py QUILLET
"""
import os
import pty
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 30  # a safety net against a hang, never a measure
PLAIN = b"a.cpp:1:4: error: checkExcessSpaces(): There is two consecutive spaces in the code.\r\n"
COLOURED = (b"\x1b[1ma.cpp:1:4:\x1b[0m \x1b[1;31merror:\x1b[0m checkExcessSpaces(): There is two "
            b"consecutive spaces in the code.\r\n")


def fail(message):
    print(f"terminal_colors: {message}", file=sys.stderr)
    sys.exit(1)


def on_terminal(command, cwd):
    """What the command writes on a terminal as its standard output (its line ends as the
    terminal shows them)."""
    primary, secondary = pty.openpty()
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=secondary,
                          stderr=subprocess.DEVNULL, timeout=SAFETY_SECONDS)
    os.close(secondary)
    out = b""
    while True:
        try:
            chunk = os.read(primary, 4096)
        except OSError:  # the terminal is closed once everything was read
            break
        if not chunk:
            break
        out += chunk
    os.close(primary)
    return done.returncode, out


def main():
    quillet = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="quillet-terminal-") as work:
        with open(os.path.join(work, "a.cpp"), "w") as f:
            f.write("int  a;\n")
        for words, want in ([["--color=auto"], COLOURED], [[], COLOURED], [["--color=never"], PLAIN]):
            status, out = on_terminal([quillet, "--check", *words, "a.cpp"], work)
            if status != 1 or out != want:
                fail(f"on a terminal, {words}: status {status}, {out!r}; expected 1, {want!r}")
        piped = subprocess.run([quillet, "--check", "a.cpp"], cwd=work, capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS)
        if piped.stdout != PLAIN.replace(b"\r\n", b"\n"):
            fail(f"into a pipe: {piped.stdout!r}")


main()
