// The buffer cursor's operations on the record.
#include "buffer_cursor.h"

void bcRewind()
{
    srcContext.cursor = srcContext.buffer;
    srcContext.langCons = LC_CODE;
    srcContext.consStart = nullptr;
    srcContext.consEnd = nullptr;
}

int32_t bcGetLine()
{
    return lineOfPlace(srcContext.cursor);
}

void bcAbortInvalidPosition(BcState state)
{
    bcStoreState(state);
    switch (state.langCons) {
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
    // Plain code goes on unless the character may open a construct.
    const auto c = static_cast<unsigned char>(*srcContext.cursor);
    if (srcContext.langCons == LC_CODE && (kBcWakes[c] & 1u << LC_CODE) == 0)
        return;
    BcState state = bcLoadState();
    bcStep(state, srcContext.buffer);
    bcStoreState(state);
}
