// The buffer cursor: which construct the character under the cursor belongs to.
#include "buffer_cursor.h"

void bcAbortInvalidPosition()
{
    switch (srcContext.langCons) {
    case LC_LINE_COMMENT:
        abortApp("bcLocatePos(): invalid cursor position in a single-line comment.");
    case LC_BLOCK_COMMENT:
        abortApp("bcLocatePos(): invalid cursor position in a multi-line comment.");
    default:
        abortApp("bcLocatePos(): invalid cursor position in a quoted string.");
    }
}

void bcLocatePos()
{
    bcLocatePosInline();
}
