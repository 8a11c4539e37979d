// A unified diff between two texts, as GNU diff -u writes it.
#pragma once

#include <cstdio>
#include <string_view>

// Writes the diff of before and after to `out`, with the names in its headers, three lines
// of context around each change; nothing when the texts are equal.
void writeUnifiedDiff(std::FILE* out, std::string_view before, std::string_view after,
                      const char* beforeName, const char* afterName);
