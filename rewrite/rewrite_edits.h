// How both rewriting passes edit the text in place: the edits they make, and the two sinks
// that a pass's one scanner drives.
//
// A pass scans once to log its edits, then applies them from the end of the text back to
// its start, so that every character moves once. The log lies in a room of its own, one
// record per edit, as many as the buffer's spare room above the text would hold. When the
// log or the grown text does not fit, the pass scans a second time: the text is moved up
// by its growth, and the second run reads the moved text while it writes the converted one
// forward from the buffer start.
// Every edit adds at least as many characters as it drops, so that writer never overtakes
// the reader, and the moved text stays intact from the first character not yet copied
// onwards. A scanner therefore depends on nothing before that character: it looks back
// only over what follows its last edit.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "src_context.h"

namespace rewrite {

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

// The offset of a NUL at or after the end of the text (its first NUL), or -1 when there is
// no NUL within the buffer's capacity. The search begins at srcSize, where the loaded text
// ends; the scan then finds the text's end itself.
inline ptrdiff_t textBound()
{
    if (srcContext.buffer == nullptr || srcContext.bufferSize <= 0)
        return -1;
    const auto capacity = static_cast<size_t>(srcContext.bufferSize);
    const size_t from = srcContext.srcSize > 0 && srcContext.srcSize < srcContext.bufferSize
                            ? static_cast<size_t>(srcContext.srcSize)
                            : 0;
    const void* nul = std::memchr(srcContext.buffer + from, '\0', capacity - from);
    if (nul == nullptr)
        nul = std::memchr(srcContext.buffer, '\0', from);
    return nul == nullptr ? -1 : static_cast<const char*>(nul) - srcContext.buffer;
}

// The places of two edits, counted from the text's start.
struct EditPlaces {
    uint32_t first;
    uint32_t second;
};

// One logged edit: its place in the text and its kind.
struct EditRecord {
    uint32_t at;
    uint32_t edit;
};

// Room for `records` records of the log: one block kept from pass to pass and from file to
// file, so that a run touches its pages once, and never cleared, since a log reads only
// what it wrote. nullptr when refused.
EditRecord* editLogRoom(size_t records);

// First run: counts the growth and logs the edits in their room, while they fit. Records
// are stored as their own type, so that the compiler knows they leave the log's fields
// alone.
class EditLog {
public:
    // The text ends at offset `bound` at the latest.
    explicit EditLog(size_t bound)
        : text_(srcContext.buffer),
          base_(editLogRoom(spareRecords(bound))),
          end_(base_ == nullptr ? nullptr : base_ + spareRecords(bound)),
          next_(base_)
    {
    }

    EditLog(const EditLog&) = delete;
    EditLog& operator=(const EditLog&) = delete;

    void replace(const char* at, Edit edit)
    {
        growth_ += static_cast<int64_t>(growthOf(edit));
        ++edits_;
        if (room() == 0) {
            full_ = true;
            return;
        }
        *next_++ = {static_cast<uint32_t>(at - text_), static_cast<uint32_t>(edit)};
    }

    // Logs `count` pairs of edits, `first` then `second` at the places of each pair (counted
    // from the text's start), pair after pair. The log's fields stay in locals meanwhile.
    void replacePairs(const EditPlaces* places, size_t count, Edit first, Edit second)
    {
        if (room() < 2 * count) {
            for (size_t i = 0; i < count; ++i) {
                replace(text_ + places[i].first, first);
                replace(text_ + places[i].second, second);
            }
            return;
        }
        EditRecord* next = next_;
        for (size_t i = 0; i < count; ++i) {
            next[0] = {places[i].first, static_cast<uint32_t>(first)};
            next[1] = {places[i].second, static_cast<uint32_t>(second)};
            next += 2;
        }
        next_ = next;
        growth_ += static_cast<int64_t>(count * (growthOf(first) + growthOf(second)));
        edits_ += static_cast<int64_t>(2 * count);
    }

    // A text the pass will not convert: the scan reads the buffer itself, so at points into
    // it, and the text is still unchanged.
    void refuse(const char* at, Format message) { reportAt(at, message); }

    int64_t growth() const { return growth_; }
    int64_t edits() const { return edits_; }

    // Whether every edit is logged and the grown text with its terminator fits the buffer.
    bool fitsInBuffer(size_t length) const
    {
        return !full_ && static_cast<int64_t>(length) + 1 + growth_ <= srcContext.bufferSize;
    }

