#!/usr/bin/env python3
"""Runs end-to-end cases against a real binary and compares every byte.

A case file (TOML) holds one or more [[case]] tables:

    [[case]]
    name = "one file"
    args = ["a.cpp"]                 # words after the program name
    platforms = ["linux"]            # optional: where the case runs (default: everywhere)
    valgrind = false                 # optional: skipped under $QUILLET_E2E_WRAPPER (too slow)
    shell = "cmd"                    # optional, Windows only: the args are joined by blanks
                                     # into one line, "PROGRAM" first, which cmd.exe runs from
                                     # a batch file beside the case's folder: its redirections,
                                     # and the quoting and wildcards the program sees, are
                                     # those of a user at the prompt
    root = true                      # optional: skipped unless the runner is root (so is a
                                     # case with owners)
    files = { "a.cpp" = "x;\\n" }     # input files, created in a fresh directory
    stdin = "x;\\n"                  # optional: the program's standard input (default: none)
    [case.setup]                     # optional
    dirs = ["sub"]                   # directories to create
    links = { "a.c" = "/dev/full" }  # symbolic links to create
    hardlinks = { "a.c" = "a.cpp" }  # hard links to create: new name = existing file
    sparse = { "big.cpp" = 3000000000 }  # sparse files of that size
    tmpfs = { "small" = 65536 }      # a file system of that many bytes (or with those mount
                                     # options: "size=65536,nr_inodes=2") mounted there,
                                     # made first; without the right to mount it is skipped
    owners = { "d" = "nobody" }      # owners (a user, with its group) of files and
                                     # directories
    modes = { "d" = 0o555 }          # permission bits, set last
    cwd = "d"                        # the program's working directory (default: the case's)
    user = "nobody"                  # the user the program runs as when the runner is root
                                     # (otherwise the runner is unprivileged itself)
    umask = 0o027                    # the program's umask (default: the runner's)
    file_size_limit = 20480          # the program's file size limit in bytes (ulimit -f)
    file_size_signal = "ignored"     # SIGXFSZ at its start: "default" (the default) or
                                     # "ignored"
    stdout = "/dev/full"             # a file that the program's standard output goes to
                                     # instead of the runner (expect.stdout stays empty), or
                                     # "pipe without reader" (also "broken pipe"): a pipe whose
                                     # reading end is closed before the program starts
    binds = { "a.c" = "other.c" }    # a file bind-mounted on a name (root only, else skipped)
    xattrs = { "a.c" = { "user.tag" = "v" } }  # extended attributes set on files
    acls = { "a.c" = "u:nobody:rw" } # access ACL entries added with setfacl -m
    fifos = { "a.c" = 0 }            # named pipes, each with a reader that takes that many
                                     # bytes and leaves (-1: none, nor any writer)
    chattr = { "d" = "+a" }          # file attributes (chattr), set last; skipped where the
                                     # file system has none
    sigpipe = "ignored"              # SIGPIPE at its start: "default" (the default) or
                                     # "ignored"
    closed = [0, 1]                  # descriptors closed when the program starts (those of
                                     # standard output and error then expect nothing)
    [case.expect]
    status = 0
    stdout = "\\n#1: a.cpp is converted.\\n"
    stderr = ""                      # optional, default empty
    files = { "a.c" = "x;\\n" }       # files the run writes or changes
    modes = { "a.c" = 0o444 }        # permission bits of files written; by default those
                                     # of a new file: 0o666 less the program's umask
    owners = { "a.c" = "nobody" }    # owners of files written
    xattrs = { "a.c" = { "user.tag" = "v" } }  # the user.* attributes of files written, all
    acls = { "a.c" = "user::rw-\\n..." }  # getfacl -c of files written (their whole access ACL)
    chattr = { "a.c" = "dA" }        # the flags of files written (lsattr's letters, in any
                                     # order), but those of how the file is stored (extents,
                                     # inline data, encryption, verity, case folding)
    wildcards = true                 # "*" in stdout, stderr and the names of files stands for
                                     # any characters (a temporary file's name)
    sarif_indices = true             # stdout is a SARIF log whose every rule index names, in
                                     # the log's own arrays, the rule beside it: a result's
                                     # ruleIndex its ruleId, a notification's index its id
    binary = ["a.cpp"]               # files written in binary: the text-mode rule leaves them
    stdout_binary = true             # standard output is written in binary: the text-mode
                                     # rule leaves it
    [case.windows]                   # optional: what differs on Windows by nature
    stdout = "..."                   # replaces the expectation before the text-mode rule
                                     # (any of status, stdout, stderr, files, modes; files
                                     # and modes whole)

Every text is a string whose characters stand for the bytes 0 to 255 (Latin-1),
or a list of pieces: strings, { repeat = TEXT, times = N },
{ each = TEXT, from = A, to = B } (TEXT with "{n}" replaced by A..B) and
{ document = NAME } (the bytes of tests/e2e/documents/NAME, a large text that several cases
expect, written once).
An argument may be a string or such a piece table; it expands to one word per copy.

After the run, every file in the directory must be an input left as it was (its
bytes, times and permission bits) or a file named in expect.files with exactly that
content and mode; nothing else may appear, no temporary file either.

A case that cannot run here is skipped, and says why: a file with skipped cases exits with
status 77 (which ctest reports as skipped), and so does one whose cases are all for another
platform; the last line counts the cases passed, failed, skipped and meant for another
platform.

On Windows the expectations are derived by the text-mode rule: every line feed that
the program writes (standard output, standard error, files) becomes CR LF. Windows
runs always go without Wine's debugger, so that a crash exits with status 5 instead
of reporting into the program's output.
"""

