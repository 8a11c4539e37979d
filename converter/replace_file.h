// Writing a file so that a failure leaves the old one whole: the text goes to a new file beside
// it, which then takes its name.
#pragma once

#include <cstdio>
#include <string>

#include "file_calls.h"

struct Replacement {
    FILE* stream;          // where the text goes
    std::string target;    // the file that the text replaces: the path, or the file its link names
    std::string tempPath;  // the new file beside it; empty when the path is written directly
    bool unnamed;          // the new file has no name yet: the target is not there
};

// Opens the stream for the text that is to replace the file at path; false, with errno set, when
// the path can't be written. A path that is not a regular file (a device, a pipe), or one beside
// which no file can be made, is opened for writing directly.
bool beginReplacement(Replacement& out, const char* path);

// What the destination is (inspectDestination), errno left as it was unless it says why the
// destination is refused.
DestFacts lookAtDestination(const char* path);

// beginReplacement for a destination already looked at.
bool beginReplacement(Replacement& out, const char* path, const DestFacts& facts);

// Closes the stream and puts its text in place of the old file; false, with errno set, when that
// fails. With written false (the text did not go out whole) nothing is put in place. Either way
// the new file beside the old one is gone afterwards.
bool finishReplacement(Replacement& out, bool written);

// As beginReplacement, for bytes that go out as they are, in a binary stream, and only through
// a new file beside the old one: false, with errno set, for a path that is not a regular file
// the process may write, or beside which no new file can be made. The path is never written
// directly, so a failure at any point leaves the old file as it was.
bool beginBinaryReplacement(Replacement& out, const char* path, const DestFacts& facts);
