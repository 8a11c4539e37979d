// The problems a baseline records, by their keys (the file, the rule and the line's text),
// each with the number of problems it may still match. A key is held as 96 bits of two hashes
// of it, not as its text: that two keys of a run agree there is as likely as a fault of the
// memory, and a slot of 16 bytes is all a key takes, so that the file's text need not be
// kept and the table stays small. The table is filled and asked a few thousand keys at a
// time, each slot asked for some keys ahead of its use, so that a file of a problem a line
// goes at the pace of the memory, not of its latency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A problem's key: the file's number, its rule (an index in kRules, or kNoRule) and its line's
// text; `count` problems of it.
struct RecordedKey {
    uint32_t file;
    size_t rule;
    std::string_view text;
    int count;
};

class RecordedProblems {
public:
    // Readies room for `more` keys besides those added.
    void reserve(size_t more);

    // Records the key, whose text need not outlive the call; it is found once addingDone
    // is called.
    void add(const RecordedKey& key);
    void addingDone();

    // For each key (their counts aside) whose problem is recorded and left, uses one up and
    // sets its byte of `matched` to 1; the others to 0.
    void useUp(const std::vector<RecordedKey>& keys, std::vector<char>& matched);

    // The problems recorded for the file that no useUp took.
    long long left(uint32_t file) const;

private:
    struct Slot {
        uint64_t hash;  // 0 for an empty slot: no key hashes to 0
        uint32_t check;
        int32_t count;
    };

    static Slot slotFor(const RecordedKey& key);
    // The slot of the key, or the empty slot where it would go.
    Slot& slotOf(const Slot& key);
    // Calls `each` with the number of each slot of asked_ and the table's slot of its key.
    template <typename Each>
    void eachAsked(Each each);

    std::vector<Slot> slots_;
    size_t keys_ = 0;
    std::vector<long long> left_;  // by file
    std::vector<Slot> asked_;      // the keys in hand, as slots
    std::vector<uint32_t> askedFiles_;
};
