// Reading the parameters of a message: a member missing or of the wrong kind is a fault of
// the client's, answered with "invalid params".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "json_value.h"
#include "lsp_positions.h"

struct BadParams {
    std::string why;
};

// The member `key` of `object`; BadParams when `object` is no object or has none.
const JsonValue& memberOf(const JsonValue& object, std::string_view key);
inline JsonValue& memberOf(JsonValue& object, std::string_view key)
{
    return const_cast<JsonValue&>(memberOf(std::as_const(object), key));
}
// The member when `object` is an object that has one and it is not null; else null.
const JsonValue* optionalMember(const JsonValue& object, std::string_view key);

const std::string& stringOf(const JsonValue& value, std::string_view what);
int64_t integerOf(const JsonValue& value, std::string_view what);
const JsonObject& objectOf(const JsonValue& value, std::string_view what);
const JsonArray& arrayOf(const JsonValue& value, std::string_view what);

// The member's value, of that kind.
inline const std::string& stringAt(const JsonValue& object, std::string_view key)
{
    return stringOf(memberOf(object, key), key);
}
// The member's string, moved out of the message: for a text too large to copy.
inline std::string takeStringAt(JsonValue& object, std::string_view key)
{
    return std::move(const_cast<std::string&>(stringAt(object, key)));
}
inline int64_t integerAt(const JsonValue& object, std::string_view key)
{
    return integerOf(memberOf(object, key), key);
}

// A Position or a Range of the protocol.
TextPosition positionOf(const JsonValue& value);
struct TextRange {
    TextPosition start;
    TextPosition end;
};
TextRange rangeOf(const JsonValue& value);

// Whether `object`'s member at the path of keys is true.
bool flagAt(const JsonValue& object, std::initializer_list<std::string_view> path);
// The member at the path of keys, or null.
const JsonValue* memberAt(const JsonValue& object, std::initializer_list<std::string_view> path);

// The protocol's JSON for positions and ranges.
JsonValue positionJson(TextPosition position);
JsonValue rangeJson(TextPosition start, TextPosition end);

// An object of the members given, in order, and an array of the values given, each moved in:
// a braced list copies every value, which for a list of diagnostics is the whole of it.
using Member = std::pair<const char*, JsonValue>;

template <typename... Members>
JsonObject jsonObject(Members... members)
{
    JsonObject object;
    object.reserve(sizeof...(members));
    (object.push_back(JsonMember{members.first, std::move(members.second)}), ...);
    return object;
}

template <typename... Values>
JsonArray jsonArray(Values... values)
{
    JsonArray array;
    array.reserve(sizeof...(values));
    (array.push_back(JsonValue(std::move(values))), ...);
    return array;
}
