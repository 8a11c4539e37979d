#!/usr/bin/env python3
"""Drives quillet-lsp through a client of Python's standard library and holds what it answers,
as parsed JSON, to what quillet itself says of the same texts: the diagnostics to
quillet --check's report (their positions counted here from the bytes, through a line table
and a count of UTF-16 code units of this file's own), the fix-all action and the formatting,
applied here, to the text quillet --fix writes. Then the protocol's edges: the handshake, the
framing byte for byte, every error of the lifecycle and of reading, cancellation, a burst of
changes, incremental edits that land inside a character, resolve after the text moved, pulled
diagnostics, settings, the baseline, the commands, and the exit statuses.

    lsp_protocol.py [--wine=WINE] QUILLET_LSP QUILLET [CASE]
CASE runs only the cases whose names hold it. With --wine both are Windows programs run by
the loader WINE, and paths are given as Z:\\ paths.
"""
import bisect
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from lsp_client import Server, frame  # noqa: E402

WINE = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--wine=")), None)
ARGS = [a for a in sys.argv[1:] if not a.startswith("--wine=")]
LSP, QUILLET = ARGS[0], ARGS[1]
FAILURES = []

# A text that raises each rule, as quillet --check reports it (the rule's code first).
RULE_TEXTS = [
    ("Q101", 'puts("caf\u00e9");\n'),
    ("Q102", "#define TWICE(x) \\\n\t((x) * 2)\n"),
    ("Q103", "int a; \n"),
    ("Q104", "int  b;\n"),
    ("Q201", 'puts("done\\r\\n");\n'),
    ("Q202", 'strcpy(name, "");\n'),
    ("Q203", '"usage",\n'),
    ("Q204", 'name="quillet";\n'),
    ("Q205", 'f("a"+b);\n'),
    ("Q206", 'f("a);\n'),
    ("Q211", "c = '';\n"),
    ("Q212", "c = '\t';\n"),
    ("Q213", "tag = 'RIFF';\n"),
    ("Q214", "c = '/n';\n"),
    ("Q215", "c = '\\\"';\n"),
    ("Q216", "'a', 'b',\n"),
    ("Q217", "c='a';\n"),
    ("Q218", "f('a'+b);\n"),
    ("Q219", "f('a);\n"),
    ("Q301", "x; // ends with */\n"),
    ("Q302", "n = 0; // in C:\\docs\\\nn++;\n"),
    ("Q401", ""),
    # CR LF: text-mode bytes where the C library reads in text mode, else a character.
    ("Q402" if WINE else "Q101", "int a;\r\n"),
]

# Texts whose line ends, marks and bytes the positions must get right.
EDGE_TEXTS = [
    ("tab", "\tint  a;\n\t\tx = 1; \n"),
    ("crlf", "int a;\r\nint  b; \r\n"),
    ("lone-cr", "int a;\rint  b; \n"),
    ("bom", "\ufeffint  a; \n"),
    ("nul", "int a;\0 \n"),
    ("empty", ""),
    ("outside-bmp", "/* \U0001F600 \u00e9 */ int  x; \n\"\U0001F600\" \n"),
    ("ctrl-z", "int  a;\n\x1a"),
]


def fail(what, got=None, want=None):
    message = what
    if got is not None or want is not None:
        message += "\n  got:  %s\n  want: %s" % (json.dumps(got, ensure_ascii=False)[:1500],
                                               json.dumps(want, ensure_ascii=False)[:1500])
    FAILURES.append(message)
    print("FAIL: " + message, file=sys.stderr)


def expect(got, want, what):
    if got != want:
        fail(what, got, want)


def command(program):
    return [WINE, program] if WINE else [program]


def host_path(path):
    return "Z:" + str(path).replace("/", "\\") if WINE else str(path)


def uri_of(path):
    if WINE:
        return "file:///z%3A" + urllib.parse.quote(str(path))
    return "file://" + urllib.parse.quote(str(path))


def run_quillet(*args, input=None):
    return subprocess.run(command(QUILLET) + list(args), capture_output=True, input=input,
                          timeout=120)


# Line tables and positions, counted here from the bytes.

def line_starts(data):
    starts = [0]
    i = 0
    while i < len(data):
        if data[i:i + 2] == b"\r\n":
            i += 2
            starts.append(i)
            continue
        if data[i:i + 1] in (b"\n", b"\r"):
            starts.append(i + 1)
        i += 1
    return starts


def units(data, encoding):
    if encoding == "utf-8":
        return len(data)
    return len(data.decode("utf-8").encode("utf-16-le")) // 2


