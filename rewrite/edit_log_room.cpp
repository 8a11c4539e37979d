// The room of the rewriting passes' edit log.
#include "large_block.h"
#include "rewrite_edits.h"

namespace rewrite {

namespace {

LargeBlock room{};

}  // namespace

EditRecord* editLogRoom(size_t records)
{
    const size_t bytes = records * sizeof(EditRecord);
    if (bytes == 0)
        return nullptr;
    // What the room holds is never read again: a larger one is taken afresh, not copied.
    if (bytes > room.bytes) {
        freeLargeBlock(room);
        if (!allocLargeBlock(room, bytes, NewBytes::any))
            return nullptr;
    }
    return reinterpret_cast<EditRecord*>(room.data);
}

}  // namespace rewrite
