#!/usr/bin/env python3
"""Runs yesbox on a pseudo-terminal, reads the screen, dismisses the box and
posts the quit message with a signal; one case of the table below per run,
or the run without any terminal.

    run_pty.py --list
    run_pty.py YESBOX CASE
"""
import codecs
import dataclasses
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

ROWS, COLS = 24, 80
PROMPT = "$ yesbox"
SAFETY_SECONDS = 20  # a safety net against a hang, never a measure

UNICODE_FRAME = "┌┐└┘─│├┤"
ASCII_FRAME = "++++-|++"


@dataclasses.dataclass
class Case:
    dismiss: bytes = b"\r"          # None: the quit message comes while the box is shown
    quit: signal.Signals = signal.SIGTERM
    quit_key: bytes = b""           # typed instead of sending the signal
    ignored: tuple = ()             # keys that must leave the box shown
    args: tuple = ()
    env: dict = dataclasses.field(default_factory=dict)
    streams: str = "terminal"       # "terminal", or "null" for all three standard streams
    frame: str = UNICODE_FRAME
    resize: tuple = ()              # rows, cols to change to while the box is shown
    suspend: bool = False           # Ctrl-Z while the box is shown
    leader: bool = False            # started as the session's leader, not from a shell
    end: str = "exited with status 0"


CASES = {
    "enter": Case(dismiss=b"\r", quit=signal.SIGTERM),
    "space": Case(dismiss=b" ", quit=signal.SIGINT),
    "escape": Case(dismiss=b"\x1b", quit=signal.SIGHUP),
    "end-of-input": Case(dismiss=b"\x04", quit=signal.SIGTERM),
    "other-keys-leave-it-shown": Case(
        ignored=(b"x", b"\t", b"\x1b[A", b"\x1bOP", b"\x1b[15~", b"\x1bx"), dismiss=b" "),
    "words-on-the-command-line": Case(
        args=("hello", "two words", "--flag", "caf\u00e9"), dismiss=b"\r", quit=signal.SIGINT),
    "ascii-locale": Case(env={"LC_ALL": "C"}, frame=ASCII_FRAME, dismiss=b"\x1b"),
    "standard-streams-elsewhere": Case(streams="null", dismiss=b"\r", quit=signal.SIGHUP),
    "resized-while-shown": Case(resize=(40, 120), dismiss=b"\r"),
    "quit-while-shown": Case(dismiss=None, quit=signal.SIGTERM),
    "ctrl-c-while-shown": Case(dismiss=None, quit_key=b"\x03"),
    "ended-by-another-signal-while-shown": Case(
        dismiss=None, quit=signal.SIGUSR1, end=f"ended by signal {signal.SIGUSR1.value}"),
    "dumb-terminal": Case(env={"TERM": "dumb"}, dismiss=b" "),
    "ctrl-z-stops-it": Case(suspend=True, dismiss=b"\r"),
    "session-leader": Case(leader=True, suspend=True, dismiss=b" ", quit=signal.SIGHUP),
}
NO_TERMINAL = "no-terminal"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Screen:
    """What a terminal shows, for the few control sequences yesbox may send."""

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.main = self.blank()
        self.alt = None
        self.alt_entries = 0
        self.row = self.col = 0
        self.saved_cursor = (0, 0)
        self.pending = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")()

    def blank(self):
        return [[" "] * self.cols for _ in range(self.rows)]

    @property
    def cells(self):
        return self.alt if self.alt is not None else self.main

    def size(self):
        return self.rows, self.cols

    def lines(self):
        return ["".join(r).rstrip() for r in self.cells]

    def text(self):
        return "\n".join(self.lines())

    def resize(self, rows, cols):
        """Keeps the main screen; the alternate one starts blank, so that a box
        seen on it afterwards was drawn for the new size."""
        old = self.main
        self.rows, self.cols = rows, cols
        self.main = self.blank()
        for r, row in enumerate(old[:rows]):
            self.main[r][:len(row[:cols])] = row[:cols]
        if self.alt is not None:
            self.alt = self.blank()

    def feed(self, data):
        self.pending += self.decoder.decode(data)
        while self.pending:
            used = self.step(self.pending)
            if used == 0:
                return  # an unfinished escape sequence
            self.pending = self.pending[used:]

    def step(self, s):
        c = s[0]
        if c == "\x1b":
            return self.escape(s)
        if c == "\r":
            self.col = 0
        elif c == "\n":
            self.newline()
        elif c == "\b":
            self.col = max(0, self.col - 1)
        else:
            check(c.isprintable(), f"unexpected control character {c!r} on the screen")
            if self.col >= self.cols:
                self.col = 0
                self.newline()
            self.cells[self.row][self.col] = c
            self.col += 1
        return 1

    def newline(self):
        if self.row + 1 < self.rows:
            self.row += 1
        else:
            self.cells.pop(0)
            self.cells.append([" "] * self.cols)

    def escape(self, s):
        if len(s) < 2:
            return 0
        check(s[1] == "[", f"unexpected escape sequence {s[:8]!r}")
        end = 2
        while end < len(s) and not ("\x40" <= s[end] <= "\x7e"):
            end += 1
        if end == len(s):
            return 0
        params, final = s[2:end], s[end]
        self.control(params, final)
        return end + 1

    def control(self, params, final):
        if final == "m":
            return
        if params.startswith("?") and final in "hl":
            mode = params[1:]
            check(mode in ("1049", "25"), f"unexpected mode {params}{final}")
            if mode == "1049" and final == "h":
                self.saved_cursor = self.row, self.col
                self.alt = self.blank()
                self.alt_entries += 1
            elif mode == "1049":
                self.row, self.col = self.saved_cursor
                self.alt = None
            return
        numbers = [int(p) if p else 0 for p in params.split(";")] if params else []
        if final in "Hf":
            row, col = (numbers + [1, 1])[:2]
            self.row = min(max(row, 1), self.rows) - 1
            self.col = min(max(col, 1), self.cols) - 1
        elif final == "J" and numbers in ([2], [3]):
            self.cells[:] = self.blank()
        else:
            raise Failure(f"unexpected control sequence {params}{final}")