def position(data, offset, encoding="utf-16"):
    starts = line_starts(data)
    line = bisect.bisect_right(starts, offset) - 1
    return {"line": line, "character": units(data[starts[line]:offset], encoding)}


def char_length(data, offset):
    lead = data[offset]
    return 4 if lead >= 0xF0 else 3 if lead >= 0xE0 else 2 if lead >= 0xC0 else 1


def offset_of(data, line, column):
    """quillet's line (counting line feeds only) and column (a byte, from 1) as an offset."""
    start = 0
    for _ in range(line - 1):
        start = data.index(b"\n", start) + 1
    return start + column - 1


def check_report(path):
    """quillet --check's problems of the file, as its json-lines report gives them."""
    run = run_quillet("--check", "--output-format=json-lines", host_path(path))
    return [json.loads(line) for line in run.stdout.decode("utf-8").splitlines() if line]


def expected_diagnostics(data, problems, encoding="utf-16"):
    out = []
    for problem in problems:
        offset = offset_of(data, problem["line"], problem["column"])
        end = offset if offset >= len(data) else min(len(data), offset + char_length(data, offset))
        message = problem["message"]
        if "cause" in problem:
            message += "\n" + problem["cause"]
        out.append({"range": {"start": position(data, offset, encoding),
                              "end": position(data, end, encoding)},
                    "severity": 1, "code": problem["code"], "source": "quillet",
                    "message": message, "data": {"rule": problem["rule"]}})
    return out


def fixed_text(data, directory, *options):
    """What quillet --fix makes of the bytes."""
    path = pathlib.Path(directory) / "fixed.c"
    path.write_bytes(data)
    run_quillet("--fix", *options, host_path(path))
    return path.read_bytes()


def apply_edits(data, edits, encoding="utf-16"):
    """The edits applied at their positions, counted here; each refers to the text before all."""
    starts = line_starts(data)

    def offset(pos):
        line_start = starts[pos["line"]]
        line_end = starts[pos["line"] + 1] if pos["line"] + 1 < len(starts) else len(data)
        text = data[line_start:line_end].decode("utf-8")
        if encoding == "utf-8":
            return line_start + pos["character"]
        counted = 0
        for i, ch in enumerate(text):
            if counted >= pos["character"]:
                return line_start + len(text[:i].encode("utf-8"))
            counted += 2 if ord(ch) > 0xFFFF else 1
        return line_start + len(text.encode("utf-8"))

    placed = sorted(((offset(e["range"]["start"]), offset(e["range"]["end"]), e["newText"])
                     for e in edits), reverse=True)
    for start, end, new in placed:
        data = data[:start] + new.encode("utf-8") + data[end:]
    return data


def open_message(server, uri, text, version=1):
    return server.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "c", "version": version, "text": text}})


def published(messages):
    """The last publishDiagnostics of each URI among the messages, and how many came."""
    last, counts = {}, {}
    for message in messages:
        if message.get("method") == "textDocument/publishDiagnostics":
            uri = message["params"]["uri"]
            last[uri] = message["params"]
            counts[uri] = counts.get(uri, 0) + 1
    return last, counts


def session_messages(server, *messages):
    """Sends the messages and a request, and once that is answered a second one: the messages
    the server sent before the second answer, the diagnostics of the first batch among them
    (they go out once every message of the batch is handled)."""
    seen = []
    for batch in (messages, ()):
        marker = server.request_message("workspace/executeCommand", {
            "command": "quillet.convert", "arguments": ["untitled:marker"]})
        server.send(*batch, marker)
        seen += server.until_response(marker["id"])[1]
    return seen


# Cases.

def case_handshake(directory):
    server = Server(command(LSP))
    response, before = server.initialize()
    expect(before, [], "nothing comes before the answer to initialize")
    expect(response["result"]["capabilities"], {
        "positionEncoding": "utf-16",
        "textDocumentSync": {"openClose": True, "change": 2, "save": {"includeText": False}},
        "codeActionProvider": {"codeActionKinds": ["quickfix", "source.fixAll.quillet"],
                               "resolveProvider": True},
        "documentFormattingProvider": True,
        "documentRangeFormattingProvider": True,
        "executeCommandProvider": {"commands": ["quillet.convert", "quillet.explain"]},
    }, "the capabilities offered to a client that declares none")
    expect(response["result"]["serverInfo"]["name"], "quillet-lsp", "the server's name")
    expect(server.finish()[0], 0, "the exit status after shutdown and exit")
    server = Server(command(LSP))
    response, _ = server.initialize({"general": {"positionEncodings": ["utf-16", "utf-8"]},
                                     "textDocument": {"diagnostic": {}}})
    capabilities = response["result"]["capabilities"]
    expect(capabilities["positionEncoding"], "utf-8", "utf-8 when the client lists it")
    expect(capabilities.get("diagnosticProvider"),
           {"interFileDependencies": False, "workspaceDiagnostics": False},
           "pulled diagnostics offered to a client that declares them")
    server.finish()


