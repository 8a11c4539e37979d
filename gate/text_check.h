// The one check of a text in memory, and the mends of a text as edits: what --check, --diff,
// --fix, the fuzz target and the language server call. Neither leaves any state behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mend.h"
#include "problems.h"
#include "rule_id.h"

// What changes a verdict or a mend besides the text.
struct CheckSettings {
    // Leading blanks of the mend: stops every tabWidth columns; 0, the text's own step.
    int tabWidth = 0;
    // The bytes are judged as this platform's text mode reads a file, as --check reads one: on
    // Windows a text that holds CR LF or a Ctrl-Z is then refused for what it holds.
    bool textMode = false;
};

// A problem of a text, as --check reports it.
struct FoundProblem {
    RuleId rule;
    int32_t offset;  // of the character reported, in the text as given, from 0
    int32_t line;    // from 1, counting line feeds only, as --check prints it
    int32_t column;  // the byte's offset in its line, from 1
    std::string message;            // filled, as the report prints it
    std::vector<std::string> args;  // the values filled into the rule's format, in order
    const char* cause;              // why a text was refused for what it holds; null if not
};

// Every problem of `text`, judged under `name`: a source's path, whose rules apply to it (a
// dot, its length), or null for a text of no path, judged by its content alone. In the order
// --check reports them. A name that no source may have gives one problem of rule
// unreadableFile, whose message says why.
std::vector<FoundProblem> checkText(std::string_view text, const char* name,
                                    const CheckSettings& settings);

// One change of a text: `length` bytes at `offset` give way to `replacement`.
struct TextEdit {
    int32_t offset;
    int32_t length;
    std::string replacement;
};

struct TextMends {
    // Sorted, none overlapping or touching another, each as small as it can be; offsets into
    // the text as given. Empty when the mend changes nothing.
    std::vector<TextEdit> edits;
    std::string mended;  // the text with every edit made
    // The notes --fix gives of the text: why it was not mended at all, and the first place
    // left as it is with why; empty for none.
    std::string whyNot;
    std::string left;
};

// What --fix makes of `text` judged under `name` (as checkText).
TextMends mendTextAsEdits(std::string_view text, const char* name, const CheckSettings& settings);

// The problems of the text in the record, as --check finds them: the checks, then what the line
// comment pass would refuse. For the modes that load a file themselves.
std::vector<Problem> problemsOfLoadedText();

// The mend of the text in the record, as --fix makes it.
struct LoadedMend {
    std::vector<ProblemKey> checked;  // the keys of the checks' problems before the mend
    Indentation indentation;
    bool mendable;  // false: nothing was mended, and whyNot says why
    bool changed;
    std::string whyNot;
    std::string left;  // the first place left as it is, and why; empty for none
};
// With leading blanks as --tab-width=tabWidth says (0: the text's own step).
LoadedMend mendLoadedText(int tabWidth);
