"""Holds the manual's entry of every rule in RULE NAMES, as man renders it, against what
quillet --explain prints for it: the same words, blanks aside.

Usage: rule_explanations.py quillet.1.in QUILLET

The rules are those of the SARIF log's driver (its rules and the descriptor of a file that
cannot be read), so that a rule the manual leaves out fails too.
"""
import json
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from doc_messages import manual_text  # noqa: E402


def rule_codes(quillet):
    done = subprocess.run([quillet, "--check", "--output-format=sarif", "/nonexistent/x.c"],
                          capture_output=True, check=False)
    driver = json.loads(done.stdout)["runs"][0]["tool"]["driver"]
    return [rule["id"] for rule in driver["rules"] + driver["notifications"]]


def main():
    page, quillet = sys.argv[1:3]
    text = manual_text(page)
    section = text[text.index(" RULE NAMES "):text.index(" DIAGNOSTICS ")]
    codes = rule_codes(quillet)
    starts = {}
    for code in codes:
        found = re.search(rf" {code} [a-z-]+ ", section)
        if found is None:
            print(f"man/quillet.1.in: RULE NAMES has no entry {code}")
            return 1
        starts[code] = found.start() + 1
    ends = sorted(starts.values()) + [len(section)]
    failures = 0
    for code in codes:
        entry = section[starts[code]:ends[ends.index(starts[code]) + 1]].strip()
        explained = subprocess.run([quillet, "--explain", code], capture_output=True, text=True,
                                   check=True).stdout
        # The entry's tag is the code and the name; --explain follows them with a colon.
        want = re.sub(r"\s+", " ", explained).strip().replace(": ", " ", 1)
        if entry != want:
            failures += 1
            print(f"man/quillet.1.in: the entry of {code} is\n  {entry}\n"
                  f"quillet --explain {code} says\n  {want}")
    print(f"{len(codes)} rules, {failures} entries unlike --explain")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
