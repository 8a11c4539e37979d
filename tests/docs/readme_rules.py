"""Holds the README's table of rules, as cmark-gfm renders it, against the program: each row's
refused example, checked, breaks the rule of the row's code and name alone, and its report is
the message that the check prints for it. The rows name every rule of the checks' passes, once.

Usage: readme_rules.py README.md QUILLET
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from doc_messages import rules_table_cells  # noqa: E402

COLUMNS = 5  # code, name, rule, refused, report
SIGNS = {"↵": "\n", "→": "\t", "␠": " "}


def found_in(quillet, text, directory):
    path = os.path.join(directory, "example.c")
    with open(path, "wb") as file:
        file.write(text.encode("utf-8"))
    done = subprocess.run([quillet, "--check", "--output-format=json-lines", path],
                          capture_output=True, check=False)
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


def rules_of_passes(quillet):
    """The codes and names of the rules that the checks and the line comment pass raise: those
    of the SARIF log whose codes are of the hundreds 1 to 3."""
    done = subprocess.run([quillet, "--check", "--output-format=sarif", "/nonexistent/x.c"],
                          capture_output=True, check=False)
    rules = json.loads(done.stdout)["runs"][0]["tool"]["driver"]["rules"]
    return sorted((rule["id"], rule["name"]) for rule in rules if rule["id"][1] in "123")


def main():
    readme, quillet = sys.argv[1:3]
    cells = rules_table_cells(readme)
    rows = [cells[i:i + COLUMNS] for i in range(0, len(cells), COLUMNS)]
    failures = []
    if sorted((row[0], row[1]) for row in rows) != rules_of_passes(quillet):
        failures.append("the table's codes and names are not the program's rules of the passes")
    with tempfile.TemporaryDirectory() as directory:
        for code, name, _, refused, report in rows:
            text = "".join(SIGNS.get(c, c) for c in refused) + "\n"
            found = found_in(quillet, text, directory)
            if not found or any(p["code"] != code or p["rule"] != name for p in found):
                failures.append(f"{code}: the example {refused!r} gives "
                                f"{[(p['code'], p['rule']) for p in found]}")
            elif found[0]["message"] != report:
                failures.append(f"{code}: the report is\n  {report}\nbut the check prints\n"
                                f"  {found[0]['message']}")
    for failure in failures:
        print("README.md: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
