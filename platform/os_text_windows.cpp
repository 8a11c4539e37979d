// What the platform gives as text, for Windows: wide characters, handed on as UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "os_text.h"
#include "wide_words.h"

namespace {

// Copies unit for unit, which keeps surrogate pairs whole because wchar_t is 16 bits wide on
// Windows.
std::wstring asWide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

std::u16string asUtf16(const wchar_t* text)
{
    std::u16string out;
    for (; *text != L'\0'; ++text)
        out += static_cast<char16_t>(*text);
    return out;
}

// The name in capitals, as the file system compares names (through KERNEL32, so that the
// console tools need no other library).
std::u16string foldCase(const std::u16string& name)
{
    // LCMapStringEx fails on a source length of 0, so an empty name returns before the call.
    if (name.empty())
        return name;
    const auto* in = reinterpret_cast<const wchar_t*>(name.data());
    const int length = static_cast<int>(name.size());
    // With no output buffer the call only returns the units needed. The explicit length means no
    // terminator is counted or written. If it fails, the name stays unfolded.
    const int needed = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, length, nullptr,
                                     0, nullptr, nullptr, 0);
    if (needed <= 0)
        return name;
    std::u16string upper(static_cast<size_t>(needed), u'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, length,
                  reinterpret_cast<wchar_t*>(upper.data()), needed, nullptr, nullptr, 0);
    return upper;
}

bool isListed(const WIN32_FIND_DATAW& found)
{
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (found.dwFileAttributes & kLeftOut) == 0;
}

// One file found: `folded` serves matching and sorting, `name` keeps the spelling that is given
// back.
struct Match {
    std::u16string folded;
    std::u16string name;
};

}  // namespace

std::vector<CommandWord> takeCommandWords(int, char**)
{
    // The words live as long as the run; a deque never moves what it holds.
    static std::deque<std::string> held;
    std::vector<CommandWord> words;
    for (const SplitWord& word : splitCommandLine(asUtf16(GetCommandLineW()))) {
        // A short std::string keeps its characters inside the object, so in a growing vector the
        // pointers taken from data() would go stale.
        held.push_back(toUtf8(word.text));
        words.push_back({held.back().data(), word.wildcard});
    }
    return words;
}

std::vector<std::string> expandWildcard(const char* pattern)
{
    const std::u16string wide = toUtf16(pattern);
    const size_t cut = wide.find_last_of(u"\\/:");
    // The folder keeps its separator: "src\*.cpp" gives "src\" and the pattern "*.cpp", "C:*.txt"
    // gives "C:" and "*.txt". With no separator it is empty.
    const std::u16string folder = cut == std::u16string::npos ? u"" : wide.substr(0, cut + 1);
    const std::u16string foldedPattern = foldCase(wide.substr(folder.size()));

    std::vector<Match> matches;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(asWide(wide).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            Match match{foldCase(asUtf16(found.cFileName)), asUtf16(found.cFileName)};
            // The search also matches short 8.3 names: only long names count.
            if (isListed(found) && matchesWildcard(foldedPattern, match.folded))
                matches.push_back(std::move(match));
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    // Sorted by folded name, so that case doesn't part "a.c" from "B.c"; the spelling settles ties
    // and keeps the order fixed.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    std::vector<std::string> paths;
    // The search returns bare file names, so the folder as typed goes back in front. No match
    // gives an empty list.
    for (const Match& match : matches)
        paths.push_back(toUtf8(folder + match.name));
    return paths;
}

size_t pathLength(const char* path)
{
    // Counts UTF-16 units, not bytes: a character of four UTF-8 bytes counts as 2.
    return utf16Units(path);
}

bool writeToConsole(std::FILE* stream, std::string_view text)
{
    if (stream != stdout && stream != stderr)
        return false;
    // GetConsoleMode fails for a file or a pipe, so redirected output returns false with nothing
    // written.
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0)
        return false;
    // What the C library holds for the stream goes first.
    std::fflush(stream);
    const std::wstring wide = asWide(toUtf16(text));
    // Goes out in pieces of at most 8192 units, and moves on by what was really written, which may
    // be less than asked.
    for (size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
        // A failure gives false only while nothing is out; after a first piece the result is true,
        // so false never follows a partly shown text.
        if (WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) == 0 ||
            written == 0)
            return done != 0;
        done += written;
    }
    return true;
}
