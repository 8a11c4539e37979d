// The problems of a file, recorded instead of ending the run at the first one: the sink of
// the check modes, and the messages the problems of a run were filled with.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_sink.h"

struct Problem {
    int32_t line;    // from 1
    int32_t column;  // the byte's offset in its line, from 1
    uint32_t order;  // of its record in the file, from 0: the first reported is 0
    uint32_t message;
};

// Thrown by the record when it gives the file in hand up: either its text was refused for
// what it holds (the refusal is then the file's one problem, at line 1, column 1), or it
// could not be read or written.
struct FileEnded {
    RuleId rule;          // the rule of a refused text; RuleId::unreadableFile otherwise
    const char* cause;    // why the text was refused
    std::string message;  // why the file could not be had, without the program's name and path

    bool refused() const { return rule != RuleId::unreadableFile; }
};

// A problem as its line and message alone: what tells it from the others of its file.
struct ProblemKey {
    int32_t line;
    uint32_t message;
};

// The sink of a check: the problems of the file in hand, kept until they are taken, which
// clears the file's record for the next. While the object lives it is the sink in use, and
// the calls below act on it.
class ProblemRecord final : public FileSink {
public:
    ProblemRecord();
    ~ProblemRecord() override;
    ProblemRecord(const ProblemRecord&) = delete;
    ProblemRecord& operator=(const ProblemRecord&) = delete;

    void report(const char* place, RuleMessage message, va_list args) override;
    [[noreturn]] void refuse(RuleId rule, const char* cause, va_list args,
                             int errorNumber) override;
    [[noreturn]] void fail(const char* format, va_list args, int errorNumber) override;
    void noteLine(const char* place, int32_t line) override;
    bool judgesRegularFilesOnly() const override { return true; }

    struct State;
    static State& stateOf(ProblemRecord& record) { return *record.state_; }

private:
    std::unique_ptr<State> state_;
    FileSinkInUse inUse_;
    ProblemRecord* before_;
};

// The problems reported in the file in hand so far, in the order of the text and then of the
// reports, at most one per message on a line (the first); the file's record is cleared for
// the next.
std::vector<Problem> takeProblems();

// Until the next take, the problems of the file in hand are recorded as keys alone, in half
// the room.
void recordKeysOnly();

// The keys recorded in the file in hand, in the order of their lines, once per message on a
// line; the file's record is cleared for the next, as takeProblems clears it.
std::vector<ProblemKey> takeProblemKeys();

// A problem's message, filled, its rule (RuleId::none for a message of no rule), and the
// values filled into its format, in order. Each message is kept once for the process.
const std::string& problemMessage(uint32_t message);
RuleId problemRule(uint32_t message);
const std::vector<std::string>& problemArgs(uint32_t message);

// Fills the format as the report does, and gives each value filled in to `values` when
// there is one; false when it met an unknown placeholder.
bool fillMessage(std::string& out, const char* format, va_list args,
                 std::vector<std::string>* values = nullptr);
