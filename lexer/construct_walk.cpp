// The first walk over the text, 64 characters at a time, which logs what it meets.
#include "checks.h"
#include "construct_bits.h"
#include "construct_spans.h"

// It counts the backslashes in code besides, so that checkEscapedChars, which reports them,
// need not look for them in a text that has none.
void walkConstructs()
{
    bcStartSpanLog();
    const char* const buffer = srcContext.buffer;
    size_t backslashes = 0;
    bcWalkBits<byteIs('\\'), kBcLoggedWatch>(
        [buffer, &backslashes](const BcState& state, unsigned char c) {
            if (c == '\\' && state.langCons == LC_CODE)
                ++backslashes;
            bcLogVisit(state, c, buffer);
        });
    bcCompleteSpanLog(srcContext.cursor);
    bcSpanLog.codeBackslashes = backslashes;
    bcRewind();
}
