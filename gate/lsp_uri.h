// Documents' URIs: a file: URI names a path on this machine; any other scheme none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path a file: URI names, its escapes decoded: on Windows (`windows`) with '\' and its
// drive or server first (file:///c%3A/x.c is C:\x.c, file://server/share/x.c is
// \\server\share\x.c); elsewhere the path as it stands (file:///x.c is /x.c). Nothing for
// another scheme, or a URI whose escapes or path do not make a path.
std::optional<std::string> pathOfUri(std::string_view uri, bool windows);

