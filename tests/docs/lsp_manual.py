#!/usr/bin/env python3
"""Holds quillet-lsp's manual page to what the program says of itself: the options of --help
are the entries of OPTIONS, --version prints the version the manual names, the exit statuses of
--help are those of EXIT STATUS and come of the same events, the settings of --help are the
entries of SETTINGS, and the usage error is printed as the manual shows it.

    lsp_manual.py QUILLET_LSP MANUAL
MANUAL is the page as the build configures it (build/<preset>/man/quillet-lsp.1).
"""
import os
import re
import subprocess
import sys

SAFETY_SECONDS = 30  # a safety net against a hang, never a measure
# What an exit status of --help may hang on; the manual's entry for it must say each it names.
TERMS = ["exit", "end of the input", "shutdown", "before", "after", "usage error"]


def fail(problems):
    for problem in problems:
        print(f"lsp_manual: {problem}", file=sys.stderr)
    sys.exit(1)


def unescape(roff):
    """A line of the page's source as man shows it, fonts left out."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    for escape, shown in (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\&", ""), ("\\e", "\\")):
        text = text.replace(escape, shown)
    return text


def sections(manual):
    """The page's sections by name, each a list of its source lines."""
    found, name = {}, None
    with open(manual, encoding="utf-8") as page:
        for line in page.read().splitlines():
            if line.startswith(".SH "):
                name = line[4:].strip('"')
                found[name] = []
            elif name is not None:
                found[name].append(line)
    return found


def entries(lines):
    """The first word of the tag of each tagged paragraph (.TP)."""
    words = []
    for tp, tag in zip(lines, lines[1:]):
        if tp == ".TP":
            words.append(unescape(re.sub(r"^\.B[IR]? ", "", tag)).strip('"').split()[0])
    return words


def descriptions(lines):
    """The text of each tagged paragraph (.TP) by the first word of its tag, as shown."""
    found, tag = {}, None
    for previous, line in zip([""] + lines, lines):
        if previous == ".TP":
            tag = entries([previous, line])[0]
            found[tag] = ""
        elif line in (".TP", ".PP") or line.startswith(".SH"):
            tag = None
        elif tag is not None:
            found[tag] += " " + unescape(re.sub(r"^\.B[IR]? ", "", line))
    return found


def examples(lines):
    """The lines of the section's examples (.EX to .EE), as shown."""
    shown, inside = [], False
    for line in lines:
        if line in (".EX", ".EE"):
            inside = line == ".EX"
        elif inside:
            shown.append(unescape(line))
    return shown


def run(server, *args):
    return subprocess.run([server, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          timeout=SAFETY_SECONDS)


def main():
    server, manual = sys.argv[1], sys.argv[2]
    page = sections(manual)
    help_text = run(server, "--help").stdout
    problems = []

    options = re.findall(r"^  (--[a-z]+)\b", help_text, re.M)
    listed = [word for word in entries(page["OPTIONS"]) if word.startswith("--")]
    if not options or listed != options:
        problems.append(f"the manual's OPTIONS are {listed}, --help lists {options}")

    version = run(server, "--version").stdout.strip()
    options_text = unescape(" ".join(page["OPTIONS"]))
    if not re.fullmatch(r"quillet-lsp \d+\.\d+\.\d+", version) or version not in options_text:
        problems.append(f"--version prints {version!r}, which the manual's OPTIONS do not name")

    said = re.search(r"^Exit status: (.*?)\n\n", help_text, re.M | re.S)
    said = " ".join(said.group(1).split()) if said else ""
    given = re.findall(r"\b(\d) ((?:after|when|for)\b[^,]*)", said)
    described = descriptions(page["EXIT STATUS"])
    if not given or sorted(status for status, _ in given) != sorted(described):
        problems.append(f"--help gives the exit statuses {given}, the manual {list(described)}")
    for status, why in given:
        missing = [t for t in TERMS if t in why and t not in described.get(status, "")]
        if missing:
            problems.append(f"--help says status {status} comes {why!r}; the manual's entry does "
                            f"not say {missing}")

    settings = re.search(r"^Settings (.*?)\n\n", help_text, re.M | re.S)
    settings = settings.group(1) if settings else ""
    named = re.findall(r"(?:[,:]|and) ([a-z]+[A-Z]?[a-z]*), (?:the|a) ", settings)
    documented = entries(page["SETTINGS"])
    if not named or sorted(named) != sorted(documented):
        problems.append(f"--help names the settings {named}, the manual's SETTINGS {documented}")

    refused = run(server, "--tabs")
    shown = [line.replace("'word'", "'--tabs'") for line in examples(page["OPTIONS"])]
    if refused.returncode != 2 or refused.stderr.splitlines() != shown:
        problems.append(f"an unknown word gives status {refused.returncode} and "
                        f"{refused.stderr!r}; the manual shows {shown}")
    if problems:
        fail(problems)


main()
