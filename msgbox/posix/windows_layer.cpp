// The Windows calls of yesbox on a Linux terminal. The quit signals stay
// blocked for the whole run and wait in a signalfd, the thread's queue; the
// box takes the terminal's screen and mode while it is shown and gives both
// back however it ends.
#include "windows_layer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int SW_SHOWDEFAULT = 10;

// The quit signals wait here, blocked, until GetMessageA takes one.
int queueFd = -1;
int consoleFd = -1;

// The box's terminal; the fields the signal handler reads are set before it
// is installed.
struct Box {
    int in = STDIN_FILENO;
    int out = STDERR_FILENO;
    int ownFd = -1;
    int events = -1;                       // SIGWINCH, SIGCONT and SIGTSTP while the box is shown
    volatile std::sig_atomic_t raw = 0;    // input is a terminal whose mode was changed
    volatile std::sig_atomic_t screen = 0; // output takes cursor movements
    termios saved{};
    termios mode{};
    std::vector<std::string> lines;
    int width = 0;
};
Box box;

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";
constexpr int kStillShown = -1;

// Signals that would end the process with the terminal left in the box's
// mode; faults stay with whoever handles them.
constexpr int kEndingSignals[] = {SIGQUIT,   SIGABRT, SIGALRM, SIGUSR1, SIGUSR2,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
struct sigaction savedActions[std::size(kEndingSignals)];
struct sigaction savedPipeAction;

sigset_t signalSet(std::initializer_list<int> signals)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : signals)
        sigaddset(&set, sig);
    return set;
}

sigset_t boxEvents()
{
    return signalSet({SIGWINCH, SIGCONT, SIGTSTP});
}

void openQueue()
{
    sigset_t quit = signalSet({SIGTERM, SIGINT, SIGHUP});
    if (sigprocmask(SIG_BLOCK, &quit, nullptr) == 0)
        queueFd = signalfd(-1, &quit, SFD_CLOEXEC);
}

// Async-signal-safe.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeAll(int fd, const std::string& data)
{
    writeAll(fd, data.data(), data.size());
}

// Invalid bytes become U+FFFD.
std::wstring toWide(const char* bytes)
{
    std::wstring wide;
    std::mbstate_t state{};
    const char* end = bytes + std::char_traits<char>::length(bytes);
    while (bytes < end) {
        wchar_t c;
        size_t n = std::mbrtowc(&c, bytes, static_cast<size_t>(end - bytes), &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            c = L'\uFFFD';
            n = 1;
            state = std::mbstate_t{};
        }
        wide += c;
        bytes += n;
    }
    return wide;
}

// The words after the program name, joined by single spaces.
std::wstring commandLineOf(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += L' ';
        line += toWide(argv[i]);
    }
    return line;
}

struct TermText {
    std::string bytes;
    int columns = 0;
};

// Wide text in the terminal's encoding; a character it cannot show becomes '?'.
TermText toTerminal(const wchar_t* text)
{
    TermText out;
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (; text != nullptr && *text != L'\0'; ++text) {
        int width = wcwidth(*text);
        size_t n = width < 0 ? static_cast<size_t>(-1) : std::wcrtomb(buf, *text, &state);
        if (n == static_cast<size_t>(-1)) {
            out.bytes += '?';
            out.columns += 1;
            state = std::mbstate_t{};
            continue;
        }
        out.bytes.append(buf, n);
        out.columns += width;
    }
    return out;
}

struct Frame {
    std::string across, down, topLeft, topRight, bottomLeft, bottomRight, leftTee, rightTee;
};

// Box-drawing lines when the encoding has them, ASCII otherwise.
Frame pickFrame()
{
    const wchar_t* glyphs[] = {L"\u2500", L"\u2502", L"\u250c", L"\u2510",
                               L"\u2514", L"\u2518", L"\u251c", L"\u2524"};
    std::string parts[std::size(glyphs)];
    for (size_t i = 0; i < std::size(glyphs); ++i) {
        TermText t = toTerminal(glyphs[i]);
        if (t.bytes == "?")
            return {"-", "|", "+", "+", "+", "+", "+", "+"};
        parts[i] = t.bytes;
    }
    return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7]};
}

