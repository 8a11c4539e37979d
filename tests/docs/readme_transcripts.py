#!/usr/bin/env python3
"""Replays the transcripts of the README's sections "quillet as a check", "Mending what a
machine can mend" and "Adopting quillet step by step", and compares what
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

SECTIONS = ("## quillet as a check", "## Mending what a machine can mend",
            "## Adopting quillet step by step")
SAFETY_SECONDS = 30  # a safety net against a hang, never a measure


def fail(message):
    print(f"readme_transcripts: {message}", file=sys.stderr)
    sys.exit(1)


def section(readme, title):
    start = readme.find("\n" + title + "\n")
    if start < 0:
        fail(f"the README has no section {title!r}")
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
    text = readme.read_text(encoding="utf-8")
    env = dict(os.environ, PATH=str(quillet.parent) + os.pathsep + os.environ.get("PATH", ""),
               LC_ALL="C")
    differing = 0
    total = 0
    for title in SECTIONS:
        blocks = transcripts(section(text, title))
        if not blocks:
            fail(f"the section {title!r} of the README holds no transcript")
        total += len(blocks)
        differing += replay_all(blocks, title, readme, env)
    if differing:
        fail(f"{differing} of {total} transcripts differ from the README")


def replay_all(blocks, title, readme, env):
    """The number of the section's transcripts whose commands print otherwise."""
    differing = 0
    for number, block in enumerate(blocks, start=1):
        with tempfile.TemporaryDirectory(prefix="quillet-readme-") as work:
            shutil.copytree(readme.parent / "examples", pathlib.Path(work) / "examples")
            shown = replay(block, work, env)
        if shown != block:
            differing += 1
            diff = difflib.unified_diff(block.splitlines(True), shown.splitlines(True),
                                        "the README", "the commands")
            print(f"transcript {number} of {title!r} differs:\n{''.join(diff)}", file=sys.stderr)
    return differing


main()
