#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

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

// The escape of a control byte: the short form where JSON has one.
void writeControl(unsigned char c, std::string& out)
{
    char letter = 0;
    switch (c) {
    case '\b': letter = 'b'; break;
    case '\f': letter = 'f'; break;
    case '\n': letter = 'n'; break;
    case '\r': letter = 'r'; break;
    case '\t': letter = 't'; break;
    default: break;
    }
    if (letter != 0) {
        out += '\\';
        out += letter;
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

void writeString(const std::string& text, std::string& out)
{
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        const char* run = p;
        for (;;) {
            p = findStringSpecial(p, end);
            if (p == end || static_cast<unsigned char>(*p) < 0x80)
                break;
            const std::ptrdiff_t length = utf8SequenceAt(p, end);
            if (length < 0)
                break;
            p += length;
        }
        out.append(run, p);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            out += kReplacementCharacter;
            p -= utf8SequenceAt(p, end);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            writeControl(c, out);
        }
        ++p;
    }
    out += '"';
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
