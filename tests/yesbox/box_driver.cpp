// Drives yesbox's message box from inside the same Wine session.
//   box_driver show          waits for the box, checks it, prints its rectangle
//   box_driver finish HOW    dismisses it (ok, enter, escape or close), checks that
//                            yesbox goes on with its console open, posts the quit
//                            message to its thread and checks its exit status
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A safety net against a hang, never a measure: a run has been seen to wait more than 20 s
// for yesbox.exe to appear.
constexpr DWORD kSafetyMs = 60000;
constexpr wchar_t kProgram[] = L"yesbox.exe";

[[noreturn]] void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("box_driver: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::exit(1);
}

// Waits for a condition, checking every few milliseconds.
template <typename Condition>
bool waitUntil(Condition condition)
{
    const ULONGLONG deadline = GetTickCount64() + kSafetyMs;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(10);
    }
    return true;
}

// The one running yesbox.exe, by its executable name; 0 when there is none.
DWORD findProgram()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        fail("no process snapshot (error %lu)", GetLastError());
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, kProgram) != 0)
            continue;
        if (pid != 0)
            fail("more than one yesbox.exe is running");
        pid = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    return pid;
}

std::vector<DWORD> threadsOf(DWORD pid)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        fail("no thread snapshot (error %lu)", GetLastError());
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::vector<DWORD> threads;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == pid)
            threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

std::wstring textOf(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

std::wstring classOf(HWND window)
{
    wchar_t name[256] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

std::vector<HWND> visibleChildren(HWND box)
{
    std::vector<HWND> children;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM list) -> BOOL {
            if (IsWindowVisible(child))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The box by its caption, shown by yesbox.exe.
HWND findBox(DWORD pid)
{
    HWND box = nullptr;
    if (!waitUntil([&] {
            return (box = FindWindowW(nullptr, L"YES")) != nullptr && IsWindowVisible(box);
        }))
        fail("no window captioned YES");
    DWORD owner = 0;
    GetWindowThreadProcessId(box, &owner);
    if (owner != pid)
        fail("the window captioned YES is not yesbox.exe's");
    return box;
}

// The box in front of every other window, where a user's click would bring it.
void bringToFront(HWND box)
{
    RECT r{};
    GetWindowRect(box, &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!waitUntil([&] {
            return SetForegroundWindow(box) && GetForegroundWindow() == box &&
                   GetAncestor(WindowFromPoint(centre), GA_ROOT) == box;
        }))
        fail("the box does not come to the front");
}

// The text YES, one OK button, no icon, nothing else.
void checkBox(HWND box)
{
    int texts = 0;
    int buttons = 0;
    for (HWND child : visibleChildren(box)) {
        const std::wstring kind = classOf(child);
        const std::wstring text = textOf(child);
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (_wcsicmp(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageW(child, STM_GETICON, 0, 0) != 0)
                fail("the box shows an icon");
        } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && text == L"YES") {
            ++texts;
        } else if (_wcsicmp(kind.c_str(), L"Button") == 0 && GetDlgCtrlID(child) == IDOK &&
                   text == L"OK") {
            ++buttons;
        } else {
            fail("the box has a %ls control reading \"%ls\"", kind.c_str(), text.c_str());
        }
    }
    if (texts != 1 || buttons != 1)
        fail("the box has %d texts YES and %d OK buttons, not one of each", texts, buttons);
}

// A real keystroke, through the input queue of the window in front: the box.
void pressKey(HWND box, WORD key)
{
    bringToFront(box);
    INPUT strokes[2]{};
    for (INPUT& stroke : strokes) {
        stroke.type = INPUT_KEYBOARD;
        stroke.ki.wVk = key;
        stroke.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    }
    strokes[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, strokes, sizeof(INPUT)) != 2)
        fail("cannot type the key (error %lu)", GetLastError());
}

void dismiss(HWND box, const char* how)
{
    DWORD_PTR result = 0;
    if (std::strcmp(how, "ok") == 0) {
        if (!SendMessageTimeoutW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kSafetyMs,
                                 &result))
            fail("the OK button took no click (error %lu)", GetLastError());
    } else if (std::strcmp(how, "enter") == 0) {
        pressKey(box, VK_RETURN);
    } else if (std::strcmp(how, "escape") == 0) {
        pressKey(box, VK_ESCAPE);
    } else if (std::strcmp(how, "close") == 0) {
        if (!PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0))
            fail("cannot close the box (error %lu)", GetLastError());
    } else {
        fail("unknown way to dismiss the box: %s", how);
    }
    if (!waitUntil([&] { return !IsWindow(box); }))
        fail("the box is still shown after %s", how);
}

// The window of a process's console, found by attaching to it; null while
// it has none.
HWND consoleWindowOf(DWORD pid)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    HWND window = AttachConsole(pid) ? GetConsoleWindow() : nullptr;
    FreeConsole();
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    return window;
}

DWORD waitForProgram()
{
    DWORD pid = 0;
    if (!waitUntil([&] { return (pid = findProgram()) != 0; }))
        fail("yesbox.exe is not running");
    return pid;
}

void show()
{
    const DWORD pid = waitForProgram();
    HWND box = findBox(pid);
    if (textOf(box) != L"YES")
        fail("the box's caption reads \"%ls\"", textOf(box).c_str());
    checkBox(box);
    // The console opens its window a moment later, in front of the box.
    HWND console = nullptr;
    if (!waitUntil([&] {
            return (console = consoleWindowOf(pid)) != nullptr && IsWindowVisible(console);
        }))
        fail("yesbox.exe shows no console");
    bringToFront(box);
    RECT r{};
    GetWindowRect(box, &r);
    std::printf("%ld %ld %ld %ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
}

void finish(const char* how)
{
    const DWORD pid = waitForProgram();
    HWND box = findBox(pid);
    const DWORD thread = GetWindowThreadProcessId(box, nullptr);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        fail("cannot open yesbox.exe (error %lu)", GetLastError());

    dismiss(box, how);
    if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT)
        fail("yesbox.exe ended before the quit message");
    HWND console = consoleWindowOf(pid);
    if (console == nullptr || !IsWindowVisible(console))
        fail("yesbox.exe's console is not open after the box");
    const std::vector<DWORD> threads = threadsOf(findProgram());
    if (std::find(threads.begin(), threads.end(), thread) == threads.end())
        fail("the box's thread is not among yesbox.exe's threads");
    if (!PostThreadMessageW(thread, WM_QUIT, 0, 0))
        fail("cannot post the quit message (error %lu)", GetLastError());

    if (WaitForSingleObject(process, kSafetyMs) != WAIT_OBJECT_0)
        fail("yesbox.exe did not end after the quit message");
    DWORD status = 1;
    GetExitCodeProcess(process, &status);
    if (status != 0)
        fail("yesbox.exe exited with status %lu", status);
    CloseHandle(process);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "show") == 0)
        show();
    else if (argc == 3 && std::strcmp(argv[1], "finish") == 0)
        finish(argv[2]);
    else
        fail("usage: box_driver show | finish ok|enter|escape|close");
    return 0;
}
