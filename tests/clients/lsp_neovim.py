#!/usr/bin/env python3
"""Has Neovim 0.7 (headless) run quillet-lsp by the README's recipe for it, taken from the
README itself, on a C buffer: the diagnostics that vim.diagnostic.get returns and their byte
columns (after a tab, an `é` and a character outside the BMP on their lines, which the server
counts in UTF-16 and Neovim turns into bytes), the quick fix of one problem asked for by
textDocument/codeAction and applied by vim.lsp.util.apply_workspace_edit, then
vim.lsp.buf.formatting_sync(); the buffer's text after each is compared, and so are the
diagnostics left at the end.

    lsp_neovim.py QUILLET QUILLET_LSP README
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

NAME = "src/a.c"
TEXT = ("/* \u00e9 \U0001F600 */  b;\n"
        "\tx  = 1;\n"
        "puts(\"\");\n"
        "int a; \n")
# (line, column, end line, end column, code) from 0, columns in bytes as Neovim keeps them:
# the `é` is two bytes, the emoji four; a problem covers its whole character, the trailing
# blank's the line feed it reports.
DIAGNOSTICS = [
    (0, 3, 0, 5, "Q101"),
    (0, 13, 0, 14, "Q104"),
    (1, 2, 1, 3, "Q104"),
    (2, 6, 2, 7, "Q202"),
    (3, 7, 4, 0, "Q103"),
]
# The quick fix of the problem on line 2 mends that line alone.
AFTER_QUICK_FIX = TEXT.replace("\tx  = 1;", "\tx = 1;")
# A line added after the fix-all action was made for the text, which Neovim then refuses.
AFTER_STALE_EDIT = AFTER_QUICK_FIX + "int c;\n"
# Formatting is the whole of --fix.
AFTER_FORMATTING = ("/* \u00e9 \U0001F600 */ b;\n"
                    "\tx = 1;\n"
                    "puts(\"\");\n"
                    "int a;\n"
                    "int c;\n")
LEFT = [(0, 3, 0, 5, "Q101"), (2, 6, 2, 7, "Q202")]

LUA_SCRIPT = r"""
local found = {}
local function diagnostics(buf)
  local list = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(list, { d.lnum, d.col, d.end_lnum, d.end_col, d.code, d.source, d.severity,
                         d.message })
  end
  table.sort(list, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
  return list
end
local function text(buf)
  return table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, true), '\n') .. '\n'
end
-- The actions of the server for `params`, as they come.
local function actions(buf, params)
  local list = {}
  for _, answer in pairs(vim.lsp.buf_request_sync(buf, 'textDocument/codeAction', params, 20000) or {}) do
    assert(answer.error == nil, vim.inspect(answer.error))
    vim.list_extend(list, answer.result or {})
  end
  return list
end
-- The action with its edit, or the error of its resolve.
local function resolve(buf, action)
  if action.edit ~= nil then return action end
  for _, r in pairs(vim.lsp.buf_request_sync(buf, 'codeAction/resolve', action, 20000) or {}) do
    if r.error ~= nil then return nil, r.error end
    return r.result
  end
