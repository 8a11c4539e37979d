// The record's instance, and the version of its text.
#include "src_context.h"

SrcContext srcContext{};

namespace {

uint64_t version = 0;

}  // namespace

uint64_t textVersion()
{
    return version;
}

char* changeText()
{
    ++version;
    return srcContext.buffer;
}
