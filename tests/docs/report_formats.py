#!/usr/bin/env python3
"""Every report format that quillet knows is documented and tested.

The names are quillet's own, from the usage error that lists them (written from the table of
report writers): each must have its row in the README's table of formats, an entry in the
manual's REPORT FORMATS, and a case of the end-to-end table of formats.
"""
import re
import subprocess
import sys
from pathlib import Path


def known_formats(quillet):
    run = subprocess.run([quillet, "--check", "--output-format=no-such-form", "x.c"],
                         capture_output=True, text=True, check=False)
    found = re.search(r"unknown output format 'no-such-form': (.*)", run.stderr)
    if run.returncode != 2 or found is None:
        sys.exit(f"report_formats: no list of formats in: {run.stderr!r}")
    names = re.split(r", | or ", found.group(1).strip())
    if len(names) < 2 or not all(re.fullmatch(r"[a-z][a-z-]*", name) for name in names):
        sys.exit(f"report_formats: unreadable list of formats: {found.group(1)!r}")
    return names


def main():
    quillet, root = sys.argv[1], Path(sys.argv[2])
    readme = (root / "README.md").read_text()
    manual = (root / "man" / "quillet.1.in").read_text()
    cases = (root / "tests" / "e2e" / "cases" / "report_formats.toml").read_text()
    table = readme[readme.index("**Report formats**"):]
    rows = set(re.findall(r"^\| `([a-z-]+)`", table[:table.index("\n\n", table.index("|---"))],
                          re.M))
    section = manual[manual.index("\n.SH REPORT FORMATS\n"):]
    section = section[:section.index("\n.SH ", 1)]
    wrong = []
    names = known_formats(quillet)
    for name in names:
        troff = name.replace("-", "\\-")
        if name not in rows:
            wrong.append(f"the README's table of formats has no row `{name}`")
        if not re.search(rf"^\.TP\n\.B {re.escape(troff)}\n", section, re.M):
            wrong.append(f"the manual's REPORT FORMATS has no entry {name}")
        if not re.search(rf"--output-format={re.escape(name)}\b(?!-)", cases):
            wrong.append(f"no case of report_formats.toml runs --output-format={name}")
    for row in sorted(rows - set(names)):
        wrong.append(f"the README's table of formats names `{row}`, which quillet does not know")
    if wrong:
        print("report_formats:\n  " + "\n  ".join(wrong), file=sys.stderr)
        sys.exit(1)
    print(f"report_formats: {', '.join(names)} documented and tested")


main()
