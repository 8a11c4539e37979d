// Reading and writing the protocol's small structures.
#include "lsp_params.h"


// Turns a message's JSON into checked values and builds the JSON for positions and ranges. The
// strict readers throw BadParams, which the server's dispatch turns into an error answer for a
// request and a log message for a notification; the lenient ones give null or false instead. What
// they return by reference or pointer lies in the JSON passed in, which must outlive it.
const JsonValue& memberOf(const JsonValue& object, std::string_view key)
{
    if (object.kind() != JsonValue::Kind::object)
        throw BadParams{"an object is wanted where '" + std::string(key) + "' is looked for"};
    const JsonValue* const found = object.find(key);
    if (found == nullptr)
        throw BadParams{"'" + std::string(key) + "' is missing"};
    return *found;
}

const JsonValue* optionalMember(const JsonValue& object, std::string_view key)
{
    const JsonValue* const found = object.find(key);
    // An explicit null counts as absent, so callers have one case to test.
    return found == nullptr || found->kind() == JsonValue::Kind::null ? nullptr : found;
}

const std::string& stringOf(const JsonValue& value, std::string_view what)
{
    const std::string* const text = value.get<std::string>();
    if (text == nullptr)
        throw BadParams{"'" + std::string(what) + "' must be a string"};
    return *text;
}

int64_t integerOf(const JsonValue& value, std::string_view what)
{
    const int64_t* const number = value.get<int64_t>();
    if (number == nullptr)
        throw BadParams{"'" + std::string(what) + "' must be an integer"};
    return *number;
}

const JsonObject& objectOf(const JsonValue& value, std::string_view what)
{
    const JsonObject* const object = value.get<JsonObject>();
    if (object == nullptr)
        throw BadParams{"'" + std::string(what) + "' must be an object"};
    return *object;
}

const JsonArray& arrayOf(const JsonValue& value, std::string_view what)
{
    const JsonArray* const array = value.get<JsonArray>();
    if (array == nullptr)
        throw BadParams{"'" + std::string(what) + "' must be an array"};
    return *array;
}

TextPosition positionOf(const JsonValue& value)
{
    const int64_t line = integerAt(value, "line");
    const int64_t character = integerAt(value, "character");
    // uinteger in the protocol.
    if (line < 0 || character < 0)
        throw BadParams{"a position's line and character are not negative"};
    return {line, character};
}

TextRange rangeOf(const JsonValue& value)
{
    TextRange range{positionOf(memberOf(value, "start")), positionOf(memberOf(value, "end"))};
    // Characters matter only when the lines are equal: 2:5 to 3:0 is accepted, 2:5 to 2:4 is
    // refused, and the empty range 2:5 to 2:5 passes.
    if (range.end.line < range.start.line ||
        (range.end.line == range.start.line && range.end.character < range.start.character))
        throw BadParams{"a range ends before it starts"};
    return range;
}

const JsonValue* memberAt(const JsonValue& object, std::initializer_list<std::string_view> path)
{
    // An empty path gives the object itself. Unlike optionalMember, a null found at the end of the
    // path is returned as a value.
    const JsonValue* at = &object;
    for (const std::string_view key : path) {
        at = at->find(key);
        if (at == nullptr)
            return nullptr;
    }
    return at;
}

bool flagAt(const JsonValue& object, std::initializer_list<std::string_view> path)
{
    const JsonValue* const found = memberAt(object, path);
    // A missing member and one that is no boolean both read as false, without a throw.
    const bool* const flag = found == nullptr ? nullptr : found->get<bool>();
    return flag != nullptr && *flag;
}

JsonValue positionJson(TextPosition position)
{
    // No encoding travels with a position, so its character must already be counted in the
    // client's encoding.
    return jsonObject(Member{"line", position.line}, Member{"character", position.character});
}

JsonValue rangeJson(TextPosition start, TextPosition end)
{
    return jsonObject(Member{"start", positionJson(start)}, Member{"end", positionJson(end)});
}
