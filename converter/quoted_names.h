// File names written so that no byte of theirs can break the line they stand in: C-quoted,
// as GNU diff and git write a name in a header.
#pragma once

#include <string>
#include <string_view>

#include "c_quoting.h"

// Whether the name holds a control byte (0 to 31, or 127).
bool holdsControlByte(std::string_view name);

// A path as the reports of the check and fix modes print it: C-quoted when it holds a control
// byte, so that a line feed in a name starts no line that names another file and an escape
// sequence reaches no terminal; else as it is.
std::string reportedName(std::string_view path);
