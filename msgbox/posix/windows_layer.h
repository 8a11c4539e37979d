// The few Windows types and calls that yesbox uses, served on Linux: the
// console is the controlling terminal, the message box is drawn on it, and
// the thread's queue receives the quit message on SIGTERM, SIGINT or SIGHUP.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI

using BOOL = int;
using UINT = unsigned int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using HWND = struct HWND__*;
using HINSTANCE = struct HINSTANCE__*;

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT MB_OK = 0x0;
constexpr int IDOK = 1;
constexpr UINT WM_QUIT = 0x0012;

// TRUE when the process has a controlling terminal; FALSE when it has none
// or already holds it.
BOOL AllocConsole();

// Draws the box on the terminal and waits until it is dismissed: IDOK for
// Enter, Space, Escape or end of input, 0 when a quit message or a failure
// ends it first. The box has no owner and only the OK button whatever the
// owner and type.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Blocks until a message is queued: 0 for the quit message, -1 when the
// wait fails. The thread has no windows and receives only the quit message,
// so the window and the message range take nothing away.
BOOL GetMessageA(MSG* msg, HWND window, UINT firstMessage, UINT lastMessage);

// Provided by the program; started by the layer's main.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
