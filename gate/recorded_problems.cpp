// The problems a baseline records.
#include "recorded_problems.h"

#include <algorithm>
#include <cstring>

namespace {

// How many keys ahead a slot is asked for: enough to cover a miss of the cache.
constexpr size_t kAhead = 16;

// The keys added at a time: few enough that their slots stay in the cache.
constexpr size_t kKeysAtOnce = 4096;

// Odd constants of mixed bits.
constexpr uint64_t kMix[] = {0xa0761d6478bd642fu, 0xe7037ed1a0b428dbu, 0x8ebc6af09c88c6e3u,
                             0x589965cc75374cc3u, 0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu};

// The 64 bits of a 128-bit product folded into one another.
uint64_t folded(uint64_t a, uint64_t b)
{
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t wordAt(const char* at, size_t bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, at, bytes);
    return word;
}

// Two hashes of the text, 16 bytes a step, each lane folding a product of the words with its
// state. A lane forgets its state only at a word equal to one of the constants, which only a
// text made to do so holds, and never both lanes at one word.
void hashText(std::string_view text, uint64_t& first, uint64_t& second)
{
    uint64_t a = text.size() ^ kMix[0];
    uint64_t b = text.size() ^ kMix[1];
    const char* const data = text.data();
    size_t i = 0;
    for (; i + 16 <= text.size(); i += 16) {
        const uint64_t low = wordAt(data + i, 8);
        const uint64_t high = wordAt(data + i + 8, 8);
        a = folded(low ^ a ^ kMix[2], high ^ kMix[3]);
        b = folded(high ^ b ^ kMix[4], low ^ kMix[5]);
    }
    // An empty text may have no bytes at all to point to.
    const size_t rest = text.size() - i;
    const uint64_t low = rest == 0 ? 0 : wordAt(data + i, std::min<size_t>(rest, 8));
    const uint64_t high = rest > 8 ? wordAt(data + i + 8, rest - 8) : 0;
    first = folded(folded(low ^ a ^ kMix[2], high ^ kMix[3]) ^ kMix[4], kMix[5]);
    second = folded(folded(high ^ b ^ kMix[4], low ^ kMix[5]) ^ kMix[0], kMix[1]);
}

}  // namespace

RecordedProblems::Slot RecordedProblems::slotFor(const RecordedKey& key)
{
    uint64_t first = 0;
    uint64_t second = 0;
    hashText(key.text, first, second);
    const uint64_t where = (uint64_t{key.file} << 32 | (key.rule & 0xffffffffu)) ^ kMix[2];
    const uint64_t hash = folded(first ^ where, kMix[3]);
    return Slot{hash == 0 ? 1 : hash, static_cast<uint32_t>(second ^ (second >> 32)), key.count};
}

RecordedProblems::Slot& RecordedProblems::slotOf(const Slot& key)
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.hash == 0 || (slot.hash == key.hash && slot.check == key.check))
            return slot;
    }
}

// The slot of a key is asked for some keys ahead of its use.
template <typename Each>
void RecordedProblems::eachAsked(Each each)
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < asked_.size(); ++i) {
        if (i + kAhead < asked_.size())
            __builtin_prefetch(&slots_[asked_[i + kAhead].hash & mask]);
        each(i, slotOf(asked_[i]));
    }
}

void RecordedProblems::reserve(size_t more)
{
    // At most 70% of the slots taken, so that a probe ends soon.
    size_t count = slots_.empty() ? 16 : slots_.size();
    while (count * 7 < (keys_ + more) * 10)
        count *= 2;
    if (count == slots_.size())
        return;
    std::vector<Slot> old(count, Slot{0, 0, 0});
    old.swap(slots_);
    for (const Slot& slot : old)
        if (slot.hash != 0)
            slotOf(slot) = slot;
}

void RecordedProblems::add(const RecordedKey& key)
{
    asked_.push_back(slotFor(key));
    askedFiles_.push_back(key.file);
    if (key.file >= left_.size())
        left_.resize(key.file + 1, 0);
    if (asked_.size() == kKeysAtOnce)
        addingDone();
}

void RecordedProblems::addingDone()
{
    reserve(asked_.size());
    eachAsked([&](size_t i, Slot& slot) {
        const Slot& key = asked_[i];
        if (slot.hash == 0) {
            slot = key;
            slot.count = 0;
            ++keys_;
        }
        // A count beyond what a file can hold is of no use; it stays below the type's limit.
        const int32_t before = slot.count;
        slot.count = static_cast<int32_t>(
            std::min<long long>(static_cast<long long>(before) + key.count, INT32_MAX));
        left_[askedFiles_[i]] += slot.count - before;
    });
    asked_.clear();
    askedFiles_.clear();
}

void RecordedProblems::useUp(const std::vector<RecordedKey>& keys, std::vector<char>& matched)
{
    matched.assign(keys.size(), 0);
    if (slots_.empty())
        return;
    asked_.clear();
    for (const RecordedKey& key : keys)
        asked_.push_back(slotFor(key));
    eachAsked([&](size_t i, Slot& slot) {
        if (slot.hash == 0 || slot.count == 0)
            return;
        --slot.count;
        --left_[keys[i].file];
        matched[i] = 1;
    });
    asked_.clear();
}

long long RecordedProblems::left(uint32_t file) const
{
    return file < left_.size() ? left_[file] : 0;
}
