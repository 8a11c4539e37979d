// Prints the pinned message of every rule, one a line, as its format: %d stands for a
// number.
#include <cstdio>

#include "messages.h"

int main()
{
    for (const pinned::RuleMessage& message : pinned::kRuleMessages)
        std::printf("%s\n", message.text->c_str());
    return 0;
}
