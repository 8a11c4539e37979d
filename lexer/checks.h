// The first walk over the text, the checks of the text, each a full pass that changes
// nothing and reports each broken rule through reportAt; and the construct map.
#pragma once

#include "buffer_cursor.h"

// The first walk: it logs the constructs and the include words for every step after it, and
// reports nothing.
void walkConstructs();

void checkNonPrintChars();
void checkEscapedChars();
void checkExcessSpaces();
void checkDoubleQuotes();
void checkSingleQuotes();

void debugLangCons();
