#!/usr/bin/env python3
"""Kills quillet with SIGKILL, and interrupts it with SIGINT, SIGTERM and SIGHUP, at many
moments of a large conversion of a.c into itself.

Whenever the run ends, a.c must hold the old text or the whole new one, never a mix, with
its permission bits; beside it, after SIGKILL, at most the one temporary file of the run, and
after an interrupt none at all, the run ended by that signal (or done before it came). The
moments are spread over the time of a whole run, and two more are taken by watching the
directory: as soon as writing begins, and once half of the new text is written; for each
signal, one of those must have landed while the temporary file was there. Under Wine a.c
takes the permission bits of a new file when it gets the new text, and only SIGKILL is sent.

An interrupt that the run's caller ignores (nohup, trap '' INT) stays ignored: sent half way
through writing, the run must go on to its end, a.c the whole new text and nothing beside it.

Run as root on Linux, it does all of this a second time on the route of the copy: a.c belongs
to another user and is written by nobody, so its text is written in place beside a copy of
the old one, which after an interrupt must be gone too. SIGKILL can't be held back: there it
may leave a.c cut, or whole, but only with the whole copy of the old text beside it.

    kill_during_write.py --program BIN [--platform linux|windows] [--wrapper CMD]

The text is as large as a run of about 150 ms converts (at most 8 MB, at least one), so that
a slow build (the sanitizers') takes a smaller one. Under $QUILLET_E2E_WRAPPER (Valgrind) it
is a megabyte, and fewer moments are taken.
"""

import argparse
import fnmatch
import os
import pwd
import shlex
import signal
import stat
import subprocess
import sys
import tempfile
import time

from run_cases import windows_environment

MODE = 0o640  # not that of a new file, so that a replaced a.c shows whether it kept its bits
LINE = b'x = f("a"); // c\n'
RETRIES = 20


def sizes(root):
    return {entry.name: entry.stat().st_size for entry in os.scandir(root)}


# The route of the copy: a.c of another user, writable by all, written by nobody.
IN_PLACE = {"mode": 0o666, "owner": "daemon", "user": "nobody"}


def start(command, root, env, old, route=None, ignored=None):
    path = os.path.join(root, "a.c")
    with open(path, "wb") as f:
        f.write(old)
    os.chmod(path, route["mode"] if route else MODE)
    as_user = {}
    if route:
        owner = pwd.getpwnam(route["owner"])
        os.chown(path, owner.pw_uid, owner.pw_gid)
        os.chmod(root, 0o777)
        user = pwd.getpwnam(route["user"])
        as_user = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
    if ignored is not None:
        as_user["preexec_fn"] = lambda: signal.signal(ignored, signal.SIG_IGN)
    return subprocess.Popen(command, cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env, **as_user)


def wait_until(process, root, reached, limit):
    """Polls the directory until reached(sizes) holds (True), the run ends or the time is up."""
    end = time.monotonic() + limit
    while process.poll() is None and time.monotonic() < end:
        try:
            if reached(sizes(root)):
                return True
        except FileNotFoundError:
            pass  # a file went between listing and looking
    return False


