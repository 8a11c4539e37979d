// The indentation step of a text: the columns one level of nesting takes in it, found from its
// own leading blanks, for the mend to turn each level into one tab.
#pragma once

#include <cstddef>

#include "construct_spans.h"

// Tabs in leading blanks count to the next multiple of this, whatever the step.
inline constexpr int kTabColumns = 8;

// The step of the text of `size` bytes whose constructs the log holds, read from its first
// 10 000 lines: the most frequent increase of leading width, of 2 to 8 columns, from a
// non-blank line to the next one (lines
// that begin inside a comment or a literal are passed over; a lone space that ends a run after
// tabs, or is the whole run, is not counted), a tie to the smaller. With fewer than 10 such
// increases, or when the most frequent covers less than half of them, it is 8.
int indentationStepOf(const char* text, size_t size, const BcSpanLog& log);
