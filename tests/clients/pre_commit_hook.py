#!/usr/bin/env python3
"""Runs the project's pre-commit hooks with `pre-commit try-repo` on a scratch git
repository: the commit fails on bad sources, with quillet's diagnostics shown, and passes
once they are fixed; the quillet-fix hook mends a commit's sources, fails because it changed
them, passes once they are added, and fails on what it cannot mend; and, configured as the
README's "Adopting quillet step by step" says, the hook with a baseline passes a commit whose
problems are all recorded and fails one that brings a new problem. Offline: the hook is taken from a local repository and runs the
quillet on PATH (language: system), here the one just built.

    pre_commit_hook.py QUILLET HOOKS_FILE
HOOKS_FILE is the project's .pre-commit-hooks.yaml.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure

BAD = "int  x;\n"
GOOD = "int x;\n"
TWO_SPACES = "checkExcessSpaces(): There is two consecutive spaces in the code."
UNMENDABLE = "c = 'ab';\n"
TWO_CHARS = "checkSingleQuotes(): there is a single quoted string containing two invalid characters."

# Every extension the hook takes, in the order git lists the files.
SOURCES = ["a.c", "b.cc", "c.cpp", "d.cxx", "e.h", "f.hh", "g.hpp", "h.hxx", "lib/util.hpp"]
# What the hook leaves alone, although quillet would refuse it.
OTHERS = ["notes.txt", "old.cpp.orig", "Makefile"]


def fail(message):
    print(f"pre_commit_hook: {message}", file=sys.stderr)
    sys.exit(1)


def scratch_environment(scratch, quillet):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("GIT_", "PRE_COMMIT"))}
    env.update(
        HOME=str(scratch / "home"),
        PRE_COMMIT_HOME=str(scratch / "cache"),
        PATH=os.path.dirname(quillet) + os.pathsep + env.get("PATH", ""),
        # Nothing of this machine's git setup, and no repository above the scratch folder.
        GIT_CONFIG_NOSYSTEM="1",
        GIT_CEILING_DIRECTORIES=str(scratch),
        GIT_AUTHOR_NAME="quillet tests", GIT_AUTHOR_EMAIL="tests@quillet.invalid",
        GIT_COMMITTER_NAME="quillet tests", GIT_COMMITTER_EMAIL="tests@quillet.invalid",
    )
    (scratch / "home").mkdir()
    return env


def run(command, cwd, env):
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=SAFETY_SECONDS)


def git(repo, env, *args):
    result = run(["git", *args], repo, env)
    if result.returncode != 0:
        fail(f"git {' '.join(args)} in {repo}: exit status {result.returncode}\n{result.stdout}")


def write_files(repo, names, text):
    for name in names:
        (repo / name).parent.mkdir(parents=True, exist_ok=True)
        (repo / name).write_text(text)


def git_output(repo, env, *args):
    result = run(["git", *args], repo, env)
    if result.returncode != 0:
        fail(f"git {' '.join(args)} in {repo}: exit status {result.returncode}\n{result.stdout}")
    return result.stdout.strip()


def run_configured(work, env, status):
    result = run(["pre-commit", "run", "--color=never"], work, env)
    if result.returncode != status:
        fail(f"pre-commit run: exit status {result.returncode}, expected {status}\n{result.stdout}")
    return result.stdout


def check_with_baseline(scratch, hooks, env):
    """The hook with `args: [--baseline, quillet-baseline]` in a project's configuration."""
    work = scratch / "adopting"
    work.mkdir()
    git(work, env, "init", "-q")
    write_files(work, ["old.c"], BAD)
    recorded = run(["quillet", "--write-baseline", "quillet-baseline", "old.c"], work, env)
    if recorded.returncode != 0:
        fail(f"quillet --write-baseline: exit status {recorded.returncode}\n{recorded.stdout}")
    (work / ".pre-commit-config.yaml").write_text(
        f"repos:\n  - repo: {hooks}\n    rev: {git_output(hooks, env, 'rev-parse', 'HEAD')}\n"
        "    hooks:\n      - id: quillet\n        args: [--baseline, quillet-baseline]\n")
    git(work, env, "add", "-A")
    passed = run_configured(work, env, 0)
    if not re.search(r"^quillet\.+Passed$", passed, re.M):
        fail(f"pre-commit does not pass a commit whose problems are all recorded:\n{passed}")
    write_files(work, ["new.c"], BAD)
    git(work, env, "add", "-A")
    failed = run_configured(work, env, 1)
    shown = failed.partition("- exit code: 1\n\n")[2].rstrip("\n")
    expected = (f"new.c:1:4: error: {TWO_SPACES}\n"
                "quillet: 1 problem in 1 of 2 files; 1 recorded problem left out")
    if shown != expected:
        fail(f"the hook's output with a baseline differs.\nexpected:\n{expected}\nshown:\n{shown}\n\n"
             f"pre-commit printed:\n{failed}")