import argparse
import concurrent.futures
import fnmatch
import json
import os
import pathlib
import pwd
import resource
import select
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import tomllib


SKIPPED = 77  # the exit status of a run that skipped cases; ctest's SKIP_RETURN_CODE
# Large documents that several cases expect, each written once (the help of quillet, say).
DOCUMENTS = pathlib.Path(__file__).resolve().parent / "documents"


class Skip(Exception):
    """The case cannot run here; the message says why."""


def expand_piece(piece):
    if isinstance(piece, str):
        return [piece]
    if "repeat" in piece:
        return [piece["repeat"]] * piece["times"]
    if "each" in piece:
        return [piece["each"].replace("{n}", str(n)) for n in range(piece["from"], piece["to"] + 1)]
    if "document" in piece:
        return [(DOCUMENTS / piece["document"]).read_bytes().decode("latin-1")]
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
    # Wine reads the command line in the locale's character set: UTF-8, so that a word
    # outside ASCII reaches the program as it was given.
    env.setdefault("LANG", "C.UTF-8")
    return env


def snapshot(root):
    """Every file and link below root, with what identifies its state."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            # A pipe's times tell only that it was written into.
            when = None if stat.S_ISFIFO(st.st_mode) else st.st_mtime_ns
            found[os.path.relpath(path, root)] = (st.st_ino, st.st_size, when, st.st_mode)
    return found


def runner_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def show(data, limit=2000):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + f"... ({len(data)} bytes)"


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return f"first difference at byte {n}: expected {show(a[n:n + 60])}, got {show(b[n:n + 60])}"


def mount_tmpfs(path, size, mounts):
    os.makedirs(path, exist_ok=True)
    options = f"size={size}" if isinstance(size, int) else size
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options + ",mode=0755", "tmpfs", path],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise Skip(f"cannot mount a file system here: {done.stderr.strip() or done.returncode}")
    mounts.append(path)


def run_setup_tool(command, what):
    try:
        done = subprocess.run(command, capture_output=True, text=True)
    except FileNotFoundError:
        raise Skip(f"{command[0]} is not installed (Debian's {what})")
    if done.returncode != 0:
        raise Skip(f"{' '.join(command)} fails here: {done.stderr.strip() or done.returncode}")


def start_fifo_reader(path, count):
    """A reader that has the pipe open before the program starts (which opens it without waiting),
    takes count bytes once a writer came, and leaves."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    stop = threading.Event()

    def read():
        try:
            taken = 0
            poller = select.poll()
            poller.register(fd, select.POLLIN)
            # Until a writer has come, a read would find the end.
            while not poller.poll(100):
                if stop.is_set():
                    return
            os.set_blocking(fd, True)
            while taken < count:
                piece = os.read(fd, count - taken)
                if not piece:
                    break
                taken += len(piece)
        finally:
            os.close(fd)
    thread = threading.Thread(target=read, daemon=True)
    thread.stop = stop
    thread.start()
    return thread


