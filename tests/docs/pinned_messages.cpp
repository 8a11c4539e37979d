// Prints every pinned message as its format, one a line, after the documents that list
// it: "readme", "quillet", "lcmap", separated by commas, and a tab.
#include <cstdio>
#include <string>
#include <utility>

#include "messages.h"

int main()
{
    for (const pinned::PinnedRow& row : pinned::kPinnedRows) {
        std::string documents;
        const std::pair<unsigned, const char*> names[] = {{pinned::kReadmeRules, "readme"},
                                                          {pinned::kQuilletManual, "quillet"},
                                                          {pinned::kLcmapManual, "lcmap"}};
        for (const auto& [bit, name] : names) {
            if ((row.documents & bit) == 0)
                continue;
            if (!documents.empty())
                documents += ',';
            documents += name;
        }
        std::printf("%s\t%s\n", documents.c_str(), row.text->c_str());
    }
    return 0;
}
