#!/usr/bin/env python3
"""Measures quillet --fix on a body of real C: every file is mended in a scratch copy, its
token stream (clang -cc1 -dump-raw-tokens, whitespace and comments left out) must stay the
same, a second --fix must change nothing, and the files that pass quillet --check are
counted before and after.

    scripts/measure_fix.py QUILLET PATH... [--jobs N] [--tab-width N]

Each PATH is a file or a folder, searched for *.c and *.h. Prints the counts, and every file
whose tokens changed or whose second mend changed it. Not part of the test command: it needs
clang, and a large body of code to mean anything (such as /usr/include).
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOKEN = re.compile(r"^(\w+) '(.*)'\t", re.S)


def tokens(path):
    """The kinds and spellings of the raw tokens, whitespace and comments left out."""
    done = subprocess.run(["clang", "-cc1", "-dump-raw-tokens", "-x", "c", path],
                          capture_output=True, stdin=subprocess.DEVNULL)
    out = []
    for line in done.stderr.decode("latin-1").split("\n"):
        match = TOKEN.match(line)
        if match and match.group(1) not in ("unknown", "comment"):
            out.append((match.group(1), match.group(2)))
    return out


def problems(quillet, path):
    done = subprocess.run([quillet, "--check", path], capture_output=True, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.count(b": error: ")


def measure(job):
    quillet, source, tab_width = job
    with tempfile.TemporaryDirectory(prefix="quillet-measure-") as work:
        copy = os.path.join(work, os.path.basename(source))
        shutil.copyfile(source, copy)
        status_before, count_before = problems(quillet, copy)
        if status_before == 2:
            return {"source": source, "unreadable": True}
        tokens_before = tokens(copy)
        with open(copy, "rb") as f:
            before = f.read()
        fix = [quillet, "--fix", f"--tab-width={tab_width}", copy]
        first = subprocess.run(fix, capture_output=True, stdin=subprocess.DEVNULL)
        with open(copy, "rb") as f:
            mended = f.read()
        second = subprocess.run(fix, capture_output=True, stdin=subprocess.DEVNULL)
        with open(copy, "rb") as f:
            again = f.read()
        status_after, count_after = problems(quillet, copy)
        return {
            "source": source, "unreadable": False, "changed": mended != before,
            "fix_status": first.returncode,
            "tokens_same": tokens(copy) == tokens_before,
            "stable": again == mended and b"mended 0 problems" in second.stderr,
            "passed_before": status_before == 0, "passed_after": status_after == 0,
            "problems_before": count_before, "problems_after": count_after,
            "not_mended": b": note: not mended:" in first.stdout,
            "partly_mended": b": note: partly mended:" in first.stdout,
        }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quillet")
    parser.add_argument("paths", nargs="+")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--tab-width", type=int, default=8)
    options = parser.parse_args()
    quillet = os.path.abspath(options.quillet)
    sources = []
    for path in options.paths:
        if os.path.isfile(path):
            sources.append(path)
            continue
        for folder, _, names in os.walk(path):
            sources += [os.path.join(folder, n) for n in sorted(names) if n.endswith((".c", ".h"))]
    sources = [s for s in sources if os.path.isfile(s) and not os.path.islink(s)]
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        results = list(pool.map(measure, [(quillet, s, options.tab_width) for s in sources]))
    read = [r for r in results if not r["unreadable"]]
    count = lambda key: sum(1 for r in read if r[key])
    total = lambda key: sum(r[key] for r in read)
    print(f"files: {len(results)} ({len(results) - len(read)} not readable by quillet, left out)")
    print(f"pass --check before: {count('passed_before')} ({100 * count('passed_before') / len(read):.1f}%)")
    print(f"pass --check after:  {count('passed_after')} ({100 * count('passed_after') / len(read):.1f}%)")
    print(f"problems before: {total('problems_before')}, after: {total('problems_after')}")
    print(f"files mended: {count('changed')}; not mended (a NUL): {count('not_mended')}; "
          f"left with a note of a place left as it is: {count('partly_mended')}")
    print(f"token streams unchanged: {count('tokens_same')} of {len(read)}")
    print(f"second --fix changed nothing: {count('stable')} of {len(read)}")
    failures = [r["source"] for r in read if not r["tokens_same"] or not r["stable"]]
    for source in failures:
        print(f"FAILED: {source}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
