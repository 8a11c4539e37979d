"""Holds the README's table of rules, as cmark-gfm renders it, and the manual's list of
rules, as man renders it, against the message of every rule.

Usage: doc_messages.py README.md quillet.1.in RULE_MESSAGES_PROGRAM

The program prints each message as its format, one a line. A %d matches what the document
shows for it: a number in the README (the code of its example), a name such as N in the
manual. A message missing from either document, or one whose backslashes the renderer
ate, fails with the message named.
"""
import html
import os
import re
import subprocess
import sys


def rules_table_cells(readme):
    rendered = subprocess.run(["cmark-gfm", "-e", "table", readme], check=True,
                              capture_output=True, text=True).stdout
    start = rendered.index("<th>rule</th>")
    table = rendered[start:rendered.index("</table>", start)]
    return [html.unescape(re.sub(r"<[^>]+>", "", cell))
            for cell in re.findall(r"<td>(.*?)</td>", table, re.S)]


def manual_text(page):
    env = dict(os.environ, MANWIDTH="2000", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="0")
    rendered = subprocess.run(["man", "-l", page], check=True, capture_output=True,
                              text=True, env=env).stdout
    plain = re.sub(r".\x08", "", rendered)
    # The manual's lines are filled: compare with every run of blanks as one space.
    return re.sub(r"\s+", " ", plain.replace("\u2010", "-").replace("\u2019", "'"))


def pattern(message, number):
    return re.escape(message).replace(re.escape("%d"), number)


def main():
    readme, page, program = sys.argv[1:4]
    messages = subprocess.run([program], check=True, capture_output=True,
                              text=True).stdout.splitlines()
    cells = rules_table_cells(readme)
    manual = manual_text(page)
    failures = []
    for message in messages:
        if not any(re.fullmatch(pattern(message, r"[0-9]+"), cell.strip()) for cell in cells):
            failures.append("README.md's table of rules lacks: " + message)
        if re.search(pattern(message, r"[A-Z]"), manual) is None:
            failures.append("the manual's RULES lack: " + message)
    for failure in failures:
        print(failure)
    print(f"{len(messages)} messages, {len(failures)} missing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