end
local ok, err = pcall(function()
  vim.cmd('edit %(name)s')
  local buf = vim.api.nvim_get_current_buf()
  assert(vim.wait(20000, function() return #vim.diagnostic.get(buf) == %(count)d end, 10),
         'no diagnostics came: ' .. vim.inspect(vim.diagnostic.get(buf)))
  found.diagnostics = diagnostics(buf)

  local context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(buf, 1) }
  local params = { textDocument = vim.lsp.util.make_text_document_params(buf),
                   range = { start = { line = 1, character = 0 }, ['end'] = { line = 1, character = 0 } },
                   context = context }
  found.actions = {}
  local quick_fix
  for _, action in ipairs(actions(buf, params)) do
    action = assert(resolve(buf, action))
    table.insert(found.actions, { action.title, action.kind, action.isPreferred == true })
    if action.kind == 'quickfix' then quick_fix = action end
  end
  if quick_fix then vim.lsp.util.apply_workspace_edit(quick_fix.edit, 'utf-16') end
  found.after_quick_fix = text(buf)

  -- The fix-all action made for this text, then a line added: its resolve is refused, and
  -- Neovim refuses its edit, made for the version before.
  params.context = { diagnostics = {}, only = { 'source.fixAll.quillet' } }
  local fix_all = actions(buf, params)[1]
  local stale = assert(resolve(buf, fix_all))
  vim.api.nvim_buf_set_lines(buf, -1, -1, true, { 'int c;' })
  local _, refusal = resolve(buf, fix_all)
  found.late_resolve = refusal and refusal.code
  vim.lsp.util.apply_workspace_edit(stale.edit, 'utf-16')
  found.after_stale_edit = text(buf)

  vim.lsp.buf.formatting_sync(nil, 20000)
  found.after_formatting = text(buf)
  assert(vim.wait(20000, function() return #vim.diagnostic.get(buf) == %(left)d end, 10),
         'the diagnostics stayed: ' .. vim.inspect(vim.diagnostic.get(buf)))
  found.left = diagnostics(buf)
end)
if not ok then found.error = tostring(err) end
vim.fn.writefile({ vim.fn.json_encode(found) }, 'found.json')
vim.cmd('qall!')
"""


def fail(message):
    print(f"lsp_neovim: {message}", file=sys.stderr)
    sys.exit(1)


def recipe(readme):
    """The Lua block that follows the README's paragraph on Neovim 0.7."""
    found = re.search(r"\nNeovim 0\.7, .*?```lua\n(.*?)```", readme.read_text(), re.S)
    if found is None:
        fail(f"{readme} has no recipe for Neovim 0.7")
    return found.group(1)


def checked_messages(quillet, work):
    """What quillet --check says of each problem, by line and byte column from 0."""
    result = subprocess.run([quillet, "--check", "--output-format=json", NAME], cwd=work,
                            capture_output=True, timeout=SAFETY_SECONDS)
    return {(p["line"] - 1, p["column"] - 1): p["message"] for p in json.loads(result.stdout)}


def compare(what, found, expected, messages, problems):
    seen = [tuple(d[:5]) for d in found]
    if seen != expected:
        problems.append(f"{what}: {seen}, expected {expected}")
        return
    for d in found:
        if d[5:] != ["quillet", 1, messages[(d[0], d[1])]]:
            problems.append(f"{what}: {d} is not an error of quillet with --check's message")


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    server = str(pathlib.Path(sys.argv[2]).resolve())
    nvim = shutil.which("nvim")
    if nvim is None:
        fail("nvim is not on PATH (scripts/install-deps.sh installs the Debian package neovim)")
    with tempfile.TemporaryDirectory(prefix="quillet-neovim-") as scratch:
        work = pathlib.Path(scratch)
        (work / "src").mkdir()
        (work / NAME).write_bytes(TEXT.encode())
        (work / "init.lua").write_text("vim.cmd('filetype on')\n" + recipe(pathlib.Path(sys.argv[3])))
        (work / "test.lua").write_text(LUA_SCRIPT % {"name": NAME, "count": len(DIAGNOSTICS),
                                                     "left": len(LEFT)})
        # The recipe runs the quillet-lsp under test; Neovim keeps its state in the scratch folder.
        env = dict(os.environ, PATH=os.path.dirname(server) + os.pathsep + os.environ["PATH"],
                   XDG_STATE_HOME=str(work / "state"), XDG_DATA_HOME=str(work / "data"),
                   XDG_CONFIG_HOME=str(work / "config"), XDG_CACHE_HOME=str(work / "cache"))
        result = subprocess.run([nvim, "--headless", "-n", "-i", "NONE", "-u", "init.lua",
                                 "-c", "luafile test.lua"], cwd=work, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=SAFETY_SECONDS)
        report = work / "found.json"
        if not report.exists():
            fail(f"nvim: exit status {result.returncode}: {result.stdout}{result.stderr}")
        found = json.loads(report.read_text())
        if "error" in found:
            fail(f"nvim: {found['error']}")
        messages = checked_messages(quillet, work)
        problems = []
        compare("the diagnostics", found["diagnostics"], DIAGNOSTICS, messages, problems)
        quick_fixes = [a for a in found["actions"] if a[1] == "quickfix"]
        if len(quick_fixes) != 1 or not quick_fixes[0][2]:
            problems.append(f"the actions on line 2 are {found['actions']}, expected one "
                            "preferred quick fix")
        if found["after_quick_fix"] != AFTER_QUICK_FIX:
            problems.append(f"after the quick fix the buffer is {found['after_quick_fix']!r}, "
                            f"expected {AFTER_QUICK_FIX!r}")
        if found["late_resolve"] != -32801:
            problems.append(f"the resolve after a change got {found['late_resolve']}, "
                            "expected -32801")
        if found["after_stale_edit"] != AFTER_STALE_EDIT:
            problems.append(f"the edit made before the change left {found['after_stale_edit']!r}, "
                            f"expected {AFTER_STALE_EDIT!r}")
        if found["after_formatting"] != AFTER_FORMATTING:
            problems.append(f"after formatting the buffer is {found['after_formatting']!r}, "
                            f"expected {AFTER_FORMATTING!r}")
        (work / NAME).write_bytes(AFTER_FORMATTING.encode())
        compare("the diagnostics after formatting", found["left"], LEFT,
                checked_messages(quillet, work), problems)
        if problems:
            fail("\n".join(problems))


main()
