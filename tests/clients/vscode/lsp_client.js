// Drives quillet-lsp through the protocol layer of VS Code's language client
// (vscode-languageserver-protocol), with documents kept by vscode-languageserver-textdocument,
// which counts positions in UTF-16 and applies edits by them: an implementation that shares
// nothing with the server. For a text of each rule, with an `é` and a character outside the
// BMP before the rule's column, the pulled diagnostics must cover exactly the character that
// `quillet --check` reports, with its code, rule and message; the fix-all action, applied by
// the library, must give the text of `quillet --fix -`, and the diagnostics pulled after the
// edits are sent back as incremental changes must be those `--check` gives of it. A client
// that takes UTF-8 gets the byte columns of `--check`.
//
//   node lsp_client.js QUILLET QUILLET_LSP NODE_MODULES
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [quillet, server, modules] = process.argv.slice(2).map((a) => path.resolve(a));
const rpc = require(path.join(modules, 'vscode-languageserver-protocol', 'node'));
const { TextDocument } = require(path.join(modules, 'vscode-languageserver-textdocument'));

const SAFETY_MS = 60000; // a safety net against a hang, never a measure
const PREFIX = '/* \u00e9 \u{1F600} */ ';

// One text per rule: the prefix stands before its column wherever the rule lets it.
const RULES = [
  ['Q101', PREFIX + 'x;\n'],
  ['Q102', PREFIX + '#define TWO 1 + \\\n\t1\n'],
  ['Q103', PREFIX + 'int x; \n'],
  ['Q104', PREFIX + 'int  x;\n'],
  ['Q201', PREFIX + 'puts("a\\rb");\n'],
  ['Q202', PREFIX + 'puts("");\n'],
  ['Q203', '"a" x;\n' + PREFIX + '\n'],
  ['Q204', PREFIX + 'x="a";\n'],
  ['Q205', PREFIX + 'f("a"+1);\n'],
  ['Q206', PREFIX + 'puts("abc);\n'],
  ['Q211', PREFIX + "c = '';\n"],
  ['Q212', PREFIX + "c = '\t';\n"],
  ['Q213', PREFIX + "c = 'abc';\n"],
  ['Q214', PREFIX + "c = 'ab';\n"],
  ['Q215', PREFIX + "c = '\\q';\n"],
  ['Q216', "'a' x;\n" + PREFIX + '\n'],
  ['Q217', PREFIX + "c='a';\n"],
  ['Q218', PREFIX + "c = 'a'+1;\n"],
  ['Q219', PREFIX + "c = 'a;\n"],
  ['Q301', PREFIX + 'x; // a */ b\n'],
  ['Q302', PREFIX + '// a \\\nx;\n'],
  ['Q401', ''],
];
// Mended by the fix-all action, around what --fix cannot mend.
const TO_MEND = PREFIX + 'int  a; \n\tb  = "\u00e9";  \n  c;\nputs("");\n';

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillet-vscode-'));

