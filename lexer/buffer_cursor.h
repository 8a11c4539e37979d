// The buffer cursor, inline so that the checks' per-character loops pay no call.
#pragma once

#include <cstdint>

#include "src_context.h"

// Reports a cursor that stands at or before the buffer start, or on the first
// character of the open construct: the caller broke the driving order.
[[noreturn]] void bcAbortInvalidPosition();

// True when the quote at `quote` closes the literal that opened at consStart:
// an even run of backslashes, zero included, stands right before it.
inline bool bcQuoteCloses(const char* quote)
{
    const char* p = quote - 1;
    while (p > srcContext.consStart && *p == '\\')
        --p;
    return (quote - 1 - p) % 2 == 0;
}

// The body of bcLocatePos(); the checks call it directly.
inline void bcLocatePosInline()
{
    char* const at = srcContext.cursor;
    const char c = *at;
    if (srcContext.langCons != LC_CODE) {
        if (at <= srcContext.buffer || at == srcContext.consStart)
            bcAbortInvalidPosition();
        if (at - 1 != srcContext.consEnd) {
            switch (srcContext.langCons) {
            case LC_LINE_COMMENT:
                if (c == '\n')
                    srcContext.consEnd = at;
                break;
            case LC_BLOCK_COMMENT:
                // The '*' of the opening "/*" never closes it: "/*/" stays open.
                if (c == '/' && at[-1] == '*' && at - srcContext.consStart >= 3)
                    srcContext.consEnd = at;
                break;
            case LC_DOUBLE_QUOTED:
            case LC_SINGLE_QUOTED:
                if (c == *srcContext.consStart && bcQuoteCloses(at))
                    srcContext.consEnd = at;
                break;
            default:
                break;
            }
            return;
        }
        // The construct closed on the previous character.
        srcContext.consStart = nullptr;
        srcContext.consEnd = nullptr;
        srcContext.langCons = LC_CODE;
    }
    // Every opener begins with '"', '\'' or '/', all below '0'.
    if (static_cast<unsigned char>(c) > '/')
        return;
    int32_t opened = LC_CODE;
    if (c == '/' && at[1] == '/')
        opened = LC_LINE_COMMENT;
    else if (c == '/' && at[1] == '*')
        opened = LC_BLOCK_COMMENT;
    else if (c == '"')
        opened = LC_DOUBLE_QUOTED;
    else if (c == '\'')
        opened = LC_SINGLE_QUOTED;
    if (opened != LC_CODE) {
        srcContext.consStart = at;
        srcContext.langCons = opened;
    }
}
