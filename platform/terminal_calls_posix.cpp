// The terminal, for POSIX systems.
#include <unistd.h>

#include "terminal_calls.h"

bool startColorTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}