def case_framing_bytes(directory):
    """A whole exchange whose answers are known, compared byte for byte."""
    server = Server(command(LSP))
    server.write(frame({"jsonrpc": "2.0", "id": 1, "method": "shutdown"}) +
                 b"Content-Length: 2\r\n\r\n{]" +
                 frame({"jsonrpc": "2.0", "method": "exit"}))
    status, _ = server.finish([])
    bodies = [b'{"jsonrpc":"2.0","id":1,"error":{"code":-32002,"message":"the server is not initialized"}}']
    want = b"".join(b"Content-Length: %d\r\n\r\n" % len(b) + b for b in bodies)
    raw = bytes(server.raw)
    expect(raw[:len(want)].decode("latin-1"), want.decode("latin-1"),
           "the first answer, byte for byte")
    rest = raw[len(want):]
    header = rest[:rest.index(b"\r\n\r\n") + 4]
    body = json.loads(rest[len(header):])
    expect(header, b"Content-Length: %d\r\n\r\n" % (len(rest) - len(header)),
           "the parse error's frame counts its body in bytes")
    expect((body["id"], body["error"]["code"]), (None, -32700), "a body that is not JSON")
    expect(status, 1, "exit without shutdown")


def case_each_rule(directory):
    for encoding, prefix in (("utf-16", ""), ("utf-8", ""), ("utf-16", "/* \u00e9\U0001F600 */ ")):
        server = Server(command(LSP))
        capabilities = {"general": {"positionEncodings": [encoding]}}
        server.initialize(capabilities)
        opened, wants = [], {}
        for index, (code, text) in enumerate(RULE_TEXTS + EDGE_TEXTS):
            text = prefix + text if text else text
            name = "%s-%d.c" % (code, index)
            path = pathlib.Path(directory) / name
            data = text.encode("utf-8")
            path.write_bytes(data)
            problems = check_report(path)
            if not prefix and index < len(RULE_TEXTS) and code not in [p["code"] for p in problems]:
                fail("the fixture of %s does not raise it: %r" % (code, problems))
            wants[uri_of(path)] = expected_diagnostics(data, problems, encoding)
            opened.append(open_message(server, uri_of(path), text))
        last, counts = published(session_messages(server, *opened))
        for uri, want in wants.items():
            expect(last.get(uri, {}).get("diagnostics"), want,
                   "the diagnostics of %s in %s%s" % (uri.rsplit("/", 1)[1], encoding,
                                                       " after characters outside ASCII" if prefix else ""))
            expect(last.get(uri, {}).get("version"), 1, "the version of a push")
            expect(counts.get(uri), 1, "one push for a document opened")
        server.finish()


def case_schemes(directory):
    """A file: URI is judged under its path; untitled: by its content alone."""
    server = Server(command(LSP))
    server.initialize()
    nodot = pathlib.Path(directory) / "nodot"
    last, _ = published(session_messages(server, open_message(server, uri_of(nodot), "int a;\n"),
                                         open_message(server, "untitled:Untitled-1", "int a;\n")))
    expect([(d["code"], d["message"]) for d in last[uri_of(nodot)]["diagnostics"]],
           [("Q001", "readSrcFile(): there is no dot in source file's path.")],
           "a path without a dot, as --check judges it")
    expect(last["untitled:Untitled-1"]["diagnostics"], [], "a text of no path")
    server.finish()


