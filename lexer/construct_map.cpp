// The construct map dump: each character's construct number, laid out line by line like the text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "checks.h"
#include "file_calls.h"
#include "os_text.h"
#include "replace_file.h"
#include "run_files.h"

namespace {

constexpr char kMapSuffix[] = "_lc_map.txt";
constexpr size_t kMapSuffixChars = sizeof kMapSuffix - 1;

// The longest entry: "\n", a 20-digit line number and ": ".
constexpr size_t kMaxEntryChars = 24;
constexpr size_t kChunkChars = 64 * 1024;

struct MapFile {
    Replacement out;
    const char* path;
    char chunk[kChunkChars];
};

// The map file is gone or stopped taking bytes: close what is left, then report.
[[noreturn]] void failWrite(MapFile& map)
{
    if (map.out.stream != nullptr)
        finishReplacement(map.out, false);
    abortApp("debugLangCons(): can't write the debugging file (%s).", map.path);
}

// Writes the chunk up to out; returns the chunk's start for the next entries.
char* flushChunk(MapFile& map, const char* out)
{
    const auto used = static_cast<size_t>(out - map.chunk);
    if (used != 0 && std::fwrite(map.chunk, 1, used, map.out.stream) != used)
        failWrite(map);
    return map.chunk;
}

char* appendNumber(char* out, int64_t number)
{
    char digits[20];
    size_t count = 0;
    uint64_t rest = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0)
        *out++ = '-';
    while (count != 0)
        *out++ = digits[--count];
    return out;
}

// Appends "%d " for a character with its construct, or "\n%d: " with the next line's number for a
// line feed; returns the new end. The pointer is passed around so that it can stay in a register.
// The state is stored before a flush, whose failure reports the cursor's line.
char* appendEntry(MapFile& map, char* out, const BcState& state, bool lineFeed, int64_t nextLine)
{
    if (map.chunk + kChunkChars - out < static_cast<ptrdiff_t>(kMaxEntryChars)) {
        bcStoreState(state);
        out = flushChunk(map, out);
    }
    const int32_t langCons = state.langCons;
    if (lineFeed) {
        *out++ = '\n';
        out = appendNumber(out, nextLine);
        *out++ = ':';
    } else if (langCons >= 0 && langCons <= 9) {
        *out++ = static_cast<char>('0' + langCons);
    } else {
        out = appendNumber(out, langCons);
    }
    *out++ = ' ';
    return out;
}

// The source path cut before its last dot, with the suffix in place of the dot and what follows it.
void buildMapPath(char (&mapPath)[kMaxPathBytes])
{
    const char* srcPath = srcContext.srcPath == nullptr ? "" : srcContext.srcPath;
    const char* lastDot = std::strrchr(srcPath, '.');
    if (lastDot == nullptr)
        abortApp("debugLangCons(): there is no dot in source file's path.");
    const auto keep = static_cast<size_t>(lastDot - srcPath);
    const size_t mapChars = pathLength(std::string(srcPath, keep).c_str()) + kMapSuffixChars;
    if (mapChars >= kMaxPathChars)
        abortApp("debugLangCons(): length of the debugging file's path is too long (%d characters).",
                 static_cast<int>(mapChars));
    std::memcpy(mapPath, srcPath, keep);
    std::memcpy(mapPath + keep, kMapSuffix, sizeof kMapSuffix);
}

// A map path that is a link to the source would put the map in the source's place. No map
// path is spelt as its source's.
void refuseSourceUnderMapPath(const DestFacts& facts, const char* mapPath)
{
    const int keptErrno = errno;
    if (facts.kind != DestKind::absent && isSameFileAs(srcContext.srcPath, facts)) {
        errno = 0;
        abortApp("debugLangCons(): the debugging file's path (%s) is another name of the source "
                 "file (%s); the source is not overwritten.",
                 mapPath, srcContext.srcPath);
    }
    errno = keptErrno;
}

// A map path that names another source of the run would put a map in that source's place.
void refuseRunSourceUnderMapPath(const char* mapPath)
{
    const int keptErrno = errno;
    if (const RunFile source = otherRunSourceAt(mapPath); source.number != 0) {
        errno = 0;
        abortApp("debugLangCons(): the debugging file's path (%s) is source file #%d (%s) of this "
                 "run; it is not overwritten.",
                 mapPath, source.number, source.path);
    }
    errno = keptErrno;
}

}  // namespace

void debugLangCons()
{
    if (srcContext.buffer == nullptr)
        abortApp("debugLangCons(): the buffer is empty.");
    char mapPath[kMaxPathBytes];
    buildMapPath(mapPath);

    MapFile map;
    map.path = mapPath;
    const DestFacts facts = lookAtDestination(mapPath);
    refuseSourceUnderMapPath(facts, mapPath);
    refuseRunSourceUnderMapPath(mapPath);
    if (!beginReplacement(map.out, mapPath, facts, "debugLangCons()"))
        abortApp("debugLangCons(): can't open the debugging file (%s).", mapPath);
    // The chunks go out as they are, and a failed write shows at once.
    std::setvbuf(map.out.stream, nullptr, _IONBF, 0);

    std::memcpy(map.chunk, "1: ", 3);
    char* out = map.chunk + 3;
    int64_t line = 1;
    bcWalkEach([&](const BcState& state, unsigned char c) {
        const bool lineFeed = c == '\n';
        line += lineFeed;
        out = appendEntry(map, out, state, lineFeed, line);
    });
    flushChunk(map, out);
    if (!finishReplacement(map.out, true))
        failWrite(map);
}
