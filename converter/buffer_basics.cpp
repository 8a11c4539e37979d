// The cursor's rewind and its line number.
#include "src_context.h"

// Holds the source context that the code shares, and rewinds its cursor and construct state
// together, so that a new pass starts at the buffer's beginning as plain code.
SrcContext srcContext{};

void bcRewind()
{
    srcContext.cursor = srcContext.buffer;
    srcContext.langCons = LC_CODE;
    srcContext.consStart = nullptr;
    srcContext.consEnd = nullptr;
}

int32_t bcGetLine()
{
    int32_t line = 1;
    if (srcContext.cursor == nullptr)
        return line;
    for (const char* p = srcContext.buffer; p < srcContext.cursor && *p != '\0'; ++p)
        line += *p == '\n';
    return line;
}