// The caption on a title bar, the text below it, the OK button at the bottom.
void layOutBox(const Frame& f, const TermText& caption, const TermText& text, bool styled)
{
    const TermText button{styled ? "\x1b[7m[ OK ]\x1b[27m" : "[ OK ]", 6};
    const TermText title{styled ? "\x1b[1m" + caption.bytes + "\x1b[22m" : caption.bytes,
                         caption.columns};
    const int inner = std::max({24, caption.columns + 2, text.columns + 4});

    auto rule = [&](const std::string& left, const std::string& right) {
        std::string line = left;
        for (int i = 0; i < inner; ++i)
            line += f.across;
        return line + right;
    };
    auto row = [&](const TermText& content, int indent) {
        return f.down + std::string(static_cast<size_t>(indent), ' ') + content.bytes +
               std::string(static_cast<size_t>(inner - indent - content.columns), ' ') + f.down;
    };
    box.lines = {rule(f.topLeft, f.topRight),
                 row(title, 1),
                 rule(f.leftTee, f.rightTee),
                 row({}, 0),
                 row(text, 2),
                 row({}, 0),
                 row(button, (inner - button.columns) / 2),
                 rule(f.bottomLeft, f.bottomRight)};
    box.width = inner + 2;
}

// Centred on a cleared screen, or printed line by line where the output
// takes no cursor movements.
void drawBox()
{
    std::string out;
    if (!box.screen) {
        for (const std::string& line : box.lines)
            out += line + "\n";
        writeAll(box.out, out);
        return;
    }
    winsize size{};
    int rows = 24;
    int cols = 80;
    if (ioctl(box.out, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        cols = size.ws_col;
    }
    const int height = static_cast<int>(box.lines.size());
    const int top = std::max(1, (rows - height) / 2 + 1);
    const int left = std::max(1, (cols - box.width) / 2 + 1);
    out = "\x1b[2J";
    for (int i = 0; i < height; ++i)
        out += "\x1b[" + std::to_string(top + i) + ";" + std::to_string(left) + "H" +
               box.lines[static_cast<size_t>(i)];
    writeAll(box.out, out);
}

// TERM=dumb, or no TERM at all, takes no escape sequences.
bool takesCursorMovement(int fd)
{
    const char* term = std::getenv("TERM");
    return isatty(fd) && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// The controlling terminal when there is one; standard input and standard
// error otherwise.
void openBoxTerminal()
{
    box.ownFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    box.in = box.ownFd >= 0 ? box.ownFd : STDIN_FILENO;
    box.out = box.ownFd >= 0 ? box.ownFd : STDERR_FILENO;
    box.screen = takesCursorMovement(box.out);
    box.raw = tcgetattr(box.in, &box.saved) == 0;
    box.mode = box.saved;
    // Keys arrive one by one and unechoed; Ctrl-C still raises SIGINT, the quit message.
    box.mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    box.mode.c_cc[VMIN] = 1;
    box.mode.c_cc[VTIME] = 0;

    sigset_t events = boxEvents();
    sigprocmask(SIG_BLOCK, &events, nullptr);
    box.events = signalfd(-1, &events, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Async-signal-safe; may run more than once.
void restoreTerminal()
{
    if (box.screen)
        writeAll(box.out, kLeaveScreen, sizeof kLeaveScreen - 1);
    if (box.raw)
        tcsetattr(box.in, TCSANOW, &box.saved);
}

// Puts the terminal back, then lets the signal end the process.
void restoreOnSignal(int sig)
{
    restoreTerminal();
    raise(sig);
}

// Only the signals left to their default action; each handler resets
// itself as it runs.
void catchEndingSignals()
{
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        if ((savedActions[i].sa_flags & SA_SIGINFO) != 0 || savedActions[i].sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = restoreOnSignal;
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        sigemptyset(&action.sa_mask);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void applyBoxMode()
{
    if (box.raw)
        tcsetattr(box.in, TCSANOW, &box.mode);
    if (box.screen)
        writeAll(box.out, kEnterScreen, sizeof kEnterScreen - 1);
    catchEndingSignals();
}

void saveSignalActions()
{
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], nullptr, &savedActions[i]);
    // A reader gone from standard error must not end the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &savedPipeAction);
}

void closeBoxTerminal()
{
    restoreTerminal();
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &savedActions[i], nullptr);
    sigaction(SIGPIPE, &savedPipeAction, nullptr);
    box.raw = 0;
    box.screen = 0;
    if (box.events >= 0)
        close(box.events);
    sigset_t events = boxEvents();
    sigprocmask(SIG_UNBLOCK, &events, nullptr);
    if (box.ownFd >= 0)
        close(box.ownFd);
    box = Box{};
}

// Stops with the terminal put back, as Ctrl-Z would without the box, or
// goes on where the stop is refused (an orphaned process group).
void suspendBox()
{
    restoreTerminal();
    sigset_t stop = signalSet({SIGTSTP});
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    applyBoxMode();
}

// A resize redraws the box; a continue after a stop also reapplies its mode.
void handleBoxEvents()
{
    signalfd_siginfo info;
    while (read(box.events, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGTSTP)
            suspendBox();
        else if (info.ssi_signo == SIGCONT)
            applyBoxMode();
    }
    if (box.screen)
        drawBox();
}

// Index of the last byte of the escape sequence that starts at i: a CSI
// sequence runs to its final byte, SS3 and Alt take one byte more.
size_t endOfEscape(const unsigned char* keys, size_t i, size_t n)
{
    ++i;
    if (keys[i] != '[') {
        return keys[i] == 'O' && i + 1 < n ? i + 1 : i;
    }
    while (++i < n) {
        if (keys[i] >= 0x40 && keys[i] <= 0x7e)
            return i;
    }
    return n - 1;
}

// Enter, Space, the end-of-input key, or an Escape that came alone: the
// other keys send their escape sequences in one piece.
bool dismissedBy(const unsigned char* keys, size_t n)
{
    const cc_t eof = box.raw ? box.saved.c_cc[VEOF] : _POSIX_VDISABLE;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = keys[i];
        if (c == '\r' || c == '\n' || c == ' ' || (eof != _POSIX_VDISABLE && c == eof))
            return true;
        if (c == 0x1b) {
            if (i + 1 == n)
                return true;
            i = endOfEscape(keys, i, n);
        }
    }
    return false;
}

// End of input closes the box, and so does a terminal that hung up.
int readKeys()
{
    unsigned char keys[64];
    ssize_t n = read(box.in, keys, sizeof keys);
    if (n == 0 || (n < 0 && errno == EIO))
        return IDOK;
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? kStillShown : 0;
    return dismissedBy(keys, static_cast<size_t>(n)) ? IDOK : kStillShown;
}

// A posted quit message ends the box too, and stays queued for GetMessageA.
int waitForDismissal()
{
    pollfd fds[] = {{box.in, POLLIN, 0}, {queueFd, POLLIN, 0}, {box.events, POLLIN, 0}};
    for (;;) {
        if (poll(fds, std::size(fds), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (fds[1].revents != 0)
            return 0;
        if (fds[2].revents != 0)
            handleBoxEvents();
        if (fds[0].revents != 0) {
            int result = readKeys();
            if (result != kStillShown)
                return result;
        }
    }
}

} // namespace

BOOL AllocConsole()
{
    if (consoleFd >= 0)
        return 0;
    consoleFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return consoleFd >= 0 ? 1 : 0;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    openBoxTerminal();
    layOutBox(pickFrame(), toTerminal(caption), toTerminal(text), box.screen != 0);
    saveSignalActions();
    applyBoxMode();
    drawBox();
    int result = waitForDismissal();
    closeBoxTerminal();
    return result;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT)
{
    if (msg == nullptr)
        return -1;
    signalfd_siginfo info;
    for (;;) {
        ssize_t n = read(queueFd, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->time = static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    return 0;
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "");
    openQueue();
    std::wstring commandLine = commandLineOf(argc, argv);
    return wWinMain(nullptr, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
