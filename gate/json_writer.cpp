#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "string_scan.h"
#include "utf8.h"

namespace {

void writeInteger(int64_t integer, std::string& out)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, integer).ptr;
    out.append(digits, end);
}

void writeNumber(double number, std::string& out)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
    if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end)
        out += ".0";
}

// The escape of a byte that JSON wants escaped, at out, which has room for six bytes: the
// short form where JSON has one.
char* putEscape(unsigned char c, char* out)
{
    char letter = 0;
    switch (c) {
    case '"': letter = '"'; break;
    case '\\': letter = '\\'; break;
    case '\b': letter = 'b'; break;
    case '\f': letter = 'f'; break;
    case '\n': letter = 'n'; break;
    case '\r': letter = 'r'; break;
    case '\t': letter = 't'; break;
    default: break;
    }
    *out++ = '\\';
    if (letter != 0) {
        *out++ = letter;
        return out;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::memcpy(out, "u00", 3);
    out[3] = kHex[c >> 4];
    out[4] = kHex[c & 0xF];
    return out + 5;
}

// The output string with room for `more` bytes past out: grown to twice its size or more,
// and out moved with it.
void makeRoom(std::string& output, char*& out, size_t more)
{
    const auto used = static_cast<size_t>(out - output.data());
    if (output.size() - used >= more)
        return;
    output.resize(std::max(2 * output.size(), used + more));
    out = output.data() + used;
}

// The room a run of plain text needs past its end (a word's store), and the most that one
// byte ends up as (a control byte's \u00XX).
constexpr size_t kRunSlack = 8;
constexpr size_t kMostPerByte = 6;

void writeString(const std::string& text, std::string& output)
{
    const size_t start = output.size();
    // Room for the text, a quarter more for its escapes, and the quotes: more is rarely needed.
    output.resize(start + text.size() + text.size() / 4 + 2 + kRunSlack + kMostPerByte);
    char* out = output.data() + start;
    *out++ = '"';
    const char* p = text.data();
    const char* end = p + text.size();
    // A block's bytes at their longest, a sequence that runs past it, and a run's store.
    auto room = [&output](char*& o) { makeRoom(output, o, 64 * kMostPerByte + 3 + 64); };
    auto special = [end](const char* at, char*& o) -> const char* {
        const auto c = static_cast<unsigned char>(*at);
        if (c < 0x80) {
            o = putEscape(c, o);
            return at + 1;
        }
        return copyUtf8Sequence(at, end, o);
    };
    walkStringBlocks(p, end, out, room, special);
    for (;;) {
        makeRoom(output, out, static_cast<size_t>(end - p) + kRunSlack + kMostPerByte + 1);
        copyPlainRun(p, end, out);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out = putEscape(c, out);
            ++p;
        } else {
            p = copyUtf8Sequence(p, end, out);
        }
    }
    *out++ = '"';
    output.resize(static_cast<size_t>(out - output.data()));
}

void writeArray(const JsonArray& elements, std::string& out)
{
    out += '[';
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i != 0)
            out += ',';
        writeJson(elements[i], out);
    }
    out += ']';
}

void writeObject(const JsonObject& members, std::string& out)
{
    out += '{';
    for (size_t i = 0; i < members.size(); ++i) {
        if (i != 0)
            out += ',';
        writeString(members[i].key, out);
        out += ':';
        writeJson(members[i].value, out);
    }
    out += '}';
}

}  // namespace

void writeJson(const JsonValue& value, std::string& out)
{
    switch (value.kind()) {
    case JsonValue::Kind::null:
        out += "null";
        break;
    case JsonValue::Kind::boolean:
        out += *value.get<bool>() ? "true" : "false";
        break;
    case JsonValue::Kind::integer:
        writeInteger(*value.get<int64_t>(), out);
        break;
    case JsonValue::Kind::number:
        writeNumber(*value.get<double>(), out);
        break;
    case JsonValue::Kind::string:
        writeString(*value.get<std::string>(), out);
        break;
    case JsonValue::Kind::array:
        writeArray(*value.get<JsonArray>(), out);
        break;
    case JsonValue::Kind::object:
        writeObject(*value.get<JsonObject>(), out);
        break;
    }
}

std::string toJson(const JsonValue& value)
{
    std::string out;
    writeJson(value, out);
    return out;
}
