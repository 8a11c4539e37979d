// The Windows command line and file names as text: splitting the wide command line as the C
// runtime splits it, UTF-16 to UTF-8 and back, and the wildcards of a path's last part. Plain
// code on every platform, so that its tests run everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct SplitWord {
    std::u16string text;
    // A '*' or '?' stands outside double quotes in the word's last part (after its last '\'
    // or '/'): the word is a pattern of file names.
    bool wildcard;
};

// The words after the program name, split as the C runtime splits a command line: blanks
// (space, tab) part words outside double quotes; 2n backslashes before a double quote give n
// and the quote opens or closes the quoted part, 2n+1 give n and a literal quote; a doubled
// quote inside a quoted part is a literal quote; other backslashes stay as they are. The
// program name ends at the first blank, or at the closing quote when it begins with one.
std::vector<SplitWord> splitCommandLine(std::u16string_view line);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

// UTF-16 of UTF-8 text; a byte that starts no valid sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view text);

// The number of UTF-16 code units that the UTF-8 text takes.
size_t utf16Units(std::string_view text);

// True when `name` matches `pattern` exactly, '*' standing for any run of characters and '?'
// for one. Case is the caller's to fold.
bool matchesWildcard(std::u16string_view pattern, std::u16string_view name);

// True when the path's last part names a reserved device of Windows (CON, PRN, AUX, NUL, COM1
// to COM9, LPT1 to LPT9), in any case, alone or before a dot, trailing blanks aside.
bool namesReservedDevice(std::string_view path);
