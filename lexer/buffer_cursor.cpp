// The buffer cursor: which construct the character under the cursor belongs to.
#include "src_context.h"

void bcLocatePos() {}
