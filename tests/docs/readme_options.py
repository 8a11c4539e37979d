#!/usr/bin/env python3
"""Holds the README's paragraph of options to quillet --help: every option word that --help
lists stands in the paragraph (as `--word`, `--word=VALUE` or `--word VALUE`), and the paragraph
names no other.

    readme_options.py QUILLET README
"""
import re
import subprocess
import sys

SAFETY_SECONDS = 30  # a safety net against a hang, never a measure


def main():
    quillet, readme = sys.argv[1], sys.argv[2]
    helped = subprocess.run([quillet, "--help"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS).stdout
    listed = {re.split(r"[= ]", line.split()[0])[0]
              for line in helped.splitlines() if re.match(r"^  --", line)}
    text = open(readme, encoding="utf-8").read()
    paragraph = next((p for p in text.split("\n\n") if "The options are" in p), None)
    if paragraph is None:
        sys.exit("readme_options: the README has no paragraph that says 'The options are'")
    named = {re.split(r"[= ]", word)[0] for word in re.findall(r"`(--[^`]*)`", paragraph)}
    if listed != named:
        sys.exit(f"readme_options: --help lists {sorted(listed - named)} that the README's "
                 f"paragraph of options leaves out, and it names {sorted(named - listed)} that "
                 f"--help does not list")
    print(f"readme_options: the README names all {len(listed)} option words of --help")


main()
