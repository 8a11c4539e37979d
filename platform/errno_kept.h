// The error number kept across calls that are no step of the run's own: a report reads errno as
// the failed step left it, never as a query, an advice or a remap on the way left it.
#pragma once

#include <cerrno>

class ErrnoKept {
public:
    ErrnoKept() = default;
    ~ErrnoKept() { errno = kept_; }
    ErrnoKept(const ErrnoKept&) = delete;
    ErrnoKept& operator=(const ErrnoKept&) = delete;

private:
    int kept_ = errno;
};
