#!/usr/bin/env python3
"""Runs quillet --fix over a tree whose headers stand beside their sources (and whose sources
write over each other's destinations in a conversion of the whole run), then quillet --check
over the mended tree: the problems that --fix reports as left are exactly those --check finds,
file for file, and the two summaries count the same. Each file is judged by its content alone:
checked alone, it has the problems it has in the tree.

    fix_then_check.py --program QUILLET REAL_CODE_DIR
"""
import argparse
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

# Each pair: a source and the header beside it (the header's destination is the source), some
# of them mendable, some not, some clean once mended.
TREE = {
    "src/foo.c": "int foo(void) { return 1; }  \n",
    "src/foo.h": "int foo(void);   \n",
    "src/bar.c": "int bar(void) { return 2; } // two\n",
    "src/bar.h": "int bar(void);\n",
    "src/baz.cpp": "x = \"\";  \n",
    "src/baz.c": "int baz;\n",
    "src/qux.h": "#define Q \"a\\\\b\"\n",
    "src/qux.c": "int qux(void)\n{\n    return 0;\n}\n",
}


def run(program, words, cwd):
    return subprocess.run([program, *words], cwd=cwd, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS)


def problems(stdout):
    found = {}
    for line in stdout.splitlines():
        p = json.loads(line)
        found.setdefault(p["path"], []).append((p["line"], p["column"], p["code"]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("real_code")
    options = parser.parse_args()
    program = str(pathlib.Path(options.program).resolve())
    with tempfile.TemporaryDirectory(prefix="quillet-fix-check-") as scratch:
        work = pathlib.Path(scratch)
        for name, text in TREE.items():
            (work / name).parent.mkdir(parents=True, exist_ok=True)
            (work / name).write_bytes(text.encode())
        shutil.copytree(options.real_code, work / "src" / "real", ignore=shutil.ignore_patterns("*.md"))
        fixed = run(program, ["--fix", "--output-format=json-lines", "src"], work)
        checked = run(program, ["--check", "--output-format=json-lines", "src"], work)
        left, found = problems(fixed.stdout), problems(checked.stdout)
        if left != found:
            sys.exit(f"fix_then_check: --fix leaves\n  {left}\nwhere --check finds\n  {found}")
        counts = re.search(r"(\d+ problems? left in \d+ of \d+ files?)", fixed.stderr)
        if counts is None or fixed.returncode != checked.returncode:
            sys.exit(f"fix_then_check: --fix said {fixed.stderr!r} ({fixed.returncode}), "
                     f"--check {checked.stderr!r} ({checked.returncode})")
        said = counts[1].replace(" left", "")
        if said.startswith("0 problems"):
            said = ""
        if checked.stderr.removeprefix("quillet: ").strip() != said:
            sys.exit(f"fix_then_check: --fix counts {counts[1]!r}, --check {checked.stderr!r}")
        if not any(path.endswith(".h") for path in found) or not found:
            sys.exit(f"fix_then_check: the tree should leave a header with a problem: {found}")
        # Judged in the tree or alone, a file has the same problems.
        for name in sorted(TREE):
            alone = problems(run(program, ["--check", "--output-format=json-lines", name], work).stdout)
            if alone.get(name, []) != found.get(name, []):
                sys.exit(f"fix_then_check: {name} alone has {alone}, in the tree {found.get(name)}")
    print("fix_then_check: --fix leaves what --check finds, file for file")


main()
