// The terminal, for POSIX systems.
#include <unistd.h>

#include "errno_kept.h"
#include "terminal_calls.h"

bool startColorTerminal()
{
    const ErrnoKept kept;
    return isatty(STDOUT_FILENO) == 1;
}