def case_incremental_edits(directory):
    server = Server(command(LSP))
    server.initialize()
    uri = uri_of(pathlib.Path(directory) / "edits.c")
    change = lambda version, *changes: server.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": version}, "contentChanges": list(changes)})
    at = lambda l1, c1, l2, c2: {"start": {"line": l1, "character": c1}, "end": {"line": l2, "character": c2}}
    # Each edit with the text it must leave: inside a surrogate pair an edit lands at the
    # character's start; past a line's end at its end (before CR LF); past the last line at
    # the end of the text.
    steps = [
        ({"range": at(0, 2, 0, 2), "text": "x"}, "ax\U0001F600b;\r\nc;\n"),
        ({"range": at(0, 3, 0, 4), "text": ""}, "axb;\r\nc;\n"),
        ({"range": at(0, 99, 0, 99), "text": " "}, "axb; \r\nc;\n"),
        ({"range": at(7, 0, 9, 9), "text": "d; "}, "axb; \r\nc;\nd; "),
        ({"text": "int  z;\n"}, "int  z;\n"),
    ]
    server.send(open_message(server, uri, "a\U0001F600b;\r\nc;\n"))
    for version, (edit, want) in enumerate(steps, start=2):
        path = pathlib.Path(directory) / "edits.c"
        path.write_bytes(want.encode("utf-8"))
        last, _ = published(session_messages(server, change(version, edit)))
        expect(last.get(uri, {}).get("diagnostics"),
               expected_diagnostics(want.encode("utf-8"), check_report(path)),
               "the diagnostics after the edit %r" % (edit,))
    server.finish()


def case_burst(directory):
    """Changes that come together are checked once, at the latest; answers keep their order."""
    server = Server(command(LSP))
    server.initialize()
    path = pathlib.Path(directory) / "burst.c"
    uri = uri_of(path)
    messages = [open_message(server, uri, "int a;\n")]
    requests = []
    for version in range(2, 40):
        messages.append(server.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"text": "int  a%d; \n" % version}]}))
        if version % 5 == 0:
            requests.append(server.request_message("textDocument/formatting", {
                "textDocument": {"uri": uri}, "options": {"tabSize": 4, "insertSpaces": True}}))
            messages.append(requests[-1])
    before = session_messages(server, *messages)
    answered = [m["id"] for m in before if "method" not in m]
    expect(answered, [r["id"] for r in requests], "the answers in the order of their requests")
    last, counts = published(before)
    # Wine can't peek at a Unix pipe, so there no batch holds more than the message read.
    expect((1 if WINE else counts.get(uri), last.get(uri, {}).get("version")), (1, 39),
           "one push, of the latest version")
    server.finish()


def case_cancellation(directory):
    server = Server(command(LSP))
    server.initialize()
    uri = uri_of(pathlib.Path(directory) / "cancel.c")
    formatting = server.request_message("textDocument/formatting", {
        "textDocument": {"uri": uri}, "options": {"tabSize": 4, "insertSpaces": True}})
    after = server.request_message("shutdown")
    server.send(open_message(server, uri, "int  a;\n"), formatting,
                server.notify("$/cancelRequest", {"id": formatting["id"]}), after)
    response, _ = server.until_response(formatting["id"])
    expect(response["error"]["code"], -32800, "a request cancelled before it ran")
    response, _ = server.until_response(after["id"])
    expect(response, {"jsonrpc": "2.0", "id": after["id"], "result": None},
           "the request after it is answered")
    expect(server.finish([server.notify("exit")])[0], 0, "exit after shutdown")


def error_code(response):
    return response.get("id"), response.get("error", {}).get("code")


def case_errors(directory):
    server = Server(command(LSP))
    early = server.request_message("textDocument/formatting", {})
    server.send(server.notify("textDocument/didOpen", {"textDocument": {
        "uri": "untitled:early", "languageId": "c", "version": 1, "text": "int  a;\n"}}), early)
    response, before = server.until_response(early["id"])
    expect(error_code(response), (early["id"], -32002), "a request before initialize")
    expect(before, [], "a notification before initialize is dropped")
    server.initialize()
    cases = [
        ("a second initialize", server.request_message("initialize", {"capabilities": {}}), -32600),
        ("an unknown method", server.request_message("textDocument/hover", {}), -32601),
        ("a $/ request", server.request_message("$/setTrace", {"value": "off"}), -32601),
        ("a code action without its range", server.request_message("textDocument/codeAction", {
            "textDocument": {"uri": "untitled:x"}, "context": {"diagnostics": []}}), -32602),
        ("a position of the wrong kind", server.request_message("textDocument/rangeFormatting", {
            "textDocument": {"uri": "untitled:x"}, "options": {},
            "range": {"start": {"line": "0", "character": 0}, "end": {"line": 0, "character": 0}}}),
         -32602),
        ("an unknown rule to explain", server.request_message("workspace/executeCommand", {
            "command": "quillet.explain", "arguments": ["Q999"]}), -32602),
        ("a command on a document not open", server.request_message("workspace/executeCommand", {
            "command": "quillet.convert", "arguments": ["file:///nowhere/x.c"]}), -32803),
        ("a string id", server.request_message("textDocument/hover", {}, id="seven"), -32601),
    ]
    for what, message, code in cases:
        server.send(message)
        response, _ = server.until_response(message["id"])
        expect(error_code(response), (message["id"], code), what)
    # What is no message: its answer has a null id.
    marker = server.request_message("shutdown", id=77)
    skipped = b"Content-Type: nothing\r\n\r\n{}garbage\r\nmore garbage\r\n"
    server.write(b"Content-Length: 5\r\n\r\n{1:2}" + frame([{"jsonrpc": "2.0", "id": 3, "method": "shutdown"}]) +
                 frame({"jsonrpc": "2.0", "id": [1], "method": "shutdown"}) +
                 skipped + frame(marker))
    answers = [server.read() for _ in range(4)]
    expect([error_code(a) for a in answers], [(None, -32700), (None, -32600), (None, -32600),
                                              (77, None)],
           "malformed JSON, a batch, an id of the wrong kind, then a header block without a "
           "length skipped to the next message")
    again = server.request_message("textDocument/formatting", {})
    server.send(again)
    expect(error_code(server.until_response(again["id"])[0]), (again["id"], -32600),
           "a request after shutdown")
    expect(server.finish([server.notify("exit")])[0], 0, "exit after shutdown")
    expect(server.stderr.decode("utf-8").replace("\r\n", "\n"),
           "quillet-lsp: %d bytes without a valid Content-Length header were skipped\n" % len(skipped),
           "the skipped bytes, logged on standard error")