// What quillet says of `text` as the file src/NAME, by `args`.
function quilletOn(name, text, args) {
  const file = path.join(scratch, 'src', name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  return childProcess.spawnSync(quillet, [...args, file], { timeout: SAFETY_MS });
}

// quillet --check's problems as the ranges of their characters, counted in UTF-16 here.
function expectedDiagnostics(name, text) {
  const run = quilletOn(name, text, ['--check', '--output-format=json']);
  const bytes = Buffer.from(text, 'utf8');
  const lineStarts = [0];
  bytes.forEach((b, i) => { if (b === 0x0a) lineStarts.push(i + 1); });
  return JSON.parse(run.stdout.toString()).map((p) => {
    const lineStart = lineStarts[p.line - 1] || 0;
    const offset = lineStart + p.column - 1;
    const before = bytes.subarray(lineStart, offset).toString('utf8');
    const rest = bytes.subarray(offset).toString('utf8');
    const character = rest.length > 0 ? String.fromCodePoint(rest.codePointAt(0)) : '';
    return { line: p.line - 1, character: before.length, covers: character, code: p.code,
             rule: p.rule, message: p.message + (p.cause ? '\n' + p.cause : '') };
  });
}

function sameDiagnostics(what, document, found, expected) {
  const seen = found.map((d) => ({ line: d.range.start.line, character: d.range.start.character,
                                   covers: document.getText(d.range), code: d.code,
                                   rule: d.data && d.data.rule, message: d.message, source: d.source,
                                   severity: d.severity }));
  const wanted = expected.map((d) => ({ ...d, source: 'quillet', severity: 1 }));
  const a = JSON.stringify(seen);
  const b = JSON.stringify(wanted);
  check(a === b, `${what}: the diagnostics are\n  ${a}\nexpected\n  ${b}`);
}

// A server started and initialized as a client that pulls diagnostics and counts columns in
// the first of `encodings` that the server takes.
async function startServer(encodings) {
  const child = childProcess.spawn(server, ['--stdio'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const connection = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
                                                  new rpc.StreamMessageWriter(child.stdin));
  const pushed = [];
  connection.onNotification(rpc.PublishDiagnosticsNotification.type, (p) => pushed.push(p));
  connection.listen();
  const init = await connection.sendRequest(rpc.InitializeRequest.type, {
    processId: process.pid,
    rootUri: null,
    capabilities: {
      general: { positionEncodings: encodings },
      workspace: { workspaceEdit: { documentChanges: true } },
      textDocument: {
        diagnostic: { dynamicRegistration: false },
        codeAction: {
          codeActionLiteralSupport: { codeActionKind: { valueSet: ['quickfix', 'source.fixAll'] } },
          resolveSupport: { properties: ['edit'] },
        },
      },
    },
  });
  check(init.capabilities.diagnosticProvider !== undefined,
        'no diagnosticProvider for a client that pulls');
  await connection.sendNotification(rpc.InitializedNotification.type, {});
  let version = 0;
  return {
    connection, pushed, exited,
    encoding: init.capabilities.positionEncoding,
    nextVersion: () => ++version,
    async open(name, text) {
      const uri = 'file://' + path.join(scratch, 'src', name);
      const document = TextDocument.create(uri, 'c', ++version, text);
      await connection.sendNotification(rpc.DidOpenTextDocumentNotification.type, {
        textDocument: { uri, languageId: 'c', version: document.version, text } });
      return document;
    },
    pull: (document, previousResultId) =>
      connection.sendRequest(rpc.DocumentDiagnosticRequest.type,
                             { textDocument: { uri: document.uri }, previousResultId }),
  };
}

async function stopServer(session) {
  check(session.pushed.length === 0,
        `diagnostics were pushed to a client that pulls: ${JSON.stringify(session.pushed)}`);
  await session.connection.sendRequest(rpc.ShutdownRequest.type);
  await session.connection.sendNotification(rpc.ExitNotification.type);
  const status = await session.exited;
  check(status === 0, `quillet-lsp exited with ${status} after shutdown and exit`);
  session.connection.dispose();
}

async function checkEveryRule(session) {
  for (const [code, text] of RULES) {
    const name = `rule_${code}.c`;
    const document = await session.open(name, text);
    const report = await session.pull(document);
    check(report.kind === 'full', `${code}: the first pull is a ${report.kind} report`);
    const expected = expectedDiagnostics(name, text);
    check(expected.some((d) => d.code === code), `${code}: quillet --check does not report it`);
    sameDiagnostics(code, document, report.items || [], expected);
  }
}

// The fix-all action, asked for by the prefix of its kind, applied at UTF-16 offsets; then
// its edits sent back as incremental changes and the diagnostics pulled again.
async function checkFixAll(session) {
  const { connection } = session;
  let document = await session.open('to_mend.c', TO_MEND);
  const first = await session.pull(document);
  const actionParams = () => ({
    textDocument: { uri: document.uri },
    range: { start: { line: 0, character: 0 }, end: document.positionAt(document.getText().length) },
    context: { diagnostics: [], only: ['source.fixAll'] },
  });
  let actions = await connection.sendRequest(rpc.CodeActionRequest.type, actionParams());
  check(actions.length === 1 && actions[0].kind === 'source.fixAll.quillet',
        `the actions for source.fixAll are ${JSON.stringify(actions)}`);
  let action = actions[0];
  if (action.edit === undefined) {
    action = await connection.sendRequest(rpc.CodeActionResolveRequest.type, action);
  }
  const change = action.edit.documentChanges[0];
  check(change.textDocument.uri === document.uri && change.textDocument.version === document.version,
        `the edit is for ${JSON.stringify(change.textDocument)}, not version ${document.version}`);
  const mended = TextDocument.applyEdits(document, change.edits);
  const byFix = childProcess.spawnSync(quillet, ['--fix', '-', '--stdin-filename', 'src/to_mend.c'],
                                       { input: TO_MEND, timeout: SAFETY_MS }).stdout.toString();
  check(mended === byFix, `the fix-all action gives ${JSON.stringify(mended)}, --fix ` +
        JSON.stringify(byFix));

  // The last edit first, so that each range holds.
  const changes = [...change.edits].reverse().map((e) => ({ range: e.range, text: e.newText }));
  document = TextDocument.update(document, changes, session.nextVersion());
  await connection.sendNotification(rpc.DidChangeTextDocumentNotification.type, {
    textDocument: { uri: document.uri, version: document.version }, contentChanges: changes });
  const second = await session.pull(document, first.resultId);
  check(second.kind === 'full' && second.resultId !== first.resultId,
        `the pull after a change is ${JSON.stringify(second)}`);
  sameDiagnostics('after the fix-all action', document, second.items || [],
                  expectedDiagnostics('mended.c', mended));
  const third = await session.pull(document, second.resultId);
  check(third.kind === 'unchanged' && third.resultId === second.resultId,
        `the pull of an unchanged text is ${JSON.stringify(third)}`);
  actions = await connection.sendRequest(rpc.CodeActionRequest.type, actionParams());
  check((actions || []).length === 0, `a mended text has the actions ${JSON.stringify(actions)}`);
}

// A client that takes UTF-8 gets byte columns: those of quillet --check, less one.
async function checkByteColumns(session) {
  const [code, text] = RULES.find(([c]) => c === 'Q104');
  const name = 'bytes.c';
  const report = await session.pull(await session.open(name, text));
  const run = quilletOn(name, text, ['--check', '--output-format=json']);
  const expected = JSON.parse(run.stdout.toString()).map((p) => [p.code, p.line - 1, p.column - 1]);
  const seen = (report.items || []).map((d) => [d.code, d.range.start.line, d.range.start.character]);
  check(JSON.stringify(seen) === JSON.stringify(expected),
        `${code} in UTF-8: the diagnostics start at ${JSON.stringify(seen)}, ` +
        `expected ${JSON.stringify(expected)}`);
}

async function main() {
  const session = await startServer(['utf-16']);
  check(session.encoding === 'utf-16', `positionEncoding is ${session.encoding}, asked for utf-16`);
  await checkEveryRule(session);
  await checkFixAll(session);
  await stopServer(session);

  const bytes = await startServer(['utf-8', 'utf-16']);
  check(bytes.encoding === 'utf-8', `positionEncoding is ${bytes.encoding}, offered utf-8 first`);
  await checkByteColumns(bytes);
  await stopServer(bytes);
}

const timer = setTimeout(() => {
  console.error('lsp_client: no answer in time');
  process.exit(1);
}, SAFETY_MS);
main().then(() => {
  clearTimeout(timer);
  fs.rmSync(scratch, { recursive: true, force: true });
  if (failures.length > 0) {
    console.error('lsp_client: ' + failures.join('\nlsp_client: '));
    process.exit(1);
  }
}, (error) => {
  console.error('lsp_client:', error);
  process.exit(1);
});
