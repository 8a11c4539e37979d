// What both rewriting passes share: the stops of a scan and the state machine that reads
// them, the edits the passes make, and the sinks that one scanner drives.
//
// A scan looks only at its stops, the few characters that can change its state. It lists
// them a window at a time and runs a state machine over the list; the machine's table says,
// for each state and each class of stop (the character and its neighbours), the next state
// and what the pass does there.
//
// A pass scans once to log its edits, then applies them from the end of the text back to
// its start, so that every character moves once. The log lies in the buffer's spare room
// above the text, one record per edit. When the log or the grown text does not fit there,
// the pass scans a second time: the text is moved up by its growth, and the second run
// reads the moved text while it writes the converted one forward from the buffer start.
// Every edit adds at least as many characters as it drops, so that writer never overtakes
// the reader, and the moved text stays intact from the first character not yet copied
// onwards. A scanner therefore depends on nothing before that character: it looks back
// only over what follows its last edit.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define REWRITE_AVX2 1
#endif

#include "src_context.h"

namespace rewrite {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

#if defined(__SSE2__)
inline __m128i loadChunk(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i matches(__m128i chunk, char c)
{
    return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c));
}

inline unsigned bitsOf(__m128i chunk, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(matches(chunk, c)));
}
#endif

#if defined(REWRITE_AVX2)
// Whether the processor has AVX2, and with it the instructions that count and find bits.
inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("popcnt");
    return has;
}
#endif

// The first of the characters Stops at or after p, or end when none comes before it.
template <char... Stops>
inline const char* skipTo(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i chunk = loadChunk(p);
        const unsigned mask = (bitsOf(chunk, Stops) | ...);
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && ((*p != Stops) && ...))
        ++p;
    return p;
}

// Whether an odd number of backslashes stands right before the quote at q, counting at
// most `reach` characters back.
inline bool isEscaped(const char* q, size_t reach)
{
    size_t run = 0;
    while (run < reach && q[-1 - static_cast<ptrdiff_t>(run)] == '\\')
        ++run;
    return (run & 1) != 0;
}

// The closing quote of the literal whose opening quote is at open, or null when the text
// ends first: the first quote of its kind that no odd run of backslashes escapes.
inline const char* findLiteralEnd(const char* open, const char* end)
{
    const char* p = open + 1;
    for (;;) {
        const char* q = *open == '"' ? skipTo<'"'>(p, end) : skipTo<'\''>(p, end);
        if (q == end)
            return nullptr;
        if (!isEscaped(q, static_cast<size_t>(q - open - 1)))
            return q;
        p = q + 1;
    }
}

// The class of a stop: its character and what stands around it.
enum StopClass : unsigned {
    kSlash = 0,  // the stop's own character, in the two low bits
    kDouble = 1,
    kSingle = 2,
    kHash = 3,
    kBeforeSlash = 4,    // a slash follows it
    kBeforeStar = 8,     // an asterisk follows it
    kAfterStar = 16,     // an asterisk precedes it
    kTwoAfterStop = 32,  // the stop before it stands two places back
    kEscaped = 64,       // an odd run of backslashes precedes it
    kStopClasses = 128,
};

constexpr unsigned kindOf(unsigned stopClass)
{
    return stopClass & 3;
}

// A state machine over stops. States are numbered in eights, so that a state is also the
// place of its byte in a row; the byte holds the next state plus an action below eight.
struct StopMachine {
    uint64_t rows[kStopClasses];

    unsigned step(unsigned state, unsigned stopClass) const
    {
        return static_cast<unsigned>(rows[stopClass] >> state) & 0xFF;
    }
};

// Builds the table from rule(state, stopClass), which returns the next state plus the action.
template <typename Rule>
constexpr StopMachine makeStopMachine(unsigned states, Rule rule)
{
    StopMachine machine{};
    for (unsigned stopClass = 0; stopClass < kStopClasses; ++stopClass)
        for (unsigned state = 0; state < 8 * states; state += 8)
            machine.rows[stopClass] |= uint64_t{rule(state, stopClass) & 0xFFu} << state;
    return machine;
}

// The stops of a text, a window at a time: their offsets from the text's start, in order.
template <char... Chars>
class StopList {
public:
    static constexpr size_t kMaxStops = 2048;  // the characters of a window

    StopList(const char* text, const char* end)
        : text_(text), length_(static_cast<size_t>(end - text))
    {
    }

