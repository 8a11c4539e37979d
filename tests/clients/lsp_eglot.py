#!/usr/bin/env python3
"""Has Emacs' eglot (1.9) in batch start quillet-lsp by the README's recipe, taken from the
README itself, on a C file: the handshake (eglot manages the buffer, and knows the server by
its name and its capabilities), the diagnostics pushed, where flymake places them by eglot's
reading of their UTF-16 columns, formatting by eglot-format-buffer, whose edits eglot places
by UTF-16 columns after an `é` and a character outside the BMP, the buffer's text compared
with what `quillet --fix -` makes of it; then eglot's shutdown, which the server must answer.
(eglot then ends the process itself, so its status says nothing of the server.)

    lsp_eglot.py QUILLET QUILLET_LSP README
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
TEXT = ("/* \u00e9 \U0001F600 */  int  a; \n"
        "\tb  = 1;\n"
        "puts(\"\");\n")
# Where eglot puts each diagnostic: its line from 1, its column and its length in Emacs'
# characters (the emoji is one, two UTF-16 units for the server); the trailing blank's covers
# the line feed.
DIAGNOSTICS = [[1, 3, 1], [1, 9, 1], [1, 19, 1], [2, 2, 1], [3, 6, 1]]

ELISP = r"""
(require 'json)
(setq eglot-sync-connect 20)
(let ((report (expand-file-name "found.json")) found)
  (condition-case failure
      (progn
        ;; As Emacs does at startup, where batch runs leave it out.
        (package-activate-all)
        (load-file "recipe.el")
        (find-file "%(name)s")
        ;; eglot-ensure connects after the command that visited the file.
        (run-hooks 'post-command-hook)
        (let ((server (eglot-current-server)))
          (unless server (error "eglot manages no server for the buffer"))
          (push (cons 'name (plist-get (eglot--server-info server) :name)) found)
          (push (cons 'sync (plist-get (eglot--capabilities server) :textDocumentSync)) found)
          (push (cons 'formatting (eglot--server-capable :documentFormattingProvider)) found)
          ;; The diagnostics pushed after didOpen, which eglot hands to flymake.
          (let ((deadline (+ (float-time) 20)))
            (while (and (< (length (flymake-diagnostics)) %(count)d) (< (float-time) deadline))
              (accept-process-output nil 0.02)))
          (push (cons 'diagnostics
                      (mapcar (lambda (d)
                                (let ((beg (flymake-diagnostic-beg d))
                                      (end (flymake-diagnostic-end d)))
                                  (save-excursion
                                    (goto-char beg)
                                    (vector (line-number-at-pos) (- beg (line-beginning-position))
                                            (- end beg)))))
                              (sort (flymake-diagnostics)
                                    (lambda (a b) (< (flymake-diagnostic-beg a)
                                                     (flymake-diagnostic-beg b))))))
                found)
          (eglot-format-buffer)
          (push (cons 'text (buffer-substring-no-properties (point-min) (point-max))) found)
          ;; Signals an error unless the server answers shutdown in time.
          (eglot-shutdown server nil 20)
          (push (cons 'shutdown t) found)))
    (error (push (cons 'error (error-message-string failure)) found)))
  (with-temp-file report
    (set-buffer-file-coding-system 'utf-8)
    (insert (json-encode found))))
"""


def fail(message):
    print(f"lsp_eglot: {message}", file=sys.stderr)
    sys.exit(1)


def recipe(readme):
    """The Emacs Lisp block that follows the README's paragraph on eglot."""
    found = re.search(r"\nEmacs with eglot .*?```elisp\n(.*?)```", readme.read_text(), re.S)
    if found is None:
        fail(f"{readme} has no recipe for eglot")
    return found.group(1)


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    server = str(pathlib.Path(sys.argv[2]).resolve())
    emacs = shutil.which("emacs")
    if emacs is None:
        fail("emacs is not on PATH (scripts/install-deps.sh installs the Debian package emacs-nox)")
    with tempfile.TemporaryDirectory(prefix="quillet-eglot-") as scratch:
        work = pathlib.Path(scratch)
        (work / "src").mkdir()
        (work / NAME).write_bytes(TEXT.encode())
        (work / "recipe.el").write_text(recipe(pathlib.Path(sys.argv[3])))
        (work / "test.el").write_text(ELISP % {"name": NAME, "count": len(DIAGNOSTICS)})
        mended = subprocess.run([quillet, "--fix", "-", "--stdin-filename", NAME], cwd=work,
                                input=TEXT.encode(), capture_output=True, timeout=SAFETY_SECONDS)
        # The recipe runs the quillet-lsp under test; Debian's elpa-eglot is one of the
        # packages Emacs activates.
        env = dict(os.environ, PATH=os.path.dirname(server) + os.pathsep + os.environ["PATH"],
                   HOME=str(work))
        result = subprocess.run([emacs, "--batch", "-l", "test.el"], cwd=work, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=SAFETY_SECONDS)
        report = work / "found.json"
        if not report.exists():
            fail(f"emacs: exit status {result.returncode}: {result.stdout}{result.stderr}")
        found = json.loads(report.read_text(encoding="utf-8"))
    if "error" in found:
        fail(f"emacs: {found['error']}\n{result.stderr}")
    problems = []
    if found["name"] != "quillet-lsp":
        problems.append(f"eglot knows the server as {found['name']!r}")
    sync = found["sync"]
    if not isinstance(sync, dict) or sync.get("change") != 2 or sync.get("openClose") is not True:
        problems.append(f"eglot reads the text sync {sync}, expected incremental changes")
    if found["diagnostics"] != DIAGNOSTICS:
        problems.append(f"eglot places the diagnostics at {found['diagnostics']}, "
                        f"expected {DIAGNOSTICS}")
    if not found["formatting"]:
        problems.append("eglot sees no formatting provider")
    expected = mended.stdout.decode()
    if expected == TEXT:
        problems.append("quillet --fix leaves the text as it was: the case tests nothing")
    if found["text"] != expected:
        problems.append(f"after eglot-format-buffer the buffer is {found['text']!r}, "
                        f"expected {expected!r}")
    if problems:
        fail("\n".join(problems))


main()
