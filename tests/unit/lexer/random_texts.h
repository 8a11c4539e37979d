// Random texts dense in the characters that open and close constructs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

#include "buffer_cursor.h"

// Letters, blanks, backslashes and line feeds, then the opener and the closer of every
// construct of the cursor's table: a construct added there is met at once.
inline std::string randomTextAlphabet()
{
    std::string alphabet = "aaaa  \\\n\t";
    for (const BcConstruct& construct : kBcConstructs)
        alphabet += std::string(construct.opener) + construct.closer;
    return alphabet;
}

// Calls check(text) on 3000 texts of up to 300 characters, each one traced.
template <typename Check>
void forRandomTexts(unsigned seed, Check check)
{
    const std::string alphabet = randomTextAlphabet();
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<size_t> length(0, 300);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(random), ' ');
        for (char& c : text)
            c = alphabet[pick(random)];
        SCOPED_TRACE(testing::PrintToString(text));
        check(text);
    }
}