    // Lists the stops of the window that begins at offset from; false at the end of text.
    bool fill(size_t from)
    {
        count_ = 0;
        if (from >= length_)
            return false;
        const size_t block = from & ~(kBlock - 1);
        end_ = block + kWindow < length_ ? block + kWindow : length_;
#if defined(REWRITE_AVX2)
        if (hasAvx2()) {
            appendWide(block, from);
            return true;
        }
#endif
        for (size_t at = block; at < end_; at += kBlock) {
            alignas(16) char padded[kBlock];
            append(stopsIn(blockAt(at, padded)) & ~uint64_t{0} << (from > at ? from - at : 0), at);
        }
        return true;
    }

    size_t count() const { return count_; }
    size_t at(size_t k) const { return offsets_[k]; }
    // Where the window ends, and the next begins.
    size_t end() const { return end_; }

    // The class of the stop at offset `at`, whose stop before is at offset `before` (-1 for
    // none): nothing at or before `before` is read but the character right before `at`.
    unsigned classify(size_t at, ptrdiff_t before) const
    {
        const char* p = text_ + at;
        const unsigned char previous = at == 0 ? 0 : static_cast<unsigned char>(p[-1]);
        unsigned stopClass = kTables.own[static_cast<unsigned char>(p[0])] |
                             kTables.next[static_cast<unsigned char>(p[1])] |
                             kTables.previous[previous];
        const auto gap = static_cast<size_t>(static_cast<ptrdiff_t>(at) - before);
        if (gap == 2)
            stopClass |= kTwoAfterStop;
        if (previous == '\\' && isEscaped(p, gap - 1))
            stopClass |= kEscaped;
        return stopClass;
    }

private:
    static constexpr size_t kBlock = 64;
    static constexpr size_t kWindow = kMaxStops;
    static constexpr char kChars[] = {Chars...};

    struct Tables {
        uint8_t own[256];
        uint8_t next[256];
        uint8_t previous[256];
    };

    static constexpr Tables makeTables()
    {
        Tables tables{};
        tables.own[static_cast<unsigned char>('"')] = kDouble;
        tables.own[static_cast<unsigned char>('\'')] = kSingle;
        tables.own[static_cast<unsigned char>('#')] = kHash;
        tables.next[static_cast<unsigned char>('/')] = kBeforeSlash;
        tables.next[static_cast<unsigned char>('*')] = kBeforeStar;
        tables.previous[static_cast<unsigned char>('*')] = kAfterStar;
        return tables;
    }

    static constexpr Tables kTables = makeTables();

    // The block at offset `block`. The last one is read from a copy padded with NULs, which
    // match none of the characters.
    const char* blockAt(size_t block, char* padded) const
    {
        if (length_ - block >= kBlock)
            return text_ + block;
        std::memset(padded, 0, kBlock);
        std::memcpy(padded, text_ + block, length_ - block);
        return padded;
    }

    // One bit per character of the block at `from` that is one of Chars.
    static uint64_t stopsIn(const char* from)
    {
        uint64_t bits = 0;
#if defined(__SSE2__)
        for (size_t at = 0; at < kBlock; at += 16) {
            const __m128i chunk = loadChunk(from + at);
            __m128i hits = _mm_setzero_si128();
            ((hits = _mm_or_si128(hits, matches(chunk, Chars))), ...);
            bits |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hits))} << at;
        }
#else
        for (size_t at = 0; at < kBlock; ++at)
            bits |= uint64_t{((from[at] == Chars) || ...)} << at;
#endif
        return bits;
    }

#if defined(REWRITE_AVX2)
    // fill() on processors with AVX2: 32 characters to a comparison, and the bits of a block
    // counted and found in one instruction each.
    __attribute__((target("avx2,bmi,popcnt"))) void appendWide(size_t block, size_t from)
    {
        for (size_t at = block; at < end_; at += kBlock) {
            alignas(32) char padded[kBlock];
            const char* chars = blockAt(at, padded);
            uint64_t bits = 0;
            for (size_t half = 0; half < kBlock; half += 32) {
                const __m256i chunk =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chars + half));
                __m256i hits = _mm256_setzero_si256();
                ((hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(Chars)))),
                 ...);
                bits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hits))} << half;
            }
            append(bits & ~uint64_t{0} << (from > at ? from - at : 0), at);
        }
    }