def find_box(lines, frame):
    """The box's edges on the screen, checked to be one closed frame."""
    tl, tr, bl, br, across, down, lt, rt = frame
    tops = [r for r, line in enumerate(lines) if tl + across in line]
    check(tops, "no box on the screen:\n" + "\n".join(lines))
    top = tops[0]
    left = lines[top].index(tl + across)
    right = left + 1
    while lines[top][right:right + 1] == across:
        right += 1
    check(lines[top][right:right + 1] == tr, "the top edge is broken")
    bottom = top
    while bottom + 1 < len(lines) and lines[bottom + 1][left:left + 1] in (down, lt, bl):
        bottom += 1
        check(lines[bottom][right:right + 1] in (down, rt, br), f"the right edge is broken on row {bottom}")
    check(lines[bottom][left:right + 1] == bl + across * (right - left - 1) + br, "the bottom edge is broken")
    return top, bottom, left, right


def check_box(lines, frame, size=None):
    """The caption on the title bar, then the text, then the OK button; on a
    screen of the given size, centred with nothing else around it."""
    top, bottom, left, right = find_box(lines, frame)
    inside = [lines[r][left + 1:right] for r in range(top + 1, bottom)]
    divider = [i for i, row in enumerate(inside) if row == frame[4] * len(row)]
    check(len(divider) == 1, f"the box has no title bar: {inside!r}")
    title, body = inside[:divider[0]], inside[divider[0] + 1:]
    check([r.strip() for r in title] == ["YES"], f"the caption reads {title!r}")
    words = [r.strip() for r in body if r.strip()]
    check(words == ["YES", "[ OK ]"], f"the box shows {words!r}, not the text YES and an OK button")
    if size is not None:
        rows, cols = size
        check(abs(left - (cols - 1 - right)) <= 1, f"the box is not centred across: columns {left}..{right}")
        check(abs(top - (rows - 1 - bottom)) <= 1, f"the box is not centred down: rows {top}..{bottom}")
        around = [line[:left] + line[right + 1:] if top <= r <= bottom else line
                  for r, line in enumerate(lines)]
        check(not "".join(around).strip(), "the screen shows more than the box:\n" + "\n".join(lines))


