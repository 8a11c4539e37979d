#!/usr/bin/env python3
"""Runs the command of the README's Visual Studio recipe (an MSBuild Exec task) on a few
sources and reads its lines as MSBuild reads a tool's output: by the canonical form of
diagnostic messages, "Origin : [Subcategory] Category Code : Text", whose category is error or
warning. Each problem must be an error at its file, line and column with its rule's code, a
file that cannot be read an error of the file with the code Q001, and a note (info) and every
line on standard error neither an error nor a warning.

    msbuild_exec.py QUILLET README
"""
import json
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

# The origin: a tool's name, or a file's with its place in parentheses ((line), (line-line),
# (line,col), (line,col-col) or (line,col,line,col)); the category error or warning, in any
# case; the code a word without blanks or colons.
PLACE = r"\((?P<place>\d+|\d+-\d+|\d+,\d+|\d+,\d+-\d+|\d+,\d+,\d+,\d+)\)"
CANONICAL = re.compile(r"^\s*(?P<origin>(?:[A-Za-z]:)?[^:]*?)(?:" + PLACE + r")?\s*:"
                       r"\s*(?:(?P<subcategory>[^:]*?)\s+)?(?P<category>error|warning)"
                       r"(?:\s+(?P<code>[^:\s]+))?\s*:(?P<text>.*)$", re.IGNORECASE)

# The project's items, by MSBuild's item types, and what each holds (None: missing).
ITEMS = {
    "ClCompile": {"main.cpp": b"int  main(void) \n{\n}\n", "lone.cpp": b"int a;\rint b;\n",
                  "missing.cpp": None},
    "ClInclude": {"empty.h": b"", "clean.h": b"int f(void);\n"},
}


def fail(message):
    print(f"msbuild_exec: {message}", file=sys.stderr)
    sys.exit(1)


def recipe_command(readme):
    """The Exec task's command, from the README's recipe."""
    blocks = re.findall(r"^```xml\n(.*?)^```$", readme, re.M | re.S)
    tasks = [ElementTree.fromstring(block).find("Exec") for block in blocks if "<Exec " in block]
    if len(tasks) != 1:
        fail(f"the README holds {len(tasks)} Exec tasks, expected the one of its recipe")
    return tasks[0].get("Command")


def expanded(command, work):
    """The command as MSBuild hands it over: each transform of an item type becomes its
    items' full paths, as the transform writes them, joined by its separator."""
    def transform(found):
        items = ITEMS[found["type"]]
        return found["separator"].join(found["form"].replace("%(FullPath)", str(work / name))
                                       for name in items)
    return re.sub(r"@\((?P<type>\w+)->'(?P<form>[^']*)', '(?P<separator>[^']*)'\)", transform,
                  command)


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    command = recipe_command(pathlib.Path(sys.argv[2]).read_text(encoding="utf-8"))
    if "--output-format=msvc" not in command or not command.startswith("quillet "):
        fail(f"the recipe's command does not run quillet in the msvc form: {command}")
    with tempfile.TemporaryDirectory(prefix="quillet-msbuild-") as scratch:
        work = pathlib.Path(scratch)
        for items in ITEMS.values():
            for name, content in items.items():
                if content is not None:
                    (work / name).write_bytes(content)
        words = shlex.split(expanded(command, work))
        done = subprocess.run([quillet] + words[1:], cwd=work, capture_output=True,
                              timeout=SAFETY_SECONDS)
        # The same run in json, for what each problem must be.
        words = [w for w in words[1:] if not w.startswith("--output-format")]
        document = json.loads(subprocess.run([quillet, "--output-format=json"] + words, cwd=work,
                                             capture_output=True, timeout=SAFETY_SECONDS).stdout)
    if done.returncode == 0:
        fail("the recipe's command exits with 0 over problems: the build would go on")
    want = [("error", f"{p['path']}({p['line']},{p['column']})", p["code"]) for p in document]
    want.insert(next(i for i, p in enumerate(document) if "empty.h" in p["path"]),
                ("error", str(work / "missing.cpp"), "Q001"))
    got, notes = [], 0
    for line in done.stdout.decode().splitlines():
        found = CANONICAL.match(line)
        if found is None:
            notes += 1 if re.match(r"^\S.*\(1,1\): info Q\d+: ", line) else 0
            if notes == 0:
                fail(f"MSBuild takes no error from the line {line!r}")
            continue
        place = f"({found['place']})" if found["place"] else ""
        got.append((found["category"], found["origin"] + place, found["code"]))
    for line in done.stderr.decode().splitlines():
        if CANONICAL.match(line):
            fail(f"MSBuild takes the line of standard error {line!r} for an error or a warning")
    if got != want:
        fail("MSBuild reads\n  " + "\n  ".join(map(str, got)) + "\nexpected\n  " +
             "\n  ".join(map(str, want)))
    if notes != 2:
        fail(f"{notes} info lines, expected the notes of empty.h and lone.cpp")


main()
