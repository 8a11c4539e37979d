// The conversion of one file in the server's own process, as `quillet PATH` makes it: through
// the same loading, passes and safe replacement, with what that run would print on standard
// output and standard error kept as text instead, and no failure ending the process.
#pragma once

#include <string>

struct Conversion {
    bool converted;
    std::string out;  // what quillet PATH would print on standard output
    std::string err;  // and on standard error
};

Conversion convertInProcess(const std::string& path);
