// The construct map dump.
#include "src_context.h"

void debugLangCons() {}
