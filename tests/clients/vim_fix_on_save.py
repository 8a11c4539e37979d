#!/usr/bin/env python3
"""Has Vim mend a buffer on save by the README's recipe (quillet --fix --stdin-filename PATH -),
taken from the README itself: the file written is the mended text, the problem left is in the
quickfix list at its place, and a buffer with nothing to mend is written as it was; so is one
that quillet refuses (a path of 260 characters or more: status 2, nothing on standard output).

    vim_fix_on_save.py QUILLET README
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 30  # a safety net against a hang, never a measure

# Each file as written before, and as Vim writes it on save through the recipe.
CASES = [
    ("src/a.cpp", "int  a;   \nx; // a\\\n    y;\n", "int a;\nx; // a\\\n y;\n"),
    ("src/clean.h", "x = f(\"a\"); // a\n\ty;\n", "x = f(\"a\"); // a\n\ty;\n"),
    ("src/" + "d" * 120 + "/" + "e" * 140 + ".c", "int  a;\n", "int  a;\n"),
]
# The valid entries of the quickfix list after saving src/a.cpp: the problem the mend leaves
# (the summary line is text, no entry).
LEFT = [("src/a.cpp", 2, 4, " error: convertLineComments(): There is a line comment ending with "
         "a backslash, which splices the next line into the comment. As a block comment it would "
         "bring that line to life.")]

VIM_SCRIPT = r"""
try
  source recipe.vim
  let s:found = {}
  for s:name in %s
    execute 'edit ' . s:name
    write
    let s:found[s:name] = map(filter(getqflist(), 'v:val.valid'),
          \ {_, e -> [bufname(e.bufnr), e.lnum, e.col, e.text]})
    bwipeout
  endfor
  call writefile([json_encode(s:found)], 'found.json')
catch
  call writefile([v:exception], 'vim-error.txt')
  cquit
endtry
qall!
"""


def fail(message):
    print(f"vim_fix_on_save: {message}", file=sys.stderr)
    sys.exit(1)


def recipe(readme):
    """The Vim block that follows the README's paragraph on mending a buffer on save."""
    text = readme.read_text()
    found = re.search(r"\*\*Mending a buffer on save\*\*.*?```vim\n(.*?)```", text, re.S)
    if found is None:
        fail(f"{readme} has no Vim recipe for mending a buffer on save")
    return found.group(1)


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    vim = shutil.which("vim")
    if vim is None:
        fail("vim is not on PATH (scripts/install-deps.sh installs the Debian package vim)")
    with tempfile.TemporaryDirectory(prefix="quillet-vim-fix-") as scratch:
        work = pathlib.Path(scratch)
        for name, before, _ in CASES:
            (work / name).parent.mkdir(parents=True, exist_ok=True)
            (work / name).write_bytes(before.encode())
        (work / "recipe.vim").write_text(recipe(pathlib.Path(sys.argv[2])))
        names = "[" + ", ".join(f"'{name}'" for name, _, _ in CASES) + "]"
        (work / "fix.vim").write_text(VIM_SCRIPT % names)
        # The recipe runs the quillet under test.
        env = dict(os.environ, PATH=os.path.dirname(quillet) + os.pathsep + os.environ["PATH"])
        result = subprocess.run([vim, "-N", "-u", "NONE", "-i", "NONE", "-X", "-es", "-S", "fix.vim"],
                                cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=SAFETY_SECONDS)
        if result.returncode != 0:
            error = work / "vim-error.txt"
            fail(f"vim: exit status {result.returncode}: "
                 f"{error.read_text() if error.exists() else result.stdout + result.stderr}")
        found = json.loads((work / "found.json").read_text())
        problems = []
        for name, _, after in CASES:
            written = (work / name).read_bytes().decode()
            if written != after:
                problems.append(f"{name}: written as {written!r}, expected {after!r}")
        left = [tuple(entry) for entry in found[CASES[0][0]]]
        if left != LEFT:
            problems.append(f"the quickfix list after saving {CASES[0][0]} is {left}, expected {LEFT}")
        if found[CASES[1][0]]:
            problems.append(f"the quickfix list after saving {CASES[1][0]} holds "
                            f"{found[CASES[1][0]]}, expected no entry")
        if problems:
            fail("\n".join(problems))


main()