def judge(root, old, new, new_mode, interrupted, old_mode, in_place=False):
    """What the run left: 'old', 'new' or a failure, and the temporary files beside a.c."""
    names = sorted(os.listdir(root))
    temps = [n for n in names if fnmatch.fnmatch(n, "a.c.quillet-*")]
    others = [n for n in names if n != "a.c" and n not in temps]
    with open(os.path.join(root, "a.c"), "rb") as f:
        got = f.read()
    mode = stat.S_IMODE(os.stat(os.path.join(root, "a.c")).st_mode)
    problems = []
    copies = [n for n in temps if fnmatch.fnmatch(n, "a.c.quillet-old-*")]
    if in_place and not interrupted and copies:
        with open(os.path.join(root, copies[0]), "rb") as f:
            if f.read() == old:
                return "cut beside its copy", temps, [] if len(temps) == 1 and not others else [
                    f"left beside a.c: {names}"]
    if got not in (old, new):
        problems.append(f"a.c holds {len(got)} bytes, neither the old text ({len(old)}) nor the new ({len(new)})")
    want_mode = new_mode if got == new else old_mode
    if mode != want_mode:
        problems.append(f"a.c has mode {mode:o}, not {want_mode:o}")
    if others or len(temps) > 1 or (temps and (got == new or interrupted)):
        problems.append(f"left beside a.c: {names}")
    return ("old" if got == old else "new"), temps, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], default="linux")
    parser.add_argument("--wrapper", default="")
    options = parser.parse_args()
    wrapper = shlex.split(options.wrapper or os.environ.get("QUILLET_E2E_WRAPPER", ""))
    slow = not options.wrapper and bool(wrapper)
    steps = 4 if slow else 16
    command = wrapper + [os.path.abspath(options.program), "a.c"]
    env = windows_environment() if options.platform == "windows" else None
    megabyte = LINE * (1024 * 1024 // len(LINE))
    # Windows keeps no permission bits: under Wine the new file has those of any new file.
    mask = os.umask(0)
    os.umask(mask)
    new_mode = 0o666 & ~mask if options.platform == "windows" else MODE

    failures = 0
    tally = {}
    with tempfile.TemporaryDirectory(prefix="quillet-kill-") as scratch:
        def run_whole(name, old, route=None):
            """The new text, as the platform writes it, and how long a whole run takes."""
            root = os.path.join(scratch, name)
            os.mkdir(root)
            began = time.monotonic()
            process = start(command, root, env, old, route)
            if process.wait() != 0:
                raise SystemExit(f"a whole run ended with status {process.returncode}")
            with open(os.path.join(root, "a.c"), "rb") as f:
                return f.read(), time.monotonic() - began

        _, probe = run_whole("probe", megabyte)
        old = megabyte * (1 if slow else max(1, min(8, round(0.15 / probe))))
        new, whole = run_whole("whole", old)

        # A file other than the old a.c that has begun, or is half way, to the new text.
        def writing(fraction):
            def reached(found):
                return any(0 < size < len(new) and size >= fraction * len(new)
                           and (name != "a.c" or size != len(old)) for name, size in found.items())
            return reached

        signals = [signal.SIGKILL]
        if options.platform == "linux":
            signals += [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
        routes = [("", None, new_mode, MODE)]
        if options.platform == "linux" and os.geteuid() == 0:
            new_in_place, _ = run_whole("whole in place", old, IN_PLACE)
            if new_in_place != new:
                raise SystemExit("the text written in place differs from the renamed one")
            routes.append(("in place ", IN_PLACE, IN_PLACE["mode"], IN_PLACE["mode"]))
        runs = 0
        for (route_name, route, route_new_mode, old_mode), sent in [
                (r, s) for r in routes for s in signals]:
            interrupted = sent != signal.SIGKILL
            count = steps // 2 if interrupted else steps
            # Up to twice a whole run's time, since a run that writes beside others takes longer.
            moments = [(f"after {whole * k / count * 1000:.0f} ms", whole * k / count, None)
                       for k in range(2 * count + 1)]
            moments += [("as writing begins", 0, writing(0)),
                        ("half way through writing", 0, writing(0.5))]
            def attempt(tag, label, delay, reached):
                """Signals one run at the moment; whether it landed while the text was written."""
                nonlocal failures
                root = os.path.join(scratch, f"{route_name}{sent.name}-{tag}")
                os.mkdir(root)
                process = start(command, root, env, old, route)
                during = False
                if reached is None:
                    time.sleep(delay)
                else:
                    during = wait_until(process, root, reached, whole * 3)
                if process.poll() is None:
                    process.send_signal(sent)
                else:
                    during = False
                status = process.wait()
                outcome, temps, problems = judge(root, old, new, route_new_mode, interrupted,
                                                 old_mode, route is not None)
                if interrupted and status not in (0, -sent):
                    problems.append(f"the run ended with status {status}, not by {sent.name}")
                key = route_name + outcome + (" with a file beside it" if temps else "")
                tally[key] = tally.get(key, 0) + 1
                for problem in problems:
                    failures += 1
                    print(f"FAIL {route_name}{sent.name} {label}: {problem}")
                return during

            def attempt_ignored():
                """Sends the signal, which the run ignores, half way through writing."""
                nonlocal failures
                root = os.path.join(scratch, f"{route_name}{sent.name}-ignored")
                os.mkdir(root)
                process = start(command, root, env, old, route, ignored=sent)
                wait_until(process, root, writing(0.5), whole * 3)
                if process.poll() is None:
                    process.send_signal(sent)
                status = process.wait()
                outcome, temps, problems = judge(root, old, new, route_new_mode, True, old_mode)
                if status != 0 or outcome != "new":
                    problems.append(f"ignored, it ended the run: status {status}, a.c {outcome}")
                for problem in problems:
                    failures += 1
                    print(f"FAIL {route_name}{sent.name} ignored: {problem}")

            if interrupted:
                attempt_ignored()
            landed = 0
            for n, (label, delay, reached) in enumerate(moments):
                landed += attempt(n, label, delay, reached)
            # A slow machine (a sanitizer, Valgrind, two busy cores) may let every moment miss
            # the write: watch for it again until a signal lands in it.
            for k in range(RETRIES):
                if landed:
                    break
                landed += attempt(f"again-{k}", "as writing begins, again", 0, writing(0))
                runs += 1
            runs += len(moments)
            if landed == 0:
                failures += 1
                print(f"FAIL {route_name}{sent.name}: no signal landed while the new text was "
                      "being written")
    print(f"a run takes {whole * 1000:.0f} ms on {len(old)} bytes; {runs} runs ended by a signal: "
          + ", ".join(f"{count} left {key}" for key, count in sorted(tally.items())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
