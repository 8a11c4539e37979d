#!/usr/bin/env python3
"""Reads quillet's reports as their consumers read them, and finds in each the problems of
the gcc report, the same and in the same order:

- json and json-lines by Python's json module (a path that is not UTF-8 comes back as its
  bytes through the "surrogateescape" error handler);
- sarif by the same, and validated by Microsoft's SARIF multitool (its validate verb, and
  its rewrite verb, which reads the document as its SDK does);
- github by the form of GitHub Actions' workflow commands, unescaped as the runner does;
- msvc by the pattern of VS Code's $msCompile problem matcher, and gcc by its $gcc one;
- --statistics by its counts;
- and all of them alike with --baseline, which leaves the problems it records out of each.

    report_consumers.py QUILLET EXAMPLE SARIF_MULTITOOL
EXAMPLE is the bad example file (examples/unconverted.cpp); SARIF_MULTITOOL the multitool's
program, which scripts/install-deps.sh installs from the npm registry.
"""
import collections
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import urllib.parse

SAFETY_SECONDS = 120  # a safety net against a hang, never a measure

# The sources, by the bytes of their paths: one that is not UTF-8, one whose name holds the
# characters a workflow command's properties escape, an empty one.
SOURCES = {
    b"src/unconverted.cpp": None,
    b"lib/one.h": b"int  x;\n",
    b"lib/empty.h": b"",
    b"lib/caf\xe9.c": b"x = f(\"100%\\q\"); \n",
    b"lib/a,b:c.cpp": b"y;\t\n",
    b"lib/clean.h": b"// nothing to say\n",
}

# VS Code's built-in problem matchers: $msCompile and $gcc.
MS_COMPILE = re.compile(r"^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+"
                        r"((?:fatal +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$")
GCC = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")
# A GitHub Actions workflow command.
WORKFLOW_COMMAND = re.compile(r"^::(?P<command>[^ :]+)(?: (?P<properties>[^:]*))?::(?P<data>.*)$")


def fail(message):
    print(f"report_consumers: {message}", file=sys.stderr)
    sys.exit(1)


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=SAFETY_SECONDS)


def report(quillet, work, form, *extra):
    paths = [os.fsdecode(p) for p in SOURCES]
    done = run([quillet, "--check", f"--output-format={form}", *extra, *paths], work)
    if done.returncode != 1:
        fail(f"--output-format={form}: exit status {done.returncode}, expected 1\n"
             f"{done.stdout!r}\n{done.stderr!r}")
    return done


def unescape(text, escapes):
    for code, char in escapes:
        text = text.replace(code, char)
    return text


def from_gcc(out):
    problems = []
    for line in out.decode("utf-8", "surrogateescape").splitlines():
        found = GCC.match(line)
        if found is None:
            if not re.match(r"^.*:1:1: note: ", line):
                fail(f"the $gcc matcher takes no problem from the line {line!r}")
            continue
        problems.append((os.fsencode(found[1]), int(found[2]), int(found[3]), found[5]))
    return problems


def from_json(document):
    return [(os.fsencode(p["path"]), p["line"], p["column"], p["message"]) for p in document]


def from_sarif(document, codes):
    run_ = document["runs"][0]
    rules = run_["tool"]["driver"]["rules"]
    if run_.get("columnKind") != "unicodeCodePoints":
        fail("the SARIF run's columnKind is not unicodeCodePoints")
    problems = []
    for result, code in zip(run_["results"], codes):
        if result["ruleId"] != code or rules[result["ruleIndex"]]["id"] != code:
            fail(f"the SARIF result {result} is not of the rule {code}")
        location = result["locations"][0]["physicalLocation"]
        artifact = location["artifactLocation"]
        if artifact.get("uriBaseId") != "SRCROOT" or artifact["uriBaseId"] not in run_["originalUriBaseIds"]:
            fail(f"the SARIF location {artifact} is not under SRCROOT")
        problems.append((urllib.parse.unquote_to_bytes(artifact["uri"]), location["region"]["startLine"],
                         location["region"]["startColumn"], result["message"]["text"]))
    return problems


def from_github(out, names):
    problems = []
    for line, name in zip(out.decode("utf-8", "surrogateescape").splitlines(), names):
        found = WORKFLOW_COMMAND.match(line)
        if found is None or found["command"] != "error":
            fail(f"no error workflow command: {line!r}")
        properties = {}
        for prop in found["properties"].split(","):
            key, _, value = prop.partition("=")
            properties[key] = unescape(value, [("%2C", ","), ("%3A", ":"), ("%0A", "\n"),
                                               ("%0D", "\r"), ("%25", "%")])
        if properties.get("title") != name:
            fail(f"the workflow command's title is {properties.get('title')!r}, expected {name!r}")
        problems.append((os.fsencode(properties["file"]), int(properties["line"]),
                         int(properties["col"]),
                         unescape(found["data"], [("%0A", "\n"), ("%0D", "\r"), ("%25", "%")])))
    return problems


