#!/usr/bin/env python3
"""Replays the transcripts of the README's section "quillet as a check" and compares what
the commands print with what the README shows, byte for byte.

    readme_transcripts.py README QUILLET
A transcript is a fenced block without a language whose first line begins with "$ ".
Its commands run in one shell, in a scratch copy of examples/ (beside the README), with
the given quillet first on PATH; standard output and standard error go to one stream, as
on a terminal.
"""
import difflib
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SECTION = "## quillet as a check"
SAFETY_SECONDS = 30  # a safety net against a hang, never a measure


def fail(message):
    print(f"readme_transcripts: {message}", file=sys.stderr)
    sys.exit(1)


def section(readme):
    start = readme.find("\n" + SECTION + "\n")
    if start < 0:
        fail(f"the README has no section {SECTION!r}")
    end = readme.find("\n## ", start + 1)
    return readme[start:end if end >= 0 else len(readme)]


def transcripts(text):
    blocks = re.findall(r"^```\n(.*?)^```$", text, re.M | re.S)
    return [block for block in blocks if block.startswith("$ ")]


def replay(block, work, env):
    """The block as the shell prints it: each command after its prompt, then its output.
    Printing the prompt keeps $? as the command before left it."""
    script = "".join(f"status=$?; printf '%s\\n' {shlex.quote(line)}; (exit $status)\n{line[2:]}\n"
                     for line in block.splitlines() if line.startswith("$ "))
    result = subprocess.run(["bash", "-c", script], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=SAFETY_SECONDS)
    return result.stdout.decode("utf-8", errors="backslashreplace")


def main():
    readme = pathlib.Path(sys.argv[1])
    quillet = pathlib.Path(sys.argv[2]).resolve()
    blocks = transcripts(section(readme.read_text(encoding="utf-8")))
    if not blocks:
        fail(f"the section {SECTION!r} of the README holds no transcript")
    env = dict(os.environ, PATH=str(quillet.parent) + os.pathsep + os.environ.get("PATH", ""),
               LC_ALL="C")
    differing = 0
    for number, block in enumerate(blocks, start=1):
        with tempfile.TemporaryDirectory(prefix="quillet-readme-") as work:
            shutil.copytree(readme.parent / "examples", pathlib.Path(work) / "examples")
            shown = replay(block, work, env)
        if shown != block:
            differing += 1
            diff = difflib.unified_diff(block.splitlines(True), shown.splitlines(True),
                                        "the README", "the commands")
            print(f"transcript {number} of {SECTION!r} differs:\n{''.join(diff)}", file=sys.stderr)
    if differing:
        fail(f"{differing} of {len(blocks)} transcripts differ from the README")


main()
