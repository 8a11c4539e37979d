#!/usr/bin/env python3
"""Runs quillet --check on a terminal (a pseudo-terminal), where --color=auto colours the
gcc report unless the terminal's conventions ask for none (NO_COLOR set and not empty, or
TERM=dumb), and into a pipe, where it does not; --color=never colours nothing anywhere, and
--color=always colours whatever the conventions say.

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


# The words after --check, the terminal's variables (others unset), and whether it colours.
TERMINAL_CASES = [
    (["--color=auto"], {}, True),
    ([], {}, True),
    ([], {"TERM": "xterm-256color"}, True),
    (["--color=never"], {}, False),
    ([], {"NO_COLOR": "1"}, False),
    ([], {"NO_COLOR": ""}, True),
    (["--color=auto"], {"TERM": "dumb"}, False),
    (["--color=always"], {"NO_COLOR": "1", "TERM": "dumb"}, True),
]


def on_terminal(command, cwd, variables):
    """What the command writes on a terminal as its standard output (its line ends as the
    terminal shows them), with only the given ones of its variables set."""
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
    env.update(variables)
    primary, secondary = pty.openpty()
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=secondary,
                          stderr=subprocess.DEVNULL, env=env, timeout=SAFETY_SECONDS)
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
        for words, variables, coloured in TERMINAL_CASES:
            want = COLOURED if coloured else PLAIN
            status, out = on_terminal([quillet, "--check", *words, "a.cpp"], work, variables)
            if status != 1 or out != want:
                fail(f"on a terminal, {words} with {variables}: status {status}, {out!r}; "
                     f"expected 1, {want!r}")
        piped = subprocess.run([quillet, "--check", "a.cpp"], cwd=work, capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS)
        if piped.stdout != PLAIN.replace(b"\r\n", b"\n"):
            fail(f"into a pipe: {piped.stdout!r}")


main()
