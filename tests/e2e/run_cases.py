#!/usr/bin/env python3
"""Runs end-to-end cases against a real binary and compares every byte.

A case file (TOML) holds one or more [[case]] tables:

    [[case]]
    name = "one file"
    args = ["a.cpp"]                 # words after the program name
    platforms = ["linux"]            # optional: where the case runs (default: everywhere)
    valgrind = false                 # optional: skipped under $QUILLET_E2E_WRAPPER (too slow)
    files = { "a.cpp" = "x;\\n" }     # input files, created in a fresh directory
    [case.setup]                     # optional
    dirs = ["sub"]                   # directories to create
    links = { "a.c" = "/dev/full" }  # symbolic links to create
    sparse = { "big.cpp" = 3000000000 }  # sparse files of that size
    [case.expect]
    status = 0
    stdout = "\\n#1: a.cpp is converted.\\n"
    stderr = ""                      # optional, default empty
    files = { "a.c" = "x;\\n" }       # files the run writes or changes
    [case.windows]                   # optional: what differs on Windows by nature
    stdout = "..."                   # replaces the expectation before the text-mode rule
                                     # (any of status, stdout, stderr, files; files whole)

Every text is a string whose characters stand for the bytes 0 to 255 (Latin-1),
or a list of pieces: strings, { repeat = TEXT, times = N } and
{ each = TEXT, from = A, to = B } (TEXT with "{n}" replaced by A..B).
An argument may be a string or such a piece table; it expands to one word per copy.

After the run, every file in the directory must be an input left as it was or a
file named in expect.files with exactly that content; nothing else may appear.

On Windows the expectations are derived by the text-mode rule: every line feed that
the program writes (standard output, standard error, files) becomes CR LF. Windows
runs always go without Wine's debugger, so that a crash exits with status 5 instead
of reporting into the program's output.
"""

import argparse
import concurrent.futures
import os
import shlex
import subprocess
import sys
import tempfile
import tomllib


def expand_piece(piece):
    if isinstance(piece, str):
        return [piece]
    if "repeat" in piece:
        return [piece["repeat"]] * piece["times"]
    if "each" in piece:
        return [piece["each"].replace("{n}", str(n)) for n in range(piece["from"], piece["to"] + 1)]
    raise ValueError(f"unknown piece {piece!r}")


def text_bytes(value):
    if isinstance(value, list):
        value = "".join(s for piece in value for s in expand_piece(piece))
    return value.encode("latin-1")


def expand_args(args):
    return [word for arg in args for word in expand_piece(arg)]


def windows_text(data):
    return data.replace(b"\n", b"\r\n")


def windows_environment():
    """The environment with Wine's debugger disabled, whatever the caller set."""
    env = dict(os.environ)
    overrides = [o for o in env.get("WINEDLLOVERRIDES", "").split(";") if o]
    if "winedbg.exe=d" not in overrides:
        env["WINEDLLOVERRIDES"] = ";".join(overrides + ["winedbg.exe=d"])
    env.setdefault("WINEDEBUG", "-all")
    return env


def snapshot(root):
    """Every file and link below root, with what identifies its state."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            found[os.path.relpath(path, root)] = (st.st_ino, st.st_size, st.st_mtime_ns)
    return found


def show(data, limit=2000):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"... ({len(data)} bytes)"


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return f"first difference at byte {n}: expected {show(a[n:n + 60])}, got {show(b[n:n + 60])}"


def prepare(case, root):
    setup = case.get("setup", {})
    for d in setup.get("dirs", []):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for name, content in case.get("files", {}).items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text_bytes(content))
    for name, size in setup.get("sparse", {}).items():
        with open(os.path.join(root, name), "wb") as f:
            f.truncate(size)
    for name, target in setup.get("links", {}).items():
        os.symlink(target, os.path.join(root, name))


def run_case(case, program, wrapper, platform):
    failures = []
    expect = dict(case["expect"])
    if platform == "windows":
        expect.update(case.get("windows", {}))
    want_out = text_bytes(expect.get("stdout", ""))
    want_err = text_bytes(expect.get("stderr", ""))
    want_files = {name: text_bytes(v) for name, v in expect.get("files", {}).items()}
    if platform == "windows":
        want_out, want_err = windows_text(want_out), windows_text(want_err)
        want_files = {name: windows_text(v) for name, v in want_files.items()}

    with tempfile.TemporaryDirectory(prefix="quillet-e2e-") as root:
        prepare(case, root)
        before = snapshot(root)
        command = wrapper + [program] + expand_args(case.get("args", []))
        try:
            done = subprocess.run(command, cwd=root, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=case.get("timeout", 120),
                                  env=windows_environment() if platform == "windows" else None)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        if done.returncode != expect["status"]:
            failures.append(f"exit status: expected {expect['status']}, got {done.returncode}")
        for stream, want, got in (("stdout", want_out, done.stdout), ("stderr", want_err, done.stderr)):
            if want != got:
                failures.append(f"{stream}: expected {show(want)}\n  got {show(got)}\n  "
                                + first_difference(want, got))
        after = snapshot(root)
        for name in sorted(set(before) | set(after) | set(want_files)):
            if name in want_files:
                if name not in after:
                    failures.append(f"{name}: expected to be written, but it is missing")
                    continue
                with open(os.path.join(root, name), "rb") as f:
                    got = f.read()
                if got != want_files[name]:
                    failures.append(f"{name}: expected {show(want_files[name])}\n  got {show(got)}\n  "
                                    + first_difference(want_files[name], got))
            elif name not in after:
                failures.append(f"{name}: an input file was removed")
            elif name not in before:
                failures.append(f"{name}: written, but no file of that name was expected")
            elif before[name] != after[name]:
                failures.append(f"{name}: an input file was changed")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the binary under test")
    parser.add_argument("--wrapper", default="",
                        help="command to run the program with (an emulator); default $QUILLET_E2E_WRAPPER")
    parser.add_argument("--platform", choices=["linux", "windows"], default="linux")
    parser.add_argument("--jobs", type=int, default=1, help="cases run side by side")
    parser.add_argument("cases", nargs="+", help="case files")
    options = parser.parse_args()
    wrapper = shlex.split(options.wrapper or os.environ.get("QUILLET_E2E_WRAPPER", ""))
    env_wrapper = not options.wrapper and bool(wrapper)

    ran = failed = skipped = 0
    program = os.path.abspath(options.program)
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for path in options.cases:
            with open(path, "rb") as f:
                cases = tomllib.load(f)["case"]
            chosen = [case for case in cases
                      if options.platform in case.get("platforms", ["linux", "windows"])
                      and not (env_wrapper and not case.get("valgrind", True))]
            skipped += len(cases) - len(chosen)
            ran += len(chosen)
            runs = [pool.submit(run_case, case, program, wrapper, options.platform) for case in chosen]
            for case, run in zip(chosen, runs):
                failures = run.result()
                if failures:
                    failed += 1
                    print(f"FAIL {os.path.basename(path)}: {case['name']}")
                    for failure in failures:
                        print("  " + failure)
    print(f"{ran - failed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or ran + skipped == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