def case_too_large(directory):
    """A body over the limit (the largest source and 1 MiB) is read, dropped and answered."""
    server = Server(command(LSP))
    server.initialize()
    size = (2**31 - 1) // 2 + (1 << 20) + 1
    server.write(b"Content-Length: %d\r\n\r\n" % size)
    chunk = b" " * (1 << 20)
    left = size
    while left:
        part = chunk[:min(left, len(chunk))]
        server.process.stdin.write(part)
        left -= len(part)
    marker = server.request_message("shutdown")
    server.send(marker)
    first = server.read()
    expect(error_code(first), (None, -32600), "a body over the limit")
    expect(error_code(server.until_response(marker["id"])[0]), (marker["id"], None),
           "the message after it")
    server.finish([server.notify("exit")])


def case_exit_statuses(directory):
    rows = [
        ("shutdown and exit", lambda s: [s.request_message("shutdown"), s.notify("exit")], 0),
        ("exit alone", lambda s: [s.notify("exit")], 1),
        ("the input's end", lambda s: [], 1),
        ("the input's end after shutdown", lambda s: [s.request_message("shutdown")], 0),
    ]
    for what, messages, status in rows:
        server = Server(command(LSP))
        server.initialize()
        got, _ = server.finish(messages(server))
        expect(got, status, "the exit status after " + what)
        expect(server.stderr, b"", "nothing on standard error after " + what)
    server = Server(command(LSP))
    got, rest = server.finish([server.notify("exit")])
    expect((got, rest), (1, []), "exit before initialize")
    server = Server(command(LSP) + ["--stdio"])
    server.initialize()
    expect(server.finish()[0], 0, "a server started with --stdio")
    words = [(["--version"], 0, "out"), (["--help"], 0, "out"), (["--stdio", "--verbose"], 2, "err")]
    for args, status, stream in words:
        run = subprocess.run(command(LSP) + args, capture_output=True, timeout=60)
        expect((run.returncode, bool(run.stdout), bool(run.stderr)),
               (status, stream == "out", stream == "err"), "quillet-lsp %s" % " ".join(args))


def actions_for(server, uri, line_from, line_to, only=None):
    context = {"diagnostics": []}
    if only is not None:
        context["only"] = only
    response, _ = server.request("textDocument/codeAction", {
        "textDocument": {"uri": uri},
        "range": {"start": {"line": line_from, "character": 0}, "end": {"line": line_to, "character": 0}},
        "context": context})
    return response["result"]


