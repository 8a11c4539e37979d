// The state of the file in hand that a room above the record keeps beside it. Each room
// holds its part in one object and registers the reset of that object here, once, as the
// program starts; resetSrcContext empties the record and runs every reset, so that nothing
// of one file is left for the next.
#pragma once

using FileStateReset = void (*)();

// Registers `reset` to be run by every resetSrcContext, in an order no reset may count on:
// each resets its own room's object alone. One entry stands at namespace scope
// in the file that defines the state it resets, so that the reset is registered wherever
// that state is linked in:
//     const FileStateEntry entry{[] { ... }};
class FileStateEntry {
public:
    explicit FileStateEntry(FileStateReset reset);
};