    // Applies the logged edits to the text of `length` characters, last edit first: each
    // run of text up to an edit that grows moves up once, by the growth of the edits before
    // it; an edit that keeps the length is written in place before its run moves.
    void apply(size_t length)
    {
        char* const text = srcContext.buffer;
        auto shift = static_cast<size_t>(growth_);
        size_t runEnd = length + 1;
        for (const EditRecord* record = next_; record != base_;) {
            --record;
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

    // Empties the log.
    void clear() { next_ = base_; }

private:
    // The records that the buffer's room above the text ending at `bound` and its
    // terminator would hold.
    static size_t spareRecords(size_t bound)
    {
        const auto capacity = static_cast<size_t>(srcContext.bufferSize);
        return capacity > bound + 1 ? (capacity - bound - 1) / sizeof(EditRecord) : 0;
    }

    // The records that still fit.
    size_t room() const { return static_cast<size_t>(end_ - next_); }

    // Moves the `count` characters at text + from up by shift. Most runs are short and move a
    // whole chunk at a time, the last chunk reaching below the run's start: it reads text
    // that lies in the buffer (from is a chunk or more), and with a shift of a chunk or more
    // it writes only above the run's start, at places that the edits and runs below fill.
    // Each chunk goes through a copy of its own, which compilers keep in vector registers.
    static void moveUp(char* text, size_t from, size_t count, size_t shift)
    {
        constexpr size_t kChunk = 64;
        if (shift >= kChunk && from >= kChunk && count <= 8 * kChunk) {
            const char* source = text + from + count;
            do {
                source -= kChunk;
                char chunk[kChunk];
                std::memcpy(chunk, source, kChunk);
                std::memcpy(text + (source - text) + shift, chunk, kChunk);
            } while (source > text + from);
            return;
        }
        std::memmove(text + from + shift, text + from, count);
    }

    const char* const text_;
    EditRecord* const base_;
    EditRecord* const end_;
    EditRecord* next_;
    int64_t growth_ = 0;
    int64_t edits_ = 0;
    bool full_ = false;
};

// Second run, when the log did not fit: copies the moved text down to the buffer start,
// with the edits.
class TextWriter {
public:
    TextWriter(char* out, const char* source) : text_(source), out_(out), pending_(source) {}

    void replace(const char* at, Edit edit)
    {
        copyUpTo(at);
        writeEditText(out_, edit);
        out_ += formOf(edit).length;
        pending_ = at + formOf(edit).dropped;
    }

    void replacePairs(const EditPlaces* places, size_t count, Edit first, Edit second)
    {
        for (size_t i = 0; i < count; ++i) {
            replace(text_ + places[i].first, first);
            replace(text_ + places[i].second, second);
        }
    }

    // The first run has already reported every text that it refuses.
    void refuse(const char* /*at*/, Format /*message*/) {}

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

    const char* const text_;
    char* out_;
    const char* pending_;
};

// Makes room for the text of `length` characters grown by `growth`, and moves it with its
// terminator up by `growth`; returns the moved text.
inline char* moveTextUp(size_t length, int64_t growth, Format failMessage)
{
    growBuffer(static_cast<int64_t>(length) + 1 + growth, failMessage);
    char* buffer = srcContext.buffer;
    if (growth != 0)
        std::memmove(buffer + growth, buffer, length + 1);
    return buffer + growth;
}

// Runs scan(text, end, sink) to log the edits and applies them; when the log does not fit,
// runs it again to write the text in place. The scan returns the length of the text, which
// ends at its first NUL, at `end` at the latest. A text that gets no edit keeps its version.
template <typename Scan>
void rewriteText(Scan scan, Format failMessage)
{
    const ptrdiff_t bound = textBound();
    if (bound < 0)
        return;
    EditLog log(static_cast<size_t>(bound));
    const size_t length = scan(srcContext.buffer, srcContext.buffer + bound, log);
    if (log.edits() == 0)
        return;
    changeText();
    if (log.fitsInBuffer(length)) {
        log.apply(length);
        return;
    }
    log.clear();
    const char* source = moveTextUp(length, log.growth(), failMessage);
    TextWriter writer(srcContext.buffer, source);
    scan(source, source + length, writer);
    [[maybe_unused]] const char* terminator = writer.finish(source + length);
    assert(terminator == srcContext.buffer + static_cast<ptrdiff_t>(length) + log.growth());
}

}  // namespace rewrite