def case_code_actions(directory):
    server = Server(command(LSP))
    server.initialize()
    text = "int  a; \n\tx =  1;\nputs(\"\\q\");\n\ufeff  y;\n"
    data = text.encode("utf-8")
    path = pathlib.Path(directory) / "actions.c"
    path.write_bytes(data)
    uri = uri_of(path)
    session_messages(server, open_message(server, uri, text, version=5))
    actions = actions_for(server, uri, 0, 3)
    kinds = [a["kind"] for a in actions]
    expect(kinds[-1], "source.fixAll.quillet", "the fix-all action comes last")
    fix_all = actions[-1]
    change = fix_all["edit"]["documentChanges"][0]
    expect(change["textDocument"], {"uri": uri, "version": 5}, "the edit names its version")
    expect(apply_edits(data, change["edits"]).decode("utf-8"),
           fixed_text(data, directory).decode("utf-8"), "the fix-all action makes what --fix makes")
    fixes = [a for a in actions if a["kind"] == "quickfix"]
    mended_codes = {"Q103", "Q104"}
    diagnostics = expected_diagnostics(data, check_report(path))
    expect([a["diagnostics"] for a in fixes],
           [[d] for d in diagnostics if d["code"] in mended_codes],
           "a quick fix for each diagnostic --fix mends")
    for action in fixes:
        line = action["diagnostics"][0]["range"]["start"]["line"]
        edits = action["edit"]["documentChanges"][0]["edits"]
        expect({e["range"]["start"]["line"] for e in edits}, {line}, "a quick fix's edits are on its line")
        expect(action.get("isPreferred"), True, "a quick fix is preferred")
        mended = apply_edits(data, edits).split(b"\n")
        expect(mended[line], fixed_text(data, directory).split(b"\n")[line],
               "a quick fix mends its line as --fix does")
    rows = [(["source"], ["source.fixAll.quillet"]), (["source.fixAll"], ["source.fixAll.quillet"]),
            (["quickfix"], ["quickfix"] * len(fixes)), (["source.organizeImports"], []),
            (["refactor", "source.fixAll.quillet"], ["source.fixAll.quillet"]), (["sourc"], [])]
    for only, want in rows:
        expect([a["kind"] for a in actions_for(server, uri, 0, 3, only)], want,
               "the actions for only=%s" % only)
    clean = uri_of(pathlib.Path(directory) / "clean.c")
    session_messages(server, open_message(server, clean, "puts(\"\\q\");\n"))
    expect(actions_for(server, clean, 0, 1), [], "no action for a text --fix leaves whole")
    server.finish()


