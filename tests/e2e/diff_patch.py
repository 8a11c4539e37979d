#!/usr/bin/env python3
"""quillet --diff against GNU patch: applied to a copy of each source, the diff gives
exactly the bytes that quillet writes for it; and the same of quillet --fix --diff against
what quillet --fix writes back.

    diff_patch.py --program QUILLET [--generator GEN_SOURCE] SOURCE...

Each SOURCE is a file; with --generator, generated sources are added (several sizes and
seeds). A fixture is also shown under names that a header must spell for patch -p0 to find the
file, and patched in place by that name. $QUILLET_E2E_WRAPPER runs the program (as under Valgrind).
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

# Texts whose shapes matter to a diff: changes on the first and the last line, a last line
# without a line feed, changes close enough to share a hunk and far enough not to.
FIXTURES = {
    "first_and_last.cpp": b"// first\nx;\ny;\nz;\n// last\n",
    "open_end.cpp": b"x;\n\n// a\n// b",
    "open_end_unchanged.cpp": b"// a\nx;\ny;\nz;\nw;\nv;",
    "hunks.cpp": b"".join(b"// %d\n" % n if n % 8 in (0, 7) else b"%d;\n" % n for n in range(1, 60)),
    "blank_tail.cpp": b"{\n\t// a\n\t//\n\tf(\"x\", 'y');\n}\n",
}


# Names that a header must spell so that patch -p0 finds the file: a space, then the characters
# that are C-quoted.
NAMED = ["my file.cpp", "my dir/a b.cpp", "tab\there.cpp", "line\nfeed.cpp", "back\\slash.cpp",
         'say "hi".cpp']


# Texts that --fix mends whole: its diff holds every change, and nothing is left to report.
FIX_FIXTURES = {
    "crlf.cpp": b"int x;\r\n\r\nint  y; \r\n",
    "bom.cpp": b"\xef\xbb\xbf    int x;\n",
    "ctrl_z.cpp": b"int x;\n\x1a",
    "open_end.cpp": b"int  x;\n\n/*  a  */",
    "first_and_last.cpp": b"  x;\ny;\nz;\nw;\nv;\nu;\nt;\ns;  \n",
    "indents.cpp": b"{\n    a;\n        b;\n\t  c;\n}\n",
}


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)


def check(source, program, wrapper):
    """The failures for one source: the diff applied by patch against quillet's own output."""
    with tempfile.TemporaryDirectory(prefix="quillet-diff-") as root:
        name = os.path.basename(source)
        shutil.copy(source, os.path.join(root, name))
        shown = run(wrapper + [program, "--diff", name], root)
        if shown.returncode != 0 or shown.stderr:
            return [f"{name}: --diff exited {shown.returncode}: {shown.stderr!r}"]
        if sorted(os.listdir(root)) != [name]:
            return [f"{name}: --diff wrote files: {sorted(os.listdir(root))}"]
        shutil.copy(source, os.path.join(root, "patched.cpp"))
        patched = subprocess.run(["patch", "-s", "-o", "out.c", "patched.cpp"], cwd=root,
                                 input=shown.stdout, capture_output=True)
        if patched.returncode != 0:
            return [f"{name}: patch refused the diff: {patched.stdout!r} {patched.stderr!r}"]
        converted = run(wrapper + [program, name], root)
        if converted.returncode != 0:
            return [f"{name}: conversion exited {converted.returncode}"]
        destination = name[: name.rindex(".") + 1] + "c"
        with open(os.path.join(root, destination), "rb") as f:
            written = f.read()
        if not os.path.exists(os.path.join(root, "out.c")):
            # patch writes nothing for an empty diff: the conversion changed nothing.
            with open(source, "rb") as f:
                return [] if f.read() == written else [f"{name}: an empty diff for a change"]
        with open(os.path.join(root, "out.c"), "rb") as f:
            result = f.read()
        return [] if result == written else [f"{name}: the patched copy differs from {destination}"]


