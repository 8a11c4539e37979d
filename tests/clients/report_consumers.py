#!/usr/bin/env python3
"""Reads quillet's reports as their consumers read them, and finds in each the problems of
the gcc report, the same and in the same order:

- json and json-lines by Python's json module (a path that is not UTF-8 comes back as its
  bytes through the "surrogateescape" error handler);
- sarif by the same, and validated by Microsoft's SARIF multitool (its validate verb, and
  its rewrite verb, which reads the document as its SDK does): its columns in UTF-16 code
  units, its rules' help what quillet --explain says, its notes notifications, no results;
- github by the form of GitHub Actions' workflow commands, unescaped as the runner does, its
  notes notices;
- msvc by the pattern of VS Code's $msCompile problem matcher, its notes info lines, and gcc
  by its $gcc one;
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
    # Characters outside ASCII, one past U+FFFF, before a problem on their line.
    b"lib/wide.c": b"/* \xc3\xa9\xf0\x9f\x98\x80 */ x  = 1;\n",
    # Line ends that get a note.
    b"lib/crlf.c": b"int a;\r\nint b;\r\n",
}
NOTED = b"lib/crlf.c"
# The notes at 1:1, by file and rule: the cause of a refusal, and the kind of a text.
NOTES = [("lib/empty.h", "empty-file", "Q401"), ("lib/crlf.c", "invalid-character", "Q101")]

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


def utf16_column(work, path, line, column):
    """A byte column as UTF-16 code units: a byte of no UTF-8 character is one."""
    text = (work / os.fsdecode(path)).read_bytes().split(b"\n")[line - 1]
    before = text[:column - 1].decode("utf-8", "surrogateescape")
    return 1 + sum(2 if ord(c) > 0xFFFF else 1 for c in before) + max(0, column - 1 - len(text))


def check_sarif_rules(quillet, work, driver):
    """Each rule's descriptions and help come from the table, as --explain says them."""
    for rule in driver["rules"] + driver["notifications"]:
        explained = run([quillet, "--explain", rule["id"]], work).stdout.decode()
        if rule["help"]["text"] != explained:
            fail(f"the SARIF help of {rule['id']} is not what --explain says:\n{explained}")
        for key in ("shortDescription", "fullDescription"):
            if " ".join(rule[key]["text"].split()) not in " ".join(explained.split()):
                fail(f"the SARIF {key} of {rule['id']} is not in its explanation")
        if not rule["help"]["markdown"].startswith(f"**{rule['id']} "):
            fail(f"the SARIF help of {rule['id']} has no Markdown")
    if [n["id"] for n in driver["notifications"]] != ["Q001"]:
        fail("the SARIF driver does not describe the notification of an unreadable file")


def check_sarif_notes(run_):
    """A note is a notification, never a result, and leaves the run successful; the rule it
    explains is named by its index in the log's array of rules too."""
    invocation = run_["invocations"][0]
    notes = invocation.get("toolExecutionNotifications", [])
    rules = run_["tool"]["driver"]["rules"]
    for note in notes:
        associated = note["associatedRule"]
        if rules[associated["index"]]["id"] != associated["id"]:
            fail(f"the SARIF note {note} names its rule by the index of another")
    places = [(n["level"], n["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
               n["associatedRule"]["id"]) for n in notes]
    if places != [("note", os.fsdecode(NOTED), "Q101")] or not invocation["executionSuccessful"]:
        fail(f"the SARIF notes are {places}, expected one of {NOTED!r} in a successful run")


def from_sarif(document, codes):
    run_ = document["runs"][0]
    rules = run_["tool"]["driver"]["rules"]
    if run_.get("columnKind") != "utf16CodeUnits":
        fail("the SARIF run's columnKind is not utf16CodeUnits")
    check_sarif_notes(run_)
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


def notes_left_out(lines, note_of):
    """The lines that are no notes; the notes must be those of NOTES, at 1:1."""
    notes = [note_of(line) for line in lines if note_of(line) is not None]
    if notes != [(path, name, code) for path, name, code in NOTES]:
        fail(f"the notes are {notes}, expected {NOTES}:\n" + "\n".join(lines))
    return [line for line in lines if note_of(line) is None]


def github_note(line):
    found = re.match(r"^::notice file=([^,]*),line=1,col=1,title=([a-z-]+)::the file ", line)
    codes = {name: code for _, name, code in NOTES}
    return None if found is None else (found[1], found[2], codes.get(found[2]))


def from_github(out, names):
    problems = []
    lines = notes_left_out(out.decode("utf-8", "surrogateescape").splitlines(), github_note)
    for line, name in zip(lines, names):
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


def msvc_note(line):
    found = MS_COMPILE.match(line)
    if found is None or found[3] != "info" or found[2] != "1,1":
        return None
    names = {code: name for _, name, code in NOTES}
    return found[1], names.get(found[4]), found[4]


def from_msvc(out, codes):
    problems = []
    lines = notes_left_out(out.decode("utf-8", "surrogateescape").splitlines(), msvc_note)
    for line, code in zip(lines, codes):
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
    check_sarif_rules(quillet, work, json.loads(sarif.decode("utf-8"))["runs"][0]["tool"]["driver"])
    validate_sarif(multitool, work, sarif)
    # SARIF counts columns in UTF-16 code units, the other forms in bytes.
    expected_sarif = [(p, line, utf16_column(work, p, line, column), message)
                      for p, line, column, message in expected]
    if from_sarif(json.loads(sarif.decode("utf-8")), codes) != expected_sarif:
        fail("the sarif report's places are not the gcc report's in UTF-16 code units")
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
        wide = [p for p in expected if p[0] == b"lib/wide.c"]
        if len(wide) != 2 or utf16_column(work, *wide[1][:3]) == wide[1][2]:
            fail(f"lib/wide.c gives no problem after characters outside ASCII: {wide}")
        if [p.get("notes") is not None for p in document] != \
                [p["path"] == os.fsdecode(NOTED) and p["line"] == 1 for p in document]:
            fail("json gives the note elsewhere than in the first problem of the noted file")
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
