// The mends of a loaded text that a machine can make without changing a token: blanks before a
// line end, runs of spaces, leading blanks as tabs, carriage returns before a line feed, a byte
// order mark at the start and an end-of-file mark as the last byte.
#pragma once

#include <string>

// How leading blanks are mended: tabs in them count to the next multiple of tabColumns, and a
// rewritten run becomes one tab per `step` columns, then a space for what is left over. Where
// the two differ, a run that holds a tab is rewritten too, not only one with two spaces.
struct Indentation {
    int tabColumns;
    int step;
};

// The indentation of --tab-width=N: stops every N columns. With 0, the loaded text's own
// step (indent_step.h), tabs counting 8.
Indentation indentationOf(int tabWidth);

// Mends the loaded text in place, read by the cursor's rules through the log of its
// constructs, with its leading blanks as `indentation` says: true, with `changed` telling whether the
// mend changed it (the text and srcSize are then the mended ones, and the log is brought up
// to date with them, so that the checks of the mended text need no walk of their own). A
// place that a compiler may read otherwise than those rules (every way a compiler may read
// it: C and C++, trigraphs or none) is left as it is, and `left` then names the first such
// line and why; empty when none was left. False, the text as it was, with why in `whyNot`,
// when mending it would lose bytes: it is then not to be mended at all.
bool mendText(Indentation indentation, bool& changed, std::string& whyNot, std::string& left);
// As mendText with indentationOf(tabWidth).
bool mendText(int tabWidth, bool& changed, std::string& whyNot, std::string& left);
