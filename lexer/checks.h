// The checks of the text, each a full pass that changes nothing and reports each broken
// rule through reportAt; and the construct map.
#pragma once

#include "buffer_cursor.h"

void checkNonPrintChars();
void checkEscapedChars();
void checkExcessSpaces();
void checkDoubleQuotes();
void checkSingleQuotes();

void debugLangCons();
