// Writing a value as compact JSON text.
#pragma once

#include <string>

#include "json_value.h"

// Appends the value to out with no blanks. Strings: a quote, a backslash and every control
// byte escaped, valid UTF-8 as it is, any other byte as U+FFFD. Integers have no fraction;
// other numbers are the shortest text that reads back as the same double, and keep a
// fraction or an exponent so that they read back as a double (one that is not finite,
// which JSON cannot hold, as null).
void writeJson(const JsonValue& value, std::string& out);

std::string toJson(const JsonValue& value);
