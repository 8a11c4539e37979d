// Values shown as their JSON text in the messages of failed tests.
#pragma once

#include <ostream>

#include "json_value.h"
#include "json_writer.h"

inline void PrintTo(const JsonValue& value, std::ostream* out)
{
    *out << toJson(value);
}