def environment(changes):
    """A UTF-8 locale and a terminal of the xterm kind, unless the case says otherwise."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    env.update(changes)
    return env


class Run:
    """yesbox on a fresh pseudo-terminal, started the way a shell starts a
    command: in a process group of its own in the terminal's foreground, by a
    parent that waits for it through its stops. Started as the session's
    leader instead, its process group is orphaned and refuses to stop."""

    def __init__(self, yesbox, case):
        self.case = case
        self.screen = Screen(ROWS, COLS)
        self.master, self.slave = pty.openpty()
        self.set_size(ROWS, COLS)
        self.mode_before = self.stty()
        self.deadline = time.monotonic() + SAFETY_SECONDS
        self.expected_reads = 0
        self.status = None
        env = environment(case.env)
        pid_read, pid_write = os.pipe()
        self.parent = os.fork()
        if self.parent == 0:
            os.close(pid_read)
            self.start(yesbox, env, pid_write)
        os.close(pid_write)
        with os.fdopen(pid_read) as pipe:
            self.pid = int(pipe.read() or 0)
        check(self.pid, "yesbox did not start")

    def start(self, yesbox, env, pid_pipe):
        try:
            os.setsid()
            tty = os.open(os.ttyname(self.slave), os.O_RDWR)
            fcntl.ioctl(tty, termios.TIOCSCTTY, 0)
            os.write(tty, (PROMPT + "\r\n").encode())
            if self.case.leader:
                os.write(pid_pipe, str(os.getpid()).encode())
                self.exec(yesbox, env, tty)
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            pid = os.fork()
            if pid == 0:
                os.setpgid(0, 0)
                os.tcsetpgrp(tty, os.getpid())
                self.exec(yesbox, env, tty)
            os.write(pid_pipe, str(pid).encode())
            os.close(pid_pipe)
            while True:
                _, status = os.waitpid(pid, os.WUNTRACED)
                if not os.WIFSTOPPED(status):
                    break
            code = os.waitstatus_to_exitcode(status)
            os._exit(code if code >= 0 else 128 - code)
        finally:
            os._exit(127)

    def exec(self, yesbox, env, tty):
        for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(sig, signal.SIG_DFL)
        streams = tty if self.case.streams == "terminal" else os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(streams, fd)
        os.closerange(3, 4096)
        os.execve(yesbox, [yesbox, *self.case.args], env)

    def ended(self):
        """How yesbox ended, or None while it runs."""
        if self.status is None:
            done, status = os.waitpid(self.parent, os.WNOHANG)
            self.status = status if done else None
        if self.status is None:
            return None
        if self.case.leader and os.WIFSIGNALED(self.status):
            return f"ended by signal {os.WTERMSIG(self.status)}"
        code = os.waitstatus_to_exitcode(self.status)
        if not self.case.leader and code > 128:
            return f"ended by signal {code - 128}"
        return f"exited with status {code}"

    def set_size(self, rows, cols):
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def stty(self):
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True, text=True,
                              check=True).stdout.strip()

    def type(self, keys):
        """Types keys; asleep() then waits until yesbox has read them."""
        before = read_chars(self.pid)
        self.expected_reads = before + len(keys) if before else 0
        os.write(self.master, keys)

    def pump(self, wait):
        """Reads what yesbox wrote; waits at most `wait` seconds for it."""
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            self.screen.feed(os.read(self.master, 65536))

    def wait_for(self, what, condition, running=True):
        """Pumps until the condition holds; while `running`, yesbox must not end meanwhile
        (once it has ended, what it wrote last may still wait in the terminal)."""
        while not condition():
            end = self.ended()
            check(not running or end is None,
                  f"yesbox {end} while waiting for {what}\n{self.screen.text()}")
            check(time.monotonic() < self.deadline, f"gave up waiting for {what}\n{self.screen.text()}")
            self.pump(0.05)

    def wait_end(self):
        while self.ended() is None:
            if time.monotonic() > self.deadline:
                os.killpg(os.getpgid(self.pid), signal.SIGKILL)
                raise Failure("yesbox did not end after the quit message")
            self.pump(0.01)
        return self.ended()

    def asleep(self):
        """Everything typed is read, and the process waits in a system call."""
        self.pump(0)
        return read_chars(self.pid) >= self.expected_reads and process_state(self.pid) == ("S", True)

    def stopped(self):
        self.pump(0)
        return process_state(self.pid)[0] == "T"

    def box_shown(self):
        return "YES" in self.screen.text() and "OK" in self.screen.text()

    def finish(self):
        if self.ended() is None:
            os.killpg(os.getpgid(self.pid), signal.SIGKILL)
            os.waitpid(self.parent, 0)
        os.close(self.master)
        os.close(self.slave)


def read_chars(pid):
    """Bytes the process has taken with read calls so far; 0 where the system
    does not tell."""
    try:
        with open(f"/proc/{pid}/io") as f:
            return int(next(line for line in f if line.startswith("rchar:")).split()[1])
    except (OSError, StopIteration):
        return 0


def process_state(pid):
    """The process's state letter, and whether it is inside a system call
    (taken for granted where the system does not tell)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone", False
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return state, f.read().split()[0].isdigit()
    except OSError:
        return state, True


def check_console_held(run):
    held = []
    for fd in os.listdir(f"/proc/{run.pid}/fd"):
        try:
            held.append(os.readlink(f"/proc/{run.pid}/fd/{fd}"))
        except OSError:
            pass
    check(os.ttyname(run.slave) in held or "/dev/tty" in held, f"its console is not open: {held}")


