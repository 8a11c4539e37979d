// The mends of a loaded text that a machine can make without changing a token: blanks before a
// line end, runs of spaces, leading blanks as tabs, carriage returns before a line feed, a byte
// order mark at the start and an end-of-file mark as the last byte.
#pragma once

#include <string>

// Mends the loaded text in place, read by the cursor's rules through the log of its
// constructs, with tab stops every tabWidth columns: true, with `changed` telling whether the
// mend changed it (the text and srcSize are then the mended ones, and the log is brought up
// to date with them, so that the checks of the mended text need no walk of their own). A
// place that a compiler may read otherwise than those rules (every way a compiler may read
// it: C and C++, trigraphs or none) is left as it is, and `left` then names the first such
// line and why; empty when none was left. False, the text as it was, with why in `whyNot`,
// when mending it would lose bytes: it is then not to be mended at all.
bool mendText(int tabWidth, bool& changed, std::string& whyNot, std::string& left);
