/*
 * Runs pathOfUri over a table of URIs and compares each result with the expected path, or with no
 * value where the URI must be refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lsp_uri.h"

namespace {

struct UriRow {
    const char* uri;
    bool windows;
    std::optional<std::string> path;
};

// With the Windows flag a drive letter comes out in upper case and slashes become backslashes, so
// /c%3A/x.c gives C:\x.c; a host name starts a \\server\share path.
const UriRow kUris[] = {
    {"file:///x.c", false, "/x.c"},
    {"file:///home/a%20b/caf%C3%A9.c", false, "/home/a b/caf\xC3\xA9.c"},
    {"file://localhost/x.c", false, "/x.c"},
    {"file:///c%3A/x.c", true, "C:\\x.c"},
    {"file:///C:/src/x.c", true, "C:\\src\\x.c"},
    {"file:///z%3a/tmp/y.c", true, "Z:\\tmp\\y.c"},
    {"file://server/share/x.c", true, "\\\\server\\share\\x.c"},
    {"FILE:///x.c", false, "/x.c"},
    {"file:///x.c?query#part", false, "/x.c"},
    {"untitled:Untitled-1", false, std::nullopt},
    {"file:///x%2", false, std::nullopt},   // a broken escape
    {"file:///x%zz.c", false, std::nullopt},
    {"file:///x%00.c", false, std::nullopt},  // a NUL ends no path
    {"file:", false, std::nullopt},
};

TEST(LspUri, PathsOfFileUris)
{
    for (const UriRow& row : kUris)
        EXPECT_EQ(pathOfUri(row.uri, row.windows), row.path) << row.uri;
}

}  // namespace
