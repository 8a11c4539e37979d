// The terminal, for Windows: a console, not the NUL device nor a pipe.
#include <windows.h>

#include <cstdlib>

#include "terminal_calls.h"

namespace {

DWORD consoleModeBefore = 0;

void restoreConsoleMode()
{
    SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), consoleModeBefore);
}

}  // namespace

bool startColorTerminal()
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(out, &consoleModeBefore) == 0)
        return false;
    if ((consoleModeBefore & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
        return true;
    if (SetConsoleMode(out, consoleModeBefore | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0)
        return false;
    std::atexit(restoreConsoleMode);
    return true;
}
