// How both rewriting passes edit the text in place: the edits they make, and how they are
// applied.
//
// A pass plans its edits in a first run over the logged constructs, then applies them from
// the end of the text back to its start, so that every character moves once: the line
// comment pass keeps a code a comment for that (`rewrite/edit_log_room.cpp`), and the
// literal pass keeps the literals it wraps in the log of constructs itself. When a plan
// does not fit or the grown text does not fit the buffer, the text is moved up by its
// growth, and a second run reads the moved text while it writes the converted one forward
// from the buffer start.
// Every edit adds at least as many characters as it drops, so that writer never overtakes
// the reader, and the moved text stays intact from the first character not yet copied
// onwards. A run therefore depends on nothing before that character: it looks back only
// over what follows its last edit.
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

// Room for `bytes` bytes of a plan: one block kept from pass to pass until resetSrcContext
// frees it with the file, so that a file touches its pages once, and never cleared, since a
// plan reads only what it wrote. nullptr when refused.
uint8_t* editCodeRoom(size_t bytes);

// Applies edits to the text of `length` characters that grows by `growth`, given last edit
// first: each run of text up to an edit that grows moves up once, by the growth of the edits
// before it; an edit that keeps the length is written in place before its run moves.
class EditsFromTheEnd {
public:
    EditsFromTheEnd(size_t length, size_t growth)
        : text_(srcContext.buffer), shift_(growth), runEnd_(length + 1)
    {
    }

    EditsFromTheEnd(const EditsFromTheEnd&) = delete;
    EditsFromTheEnd& operator=(const EditsFromTheEnd&) = delete;

    // The edit at `at`, at or before the edit given before it: an insertion may stand at the
    // very place of the one before (the ")" of a literal and the "_T(" of the next, adjacent),
    // an edit in place only before it.
    void edit(size_t at, Edit edit)
    {
        const size_t growth = growthOf(edit);
        assert(at + formOf(edit).dropped <= runEnd_ && (growth != 0 || at < runEnd_));
        if (growth == 0) {
            writeEditText(text_ + at, edit);
            return;
        }
        const size_t runStart = at + formOf(edit).dropped;
        moveUp(text_, runStart, runEnd_ - runStart, shift_);
        shift_ -= growth;
        writeEditText(text_ + at + shift_, edit);
        runEnd_ = at;
    }

    // Every edit given: the text before the first stays where it is.
    ~EditsFromTheEnd() { assert(shift_ == 0); }

private:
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

    char* const text_;
    size_t shift_;
    size_t runEnd_;
};

// Second run, when the plan or the grown text did not fit: copies the moved text down to the
// buffer start, with the edits.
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
inline char* moveTextUp(size_t length, int64_t growth, Format failMessage)
{
    growBuffer(static_cast<int64_t>(length) + 1 + growth, failMessage);
    char* buffer = srcContext.buffer;
    if (growth != 0)
        std::memmove(buffer + growth, buffer, length + 1);
    return buffer + growth;
}

// Applies a planned rewrite of the text of `length` characters, which grows by `growth`: with
// applyFromTheEnd(editor) in place when the plan is whole and the grown text fits the
// buffer; else with writeForward(source, writer) over the text moved up. The text changes.
template <typename FromTheEnd, typename Forward>
void applyPlan(size_t length, size_t growth, bool planned, FromTheEnd applyFromTheEnd,
               Forward writeForward, Format failMessage)
{
    changeText();
    const auto grown = static_cast<int64_t>(length + growth);
    if (planned && grown + 1 <= srcContext.bufferSize) {
        EditsFromTheEnd editor(length, growth);
        applyFromTheEnd(editor);
        return;
    }
    const char* source = moveTextUp(length, static_cast<int64_t>(growth), failMessage);
    TextWriter writer(srcContext.buffer, source);
    writeForward(source, writer);
    [[maybe_unused]] const char* terminator = writer.finish(source + length);
    assert(terminator == srcContext.buffer + grown);
}

}  // namespace rewrite