def case_resolve(directory):
    server = Server(command(LSP))
    server.initialize({"textDocument": {"codeAction": {"resolveSupport": {"properties": ["edit"]}}}})
    text = "int  a;\nint b; \n"
    data = text.encode("utf-8")
    path = pathlib.Path(directory) / "resolve.c"
    uri = uri_of(path)
    session_messages(server, open_message(server, uri, text))
    actions = actions_for(server, uri, 0, 2)
    expect([("edit" in a, "data" in a) for a in actions], [(False, True)] * 3,
           "actions leave their edits to resolve")
    resolved, _ = server.request("codeAction/resolve", actions[-1])
    edits = resolved["result"]["edit"]["documentChanges"][0]["edits"]
    expect(apply_edits(data, edits), fixed_text(data, directory), "the resolved fix-all")
    session_messages(server, server.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": "int  b;\n"}]}))
    moved, _ = server.request("codeAction/resolve", actions[0])
    expect(moved.get("error", {}).get("code"), -32801, "a resolve for a version that has moved")
    server.finish()


def case_formatting(directory):
    server = Server(command(LSP))
    server.initialize()
    text = "\ufeffint  a;\n\tif (x)\n\t    y; \nz;\n\x1a"
    data = text.encode("utf-8")
    uri = uri_of(pathlib.Path(directory) / "format.c")
    session_messages(server, open_message(server, uri, text))
    response, before = server.request("textDocument/formatting", {
        "textDocument": {"uri": uri}, "options": {"tabSize": 8, "insertSpaces": True}})
    expect(apply_edits(data, response["result"]), fixed_text(data, directory), "formatting makes what --fix makes")
    expect([m["method"] for m in before], ["window/logMessage"], "the options said once to be ignored")
    # The lines of the range as --fix mends them, the others as they are: the byte order
    # mark belongs to line 1, the Ctrl-Z to the last line.
    old_lines = data.split(b"\n")
    fixed_lines = fixed_text(data, directory).split(b"\n")
    expect(len(fixed_lines), len(old_lines), "the fixture's mend keeps its lines")
    for first, last, end_character in ((1, 2, 99), (0, 0, 3), (3, 4, 1), (0, 2, 0), (2, 2, 0)):
        response, before = server.request("textDocument/rangeFormatting", {
            "textDocument": {"uri": uri}, "options": {"tabSize": 8, "insertSpaces": True},
            "range": {"start": {"line": first, "character": 0},
                      "end": {"line": last, "character": end_character}}})
        taken = range(first, last if end_character == 0 and last > first else last + 1)
        want = b"\n".join(fixed_lines[i] if i in taken else old_lines[i] for i in range(len(old_lines)))
        expect(apply_edits(data, response["result"]).decode("utf-8"), want.decode("utf-8"),
               "range formatting from %d:0 to %d:%d" % (first, last, end_character))
        expect(before, [], "the options are said once only")
    server.finish()


def case_pull(directory):
    server = Server(command(LSP))
    server.initialize({"textDocument": {"diagnostic": {}},
                       "workspace": {"diagnostics": {"refreshSupport": True}}})
    path = pathlib.Path(directory) / "pull.c"
    data = b"int  a;\n"
    path.write_bytes(data)
    uri = uri_of(path)
    server.send(open_message(server, uri, data.decode()))
    pull = lambda previous=None: server.request("textDocument/diagnostic", dict(
        {"textDocument": {"uri": uri}}, **({"previousResultId": previous} if previous else {})))
    first, before = pull()
    expect(first["result"], {"kind": "full", "resultId": first["result"].get("resultId"),
                             "items": expected_diagnostics(data, check_report(path))},
           "a pull of a document")
    expect(isinstance(first["result"].get("resultId"), str), True, "a resultId is a string")
    again, _ = pull(first["result"]["resultId"])
    expect(again["result"], {"kind": "unchanged", "resultId": first["result"]["resultId"]},
           "a pull of a document that has not changed")
    server.send(server.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": "int a;\n"}]}))
    changed, _ = pull(first["result"]["resultId"])
    expect((changed["result"]["kind"], changed["result"]["items"]), ("full", []), "a pull after a change")
    expect(changed["result"]["resultId"] != first["result"]["resultId"], True, "a new resultId after a change")
    server.send(server.notify("workspace/didChangeConfiguration", {"settings": {"quillet": {"tabWidth": 4}}}))
    after, before = pull(changed["result"]["resultId"])
    expect([m.get("method") for m in before], ["workspace/diagnostic/refresh"],
           "a refresh after a change of settings")
    expect(after["result"]["kind"], "full", "a pull after a change of settings")
    status, rest = server.finish()
    expect([m for m in before + rest if m.get("method") == "textDocument/publishDiagnostics"], [],
           "nothing pushed to a client that pulls")


def case_close(directory):
    server = Server(command(LSP))
    server.initialize()
    uri = uri_of(pathlib.Path(directory) / "close.c")
    last, _ = published(session_messages(server, open_message(server, uri, "int  a;\n"),
                                         server.notify("textDocument/didClose", {"textDocument": {"uri": uri}})))
    expect(last.get(uri), {"uri": uri, "diagnostics": []}, "an empty list on close")
    server.finish()


def case_settings(directory):
    folder = pathlib.Path(directory) / "workspace"
    folder.mkdir()
    source = folder / "src.c"
    data = b"int  a;\nif (x)\n  y; \n"
    source.write_bytes(data)
    baseline = folder / "q.baseline"
    run_quillet("--check", "--write-baseline", host_path(baseline), host_path(source))
    # The settings of initializationOptions alone, for a client that offers no configuration.
    server = Server(command(LSP))
    server.initialize({}, initializationOptions={"quillet": {"baseline": "q.baseline"}},
                      rootUri=uri_of(folder))
    last, _ = published(session_messages(server, open_message(server, uri_of(source), data.decode())))
    expect(last.get(uri_of(source), {}).get("diagnostics"), [],
           "the baseline named in initializationOptions")
    server.finish()
    # The first workspace folder, as each generation of clients names it.
    for workspace in ({"workspaceFolders": [{"uri": uri_of(folder), "name": "w"}]},
                      {"rootUri": uri_of(folder)}, {"rootPath": host_path(folder)}):
        server = Server(command(LSP))
        _, before = server.initialize({"workspace": {"configuration": True}},
                                      initializationOptions={"tabWidth": "wide"}, **workspace)
        expect([(m["method"], m["params"]["type"]) for m in before], [("window/showMessage", 2)],
               "one message for an invalid setting")
        uri = uri_of(source)
        settings = {"tabWidth": 4, "baseline": "q.baseline"}
        server.send(open_message(server, uri, data.decode()))
        marker = server.request_message("textDocument/formatting", {
            "textDocument": {"uri": uri}, "options": {"tabSize": 8, "insertSpaces": False}})
        server.send(marker)
        configuration = []
        response, seen = server.until_response(
            marker["id"], lambda m: configuration.append(m["params"]) or [settings])
        expect(configuration, [{"items": [{"section": "quillet"}]}],
               "the configuration is asked for at initialized")
        expect(apply_edits(data, response["result"]), fixed_text(data, directory, "--tab-width=4"),
               "formatting with the setting tabWidth")
        last, _ = published(session_messages(server))
        expect(last.get(uri, {}).get("diagnostics"), [],
               "the baseline, named from %s, leaves out what it records" % list(workspace)[0])
        if "rootPath" not in workspace:
            server.finish()
    time.sleep(0.05)
    baseline.write_text("quillet baseline 1\n")
    os.utime(baseline, (time.time() + 5, time.time() + 5))
    last, _ = published(session_messages(server, server.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2}, "contentChanges": [{"text": data.decode()}]})))
    expect(last.get(uri, {}).get("diagnostics"), expected_diagnostics(data, check_report(source)),
           "a baseline read again when it changes")
    server.finish()


