/*
 * Moves bytes over POSIX descriptors for the framing. Reads, polls and writes that a signal
 * interrupts (EINTR) are simply made again, so a caller sees only data, an end or a failure.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "stream_calls.h"

size_t readDescriptor(int descriptor, char* data, size_t size)
{
    for (;;) {
        const ssize_t got = read(descriptor, data, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

bool descriptorReady(int descriptor)
{
    pollfd watched{descriptor, POLLIN, 0};
    for (;;) {
        // With a timeout of 0 poll asks without waiting, and it reports a hang-up or error
        // unasked, so an end counts as ready.
        const int ready = poll(&watched, 1, 0);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return true;
    }
}

bool writeDescriptor(int descriptor, const char* data, size_t size)
{
    while (size > 0) {
        // write may take only a part: 60 of 100 bytes leave 40 for the next turn.
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void widenPipe(int descriptor)
{
#ifdef F_SETPIPE_SZ
    constexpr int kPipeBytes = 1 << 20;
    (void)fcntl(descriptor, F_SETPIPE_SZ, kPipeBytes);
#else
    (void)descriptor;
#endif
}

void setStandardStreamsBinary() {}