def check_named(name, program, wrapper):
    """The failures for a fixture under that name: the diff applied by patch -p0, which finds the
    file by the header's name, against quillet's own output."""
    text = FIXTURES["first_and_last.cpp"]
    destination = name[: name.rindex(".") + 1] + "c"
    with tempfile.TemporaryDirectory(prefix="quillet-diff-") as root:
        os.makedirs(os.path.join(root, "shown", os.path.dirname(name)), exist_ok=True)
        os.makedirs(os.path.join(root, "converted", os.path.dirname(name)), exist_ok=True)
        for side in ("shown", "converted"):
            with open(os.path.join(root, side, name), "wb") as f:
                f.write(text)
        shown = run(wrapper + [program, "--diff", name], os.path.join(root, "shown"))
        if shown.returncode != 0 or shown.stderr:
            return [f"{name!r}: --diff exited {shown.returncode}: {shown.stderr!r}"]
        patched = subprocess.run(["patch", "-s", "--batch", "-p0"], cwd=os.path.join(root, "shown"),
                                 input=shown.stdout, capture_output=True)
        if patched.returncode != 0:
            return [f"{name!r}: patch -p0 refused the diff: {patched.stdout!r} {patched.stderr!r}"]
        converted = run(wrapper + [program, name], os.path.join(root, "converted"))
        if converted.returncode != 0:
            return [f"{name!r}: conversion exited {converted.returncode}"]
        with open(os.path.join(root, "converted", destination), "rb") as f:
            written = f.read()
        with open(os.path.join(root, "shown", name), "rb") as f:
            result = f.read()
        return [] if result == written else [f"{name!r}: the patched file differs from {destination!r}"]


def check_fix(source, program, wrapper):
    """The failures for one source: --fix --diff applied by patch against what --fix writes."""
    with tempfile.TemporaryDirectory(prefix="quillet-fix-diff-") as root:
        name = os.path.basename(source)
        shutil.copy(source, os.path.join(root, name))
        shown = run(wrapper + [program, "--fix", "--diff", name], root)
        if shown.returncode != 0 or not shown.stdout.startswith(b"--- "):
            return [f"{name}: --fix --diff exited {shown.returncode}: {shown.stderr!r}"]
        with open(source, "rb") as f:
            if f.read() != open(os.path.join(root, name), "rb").read():
                return [f"{name}: --fix --diff changed the source"]
        shutil.copy(source, os.path.join(root, "patched.cpp"))
        # Binary: the lines of the diff keep their carriage returns, as the source does.
        patched = subprocess.run(["patch", "-s", "--binary", "-o", "out.cpp", "patched.cpp"],
                                 cwd=root, input=shown.stdout, capture_output=True)
        if patched.returncode != 0:
            return [f"{name}: patch refused the diff: {patched.stdout!r} {patched.stderr!r}"]
        mended = run(wrapper + [program, "--fix", name], root)
        if mended.returncode != 0:
            return [f"{name}: --fix exited {mended.returncode}"]
        with open(os.path.join(root, name), "rb") as f:
            written = f.read()
        with open(os.path.join(root, "out.cpp"), "rb") as f:
            result = f.read()
        return [] if result == written else [f"{name}: the patched copy differs from the mended file"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--generator")
    parser.add_argument("sources", nargs="*")
    options = parser.parse_args()
    wrapper = shlex.split(os.environ.get("QUILLET_E2E_WRAPPER", ""))
    program = os.path.abspath(options.program)
    with tempfile.TemporaryDirectory(prefix="quillet-diff-sources-") as sources:
        paths = list(options.sources)
        for name, text in FIXTURES.items():
            paths.append(os.path.join(sources, name))
            with open(paths[-1], "wb") as f:
                f.write(text)
        if options.generator:
            for seed, size in ((1, 4000), (2, 20000), (3, 60000)):
                paths.append(os.path.join(sources, f"generated_{seed}.cpp"))
                subprocess.run([options.generator, "--bytes", str(size), "--seed", str(seed),
                                paths[-1]], check=True, capture_output=True)
        failures = [failure for path in paths for failure in check(path, program, wrapper)]
        failures += [failure for name in NAMED for failure in check_named(name, program, wrapper)]
        fix_paths = []
        for name, text in FIX_FIXTURES.items():
            fix_paths.append(os.path.join(sources, "fix_" + name))
            with open(fix_paths[-1], "wb") as f:
                f.write(text)
        if options.generator:
            for seed, size in ((4, 4000), (5, 60000)):
                fix_paths.append(os.path.join(sources, f"blank_ended_{seed}.cpp"))
                subprocess.run([options.generator, "--bytes", str(size), "--seed", str(seed),
                                "--blank-ends", fix_paths[-1]], check=True, capture_output=True)
        failures += [failure for path in fix_paths for failure in check_fix(path, program, wrapper)]
        paths += fix_paths
    for failure in failures:
        print("FAIL " + failure)
    total = len(paths) + len(NAMED)
    print(f"{total - len(failures)} of {total} sources patched exactly")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
