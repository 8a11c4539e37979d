// The baseline file.
#include "baseline_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <tuple>

#include "c_quoting.h"

namespace {

constexpr size_t kFields = 4;

// A field is written bare unless it holds a control character or a backslash, or begins with a
// double quote, which would read as the start of a quoted one.
bool needsQuotingAsField(std::string_view field)
{
    return (!field.empty() && field.front() == '"') ||
           std::any_of(field.begin(), field.end(),
                       [](char c) { return c != '"' && needsCQuoting(c); });
}

void appendField(std::string& out, std::string_view field)
{
    if (needsQuotingAsField(field))
        appendCQuoted(out, field);
    else
        out += field;
}

bool before(const BaselineEntry& a, const BaselineEntry& b)
{
    return std::tie(a.path, a.code, a.text) < std::tie(b.path, b.code, b.text);
}

bool alike(const BaselineEntry& a, const BaselineEntry& b)
{
    return a.path == b.path && a.code == b.code && a.text == b.text;
}

// Reads the field that begins at `line[at]`, up to the tab after it or the line's end, and
// sets `at` there; a quoted field is read in place, over its quoted form in `text`, which
// `line` views. False with `why` set when it is malformed.
bool readField(char* text, std::string_view line, size_t& at, std::string_view& field,
               std::string& why)
{
    if (at < line.size() && line[at] == '"') {
        char* const out = text + at;
        size_t length = 0;
        if (!readCQuoted(line, at, out, length)) {
            why = "a quoted field is not closed, or holds an unknown escape or a control character";
            return false;
        }
        field = std::string_view(out, length);
        return true;
    }
    size_t end = line.find('\t', at);
    if (end == std::string_view::npos)
        end = line.size();
    field = line.substr(at, end - at);
    at = end;
    if (!needsQuotingAsField(field))
        return true;
    why = "a field that holds a control character or a backslash must be quoted";
    return false;
}

// The count: decimal digits of a number from 1 to INT_MAX, no leading zero.
bool readCount(std::string_view field, int& count)
{
    if (field.empty() || field.front() == '0')
        return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
    return error == std::errc() && end == field.data() + field.size() && count > 0;
}

bool readEntry(char* text, size_t length, BaselineEntry& entry, std::string& why)
{
    const std::string_view line(text, length);
    std::string_view fields[kFields];
    size_t at = 0;
    for (size_t i = 0; i < kFields; ++i) {
        if (!readField(text, line, at, fields[i], why))
            return false;
        const bool last = i + 1 == kFields;
        if (last ? at != line.size() : at == line.size() || line[at] != '\t') {
            why = "a line holds COUNT, CODE, PATH and LINE-TEXT, parted by tabs";
            return false;
        }
        ++at;
    }
    entry = BaselineEntry{0, fields[1], fields[2], fields[3]};
    if (!readCount(fields[0], entry.count)) {
        why = "the count is not a number from 1 to " + std::to_string(INT_MAX);
        return false;
    }
    if (!entry.path.empty())
        return true;
    why = "the path is empty";
    return false;
}

// Reads one line of the file, its line feed taken off, `last` when none ended it.
bool readLine(char* text, size_t length, bool last, size_t number,
              const std::function<void(const BaselineEntry&)>& take, std::string& why)
{
    if (!last && length != 0 && text[length - 1] == '\r')
        --length;
    const std::string_view content(text, length);
    if (number == 1) {
        if (content == kBaselineHeader)
            return true;
        why = "the first line is not '" + std::string(kBaselineHeader) + "'";
        return false;
    }
    BaselineEntry entry;
    if (!readEntry(text, length, entry, why))
        return false;
    take(entry);
    return true;
}

}  // namespace

std::string baselineText(std::vector<BaselineEntry> entries)
{
    std::sort(entries.begin(), entries.end(), before);
    std::string out(kBaselineHeader);
    out += '\n';
    for (size_t i = 0; i < entries.size();) {
        long long count = 0;
        size_t j = i;
        for (; j < entries.size() && alike(entries[i], entries[j]); ++j)
            count += entries[j].count;
        out += std::to_string(std::min<long long>(count, INT_MAX));
        for (const std::string_view field : {entries[i].code, entries[i].path, entries[i].text}) {
            out += '\t';
            appendField(out, field);
        }
        out += '\n';
        i = j;
    }
    return out;
}

bool readBaseline(const std::function<size_t(char* into, size_t room)>& read,
                  const std::function<void(const BaselineEntry&)>& take, size_t& line,
                  std::string& why)
{
    std::vector<char> chunk(size_t{1} << 16);
    // The start of a line that the chunk before left open.
    std::string open;
    line = 0;
    for (;;) {
        const size_t got = read(chunk.data(), chunk.size());
        if (got == 0)
            break;
        char* const data = chunk.data();
        size_t from = 0;
        for (const char* feed; (feed = static_cast<const char*>(
                                    std::memchr(data + from, '\n', got - from))) != nullptr;) {
            const size_t end = static_cast<size_t>(feed - data);
            bool taken = false;
            if (open.empty()) {
                taken = readLine(data + from, end - from, false, ++line, take, why);
            } else {
                open.append(data + from, end - from);
                taken = readLine(open.data(), open.size(), false, ++line, take, why);
                open.clear();
            }
            if (!taken)
                return false;
            from = end + 1;
        }
        open.append(data + from, got - from);
    }
    // A last line without a line feed, or the empty first line of an empty file.
    if (!open.empty() || line == 0)
        return readLine(open.data(), open.size(), true, ++line, take, why);
    return true;
}
