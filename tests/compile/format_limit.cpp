// Compiles only while the message fits the report: built once with a message of 255
// characters, which must compile, and once with TOO_LONG, 256 characters, which must not.
#include "src_context.h"

#define TEN "0123456789"
#define HUNDRED TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN

void reportAMessage()
{
#if defined(TOO_LONG)
    abortApp(HUNDRED HUNDRED TEN TEN TEN TEN TEN "012345");
#else
    abortApp(HUNDRED HUNDRED TEN TEN TEN TEN TEN "01234");
#endif
}