def from_msvc(out, codes):
    problems = []
    for line, code in zip(out.decode("utf-8", "surrogateescape").splitlines(), codes):
        found = MS_COMPILE.match(line)
        if found is None or found[3] != "error" or found[4] != code:
            fail(f"the $msCompile matcher takes no error {code} from the line {line!r}")
        row, column = found[2].split(",")[:2]
        problems.append((os.fsencode(found[1]), int(row), int(column), found[5]))
    return problems


def validate_sarif(multitool, work, sarif):
    """validate reports nothing at all of a document that the SDK's reader refuses (a value
    outside an enumeration, say): rewrite, which reads it the same way, fails on it."""
    (work / "report.sarif").write_bytes(sarif)
    done = run([multitool, "rewrite", "report.sarif", "--output", "read.sarif",
                "--log", "ForceOverwrite"], work)
    if done.returncode != 0:
        fail(f"sarif-multitool cannot read the document:\n{done.stdout.decode()}")
    done = run([multitool, "validate", "report.sarif", "--output", "validation.sarif",
                "--log", "ForceOverwrite", "--threads", "2"], work)
    if done.returncode != 0:
        fail(f"sarif-multitool validate: exit status {done.returncode}\n{done.stdout.decode()}")
    validation = json.loads((work / "validation.sarif").read_text())
    errors = [r for run_ in validation["runs"] for r in run_.get("results", [])
              if r.get("level") == "error"]
    if errors:
        fail("sarif-multitool finds errors:\n" + done.stdout.decode())


def check_forms(quillet, work, multitool, *extra):
    """The problems of the gcc report, which every other form gives alike, and the json
    document."""
    expected = from_gcc(report(quillet, work, "gcc", *extra).stdout)
    document = json.loads(report(quillet, work, "json", *extra).stdout.decode("utf-8"))
    codes = [p["code"] for p in document]
    names = [p["rule"] for p in document]
    forms = {
        "json": from_json(document),
        "json-lines": from_json(json.loads(line) for line in
                                report(quillet, work, "json-lines", *extra).stdout.decode("utf-8").splitlines()),
        "github": from_github(report(quillet, work, "github", *extra).stdout, names),
        "msvc": from_msvc(report(quillet, work, "msvc", *extra).stdout, codes),
    }
    sarif = report(quillet, work, "sarif", *extra).stdout
    forms["sarif"] = from_sarif(json.loads(sarif.decode("utf-8")), codes)
    validate_sarif(multitool, work, sarif)
    for form, problems in forms.items():
        if problems != expected:
            fail(f"the {form} report{' with ' + ' '.join(extra) if extra else ''} gives\n  " +
                 "\n  ".join(map(str, problems)) +
                 "\nexpected the gcc report's\n  " + "\n  ".join(map(str, expected)))
    return expected, document


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    example = pathlib.Path(sys.argv[2]).read_bytes()
    multitool = str(pathlib.Path(sys.argv[3]).absolute())
    if not os.access(multitool, os.X_OK):
        fail(f"no SARIF multitool at {multitool} (scripts/install-deps.sh installs it)")
    with tempfile.TemporaryDirectory(prefix="quillet-reports-") as scratch:
        work = pathlib.Path(scratch)
        for path, content in SOURCES.items():
            target = work / os.fsdecode(path)
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(example if content is None else content)

        expected, document = check_forms(quillet, work, multitool)
        if b"lib/caf\xe9.c" not in [p[0] for p in expected]:
            fail("the path that is not UTF-8 is not among the gcc report's")

        # A baseline of one file's problems leaves them out of every report alike, and the
        # sarif document without them is as valid.
        recorded = run([quillet, "--write-baseline", "quillet-baseline", "src/unconverted.cpp"], work)
        if recorded.returncode != 0:
            fail(f"--write-baseline: exit status {recorded.returncode}\n{recorded.stderr!r}")
        left, _ = check_forms(quillet, work, multitool, "--baseline", "quillet-baseline")
        if [p for p in expected if p[0] != b"src/unconverted.cpp"] != left:
            fail("with a baseline of src/unconverted.cpp, the gcc report gives\n  " +
                 "\n  ".join(map(str, left)))

        statistics = report(quillet, work, "json", "--statistics").stderr.decode().splitlines()[:-1]
        counts = collections.Counter((p["code"], p["rule"]) for p in document)
        want = [f"{n} {c} {name}" for (c, name), n in counts.items()]
        if sorted(statistics) != sorted(want) or [int(s.split()[0]) for s in statistics] != \
                sorted((int(s.split()[0]) for s in statistics), reverse=True):
            fail(f"--statistics gives {statistics}, expected {want}, the most frequent first")


main()
