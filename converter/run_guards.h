// The run's own checks on its standard output.
#pragma once

// Flushes standard output and, when that fails, keeps why for the check at exit: the C library
// drops what it could not write, and with it the error.
void flushStandardOutput();