def prepare(case, root, mounts):
    setup = case.get("setup", {})
    for name, size in setup.get("tmpfs", {}).items():
        mount_tmpfs(os.path.join(root, name), size, mounts)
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
    for name, existing in setup.get("hardlinks", {}).items():
        os.link(os.path.join(root, existing), os.path.join(root, name))
    for name, user in setup.get("owners", {}).items():
        entry = pwd.getpwnam(user)
        os.chown(os.path.join(root, name), entry.pw_uid, entry.pw_gid, follow_symlinks=False)
    for name, attributes in setup.get("xattrs", {}).items():
        for key, value in attributes.items():
            try:
                os.setxattr(os.path.join(root, name), key, text_bytes(value), follow_symlinks=False)
            except OSError as error:
                raise Skip(f"cannot set the attribute {key} here: {error}")
    for name, entries in setup.get("acls", {}).items():
        run_setup_tool(["setfacl", "-m", entries, os.path.join(root, name)], "acl")
    for name, source in setup.get("binds", {}).items():
        if os.geteuid() != 0:
            raise Skip("a bind mount needs root")
        run_setup_tool(["mount", "--bind", os.path.join(root, source), os.path.join(root, name)],
                       "mount")
        mounts.append(os.path.join(root, name))
    for name in setup.get("fifos", {}):
        os.mkfifo(os.path.join(root, name))
    for name, mode in setup.get("modes", {}).items():
        os.chmod(os.path.join(root, name), mode)
    for name, flags in setup.get("chattr", {}).items():
        if os.geteuid() != 0:
            raise Skip("chattr +a and +i need root")
        run_setup_tool(["chattr", flags, os.path.join(root, name)], "e2fsprogs")


def start_readers(case, root):
    return [start_fifo_reader(os.path.join(root, name), count)
            for name, count in case.get("setup", {}).get("fifos", {}).items() if count >= 0]


def unlock(root, case):
    """Lets the runner remove what a case made read-only."""
    for name in case.get("setup", {}).get("chattr", {}):
        subprocess.run(["chattr", "-a", "-i", os.path.join(root, name)], capture_output=True,
                       check=False)
    for dirpath, dirnames, _ in os.walk(root):
        for d in dirnames:
            path = os.path.join(dirpath, d)
            if not os.path.islink(path):
                os.chmod(path, 0o755)


def program_context(setup):
    """The keyword arguments of subprocess.run that set the program's process up."""
    context = {}
    if "umask" in setup:
        context["umask"] = setup["umask"]
    if "user" in setup and os.geteuid() == 0:
        entry = pwd.getpwnam(setup["user"])
        context.update(user=entry.pw_uid, group=entry.pw_gid, extra_groups=[])
    steps = []
    dispositions = {"default": signal.SIG_DFL, "ignored": signal.SIG_IGN}
    if "file_size_limit" in setup:
        limit = setup["file_size_limit"]
        disposition = dispositions[setup.get("file_size_signal", "default")]

        # Python ignores SIGXFSZ itself, and a child inherits that: it is set either way.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, disposition)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        steps.append(limit_file_size)
    if setup.get("sigpipe", "default") != "default":
        pipe_disposition = dispositions[setup["sigpipe"]]
        steps.append(lambda: signal.signal(signal.SIGPIPE, pipe_disposition))
    for fd in setup.get("closed", []):
        steps.append(lambda fd=fd: os.close(fd))
    if steps:
        context["preexec_fn"] = lambda: [step() for step in steps]
    return context


def windows_path(path):
    """The path as Wine names a file of the host."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def cmd_command(case, root, program, wrapper):
    """The command that has cmd.exe run the case's line from a batch file outside root."""
    batch = root + ".bat"
    line = " ".join(expand_args(case.get("args", [])))
    with open(batch, "wb") as f:
        f.write(f'@"{windows_path(program)}" {line}\r\n'.encode("latin-1"))
    return wrapper + ["cmd", "/c", windows_path(batch)]


