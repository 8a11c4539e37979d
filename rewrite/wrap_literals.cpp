// The literal wrapping pass.
#include "src_context.h"

void wrapQuotedStrings() {}