#endif

    static size_t countBits(uint64_t bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<size_t>((bits * 0x0101010101010101u) >> 56);
    }

    // The place of the lowest bit, or of the top one when there is none: the top bit keeps
    // the count defined without a branch.
    static uint32_t lowestBit(uint64_t bits)
    {
        return static_cast<uint32_t>(__builtin_ctzll(bits | uint64_t{1} << 63));
    }

    // Appends the offsets of the bits; the first eight are written whatever their number,
    // which keeps the loop free of branches for most blocks.
    void append(uint64_t bits, size_t block)
    {
        const size_t count = countBits(bits);
        uint32_t* out = offsets_ + count_;
        const auto base = static_cast<uint32_t>(block);
        for (size_t i = 0; i < kUnrolled; ++i) {
            out[i] = base + lowestBit(bits);
            bits &= bits - 1;
        }
        for (size_t i = kUnrolled; bits != 0; ++i) {
            out[i] = base + lowestBit(bits);
            bits &= bits - 1;
        }
        count_ += count;
    }

    static constexpr size_t kUnrolled = 8;

    const char* const text_;
    const size_t length_;
    size_t end_ = 0;
    size_t count_ = 0;
    uint32_t offsets_[kWindow + kUnrolled];
};

// The edits of both passes: `dropped` characters at a position give way to `text`.
enum class Edit : uint8_t {
    openBlock,      // "//" opening a block comment
    continueBlock,  // "//" of a later line of a group
    closeBlock,     // "//" of a group's last line, when its tail is blank
    endBlock,       // " */" after the tail of a group's last line
    openMacro,      // "_T(" before a literal
    closeMacro,     // ")" after it
};

struct EditForm {
    uint8_t dropped;
    uint8_t length;
    char text[4];
};

inline constexpr EditForm kEditForms[] = {
    {2, 2, "/*"}, {2, 2, " *"}, {2, 2, "*/"}, {0, 3, " */"}, {0, 3, "_T("}, {0, 1, ")"},
};

inline const EditForm& formOf(Edit edit)
{
    return kEditForms[static_cast<size_t>(edit)];
}

// No edit drops more than it writes.
inline size_t growthOf(Edit edit)
{
    return size_t{formOf(edit).length} - size_t{formOf(edit).dropped};
}

// Writes the text of the edit at `to`.
inline void writeEditText(char* to, Edit edit)
{
    const EditForm& form = formOf(edit);
    if (form.length == 1) {
        to[0] = form.text[0];
        return;
    }
    std::memcpy(to, form.text, 2);
    if (form.length == 3)
        to[2] = form.text[2];
}

// The length of the text in the buffer, or -1 when there is no text within its capacity.
inline ptrdiff_t textLength()
{
    if (srcContext.buffer == nullptr || srcContext.bufferSize <= 0)
        return -1;
    const void* nul =
        std::memchr(srcContext.buffer, '\0', static_cast<size_t>(srcContext.bufferSize));
    return nul == nullptr ? -1 : static_cast<const char*>(nul) - srcContext.buffer;
}

// One logged edit: its place in the text and its kind.
struct EditRecord {
    uint32_t at;
    uint32_t edit;
};

// First run: counts the growth and logs the edits downwards from the top of the buffer,
// while they fit above the text and its terminator. Records are stored as their own type,
// so that the compiler knows they leave the log's fields alone.
class EditLog {
public:
    explicit EditLog(size_t length)
        : text_(srcContext.buffer),
          limit_(srcContext.buffer + length + 1),
          top_(topOf(srcContext.buffer + srcContext.bufferSize, limit_)),
          floor_(top_)
    {
    }

    void replace(const char* at, Edit edit)
    {
        growth_ += static_cast<int64_t>(growthOf(edit));
        ++edits_;
        if (room() == 0) {
            full_ = true;
            return;
        }
        *--floor_ = {static_cast<uint32_t>(at - text_), static_cast<uint32_t>(edit)};
    }

    // The scan reads the buffer itself, so at points into it; the text is still unchanged.
    [[noreturn]] void refuse(const char* at, const char* message)
    {
        clear();
        srcContext.cursor = const_cast<char*>(at);
        abortApp(message);
    }

    int64_t growth() const { return growth_; }
    int64_t edits() const { return edits_; }

    // Whether every edit is logged and the grown text with its terminator stays below the log.
    bool fitsBelow(size_t length) const
    {
        return !full_ && static_cast<int64_t>(length) + 1 + growth_ <=
                             reinterpret_cast<const char*>(floor_) - text_;
    }

    // Applies the logged edits to the text of `length` characters, last edit first: each
    // run of text up to an edit that grows moves up once, by the growth of the edits before
    // it; an edit that keeps the length is written in place before its run moves.
    void apply(size_t length)
    {
        char* const text = srcContext.buffer;
        auto shift = static_cast<size_t>(growth_);
        size_t runEnd = length + 1;
        for (const EditRecord* record = floor_; record != top_; ++record) {
            const size_t at = record->at;
            const auto edit = static_cast<Edit>(record->edit);
            const size_t growth = growthOf(edit);
            if (growth == 0) {
                writeEditText(text + at, edit);
                continue;
            }
            const size_t runStart = at + formOf(edit).dropped;
            moveUp(text, runStart, runEnd - runStart, shift);
            shift -= growth;
            writeEditText(text + at + shift, edit);
            runEnd = at;
        }
        assert(shift == 0);
        clear();
    }

