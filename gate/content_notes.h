// The notes that name the cause of a text's invalid characters when it is a known kind of
// text the rules do not take (CR LF or CR line ends, a byte order mark, UTF-16), and what to
// do. Notes are no problems: they add to no count and change no status.
#pragma once

#include <string_view>
#include <vector>

inline constexpr char kCrLfNote[] =
    "the file has CR LF line ends, where the rules take a line feed alone; quillet --fix "
    "mends them";
inline constexpr char kLoneCrNote[] =
    "the file holds a carriage return that is no part of a CR LF line end (an old Mac line "
    "end); put a line feed in its place";
inline constexpr char kByteOrderMarkNote[] =
    "the file begins with a byte order mark, which the rules do not take; quillet --fix "
    "takes it away";
inline constexpr char kUtf16Note[] =
    "the file is UTF-16 text, which the rules do not read as characters; save it as ASCII "
    "text";

// The notes of `text`, in the order above; UTF-16 text gets that note alone.
std::vector<const char*> contentNotes(std::string_view text);