def run_program(case, root, command, platform):
    setup = case.get("setup", {})
    stdin = case.get("stdin")
    options = dict(cwd=os.path.join(root, setup.get("cwd", "")), stderr=subprocess.PIPE,
                   **({"input": text_bytes(stdin)} if stdin is not None else {"stdin": subprocess.DEVNULL}),
                   timeout=case.get("timeout", 120),
                   env=windows_environment() if platform == "windows" else None,
                   **program_context(setup))
    if 1 in setup.get("closed", []):
        done = subprocess.run(command, stdout=subprocess.DEVNULL, **options)
    elif setup.get("stdout") in ("pipe without reader", "broken pipe"):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run(command, stdout=writer, **options)
        finally:
            os.close(writer)
    elif "stdout" in setup:
        with open(setup["stdout"], "wb") as out:
            done = subprocess.run(command, stdout=out, **options)
    else:
        return subprocess.run(command, stdout=subprocess.PIPE, **options)
    done.stdout = b""
    return done


def matches(want, got, wildcards):
    if not wildcards:
        return want == got
    return fnmatch.fnmatchcase(got.decode("latin-1"), want.decode("latin-1").replace("[", "[[]"))


def sarif_index_failures(out):
    """Where a rule index of the SARIF log does not name, in the log's arrays, the rule beside it."""
    try:
        log = json.loads(out.decode("utf-8"))
    except ValueError as error:
        return [f"stdout is no JSON: {error}"]
    failures = []

    def names(table, index, rule_id, where):
        if not isinstance(index, int) or not 0 <= index < len(table) or table[index]["id"] != rule_id:
            failures.append(f"{where}: index {index!r} does not name {rule_id!r}")

    for run in log["runs"]:
        driver = run["tool"]["driver"]
        for result in run["results"]:
            names(driver["rules"], result.get("ruleIndex"), result["ruleId"], "a result")
        for invocation in run.get("invocations", []):
            for note in invocation.get("toolExecutionNotifications", []):
                for key, table in (("descriptor", driver.get("notifications", [])),
                                   ("associatedRule", driver["rules"])):
                    if key in note:
                        names(table, note[key]["index"], note[key]["id"], f"a notification's {key}")
    return failures


def name_wildcards(want_files, after):
    """The expected files with each name pattern replaced by the one name it matches."""
    named = {}
    for pattern, content in want_files.items():
        found = [name for name in after if fnmatch.fnmatchcase(name, pattern)]
        named[found[0] if len(found) == 1 else pattern] = content
    return named


STORAGE_FLAGS = set("eINEVF")  # extents, indexed, inline data, encrypted, verity, case folding


def file_flags(path):
    done = subprocess.run(["lsattr", "-d", path], capture_output=True, text=True)
    letters = done.stdout.split(" ")[0] if done.returncode == 0 else "?"
    return "".join(sorted(set(letters) - set("-") - STORAGE_FLAGS))


def attribute_failures(root, name, want_xattrs, want_acls, want_flags):
    failures = []
    path = os.path.join(root, name)
    if name in want_flags:
        got = file_flags(path)
        if got != "".join(sorted(want_flags[name])):
            failures.append(f"{name}: expected the flags {want_flags[name]!r}, got {got!r}")
    if name in want_xattrs:
        got = {key: os.getxattr(path, key) for key in os.listxattr(path) if key.startswith("user.")}
        want = {key: text_bytes(value) for key, value in want_xattrs[name].items()}
        if got != want:
            failures.append(f"{name}: expected the attributes {want}, got {got}")
    if name in want_acls:
        got = subprocess.run(["getfacl", "-c", "-E", path], capture_output=True, text=True).stdout
        if got.strip() != want_acls[name].strip():
            failures.append(f"{name}: expected the ACL {want_acls[name]!r}, got {got!r}")
    return failures


def check_files(root, before, after, want_files, want_modes, new_mode, want_owners,
                want_xattrs=None, want_acls=None, want_flags=None):
    failures = []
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
            mode = stat.S_IMODE(os.stat(os.path.join(root, name)).st_mode)
            want_mode = want_modes.get(name, new_mode)
            if mode != want_mode:
                failures.append(f"{name}: expected mode {want_mode:o}, got {mode:o}")
            owner = os.stat(os.path.join(root, name)).st_uid
            if name in want_owners and owner != pwd.getpwnam(want_owners[name]).pw_uid:
                failures.append(f"{name}: expected the owner {want_owners[name]}, got uid {owner}")
            failures += attribute_failures(root, name, want_xattrs or {}, want_acls or {},
                                           want_flags or {})
        elif name not in after:
            failures.append(f"{name}: an input file was removed")
        elif name not in before:
            failures.append(f"{name}: written, but no file of that name was expected")
        elif before[name] != after[name]:
            failures.append(f"{name}: an input file was changed")
    return failures


