// The platform's calls under the framing, one small function each (stream_calls_posix.cpp,
// stream_calls_windows.cpp).
#pragma once

#include <cstddef>

// Reads at most size bytes of the descriptor, waiting for one; 0 at its end or on a failure.
size_t readDescriptor(int descriptor, char* data, size_t size);

// Whether a read of the descriptor would return at once: bytes are waiting, or its end or
// a failure is there. On Windows a pipe is asked by PeekNamedPipe; a console never is ready.
bool descriptorReady(int descriptor);

// Writes all size bytes; false on a failure.
bool writeDescriptor(int descriptor, const char* data, size_t size);

// Asks for a larger buffer in the pipe the descriptor is on, so that a message of megabytes
// crosses it in fewer turns of the processes at its ends; where there is no pipe, no such
// call or no room for it, nothing changes.
void widenPipe(int descriptor);

// Standard input and output carry bytes as they are: on Windows out of text mode.
void setStandardStreamsBinary();
