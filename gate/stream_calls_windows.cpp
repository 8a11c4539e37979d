#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>
#include <cstdio>

#include "stream_calls.h"

namespace {

unsigned int chunkOf(size_t size)
{
    return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

}  // namespace

size_t readDescriptor(int descriptor, char* data, size_t size)
{
    const int got = _read(descriptor, data, chunkOf(size));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool descriptorReady(int descriptor)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
        DWORD waiting = 0;
        // A pipe whose writer has gone fails the peek: its end is there. One that can't be
        // peeked at all (Wine's view of a Unix pipe) is taken as not ready: a read then
        // waits only once nothing else is left to do.
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;
        return waiting > 0;
    }
    case FILE_TYPE_CHAR:
        return false;
    default:
        return true;
    }
}

bool writeDescriptor(int descriptor, const char* data, size_t size)
{
    while (size > 0) {
        const int written = _write(descriptor, data, chunkOf(size));
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void setStandardStreamsBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// A pipe's buffer is fixed when it is made.
void widenPipe(int) {}
