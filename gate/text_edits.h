// A mended text as edits of the text it was mended from.
#pragma once

#include <string_view>
#include <vector>

#include "text_check.h"

// The edits that make `after` of `before`, where `after` is a mend of `before`: the same
// bytes but for runs of blanks, carriage returns and end-of-file marks, and a byte order mark
// at the start. One edit for each run that differs, cut to where it differs; when the texts
// are not so related, one edit of the whole text.
std::vector<TextEdit> editsBetween(std::string_view before, std::string_view after);

// `text` with the edits made; they are sorted and none overlaps another.
std::string applyEdits(std::string_view text, const std::vector<TextEdit>& edits);
