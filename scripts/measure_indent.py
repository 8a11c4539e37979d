#!/usr/bin/env python3
"""Measures what quillet --fix does to the nesting of real code: in a scratch copy of each
project, --fix with each file's own indentation step and --fix --tab-width=8, then

- the places where a line is indented deeper than the non-blank line before it (tabs to the
  next multiple of 8, as an editor shows them), and how many of them lose that difference;
- the mended files whose mend equals --tab-width=8's;
- the files that pass --check after each mend, and the problems left by rule.

    measure_indent.py QUILLET PROJECT_DIR...
Not part of the test command: it reads projects from outside the repository.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from indent_steps import flattened, width  # noqa: E402

EXTENSIONS = {".c", ".h"}


def deeper_places(before, after):
    """The places deeper than the line before, and those of them the mend flattened."""
    places = 0
    previous = None
    for old in before.split(b"\n"):
        if not old.strip():
            continue
        places += previous is not None and width(old) > width(previous)
        previous = old
    return places, len(flattened(before, after))


def sources(root):
    return sorted(p for p in root.rglob("*") if p.suffix in EXTENSIONS and p.is_file())


def mend(quillet, project, scratch, words):
    tree = scratch / "tree"
    shutil.copytree(project, tree, symlinks=True)
    subprocess.run([quillet, "--fix", *words, "."], cwd=tree, capture_output=True)
    checked = subprocess.run([quillet, "--check", "--statistics", "--output-format=json-lines", "."],
                             cwd=tree, capture_output=True)
    failing = {line.split(b'"path": "')[1].split(b'"')[0] for line in checked.stdout.splitlines()}
    rules = [l for l in checked.stderr.decode().splitlines() if not l.startswith("quillet:")]
    return tree, failing, rules


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    for project in map(pathlib.Path, sys.argv[2:]):
        files = sources(project)
        with tempfile.TemporaryDirectory() as own_dir, tempfile.TemporaryDirectory() as eight_dir:
            own, own_failing, own_rules = mend(quillet, project, pathlib.Path(own_dir), [])
            eight, eight_failing, _ = mend(quillet, project, pathlib.Path(eight_dir), ["--tab-width=8"])
            places = lost = mended = alike = 0
            for path in files:
                rel = path.relative_to(project)
                before = path.read_bytes()
                after_own = (own / rel).read_bytes()
                after_eight = (eight / rel).read_bytes()
                if after_own != before or after_eight != before:
                    mended += 1
                    alike += after_own == after_eight
                p, l = deeper_places(before, after_own)
                places += p
                lost += l
            n = len(files)
            print(f"{project.name}: {n} files; deeper places {places}, flattened by --fix {lost} "
                  f"({100 * lost / max(places, 1):.2f}%); mended files {mended}, equal to "
                  f"--tab-width=8's {alike} ({100 * alike / max(mended, 1):.1f}%); passing --check "
                  f"after --fix {n - len(own_failing)}/{n}, after --fix --tab-width=8 "
                  f"{n - len(eight_failing)}/{n}")
            print("  left by rule: " + "; ".join(own_rules))


main()