def try_repo(work, hooks, env, status, hook="quillet"):
    result = run(["pre-commit", "try-repo", "--color=never", str(hooks), hook], work, env)
    if result.returncode != status:
        fail(f"pre-commit try-repo: exit status {result.returncode}, expected {status}\n{result.stdout}")
    return result.stdout


def main():
    quillet = str(pathlib.Path(sys.argv[1]).resolve())
    hooks_file = pathlib.Path(sys.argv[2])
    for program in ("git", "pre-commit"):
        if shutil.which(program) is None:
            fail(f"{program} is not on PATH (scripts/install-deps.sh installs the Debian package {program})")

    with tempfile.TemporaryDirectory(prefix="quillet-pre-commit-") as folder:
        scratch = pathlib.Path(folder)
        env = scratch_environment(scratch, quillet)
        if shutil.which("quillet", path=env["PATH"]) != quillet:
            fail(f"quillet on the test's PATH is {shutil.which('quillet', path=env['PATH'])}, not {quillet}")

        hooks = scratch / "hooks"
        hooks.mkdir()
        shutil.copyfile(hooks_file, hooks / ".pre-commit-hooks.yaml")
        git(hooks, env, "init", "-q")
        git(hooks, env, "add", "-A")
        git(hooks, env, "commit", "-q", "-m", "Add the hook")

        work = scratch / "work"
        work.mkdir()
        git(work, env, "init", "-q")
        write_files(work, SOURCES + OTHERS, BAD)
        write_files(work, ["good.c"], GOOD)
        git(work, env, "add", "-A")

        failed = try_repo(work, hooks, env, 1)
        if not re.search(r"^quillet\.+Failed$", failed, re.M) or "- hook id: quillet\n" not in failed:
            fail(f"pre-commit does not show the hook as failed:\n{failed}")
        shown = failed.partition("- exit code: 1\n\n")[2].rstrip("\n")
        expected = "\n".join([f"{name}:1:4: error: {TWO_SPACES}" for name in SOURCES] +
                             [f"quillet: {len(SOURCES)} problems in {len(SOURCES)} of "
                              f"{len(SOURCES) + 1} files"])
        if shown != expected:
            fail(f"the hook's output differs.\nexpected:\n{expected}\nshown:\n{shown}\n\n"
                 f"pre-commit printed:\n{failed}")

        write_files(work, SOURCES, GOOD)
        git(work, env, "add", "-A")
        passed = try_repo(work, hooks, env, 0)
        if not re.search(r"^quillet\.+Passed$", passed, re.M) or "error:" in passed:
            fail(f"pre-commit does not show the hook as passed:\n{passed}")

        # quillet-fix: the sources are mended in place, and the hook fails for that.
        write_files(work, SOURCES, BAD)
        git(work, env, "add", "-A")
        mended = try_repo(work, hooks, env, 1, "quillet-fix")
        if (not re.search(r"^quillet --fix\.+Failed$", mended, re.M) or
                "- files were modified by this hook" not in mended):
            fail(f"pre-commit does not show quillet-fix as failed for the files it mended:\n{mended}")
        for name in SOURCES:
            if (work / name).read_text() != GOOD:
                fail(f"quillet-fix left {name} as {(work / name).read_text()!r}")
        for name in OTHERS:
            if (work / name).read_text() != BAD:
                fail(f"quillet-fix changed {name}, which is not a C source")
        git(work, env, "add", "-A")
        passed = try_repo(work, hooks, env, 0, "quillet-fix")
        if not re.search(r"^quillet --fix\.+Passed$", passed, re.M):
            fail(f"pre-commit does not show quillet-fix as passed once the mend is added:\n{passed}")

        # What a machine cannot mend fails the hook and changes nothing.
        write_files(work, ["a.c"], UNMENDABLE)
        git(work, env, "add", "-A")
        left = try_repo(work, hooks, env, 1, "quillet-fix")
        if "- files were modified by this hook" in left or f"a.c:1:5: error: {TWO_CHARS}" not in left:
            fail(f"quillet-fix does not report what it cannot mend:\n{left}")
        if (work / "a.c").read_text() != UNMENDABLE:
            fail("quillet-fix changed a file it could not mend")

        # The README's recipe for generated files: the hook's own args leave them out, although
        # pre-commit names them.
        write_files(work, ["a.c"], GOOD)
        write_files(work, ["gen/made.c"], BAD)
        rev = run(["git", "rev-parse", "HEAD"], hooks, env).stdout.strip()
        (work / ".pre-commit-config.yaml").write_text(
            f"repos:\n  - repo: {hooks}\n    rev: {rev}\n    hooks:\n      - id: quillet\n"
            f"        args: [--exclude, 'gen/*']\n")
        git(work, env, "add", "-A")
        excluded = run(["pre-commit", "run", "--color=never", "--all-files"], work, env)
        if excluded.returncode != 0 or not re.search(r"^quillet\.+Passed$", excluded.stdout, re.M):
            fail(f"the hook with --exclude in its args does not leave gen/ out:\n{excluded.stdout}")
        check_with_baseline(scratch, hooks, env)


main()