def case_commands(directory):
    server = Server(command(LSP))
    server.initialize()
    response, before = server.request("workspace/executeCommand", {
        "command": "quillet.explain", "arguments": ["double-space"]})
    explained = run_quillet("--explain", "Q104").stdout.decode("utf-8").replace("\r\n", "\n")
    expect(response["result"], explained, "quillet.explain gives what --explain prints")
    expect(before, [{"jsonrpc": "2.0", "method": "window/showMessage",
                     "params": {"type": 3, "message": explained}}], "and shows it")
    path = pathlib.Path(directory) / "moved.c"
    session_messages(server, open_message(server, uri_of(path), "int a;\n", version=3))
    response, _ = server.request("workspace/executeCommand", {
        "command": "quillet.convert", "arguments": [uri_of(path), 2]})
    expect(response.get("error", {}).get("code"), -32803, "a command on a version that has moved")
    server.finish()


def case_convert(directory):
    """quillet.convert does what quillet PATH does, and shows what it prints."""
    server = Server(command(LSP))
    server.initialize()
    rows = [("ok.c", "int a; // x\n", True), ("other.cpp", "int b; // y\n", True),
            ("rule.c", "int  a;\n", False), ("empty.c", "", False), ("nodot", "int a;\n", False),
            ("comment.c", "x; // ends with */\n", False)]
    folder = pathlib.Path(directory)
    files = lambda: {p.name: p.read_bytes() for p in folder.iterdir()}
    for name, text, converted in rows:
        path = folder / name
        data = text.encode("utf-8")
        path.write_bytes(data)
        before_run = files()
        run = run_quillet(host_path(path))
        printed = (run.stdout + run.stderr).decode("utf-8").replace("\r\n", "\n")
        after_run = files()
        for written in set(after_run) - set(before_run):
            (folder / written).unlink()
        path.write_bytes(data)
        uri = uri_of(path)
        session_messages(server, open_message(server, uri, text))
        response, before = server.request("workspace/executeCommand", {
            "command": "quillet.convert", "arguments": [uri]})
        expect((response.get("result") or {}).get("converted"), converted, "whether %s is converted" % name)
        expect([m["params"] for m in before if m.get("method") == "window/showMessage"],
               [{"type": 3 if converted else 1, "message": printed}], "what quillet %s prints, shown" % name)
        expect(files(), after_run, "the files quillet %s leaves" % name)
    path = folder / "rule.c"
    path.write_bytes(b"int a;\n")
    response, _ = server.request("workspace/executeCommand", {
        "command": "quillet.convert", "arguments": [uri_of(path)]})
    expect(response.get("error", {}).get("code"), -32803, "a document whose file holds another text")
    server.finish()


CASES = [case_handshake, case_framing_bytes, case_each_rule, case_schemes, case_incremental_edits,
         case_burst, case_cancellation, case_errors, case_too_large, case_exit_statuses,
         case_code_actions, case_resolve, case_formatting, case_pull, case_close, case_settings,
         case_commands, case_convert]


def main():
    only = ARGS[2] if len(ARGS) > 2 else None
    for case in CASES:
        if only and only not in case.__name__:
            continue
        with tempfile.TemporaryDirectory() as directory:
            count = len(FAILURES)
            try:
                case(pathlib.Path(directory).resolve())
            except Exception as error:  # a case that breaks is a failure, and the rest still run
                fail("%s broke: %r" % (case.__name__, error))
            print("%s: %s" % (case.__name__, "ok" if len(FAILURES) == count else "FAILED"))
    if FAILURES:
        print("lsp_protocol: %d failure(s)" % len(FAILURES), file=sys.stderr)
        sys.exit(1)
    print("lsp_protocol: every case holds")


main()