def suspend(run, box_mode):
    """Ctrl-Z: stopped with the terminal given back, then continued into the box."""
    run.type(b"\x1a")
    run.wait_for("yesbox stopped", run.stopped)
    check(run.stty() == run.mode_before, "the terminal was left in the box's mode during the stop")
    run.wait_for("the screen given back", lambda: run.screen.alt is None)
    entries = run.screen.alt_entries
    os.kill(run.pid, signal.SIGCONT)
    run.wait_for("the box back", lambda: run.screen.alt_entries > entries and run.box_shown() and run.asleep())
    check(run.stty() == box_mode, "the box's mode was not taken back after the stop")


def refuse_suspension(run, box_mode):
    """Ctrl-Z in an orphaned process group: no stop, and the box goes on."""
    entries = run.screen.alt_entries
    run.type(b"\x1a")
    run.wait_for("the box redrawn", lambda: run.screen.alt_entries > entries and run.box_shown() and run.asleep())
    check(run.stty() == box_mode, "the box lost its mode to a refused stop")


def run_case(yesbox, case):
    run = Run(yesbox, case)
    screen_mode = case.env.get("TERM") != "dumb"
    try:
        run.wait_for("the box", lambda: run.box_shown() and run.asleep()
                     and (run.screen.alt is not None or not screen_mode))
        check_box(run.screen.lines(), case.frame, run.screen.size() if screen_mode else None)
        box_mode = run.stty()
        check(box_mode != run.mode_before, "the box left the terminal in line mode")
        if case.resize:
            run.set_size(*case.resize)
            run.screen.resize(*case.resize)
            run.wait_for("the box redrawn", lambda: run.box_shown() and run.asleep())
            check_box(run.screen.lines(), case.frame, run.screen.size())
        if case.suspend:
            (refuse_suspension if case.leader else suspend)(run, box_mode)
            check_box(run.screen.lines(), case.frame, run.screen.size())
        for keys in case.ignored:
            run.type(keys)
            run.wait_for(f"{keys!r} read", run.asleep)
            check(run.stty() == box_mode and run.box_shown(), f"{keys!r} dismissed the box")

        if case.dismiss is not None:
            run.type(case.dismiss)
            if screen_mode:
                run.wait_for("the box gone", lambda: run.screen.alt is None)
            run.wait_for("the message loop", run.asleep)
            check(run.stty() == run.mode_before, "the terminal's mode was not restored after the box")
            check(run.ended() is None, f"yesbox {run.ended()} before the quit message")
            check_console_held(run)
            if screen_mode:
                check(run.screen.lines()[0] == PROMPT and "YES" not in run.screen.text(),
                      "the screen was not given back:\n" + run.screen.text())
        if case.quit_key:
            run.type(case.quit_key)
        else:
            os.kill(run.pid, case.quit)
        end = run.wait_end()
        check(end == case.end, f"yesbox {end}, not {case.end}")
        check(run.stty() == run.mode_before, "the terminal's mode was not restored")
        if screen_mode:
            run.wait_for("the screen given back", lambda: run.screen.alt is None, running=False)
    finally:
        run.finish()


def run_without_terminal(yesbox):
    """No controlling terminal, standard input at its end: the box goes to
    standard error and is closed at once; the quit signal still ends it."""
    proc = subprocess.Popen([yesbox], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True, close_fds=True,
                            env=environment({}))
    deadline = time.monotonic() + SAFETY_SECONDS
    try:
        while process_state(proc.pid) != ("S", True):
            check(time.monotonic() < deadline and proc.poll() is None, "yesbox did not reach its message loop")
            time.sleep(0.01)
        check(proc.poll() is None, "yesbox ended before the quit message")
        held = [os.readlink(f"/proc/{proc.pid}/fd/{fd}") for fd in os.listdir(f"/proc/{proc.pid}/fd")]
        check(not any(h.startswith(("/dev/pts", "/dev/tty")) for h in held), f"holds a terminal: {held}")
        proc.send_signal(signal.SIGTERM)
        err = proc.communicate(timeout=SAFETY_SECONDS)[1].decode()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    check(proc.returncode == 0, f"yesbox exited with {proc.returncode}")
    check("\x1b" not in err, f"escape sequences went to standard error: {err!r}")
    check_box(err.split("\n"), UNICODE_FRAME)


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join([*CASES, NO_TERMINAL]))
        return 0
    yesbox, name = sys.argv[1:3]
    try:
        if name == NO_TERMINAL:
            run_without_terminal(yesbox)
        else:
            run_case(yesbox, CASES[name])
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
