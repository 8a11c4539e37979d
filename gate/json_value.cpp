/*
 * Searches an object's members by name and compares whole values.
 */
#include "json_value.h"

const JsonValue* JsonValue::find(std::string_view key) const
{
    const JsonObject* members = get<JsonObject>();
    if (members == nullptr)
        return nullptr;
    for (auto member = members->rbegin(); member != members->rend(); ++member) {
        if (member->key == key)
            return &member->value;
    }
    return nullptr;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    // Kinds must match too: integer 1 differs from number 1.0.
    return value_ == other.value_;
}