def run_case(case, program, wrapper, platform):
    failures = []
    expect = dict(case["expect"])
    if platform == "windows":
        expect.update(case.get("windows", {}))
    want_out = text_bytes(expect.get("stdout", ""))
    want_err = text_bytes(expect.get("stderr", ""))
    want_files = {name: text_bytes(v) for name, v in expect.get("files", {}).items()}
    if platform == "windows":
        binary = expect.get("binary", [])
        want_out = want_out if expect.get("stdout_binary", False) else windows_text(want_out)
        want_err = windows_text(want_err)
        want_files = {name: v if name in binary else windows_text(v)
                      for name, v in want_files.items()}
    new_mode = 0o666 & ~case.get("setup", {}).get("umask", runner_umask())
    wildcards = expect.get("wildcards", False)

    mounts = []
    setup = case.get("setup", {})
    if os.geteuid() != 0 and (case.get("root", False) or "owners" in setup or "owners" in expect):
        raise Skip("the runner is not root")
    if case.get("shell", "cmd") != "cmd" or (case.get("shell") and platform != "windows"):
        raise ValueError(f"{case['name']}: shell = \"cmd\" serves Windows runs only")
    with tempfile.TemporaryDirectory(prefix="quillet-e2e-") as root:
        try:
            os.chmod(root, 0o755)
            prepare(case, root, mounts)
            before = snapshot(root)
            if case.get("shell") == "cmd":
                command = cmd_command(case, root, program, wrapper)
            else:
                command = wrapper + [program] + expand_args(case.get("args", []))
            readers = start_readers(case, root)
            try:
                done = run_program(case, root, command, platform)
            except subprocess.TimeoutExpired:
                return ["timed out"]
            finally:
                for reader in readers:
                    reader.stop.set()
                    reader.join(timeout=10)
                if os.path.exists(root + ".bat"):
                    os.remove(root + ".bat")
            if done.returncode != expect["status"]:
                failures.append(f"exit status: expected {expect['status']}, got {done.returncode}")
            for stream, want, got in (("stdout", want_out, done.stdout),
                                      ("stderr", want_err, done.stderr)):
                if not matches(want, got, wildcards):
                    failures.append(f"{stream}: expected {show(want)}\n  got {show(got)}\n  "
                                    + first_difference(want, got))
            if expect.get("sarif_indices", False):
                failures += sarif_index_failures(done.stdout)
            after = snapshot(root)
            if wildcards:
                want_files = name_wildcards(want_files, after)
            failures += check_files(root, before, after, want_files,
                                    expect.get("modes", {}), new_mode, expect.get("owners", {}),
                                    expect.get("xattrs", {}), expect.get("acls", {}),
                                    expect.get("chattr", {}))
        finally:
            for path in reversed(mounts):
                subprocess.run(["umount", "-l", path], check=False)
            unlock(root, case)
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

    ran = failed = skipped = elsewhere = total = 0
    program = os.path.abspath(options.program)
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for path in options.cases:
            with open(path, "rb") as f:
                cases = tomllib.load(f)["case"]
            total += len(cases)
            here = [case for case in cases
                    if options.platform in case.get("platforms", ["linux", "windows"])]
            elsewhere += len(cases) - len(here)
            chosen = [case for case in here if not (env_wrapper and not case.get("valgrind", True))]
            for case in here:
                if case not in chosen:
                    print(f"skip {os.path.basename(path)}: {case['name']}: too slow under {wrapper[0]}")
            skipped += len(here) - len(chosen)
            ran += len(chosen)
            runs = [pool.submit(run_case, case, program, wrapper, options.platform) for case in chosen]
            for case, run in zip(chosen, runs):
                try:
                    failures = run.result()
                except Skip as reason:
                    print(f"skip {os.path.basename(path)}: {case['name']}: {reason}")
                    ran -= 1
                    skipped += 1
                    continue
                if failures:
                    failed += 1
                    print(f"FAIL {os.path.basename(path)}: {case['name']}")
                    for failure in failures:
                        print("  " + failure)
    print(f"{ran - failed} passed, {failed} failed, {skipped} skipped, "
          f"{elsewhere} for another platform")
    if failed or total == 0:
        return 1
    return SKIPPED if skipped or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
