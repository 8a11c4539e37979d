#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "construct_bits.h"
#include "random_texts.h"
#include "src_context.h"
#include "test_support.h"
#include "walk_events.h"

// Printed in failures; found by argument lookup beside the types.
std::ostream& operator<<(std::ostream& out, const WalkEvent& event)
{
    const char* const kinds[] = {"opens", "closes", "watched"};
    return out << kinds[event.kind] << " " << event.langCons << " at " << event.at;
}

std::ostream& operator<<(std::ostream& out, const WalkSeen& seen)
{
    out << "{";
    for (const WalkEvent& event : seen.events)
        out << event << "; ";
    return out << "end at " << seen.cursor << " in " << seen.langCons << " from "
               << seen.consStart << " to " << seen.consEnd << "}";
}

namespace {

// The text after `padding` characters 'x', so that its first character stands there;
// after `lead` and the padding when one is given.
std::string at(size_t padding, const char* text, const char* lead = "")
{
    std::string laid(lead);
    laid.append(padding, 'x');
    return laid.append(text, std::strlen(text));
}

std::string withNul(const char* text, size_t size)
{
    return std::string(text, size);
}

// The walk with every vector type this processor has sees on the laid-out text what
// the cursor sees driven on every character.
void expectWalkAsCursor()
{
    const WalkSeen expected = walkSeenByCursor();
    for (const WalkChars chars : {WalkChars::plain, WalkChars::base, WalkChars::wide}) {
        WalkSeen seen;
        if (walkSeenByBits(chars, seen)) {
            EXPECT_EQ(seen, expected) << "vectors " << static_cast<int>(chars);
        }
    }
}

}  // namespace

// The escaped characters of a row of blocks, by the definition: after an odd run of
// backslashes, the run counted over the whole row, across the blocks' edges.
TEST(BcEscapedChars, AreTheCharactersAfterAnOddRunOfBackslashes)
{
    std::vector<std::string> rows = {"a\\\\\\\"b\\\\\"", std::string(64, '\\') + "\"",
                                     std::string(63, '\\') + "\"", std::string(65, '\\') + "\"",
                                     std::string(128, '\\') + "\\\""};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 2000; ++round) {
        std::string row(64 * 3, 'a');
        // Mostly backslashes, so that runs of every length meet the edges.
        for (char& c : row)
            c = pick(random) < 7 ? '\\' : pick(random) < 5 ? '"' : 'a';
        rows.push_back(row);
    }
    for (std::string row : rows) {
        SCOPED_TRACE(row);
        row.resize((row.size() + 63) / 64 * 64, 'a');
        uint64_t carry = 0;
        size_t run = 0;
        for (size_t start = 0; start < row.size(); start += 64) {
            uint64_t backslashes = 0;
            uint64_t expected = 0;
            for (size_t i = 0; i < 64; ++i) {
                if (run % 2 == 1)
                    expected |= uint64_t{1} << i;
                const bool backslash = row[start + i] == '\\';
                backslashes |= uint64_t{backslash} << i;
                run = backslash ? run + 1 : 0;
            }
            ASSERT_EQ(bcEscapedChars(backslashes, carry), expected) << "block at " << start;
        }
    }
}

// The places where the classes of a block meet their limits: the edges of blocks, the
// closers that overlap their openers, runs of backslashes, the end of the text.
TEST(BcBitWalk, SeesWhatTheCursorSeesAtEveryEdge)
{
    const struct {
        std::string text;
        char spareFill;  // what the buffer's spare room holds instead of NULs, or 0
    } rows[] = {
        {"\"/*/\"", 0},
        {"/*/ */x", 0},
        {"/*/", 0},
        {"/**/x/*", 0},
        {"'\\\\'x'", 0},
        {"'\\''\"\\\"\"", 0},
        {"\"a\"\"b\"''", 0},
        {"// a\\\nb\\", 0},
        {"x\\y#include <a>\n#define \"#\\\\\"#", 0},
        {"/\n/ /*// */ //* x\n*/", 0},
        {withNul("a\"b\0\"c", 6), 0},
        {withNul("\0//", 3), 0},
        {"\xff\x80/\x01*/\\", 0},
        {"", 0},
        {"\"ab", 'a'},
        {"\"ab", '"'},
        {at(64 - 3, "//\n"), 'x'},
        {at(64 - 1, "/"), '/'},
        {at(64 - 1, "/"), '*'},
        // Runs of backslashes that cross a block's edge.
        {at(61, "\\\\\\\"x\"/", "\""), 0},
        {at(61, "\\\\\"x\"/", "\""), 0},
        {at(62, "\\\"x\"/", "\""), 0},
        {at(62, "\\\\\\\\'x'", "'"), 0},
        {at(126, "\\\\\\\"x\"/", "\""), 0},
        // Openers and closers at a block's last character.
        {at(63, "//c\nx"), 0},
        {at(63, "/*c*/x"), 0},
        {at(63, "/x/"), 0},
        {at(63, "\"x\""), 0},
        {at(61, "*/x", "/*"), 0},
        {at(62, "/*/ */"), 0},
        {at(63, "/*/x*/"), 0},
        {at(61, "/*/x*/"), 0},
        {at(61, "\n\\", "//"), 0},
        {at(63, "#include"), 0},
        {at(63, "\"") + withNul("\0\"", 2), 0},
        {at(64, ""), 0},
        {at(64, "\"x"), 0},
        {at(128, ""), 'x'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.text));
        loadText(row.text);
        if (row.spareFill != 0) {
            // No NUL in the buffer but the byte after it, which the cursor reads after an
            // opener's first character.
            --srcContext.bufferSize;
            const size_t size = row.text.size();
            std::memset(srcContext.buffer + size, row.spareFill,
                        static_cast<size_t>(srcContext.bufferSize) - size);
        }
        expectWalkAsCursor();
        unloadText();
    }
}

// On random texts dense in the table's marks, backslashes, NULs and hashes.
TEST(BcBitWalk, SeesWhatTheCursorSeesOnRandomTexts)
{
    const std::string alphabet = randomTextAlphabet() + "\\\\##" + std::string(1, '\0');
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> length(0, 400);
    std::uniform_int_distribution<int> nulEvery(0, 3);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(random), ' ');
        // A quarter of the texts hold NULs: the rest runs to the end.
        const bool nuls = nulEvery(random) == 0;
        for (char& c : text)
            do
                c = alphabet[pick(random)];
            while (!nuls && c == '\0');
        SCOPED_TRACE(testing::PrintToString(text));
        loadText(text);
        expectWalkAsCursor();
        unloadText();
        if (HasFailure())
            return;
    }
}
