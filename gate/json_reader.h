// Reading a JSON text (RFC 8259) into a value.
#pragma once

#include <cstddef>
#include <string_view>

#include "json_string_reader.h"
#include "json_value.h"

// Arrays and objects nest at most this deep: the reader descends by recursion, and a
// protocol message needs far fewer levels.
inline constexpr int kMaxJsonDepth = 64;

struct JsonError {
    size_t offset;       // of the byte where the text stops being JSON
    const char* reason;  // a few words, for a log
};

struct JsonReading {
    JsonValue value;  // null when the text is not JSON
    bool ok;
    JsonError error;  // when not ok
};

// The one value the text holds, with blanks around it. Strings come out as UTF-8: a byte
// that is no part of a valid sequence, or an escaped surrogate without its other half,
// reads as U+FFFD. A text nested deeper than kMaxJsonDepth is refused.
JsonReading parseJson(std::string_view text);
// The same, its strings decoded in the room of `scratch`, kept from one reading to the next
// so that a reader of many large texts makes it once.
JsonReading parseJson(std::string_view text, StringScratch& scratch);
