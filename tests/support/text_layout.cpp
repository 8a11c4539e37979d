/*
 * Fills srcContext straight from memory, clearing the old record first and then setting the text,
 * its buffer and a destination path derived from the source path.
 */
#include "text_layout.h"

#include <cstring>

#include "src_context.h"

void layOutText(std::string_view text, const char* path, int fileNumber, int32_t capacity)
{
    resetSrcContext();
    srcContext.fileNumber = fileNumber;
    srcContext.srcPath = path;
    const auto size = static_cast<int32_t>(text.size());
    // Three characters get 6 bytes; an empty text gets 1, for its NUL.
    if (capacity == 0)
        capacity = size == 0 ? 1 : 2 * size;
    allocTextBuffer(size, capacity, "layOutText(): can't allocate dynamic memory (%d bytes).");
    if (size != 0)
        std::memcpy(srcContext.buffer, text.data(), text.size());
    const char* dot = std::strrchr(path, '.');
    // Counts the dot: "t.cpp" keeps 2 characters and becomes "t.c". Without a dot nothing is kept
    // and the path is "c".
    const size_t keep = dot == nullptr ? 0 : static_cast<size_t>(dot - path) + 1;
    // A destination that would not fit stays empty, as no loaded file has one.
    if (keep + 2 <= kMaxPathChars) {
        std::memcpy(srcContext.destPath, path, keep);
        srcContext.destPath[keep] = 'c';
        srcContext.destPath[keep + 1] = '\0';
    }
}
