#!/usr/bin/env python3
"""quillet --fix on parts of real projects indented by two, three and four spaces and by tabs
(tests/real_code/indent, see ORIGIN.md there): --fix --diff names the step each must have, the
mend keeps every place where a line is indented deeper than the non-blank line before it deeper
(tabs shown at 8 columns, as editors show them), a second --fix changes nothing, and a
tab-indented file is mended as --tab-width=8 mends it.

    indent_steps.py --program QUILLET INDENT_FOLDER
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

# The step each file must be found to have.
STEPS = {"lua-lapi.c": 2, "bzip2-blocksort.c": 3, "lz4.c": 4, "dash-eval.c": 8}


def width(line):
    w = 0
    for c in line:
        if c == 9:
            w = (w // 8 + 1) * 8
        elif c == 32:
            w += 1
        else:
            break
    return w


def flattened(before, after):
    """The places deeper than the line before that the mend made no deeper, by line number."""
    lost = []
    previous = None
    for number, (old, new) in enumerate(zip(before.split(b"\n"), after.split(b"\n")), 1):
        if not old.strip():
            continue
        if previous is not None and width(old) > width(previous[0]) and width(new) <= width(previous[1]):
            lost.append(number)
        previous = (old, new)
    return lost


def run(program, words, cwd):
    return subprocess.run([program, *words], cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("folder")
    options = parser.parse_args()
    program = str(pathlib.Path(options.program).resolve())
    failures = []
    for name, step in STEPS.items():
        source = (pathlib.Path(options.folder) / name).read_bytes()
        with tempfile.TemporaryDirectory() as scratch:
            work = pathlib.Path(scratch)
            (work / name).write_bytes(source)
            named = run(program, ["--fix", "--diff", name], work).stderr.decode()
            said = f"quillet: {name}: indentation step {step}\n"
            if (step != 8) != (said in named) or (step == 8 and "indentation step" in named):
                failures.append(f"{name}: expected step {step}, --fix --diff says {named!r}")
            run(program, ["--fix", name], work)
            mended = (work / name).read_bytes()
            if mended == source:
                failures.append(f"{name}: --fix changed nothing")
            lost = flattened(source, mended)
            if lost:
                failures.append(f"{name}: the mend flattened the nesting at lines {lost}")
            run(program, ["--fix", name], work)
            if (work / name).read_bytes() != mended:
                failures.append(f"{name}: a second --fix changed the mended text")
            if step == 8:
                (work / name).write_bytes(source)
                run(program, ["--fix", "--tab-width=8", name], work)
                if (work / name).read_bytes() != mended:
                    failures.append(f"{name}: the mend differs from --tab-width=8's")
    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    print(f"{len(STEPS) - len({f.split(':')[0] for f in failures})} passed, "
          f"{len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
