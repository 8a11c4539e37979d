#!/usr/bin/env python3
"""Has Vim 9 talk to quillet-lsp over a job's channel in its `lsp` mode, which frames each
message by its Content-Length in bytes and decodes the JSON: the answer to initialize, one
publishDiagnostics pushed after didOpen (a text of one line, with an `é` before the problem,
so that its UTF-16 column differs from its byte column), then two messages in one raw write
whose headers carry a Content-Type too (a didChange and an unknown request: the error comes
back, then the diagnostics of the new version), shutdown and exit, and the server's status.

    lsp_vim.py QUILLET_LSP
"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

VIM_SCRIPT = r"""
let s:got = []
function! s:Received(channel, message) abort
  call add(s:got, a:message)
endfunction
" How many messages came that hold `key` with `value`.
function! s:Count(key, value) abort
  return len(filter(copy(s:got), {_, m -> get(m, a:key, v:null) ==# a:value}))
endfunction
function! s:WaitFor(Done) abort
  let l:waited = 0
  while !a:Done() && l:waited < 20000
    sleep 10m
    let l:waited += 10
  endwhile
endfunction
function! s:Frame(message) abort
  let l:body = json_encode(a:message)
  return 'Content-Length: ' . strlen(l:body) . "\r\n"
        \ . "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" . l:body
endfunction
let s:found = {}
try
  let s:job = job_start([%(server)s, '--stdio'], #{in_mode: 'lsp', out_mode: 'lsp',
        \ err_io: 'null', out_cb: function('s:Received')})
  let s:ch = job_getchannel(s:job)
  let s:found.initialize = ch_evalexpr(s:ch, #{method: 'initialize', params: #{processId: v:null,
        \ rootUri: v:null, capabilities: {}}}, #{timeout: 20000})
  call ch_sendexpr(s:ch, #{method: 'initialized', params: {}})
  let s:uri = 'file:///tmp/quillet-vim/a.c'
  call ch_sendexpr(s:ch, #{method: 'textDocument/didOpen', params: #{textDocument: #{uri: s:uri,
        \ languageId: 'c', version: 1, text: "/* \u00e9 */ int  a;\n"}}})
  call s:WaitFor({-> s:Count('method', 'textDocument/publishDiagnostics') >= 1})
  let s:change = #{jsonrpc: '2.0', method: 'textDocument/didChange',
        \ params: #{textDocument: #{uri: s:uri, version: 2},
        \ contentChanges: [#{text: "int a;\n\t\u00e9  b;\n"}]}}
  let s:unknown = #{jsonrpc: '2.0', id: 900, method: 'quillet/noSuchMethod', params: {}}
  call ch_sendraw(s:ch, s:Frame(s:change) . s:Frame(s:unknown))
  call s:WaitFor({-> s:Count('method', 'textDocument/publishDiagnostics') >= 2
        \ && s:Count('id', 900) >= 1})
  let s:found.shutdown = ch_evalexpr(s:ch, #{method: 'shutdown'}, #{timeout: 20000})
  call ch_sendexpr(s:ch, #{method: 'exit'})
  let s:waited = 0
  while job_status(s:job) ==# 'run' && s:waited < 20000
    sleep 10m
    let s:waited += 10
  endwhile
  let s:found.received = s:got
  let s:found.status = job_status(s:job)
  let s:found.exitval = job_info(s:job).exitval
catch
  let s:found.error = v:exception
endtry
call writefile([json_encode(s:found)], 'found.json')
qall!
"""

# The ranges pushed, each a line and the UTF-16 columns of its start and end.
FIRST = [("Q101", 0, 3, 4), ("Q104", 0, 11, 12)]
SECOND = [("Q101", 1, 1, 2), ("Q104", 1, 2, 3)]


def fail(message):
    print(f"lsp_vim: {message}", file=sys.stderr)
    sys.exit(1)


def ranges(message):
    found = []
    for d in message.get("params", {}).get("diagnostics", []):
        start, end = d["range"]["start"], d["range"]["end"]
        if end["line"] == start["line"]:
            found.append((d["code"], start["line"], start["character"], end["character"]))
        else:
            found.append((d["code"], start["line"], start["character"], end["line"], end["character"]))
    return sorted(found, key=lambda r: (r[1], r[2]))


def main():
    server = str(pathlib.Path(sys.argv[1]).resolve())
    vim = shutil.which("vim")
    if vim is None:
        fail("vim is not on PATH (scripts/install-deps.sh installs the Debian package vim)")
    with tempfile.TemporaryDirectory(prefix="quillet-vim-lsp-") as scratch:
        work = pathlib.Path(scratch)
        (work / "lsp.vim").write_text(VIM_SCRIPT % {"server": json.dumps(server)})
        result = subprocess.run([vim, "-N", "-u", "NONE", "-i", "NONE", "-X", "-es", "-S", "lsp.vim"],
                                cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=SAFETY_SECONDS)
        report = work / "found.json"
        if not report.exists():
            fail(f"vim: exit status {result.returncode}: {result.stdout}{result.stderr}")
        found = json.loads(report.read_text())
    if "error" in found:
        fail(f"vim: {found['error']}")
    problems = []
    capabilities = found["initialize"].get("result", {}).get("capabilities", {})
    if capabilities.get("positionEncoding") != "utf-16" or \
            capabilities.get("textDocumentSync", {}).get("change") != 2:
        problems.append(f"the answer to initialize is {found['initialize']}")
    received = found["received"]
    pushes = [m for m in received if m.get("method") == "textDocument/publishDiagnostics"]
    errors = [m for m in received if m.get("id") == 900]
    if [p["params"].get("version") for p in pushes] != [1, 2]:
        problems.append(f"the diagnostics pushed are {pushes}, expected those of versions 1 and 2")
    else:
        for push, expected in zip(pushes, [FIRST, SECOND]):
            if ranges(push) != expected:
                problems.append(f"version {push['params']['version']}: the ranges are "
                                f"{ranges(push)}, expected {expected}")
    if len(errors) != 1 or errors[0].get("error", {}).get("code") != -32601:
        problems.append(f"the unknown request was answered by {errors}, expected one -32601")
    if "result" not in found["shutdown"] or found["shutdown"]["result"] is not None:
        problems.append(f"the answer to shutdown is {found['shutdown']}")
    if found["status"] != "dead" or found["exitval"] != 0:
        problems.append(f"after exit the server is {found['status']} with status {found['exitval']}")
    if problems:
        fail("\n".join(problems))


main()
