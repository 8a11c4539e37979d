// Writing a file so that a failure leaves the old one whole: the text goes to a new file beside
// it, which then takes its name; where a new file could not be what the old one is, the text is
// written in place with a copy of the old text kept beside it until the new one is whole.
#pragma once

#include <cstdio>
#include <string>

#include "file_calls.h"

struct Replacement {
    FILE* stream = nullptr;          // where the text goes
    std::string target;              // the destination's path, as reports show it
    std::string tempPath;            // the new file beside the file replaced; empty when none
    bool unnamed = false;            // the new file has no name yet: the target is not there
    DestPlace place;                 // the file that the text replaces: the path, or the file
                                     // its link names
    std::string copyPath;            // the copy of the old text while it is written in place
    const char* reporter = nullptr;  // the operation named by a note on what is left behind
    bool direct = false;             // a device or a pipe, written as it is
    bool guarded = false;            // the old file must still have the stamp `unchanged`
    FileStamp unchanged{};
    bool changed = false;            // it had not: nothing was put in place
};

// True when the two stamps are of one version of one file.
bool isSameStamp(const FileStamp& a, const FileStamp& b);

#if defined(QUILLET_TEST_SEAMS)
// Unit tests only: called on the in-place route right after the old text is cut, before the
// new one is written.
extern void (*inPlaceCutSeam)();
#endif

// Opens the stream for the text that is to replace the file at path; false, with errno set, when
// the path can't be written. A path that is not a regular file (a device, a pipe) is opened for
// writing directly; an existing file beside which no file can be made is left alone (false).
bool beginReplacement(Replacement& out, const char* path);

// What the destination is (inspectDestination), errno left as it was unless it says why the
// destination is refused.
DestFacts lookAtDestination(const char* path);

// beginReplacement for a destination already looked at. A note on a file left behind starts
// with the reporter, the operation that writes.
bool beginReplacement(Replacement& out, const char* path, const DestFacts& facts,
                      const char* reporter = "writeModFile()");

// Closes the stream and puts its text in place of the old file; false, with errno set, when that
// fails. With written false (the text did not go out whole) nothing is put in place. Either way
// the new file beside the old one is gone afterwards; one that can't be removed is emptied, and
// named on standard error as the process ends, as is a copy of the old text that could not be
// put back.
bool finishReplacement(Replacement& out, bool written);

// As beginReplacement, for bytes that go out as they are, in a binary stream, and only for a
// regular file that the process may write (false, with errno set, for any other path): the
// file is never written directly, so a failure at any point leaves it as it was. With
// `unchanged`, the old file is replaced only while it has that stamp, looked at as late as can
// be: just before the rename, or in place before its text is cut; when it has changed, false
// or finishReplacement false, with out.changed set.
bool beginBinaryReplacement(Replacement& out, const char* path, const DestFacts& facts,
                            const FileStamp* unchanged = nullptr);
