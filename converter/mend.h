// The mends of a loaded text that a machine can make without changing a token: blanks before a
// line end, runs of spaces, leading blanks as tabs, carriage returns before a line feed, a byte
// order mark at the start and an end-of-file mark as the last byte.
#pragma once

#include <string>

// Mends the loaded text, read by the cursor's rules through the log of its constructs, with
// tab stops every tabWidth columns: true with the mended text in `mended` (the same as the text
// when there is nothing to mend). False with why in `whyNot` when the text is not read with
// certainty, or mending it would lose bytes: it is then not to be mended at all.
bool mendText(int tabWidth, std::string& mended, std::string& whyNot);
