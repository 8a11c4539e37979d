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
    abortApp(bcConstructOf(state.langCons).invalidPosition);
}

void bcLocatePos()
{
    // Plain code goes on unless the character may open a construct.
    const auto c = static_cast<unsigned char>(*srcContext.cursor);
    if (srcContext.langCons == LC_CODE && !bcWakes(c, LC_CODE))
        return;
    BcState state = bcLoadState();
    bcStep(state, srcContext.buffer);
    bcStoreState(state);
}
