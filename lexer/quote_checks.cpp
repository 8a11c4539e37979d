// The quoted literal checks.
#include "src_context.h"

void checkDoubleQuotes() {}
void checkSingleQuotes() {}
