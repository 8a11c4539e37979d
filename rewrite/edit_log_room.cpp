// The room of the line comment pass's plan.
#include "file_state.h"
#include "large_block.h"
#include "rewrite_edits.h"

namespace rewrite {

namespace {

// The room's state of the file in hand.
LargeBlock room{};

const FileStateEntry roomEntry{[] { freeLargeBlock(room); }};

}  // namespace

uint8_t* editCodeRoom(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // What the room holds is never read again: a larger one is taken afresh, not copied.
    if (bytes > room.bytes) {
        freeLargeBlock(room);
        if (!allocLargeBlock(room, bytes, NewBytes::any))
            return nullptr;
    }
    return reinterpret_cast<uint8_t*>(room.data);
}

}  // namespace rewrite
