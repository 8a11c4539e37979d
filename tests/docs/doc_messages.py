"""Holds the README's table of rules, as cmark-gfm renders it, and the manuals, as man
renders them, against the pinned messages.

Usage: doc_messages.py README.md quillet.1.in quillet-lcmap.1.in PINNED_MESSAGES_PROGRAM

The program prints each message as its format, one a line, after the documents that list
it and a tab. A placeholder matches what the document shows for it: a number in the README
(the code of its example), a name such as N or path, or a number, in a manual. A message
missing from a document, or one whose backslashes the renderer ate, fails with the message
named.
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


def pattern(message, value):
    escaped = re.escape(message)
    for placeholder in ("%d", "%s"):
        escaped = escaped.replace(re.escape(placeholder), value)
    return escaped


def main():
    readme, quillet_page, lcmap_page, program = sys.argv[1:5]
    rows = [line.split("\t", 1) for line in
            subprocess.run([program], check=True, capture_output=True,
                           text=True).stdout.splitlines()]
    cells = [cell.strip() for cell in rules_table_cells(readme)]
    manuals = {"quillet": manual_text(quillet_page), "lcmap": manual_text(lcmap_page)}
    names = {"quillet": "man/quillet.1.in", "lcmap": "man/quillet-lcmap.1.in"}
    failures = []
    for documents, message in rows:
        documents = documents.split(",")
        if "readme" in documents and not any(
                re.fullmatch(pattern(message, r"[0-9]+"), cell) for cell in cells):
            failures.append("README.md's table of rules lacks: " + message)
        for page, text in manuals.items():
            if page in documents and re.search(pattern(message, r"[A-Za-z0-9]+"), text) is None:
                failures.append(names[page] + " lacks: " + message)
    for failure in failures:
        print(failure)
    print(f"{len(rows)} messages, {len(failures)} missing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