    // Zeroes the log, as the buffer was above its text.
    void clear()
    {
        std::memset(floor_, 0, static_cast<size_t>(top_ - floor_) * sizeof(EditRecord));
        floor_ = top_;
    }

private:
    // The top of the log: the end of the buffer, down to a record's alignment.
    static EditRecord* topOf(char* end, const char* limit)
    {
        const auto misaligned = reinterpret_cast<uintptr_t>(end) % alignof(EditRecord);
        if (static_cast<size_t>(end - limit) < misaligned)
            return reinterpret_cast<EditRecord*>(const_cast<char*>(limit));
        return reinterpret_cast<EditRecord*>(end - misaligned);
    }

    // The records that fit between the text's terminator and the log.
    size_t room() const
    {
        return static_cast<size_t>(reinterpret_cast<const char*>(floor_) - limit_) /
               sizeof(EditRecord);
    }

    // Moves the `count` characters at text + from up by shift. Runs are mostly short; once
    // the shift is at least a chunk, a chunk that reaches below the run rewrites only places
    // that later runs fill, and it reads only text that lies in the buffer.
    static void moveUp(char* text, size_t from, size_t count, size_t shift)
    {
#if defined(__SSE2__)
        constexpr size_t kChunk = 64;
        if (shift >= kChunk && from >= kChunk && count <= 8 * kChunk) {
            const char* source = text + from + count;
            do {
                source -= kChunk;
                const __m128i a = loadChunk(source);
                const __m128i b = loadChunk(source + 16);
                const __m128i c = loadChunk(source + 32);
                const __m128i d = loadChunk(source + 48);
                char* const to = text + (source - text) + shift;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), c);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), d);
            } while (source > text + from);
            return;
        }
#endif
        std::memmove(text + from + shift, text + from, count);
    }

    const char* const text_;
    const char* const limit_;
    EditRecord* const top_;
    EditRecord* floor_;
    int64_t growth_ = 0;
    int64_t edits_ = 0;
    bool full_ = false;
};

// Second run, when the log did not fit: copies the moved text down to the buffer start,
// with the edits.
class TextWriter {
public:
    TextWriter(char* out, const char* source) : out_(out), pending_(source) {}

    void replace(const char* at, Edit edit)
    {
        copyUpTo(at);
        writeEditText(out_, edit);
        out_ += formOf(edit).length;
        pending_ = at + formOf(edit).dropped;
    }

    // The first run has already refused every text that could be refused.
    void refuse(const char* /*at*/, const char* /*message*/) {}

    // Copies the rest, terminator included; returns where the terminator landed.
    char* finish(const char* end)
    {
        copyUpTo(end + 1);
        return out_ - 1;
    }

private:
    void copyUpTo(const char* at)
    {
        const auto count = static_cast<size_t>(at - pending_);
        if (out_ != pending_)
            std::memmove(out_, pending_, count);
        out_ += count;
        pending_ = at;
    }

    char* out_;
    const char* pending_;
};

// Makes room for the text of `length` characters grown by `growth`, and moves it with its
// terminator up by `growth`; returns the moved text.
inline char* moveTextUp(size_t length, int64_t growth, const char* failMessage)
{
    growBuffer(static_cast<int64_t>(length) + 1 + growth, failMessage);
    char* buffer = srcContext.buffer;
    if (growth != 0)
        std::memmove(buffer + growth, buffer, length + 1);
    return buffer + growth;
}

// Runs scan(text, end, sink) to log the edits and applies them; when the log does not fit,
// runs it again to write the text in place.
template <typename Scan>
void rewriteText(Scan scan, const char* failMessage)
{
    const ptrdiff_t length = textLength();
    if (length < 0)
        return;
    const auto size = static_cast<size_t>(length);
    EditLog log(size);
    scan(srcContext.buffer, srcContext.buffer + length, log);
    if (log.edits() == 0) {
        log.clear();
        return;
    }
    if (log.fitsBelow(size)) {
        log.apply(size);
        return;
    }
    log.clear();
    const char* source = moveTextUp(size, log.growth(), failMessage);
    TextWriter writer(srcContext.buffer, source);
    scan(source, source + length, writer);
    [[maybe_unused]] const char* terminator = writer.finish(source + length);
    assert(terminator == srcContext.buffer + length + log.growth());
}

}  // namespace rewrite
