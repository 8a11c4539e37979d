#!/usr/bin/env python3
"""Reads a quillet --check run into Vim's quickfix list with Vim's default 'errorformat',
and checks that every line is a valid entry at the file, line and column it names; then
has Vim run the check itself by :make, as the README shows, and finds the same entries
and the summary line.

    vim_quickfix.py QUILLET EXAMPLE
EXAMPLE is the bad example file (examples/unconverted.cpp); it is checked as
src/unconverted.cpp beside a small header, lib/one.h, and an empty one, lib/empty.h, whose
refusal comes with a note line.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 30  # a safety net against a hang, never a measure

FILES = ["src/unconverted.cpp", "lib/one.h", "lib/empty.h"]
ONE_H = "int  x;\n"

# Where each problem is, and how its message begins. Line 4 breaks two rules; on line 8 a
# tab stands before the problem, one column for Vim as one byte for quillet.
EXPECTED = [
    ("src/unconverted.cpp", 4, 35, "error: checkDoubleQuotes(): There is an empty double-quoted string."),
    ("src/unconverted.cpp", 4, 37, "error: checkExcessSpaces(): There is two consecutive spaces"),
    ("src/unconverted.cpp", 8, 20, "error: checkDoubleQuotes(): There is a double-quoted string "
                                   "containing an invalid escaped character (ASCII-code: 114)."),
    ("src/unconverted.cpp", 9, 14, "error: checkSingleQuotes(): there is a single quoted string "
                                   "containing two invalid characters."),
    ("src/unconverted.cpp", 10, 20, "error: checkExcessSpaces(): There is an redundant space"),
    ("src/unconverted.cpp", 12, 2, "error: convertLineComments(): There is a line comment whose text"),
    ("lib/one.h", 1, 4, "error: checkExcessSpaces(): There is two consecutive spaces"),
    ("lib/empty.h", 1, 1, "error: readSrcFile(): can't allocate dynamic memory (0 bytes)"),
    ("lib/empty.h", 1, 1, "note: the file is empty"),
]

# Fills the quickfix list from the run's standard output, then by :make, and writes both
# lists as JSON; any error ends Vim with a non-zero status.
VIM_SCRIPT = r"""
function s:entries()
  return map(getqflist(), {_, e -> #{bufname: bufname(e.bufnr), lnum: e.lnum, col: e.col,
        \ vcol: e.vcol, valid: e.valid, text: e.text}})
endfunction
try
  set errorformat&
  cgetfile check.txt
  let s:read = s:entries()
  let &makeprg = 'quillet --check %s'
  silent make!
  call writefile([json_encode(#{read: s:read, made: s:entries()})], 'quickfix.json')
catch
  call writefile([v:exception], 'vim-error.txt')
  cquit
endtry
qall!
""" % " ".join(FILES)


def fail(message):
    print(f"vim_quickfix: {message}", file=sys.stderr)
    sys.exit(1)


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=SAFETY_SECONDS)


def quickfix_lists(quillet, example):
    """quillet's run, and the two lists Vim makes of it."""
    vim = shutil.which("vim")
    if vim is None:
        fail("vim is not on PATH (scripts/install-deps.sh installs the Debian package vim)")
    if "+quickfix" not in run([vim, "--version"], ".").stdout:
        fail(f"{vim} is built without +quickfix (install the Debian package vim)")
    with tempfile.TemporaryDirectory(prefix="quillet-vim-") as scratch:
        work = pathlib.Path(scratch)
        (work / "src").mkdir()
        (work / "lib").mkdir()
        shutil.copyfile(example, work / FILES[0])
        (work / FILES[1]).write_text(ONE_H)
        (work / FILES[2]).write_text("")
        check = run([quillet, "--check", *FILES], work)
        if check.returncode != 1:
            fail(f"quillet --check: exit status {check.returncode}, expected 1\n"
                 f"{check.stdout}{check.stderr}")
        (work / "check.txt").write_text(check.stdout)
        (work / "quickfix.vim").write_text(VIM_SCRIPT)
        # :make runs the quillet under test.
        env = dict(os.environ, PATH=os.path.dirname(quillet) + os.pathsep + os.environ["PATH"])
        result = run([vim, "-N", "-u", "NONE", "-i", "NONE", "-X", "-es", "-S", "quickfix.vim"],
                     work, env)
        if result.returncode != 0:
            error = work / "vim-error.txt"
            fail(f"vim: exit status {result.returncode}: "
                 f"{error.read_text() if error.exists() else result.stdout + result.stderr}")
        lists = json.loads((work / "quickfix.json").read_text())
    return check, lists["read"], lists["made"]


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    check, entries, made = quickfix_lists(quillet, pathlib.Path(sys.argv[2]))
    lines = check.stdout.splitlines()
    problems = []
    if len(entries) != len(EXPECTED) or len(lines) != len(EXPECTED):
        problems.append(f"{len(lines)} lines from quillet and {len(entries)} quickfix entries, "
                        f"expected {len(EXPECTED)} of each")
    for number, (entry, line, (name, lnum, col, message)) in enumerate(
            zip(entries, lines, EXPECTED), start=1):
        actual = (entry["bufname"], entry["lnum"], entry["col"], entry["vcol"], entry["valid"])
        if actual != (name, lnum, col, 0, 1):
            problems.append(f"entry {number}: bufname, lnum, col, vcol, valid are {actual}, "
                            f"expected {(name, lnum, col, 0, 1)}")
        # Vim keeps all after the column as the text: the whole message. No path here holds
        # a colon.
        rest = line.split(":", 3)[-1]
        if entry["text"] != rest or not rest.startswith(" " + message):
            problems.append(f"entry {number}: text is {entry['text']!r}, expected the rest of "
                            f"its line, {rest!r}, beginning ' {message}'")
    # The summary comes on standard error, no diagnostic: :make lists it as text.
    summary = {"bufname": "", "lnum": 0, "col": 0, "vcol": 0, "valid": 0,
               "text": check.stderr.rstrip("\n")}
    if made != entries + [summary]:
        problems.append("after :make the list is\n  " + "\n  ".join(map(str, made)) +
                        "\nexpected the entries read from the run's output, then\n  " +
                        str(summary))
    if problems:
        fail("the quickfix list differs from the run:\n" + "\n".join(problems) +
             "\n\nquillet --check printed:\n" + check.stdout)


main()
