#!/usr/bin/env python3
"""Runs quillet --check in Emacs' compilation mode as the README's recipe does, by M-x compile
in a batch Emacs whose TERM is that of a colour terminal (compile runs the command on a
pseudo-terminal with it), and checks that every line is a message at the file, line and
column it names (the note line an informational one), and that visiting each error puts
point on its byte.

    emacs_compilation.py QUILLET EXAMPLE
EXAMPLE is the bad example file (examples/unconverted.cpp); it is checked as
src/unconverted.cpp beside an empty header, src/empty.h.
"""
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

FILES = ["src/unconverted.cpp", "src/empty.h"]

# The recipe's one setting: quillet's columns count bytes, and a tab is one of them.
ELISP = r"""
(require 'compile)
(require 'json)
(setq compilation-error-screen-columns nil)
(let (parsed visited)
  (with-current-buffer (compile (getenv "QUILLET_COMMAND"))
    (while (get-buffer-process (current-buffer))
      (accept-process-output nil 0.05))
    (write-region (point-min) (point-max) "compilation.txt")
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (let ((msg (get-text-property (point) 'compilation-message)))
        (when msg
          (let ((loc (compilation--message->loc msg)))
            (push (vector (caar (compilation--loc->file-struct loc))
                          (compilation--loc->line loc) (compilation--loc->col loc)
                          (compilation--message->type msg))
                  parsed))))
      (forward-line 1))
    (setq next-error-last-buffer (current-buffer))
    (condition-case nil
        (progn
          (first-error)
          (while t
            (push (with-current-buffer (window-buffer)
                    (vector (buffer-file-name) (line-number-at-pos)
                            (1+ (- (point) (line-beginning-position)))))
                  visited)
            (next-error)))
      (user-error nil)))
  (with-temp-file "entries.json"
    (insert (json-encode (vector (vconcat (nreverse parsed)) (vconcat (nreverse visited)))))))
"""

LINE = re.compile(r"^(.*?):(\d+):(\d+): (error|note): ")


def fail(message):
    print(f"emacs_compilation: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    emacs = shutil.which("emacs")
    if emacs is None:
        fail("emacs is not on PATH (scripts/install-deps.sh installs the Debian package emacs-nox)")
    with tempfile.TemporaryDirectory(prefix="quillet-emacs-") as scratch:
        work = pathlib.Path(scratch)
        (work / "src").mkdir()
        shutil.copyfile(sys.argv[2], work / FILES[0])
        (work / FILES[1]).write_text("")
        check = subprocess.run([quillet, "--check", *FILES], cwd=work, capture_output=True,
                               text=True, stdin=subprocess.DEVNULL, timeout=SAFETY_SECONDS)
        if check.returncode != 1:
            fail(f"quillet --check: exit status {check.returncode}, expected 1")
        (work / "check.el").write_text(ELISP)
        # The recipe's command; the variable only hands it to the Lisp above.
        env = dict(os.environ, TERM="xterm-256color",
                   QUILLET_COMMAND=f"{shlex.quote(quillet)} --check --color=never " + " ".join(FILES))
        env.pop("NO_COLOR", None)
        done = subprocess.run([emacs, "--batch", "-Q", "-l", "check.el"], cwd=work,
                              capture_output=True, text=True, stdin=subprocess.DEVNULL,
                              env=env, timeout=SAFETY_SECONDS)
        if done.returncode != 0:
            fail(f"emacs: exit status {done.returncode}\n{done.stderr}")
        parsed, visited = json.loads((work / "entries.json").read_text())
        shown = (work / "compilation.txt").read_text()
        if check.stdout not in shown or "\x1b" in shown:
            fail(f"the compilation buffer does not hold the plain report:\n{shown}")
        lines = check.stdout.splitlines()
        want = []
        for line in lines:
            found = LINE.match(line)
            if found is None:
                fail(f"quillet printed a line of no problem: {line!r}")
            # Emacs' types: 2 an error, 0 an informational message.
            want.append([found[1], int(found[2]), int(found[3]), 2 if found[4] == "error" else 0])
        if parsed != want:
            fail("compilation mode reads\n  " + "\n  ".join(map(str, parsed)) +
                 "\nexpected\n  " + "\n  ".join(map(str, want)))
        errors = [[str(work / w[0]), w[1], w[2]] for w in want if w[3] == 2]
        if visited != errors:
            fail("visiting the errors lands on\n  " + "\n  ".join(map(str, visited)) +
                 "\nexpected\n  " + "\n  ".join(map(str, errors)))


main()
