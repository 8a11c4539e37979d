// A unified diff between two texts. The conversion keeps every line where it is (it adds
// no line feed and takes none away), so line i of one text stands against line i of the
// other, and the diff needs no search: each run of changed lines is one change. Texts
// whose lines do not pair up are shown as one change of every line.
#include "unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "c_quoting.h"
#include "console_text.h"
#include "quoted_names.h"

namespace {

constexpr size_t kContext = 3;

// The lines of a text, without their line feeds; the last may lack one.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t feed = text.find('\n', from);
        const size_t to = feed == std::string_view::npos ? text.size() : feed;
        lines.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return lines;
}

// A name as GNU diff and git write it in a header: C-quoted when it holds a character that
// needsCQuoting; else followed by a tab when it holds a space, since patch reads the name up to
// the tab; else as it is.
void appendName(std::string& out, std::string_view name)
{
    if (std::none_of(name.begin(), name.end(), needsCQuoting)) {
        out += name;
        if (name.find(' ') != std::string_view::npos)
            out += '\t';
        return;
    }
    appendCQuoted(out, name);
}

class DiffWriter {
public:
    DiffWriter(std::FILE* out, std::string_view before, std::string_view after)
        : out_(out),
          before_(splitLines(before)),
          after_(splitLines(after)),
          beforeEndsOpen_(!before.empty() && before.back() != '\n'),
          afterEndsOpen_(!after.empty() && after.back() != '\n')
    {
    }

    bool paired() const
    {
        return before_.size() == after_.size() && beforeEndsOpen_ == afterEndsOpen_;
    }

    // Line i changed, in paired texts.
    bool changed(size_t i) const { return before_[i] != after_[i]; }

    size_t lines() const { return before_.size(); }

    // One hunk: the lines from..to (exclusive) of both texts, changed or not.
    void writeHunk(size_t from, size_t to)
    {
        writeRange('-', from, to - from);
        text_ += ' ';
        writeRange('+', from, to - from);
        text_ += " @@\n";
        for (size_t i = from; i < to;) {
            if (!changed(i)) {
                writeLine(' ', before_[i], i + 1 == before_.size() && beforeEndsOpen_);
                ++i;
                continue;
            }
            size_t end = i;
            while (end < to && changed(end))
                ++end;
            for (size_t k = i; k < end; ++k)
                writeLine('-', before_[k], k + 1 == before_.size() && beforeEndsOpen_);
            for (size_t k = i; k < end; ++k)
                writeLine('+', after_[k], k + 1 == after_.size() && afterEndsOpen_);
            i = end;
        }
        flush();
    }

    // Every line of one text taken away and every line of the other put in.
    void writeWhole()
    {
        writeRange('-', 0, before_.size());
        text_ += ' ';
        writeRange('+', 0, after_.size());
        text_ += " @@\n";
        for (size_t k = 0; k < before_.size(); ++k)
            writeLine('-', before_[k], k + 1 == before_.size() && beforeEndsOpen_);
        for (size_t k = 0; k < after_.size(); ++k)
            writeLine('+', after_[k], k + 1 == after_.size() && afterEndsOpen_);
        flush();
    }

    void writeHeaders(const char* beforeName, const char* afterName)
    {
        text_ += "--- ";
        appendName(text_, beforeName);
        text_ += "\n+++ ";
        appendName(text_, afterName);
        text_ += '\n';
    }

private:
    // "@@ -first,count" as diff writes it: the count only when it is not 1; an empty range
    // names the line before it.
    void writeRange(char sign, size_t first, size_t count)
    {
        if (sign == '-')
            text_ += "@@ ";
        text_ += sign;
        text_ += std::to_string(count == 0 ? first : first + 1);
        if (count != 1) {
            text_ += ',';
            text_ += std::to_string(count);
        }
    }

    void writeLine(char sign, std::string_view line, bool endsOpen)
    {
        text_ += sign;
        text_ += line;
        text_ += '\n';
        if (endsOpen)
            text_ += "\\ No newline at end of file\n";
    }

    void flush()
    {
        writeText(out_, text_);
        text_.clear();
    }

    std::FILE* out_;
    std::vector<std::string_view> before_;
    std::vector<std::string_view> after_;
    bool beforeEndsOpen_;
    bool afterEndsOpen_;
    std::string text_;
};

}  // namespace

void writeUnifiedDiff(std::FILE* out, std::string_view before, std::string_view after,
                      const char* beforeName, const char* afterName)
{
    if (before == after)
        return;
    DiffWriter diff(out, before, after);
    diff.writeHeaders(beforeName, afterName);
    if (!diff.paired()) {
        diff.writeWhole();
        return;
    }
    // Hunks: changed lines with their context, merged where the contexts touch.
    const size_t lines = diff.lines();
    for (size_t i = 0; i < lines;) {
        if (!diff.changed(i)) {
            ++i;
            continue;
        }
        const size_t from = i > kContext ? i - kContext : 0;
        size_t lastChanged = i;
        // Contexts that touch make one hunk, as six unchanged lines between two changes do.
        for (size_t k = i + 1; k < lines && k <= lastChanged + 2 * kContext + 1; ++k)
            if (diff.changed(k))
                lastChanged = k;
        const size_t to = std::min(lines, lastChanged + 1 + kContext);
        diff.writeHunk(from, to);
        i = to;
    }
}
