// The character checks: the character set, backslashes, blanks.
#include "src_context.h"

void checkNonPrintChars() {}
void checkEscapedChars() {}
void checkExcessSpaces() {}
