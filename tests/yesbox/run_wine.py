#!/usr/bin/env python3
"""Runs yesbox.exe in the Wine session on its X display: the driver finds and
checks the box, a screenshot of the display is kept, the driver dismisses the
box and posts the quit message, and yesbox.exe must end with status 0.

    run_wine.py --list
    run_wine.py --wine WINE --shots DIR YESBOX_EXE BOX_DRIVER_EXE CASE
"""
import argparse
import os
import subprocess
import sys

SAFETY_SECONDS = 90  # a safety net against a hang, never a measure; the driver's own is 60

# name: (how the box is dismissed, the words on yesbox's command line)
CASES = {
    "ok-button": ("ok", []),
    "enter-key": ("enter", []),
    "escape-key": ("escape", []),
    "close": ("close", []),
    "words-on-the-command-line": ("ok", ["hello", "two words", "/flag"]),
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def drive(wine, driver, *args):
    done = subprocess.run([wine, driver, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=SAFETY_SECONDS)
    check(done.returncode == 0, f"box_driver {' '.join(args)}: status {done.returncode}: "
                                f"{done.stderr.strip() or done.stdout.strip()}")
    return done.stdout


def screenshot(path, rect):
    """The whole display; the box's part of it must not be of one colour."""
    subprocess.run(["import", "-window", "root", path], check=True, timeout=SAFETY_SECONDS)
    width, height, left, top = rect
    colours = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                              "-format", "%k", "info:"],
                             check=True, capture_output=True, text=True, timeout=SAFETY_SECONDS)
    check(int(colours.stdout) > 2, f"the screenshot shows no box at {rect}: {path}")


def run_case(args, name):
    how, words = CASES[name]
    check(os.environ.get("DISPLAY"), "no DISPLAY: the Windows tests need the Wine session's X display")
    os.makedirs(args.shots, exist_ok=True)
    yesbox = subprocess.Popen([args.wine, args.yesbox, *words], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        try:
            rect = [int(n) for n in drive(args.wine, args.driver, "show").split()]
        except Failure as failure:
            ended = yesbox.poll()
            raise Failure(f"{failure} (yesbox.exe "
                          + ("still running)" if ended is None else f"ended with status {ended})"))
        check(yesbox.poll() is None, "yesbox.exe ended while its box was shown")
        screenshot(os.path.join(args.shots, f"{name}.png"), rect)
        drive(args.wine, args.driver, "finish", how)
        status = yesbox.wait(timeout=SAFETY_SECONDS)
        check(status == 0, f"yesbox.exe exited with status {status}")
    finally:
        if yesbox.poll() is None:
            yesbox.kill()
            yesbox.wait()


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("yesbox")
    parser.add_argument("driver")
    parser.add_argument("case", choices=CASES)
    args = parser.parse_args()
    try:
        run_case(args, args.case)
    except (Failure, subprocess.SubprocessError) as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
