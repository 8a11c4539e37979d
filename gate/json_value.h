// A JSON value: null, a boolean, an integer exact in 64 bits, another number, a UTF-8
// string, an array, or an object whose members keep the order they came in.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
public:
    enum class Kind : uint8_t { null, boolean, integer, number, string, array, object };

    // Defined below, where the members' type is whole.
    JsonValue();
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonValue(T value);
    JsonValue(double value);
    JsonValue(std::string value);
    JsonValue(std::string_view value);
    JsonValue(const char* value);
    JsonValue(JsonArray value);
    JsonValue(JsonObject value);

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // The value when it is of that kind, else null: one of std::nullptr_t, bool, int64_t,
    // double, std::string, JsonArray, JsonObject.
    template <typename T>
    const T* get() const
    {
        return std::get_if<T>(&value_);
    }
    template <typename T>
    T* get()
    {
        return std::get_if<T>(&value_);
    }

    // The value of the member named `key` when this is an object that has one; of several
    // such members the last, as the protocol's clients read them.
    const JsonValue* find(std::string_view key) const;
    JsonValue* find(std::string_view key)
    {
        return const_cast<JsonValue*>(std::as_const(*this).find(key));
    }

    bool operator==(const JsonValue& other) const;

private:
    std::variant<std::nullptr_t, bool, int64_t, double, std::string, JsonArray, JsonObject> value_;
};

struct JsonMember {
    std::string key;
    JsonValue value;

    bool operator==(const JsonMember& other) const = default;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(std::nullptr_t) {}
inline JsonValue::JsonValue(bool value) : value_(value) {}
template <std::integral T>
    requires(!std::same_as<T, bool>)
JsonValue::JsonValue(T value) : value_(static_cast<int64_t>(value))
{
}
inline JsonValue::JsonValue(double value) : value_(value) {}
inline JsonValue::JsonValue(std::string value) : value_(std::move(value)) {}
inline JsonValue::JsonValue(std::string_view value) : value_(std::string(value)) {}
inline JsonValue::JsonValue(const char* value) : value_(std::string(value)) {}
inline JsonValue::JsonValue(JsonArray value) : value_(std::move(value)) {}
inline JsonValue::JsonValue(JsonObject value) : value_(std::move(value)) {}
