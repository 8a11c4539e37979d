#!/usr/bin/env python3
"""Unpacks the Windows zip and uses it at the cmd.exe prompt, as the README's Windows section
walks a user through it: bin on PATH, then quillet --check *.c in a folder of sources.

    zip_at_prompt.py --zip quillet-VERSION-win64.zip [--wrapper CMD]

Every run compares standard output, standard error (each with CR LF line ends, as Windows
text mode writes them) and the exit status. Run it in a warm Wine session.
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import zipfile

from run_cases import windows_environment, windows_path

PROBLEM = ("checkExcessSpaces(): There is an redundant space character in the end of line.")

SOURCES = {"greeting.c": b"int main(void) { return 0; }\n", "broken.c": b"x; \n",
           "Util.c": b"int util;\n", "notes.txt": b"x; \n"}


def prompt(wrapper, tools, project, lines):
    """Runs the lines in cmd.exe from a batch file, with the zip's bin on PATH as the README sets it."""
    batch = project + ".bat"
    script = ["@echo off", f"set PATH={windows_path(tools)}\\bin;%PATH%",
              f"cd /d {windows_path(project)}"] + lines
    with open(batch, "wb") as f:
        f.write("\r\n".join(script).encode("latin-1") + b"\r\n")
    try:
        return subprocess.run(wrapper + ["cmd", "/c", windows_path(batch)], stdin=subprocess.DEVNULL,
                              capture_output=True, env=windows_environment(), timeout=120)
    finally:
        os.remove(batch)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--wrapper", default="")
    options = parser.parse_args()
    wrapper = shlex.split(options.wrapper) or ["wine"]
    failures = []
    with tempfile.TemporaryDirectory(prefix="quillet-zip-") as scratch:
        with zipfile.ZipFile(options.zip) as archive:
            archive.extractall(scratch)
            top = archive.namelist()[0].split("/")[0]
        tools = os.path.join(scratch, top)
        project = os.path.join(scratch, "project")
        os.makedirs(project)
        for name, text in SOURCES.items():
            with open(os.path.join(project, name), "wb") as f:
                f.write(text)

        def expect(lines, status, stdout, stderr=""):
            done = prompt(wrapper, tools, project, lines)
            # Wine's cmd.exe now and then fails to start a program at all, under load; the
            # program never ran, so the line is typed again.
            for _ in range(2):
                if b"ShellExecuteEx failed" not in done.stdout + done.stderr:
                    break
                done = prompt(wrapper, tools, project, lines)
            want_out = stdout.replace("\n", "\r\n").encode()
            want_err = stderr.replace("\n", "\r\n").encode()
            if (done.returncode, done.stdout, done.stderr) != (status, want_out, want_err):
                failures.append(f"{' & '.join(lines)}: expected {status} {want_out!r} {want_err!r}\n"
                                f"  got {done.returncode} {done.stdout!r} {done.stderr!r}")
            return done

        expect(["quillet --check *.c"], 1, f"broken.c:1:4: error: {PROBLEM}\n",
               "quillet: 1 problem in 1 of 3 files\n")
        expect(["quillet-lcmap *.c"], 0,
               "\n#1: broken.c is mapped.\n#2: greeting.c is mapped.\n#3: Util.c is mapped.\n")
        expect(["quillet greeting.c Util.c"], 0,
               "\n#1: greeting.c is converted.\n#2: Util.c is converted.\n")
        # The conversion writes in text mode, CR LF: its output is refused for what it holds,
        # and the note says why and what mends it.
        expect(["quillet --check greeting.c"], 1,
               "greeting.c:1:1: error: readSrcFile(): can't copy content of the source file into "
               "the buffer.\ngreeting.c:1:1: note: the file has CR LF line ends, which the text "
               "mode drops; quillet --fix mends them\n",
               "quillet: 1 problem in 1 of 1 file\n")
        expect(["quillet --version"], 0, f"quillet {top.split('-')[1]}\n")
        # The help names the manual that the zip holds, where it stands.
        expect(["quillet /? > help.txt"], 0, "")
        with open(os.path.join(project, "help.txt"), "rb") as f:
            last = f.read().decode().splitlines()[-1]
        named = "docs\\quillet.html, in the folder unpacked from the zip"
        if last != "The rules and every message: " + named:
            failures.append(f"the help ends with {last!r}")
        if not os.path.isfile(os.path.join(tools, "docs", "quillet.html")):
            failures.append("the help names docs\\quillet.html, which the zip does not hold")
    for failure in failures:
        print("FAIL " + failure)
    print("the zip at the prompt: " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
