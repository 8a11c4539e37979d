#!/usr/bin/env python3
"""Applies each one-line fault of mutations.toml to a scratch copy of the tree and requires
that the tests named for it fail.

    run_mutations.py [--jobs N] [--scratch DIR] [NAME-PART...]
    run_mutations.py --finds-only


The scratch copy (default build/mutants) is kept between runs, so that each mutation costs
one incremental build of the programs and the unit test binaries it needs. First the tests
named run on the unchanged copy and must pass; then, for each mutation, its text must stand
exactly once in its file, and with the mutation in place its unit tests and each of its case
files must fail. Only the mutations whose names hold one of the given parts run, if any
are given. With --finds-only it only holds each mutation's text to standing exactly once in
its file of the tree, and its case files to being there, in a moment: the inner loop's check.
"""

import argparse
import os
import pathlib
import shlex
import subprocess
import sys
import time
import tomllib

root = pathlib.Path(__file__).resolve().parents[2]


def run(command, log, **options):
    """Runs command with its output appended to log; its exit status."""
    with open(log, "ab") as f:
        f.write(("$ " + shlex.join(map(str, command)) + "\n").encode())
        f.flush()
        return subprocess.run(command, stdout=f, stderr=subprocess.STDOUT, **options).returncode


def sync(tree):
    """Brings the copy's files up to date with the tree's, writing only those that differ,
    so that the build stays incremental."""
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=root,
                            check=True, capture_output=True).stdout.decode().split("\0")
    wanted = {name for name in listed if name and (root / name).is_file()}
    for name in wanted:
        data = (root / name).read_bytes()
        copy = tree / name
        if not copy.is_file() or copy.read_bytes() != data:
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_bytes(data)
            copy.chmod((root / name).stat().st_mode & 0o777)
    for copy in tree.rglob("*"):
        if copy.is_file() and str(copy.relative_to(tree)) not in wanted:
            copy.unlink()


def check_finds(mutations):
    """Whether every mutation's text stands exactly once in its file and its case files exist."""
    wrong = []
    for mutation in mutations:
        path = root / mutation["file"]
        found = path.read_text().count(mutation["find"]) if path.is_file() else 0
        if found != 1:
            wrong.append(f"{mutation['name']}: its text stands {found} times in {mutation['file']}")
        for case_file in mutation["e2e"]:
            if not (root / "tests" / "e2e" / case_file).is_file():
                wrong.append(f"{mutation['name']}: no case file {case_file}")
    for line in wrong:
        print(f"FAIL {line}")
    if not wrong:
        print(f"the texts of all {len(mutations)} mutations stand once each")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--scratch", type=pathlib.Path, default=root / "build" / "mutants")
    parser.add_argument("--finds-only", action="store_true")
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()
    mutations = tomllib.loads((root / "tests" / "mutations" / "mutations.toml").read_text())["mutation"]
    if options.finds_only:
        return check_finds(mutations)
    if options.names:
        mutations = [m for m in mutations if any(part in m["name"] for part in options.names)]
    if not mutations:
        print("no mutation to apply")
        return 1

    scratch = options.scratch.resolve()
    tree, build, log = scratch / "tree", scratch / "build", scratch / "mutants.log"
    tree.mkdir(parents=True, exist_ok=True)
    log.write_bytes(b"")
    sync(tree)
    if run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
            "-DCMAKE_CXX_COMPILER=g++", "-DBUILD_TESTING=ON"], log) != 0:
        print(f"FAIL the scratch copy does not configure; see {log}")
        return 1
    binaries = sorted({m["unit"].split()[0] for m in mutations})
    targets = ["quillet", "quillet-lcmap"] + binaries

    def build_all():
        return run(["cmake", "--build", build, "-j", str(options.jobs), "--target", *targets], log)

    def passing(mutation):
        """The tests of the mutation that pass, by name."""
        binary, gtest_filter = mutation["unit"].split()
        passing = []
        if run([build / "bin" / binary, f"--gtest_filter={gtest_filter}", "--gtest_brief=1"],
               log) == 0:
            passing.append(mutation["unit"])
        for case_file in mutation["e2e"]:
            program = "quillet-lcmap" if case_file.startswith("lcmap_cases/") else "quillet"
            if run([sys.executable, tree / "tests" / "e2e" / "run_cases.py", "--program",
                    build / "bin" / program, tree / "tests" / "e2e" / case_file], log) == 0:
                passing.append(case_file)
        return passing

    began = time.monotonic()
    if build_all() != 0:
        print(f"FAIL the scratch copy does not build; see {log}")
        return 1
    failures = 0
    for mutation in mutations:
        if len(passing(mutation)) != 1 + len(mutation["e2e"]):
            print(f"FAIL the tests of \"{mutation['name']}\" fail without it; see {log}")
            return 1

    for mutation in mutations:
        path = tree / mutation["file"]
        original = path.read_text()
        found = original.count(mutation["find"])
        if found != 1:
            failures += 1
            print(f"FAIL {mutation['name']}: its text stands {found} times in {mutation['file']}")
            continue
        path.write_text(original.replace(mutation["find"], mutation["replace"]))
        try:
            if build_all() != 0:
                failures += 1
                print(f"FAIL {mutation['name']}: the mutated copy does not build; see {log}")
                continue
            survivors = passing(mutation)
            if survivors:
                failures += 1
                print(f"FAIL {mutation['name']}: survives {', '.join(survivors)}")
            else:
                print(f"caught: {mutation['name']}")
        finally:
            path.write_text(original)
    print(f"{len(mutations) - failures} of {len(mutations)} mutations caught in "
          f"{time.monotonic() - began:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
