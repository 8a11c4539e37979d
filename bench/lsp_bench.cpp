// lsp_bench QUILLET_LSP QUILLET [RUNS]: quillet-lsp beside what it stands on, in one run.
// - A one-character didChange of a 1 MB document to its publishDiagnostics, beside the sum
//   of checkText on that text in this process and the round trip of a request of an unknown
//   method (its -32601); medians of RUNS (default 100). Then the same with a source that
//   breaks a rule on every line, whose diagnostics are a message of megabytes.
// - A didOpen of a 16 MB document to its diagnostics, beside `quillet --check` of the same
//   file (medians of 11).
// - The server's peak resident memory with 100 documents of 100 KB open, less that of an idle
//   server after initialize, beside 3 times the 10 MB of their text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server_session.h"
#include "source_gen.h"
#include "text_check.h"

// Handed to posix_spawn so that quillet runs with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The default end is evaluated at each call, so it means now. Waits on the server pass
// receivedAt() instead, which leaves the parsing of the received message out of the time.
double millisecondsSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes a copy, so the caller's order survives the sort. `times` must not be empty. An even count
// gives the upper of the two middle values: of 100 times, times[50], the 51st smallest.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Without an id the message is a notification in JSON-RPC, so no answer may be awaited for it.
JsonValue notification(const char* method, JsonValue params)
{
    return JsonObject{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

JsonValue position(int64_t line, int64_t character)
{
    return JsonObject{{"line", line}, {"character", character}};
}

// Has to come first on a new session: the protocol wants the answer to initialize before the
// client sends anything else.
void initialize(ServerSession& server)
{
    server.send(JsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                           {"params", JsonObject{{"processId", nullptr}, {"rootUri", nullptr},
                                                 {"capabilities", JsonObject{}}}}});
    server.awaitAnswer(1);
    server.send(notification("initialized", JsonObject{}));
}

// Opens the document and waits for its diagnostics; the milliseconds from the first byte
// sent to the last byte of the diagnostics received.
double openDocument(ServerSession& server, const std::string& uri, const std::string& text)
{
    // Built before the clock starts, so that writing megabytes of text as JSON is not counted.
    const std::string framed = ServerSession::frame(notification(
        "textDocument/didOpen", JsonObject{{"textDocument", JsonObject{{"uri", uri},
                                                                       {"languageId", "c"},
                                                                       {"version", 1},
                                                                       {"text", text}}}}));
    const auto start = Clock::now();
    server.sendFrame(framed);
    // The 1 is the version sent in the didOpen; diagnostics of another document or version are
    // passed over.
    server.awaitNotification("textDocument/publishDiagnostics", uri, 1);
    return millisecondsSince(start, server.receivedAt());
}

// Waits for nothing. Whatever the server publishes in return stays in the stream, and a later
// await drops it unless it carries the very uri and version sought.
void closeDocument(ServerSession& server, const std::string& uri)
{
    server.send(notification("textDocument/didClose",
                             JsonObject{{"textDocument", JsonObject{{"uri", uri}}}}));
}

// Medians of `runs` changes of one character at the text's end (a character added, then
// taken away again), each to its diagnostics.
double changeToDiagnostics(ServerSession& server, const std::string& text, int runs)
{
    const std::string uri = "file:///bench/change.c";
    openDocument(server, uri, text);
    const auto lastLine = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Even runs insert x at the empty range 0 to 0, odd runs replace the range 0 to 1 with
        // nothing. The document is thus never more than one character longer than `text`.
        const bool add = run % 2 == 0;
        // The didOpen used version 1, so the changes count up from 2. A number of its own for each
        // change is what ties the diagnostics awaited below to this change and not to an earlier
        // one.
        const int64_t version = run + 2;
        const JsonValue change = JsonObject{
            {"range", JsonObject{{"start", position(lastLine, 0)}, {"end", position(lastLine, add ? 0 : 1)}}},
            {"text", add ? "x" : ""}};
        const std::string framed = ServerSession::frame(notification(
            "textDocument/didChange", JsonObject{{"textDocument", JsonObject{{"uri", uri}, {"version", version}}},
                                                 {"contentChanges", JsonArray{change}}}));
        const auto start = Clock::now();
        server.sendFrame(framed);
        server.awaitNotification("textDocument/publishDiagnostics", uri, version);
        times.push_back(millisecondsSince(start, server.receivedAt()));
    }
    closeDocument(server, uri);
    return median(times);
}

double checkInMemory(const std::string& text, int runs)
{
    std::vector<double> times;
    size_t problems = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        problems += checkText(text, "/bench/change.c", CheckSettings{}).size();
        times.push_back(millisecondsSince(start));
    }
    // Makes the compiler treat the sum as used, so that it can't drop the checks as work without
    // effect.
    asm volatile("" : : "r"(problems) : "memory");
    return median(times);
}

// The server has no document to check for such a request, so the time is that of the pipes, the
// framing and the dispatch. awaitAnswer goes by the id alone and so takes an error as well as a
// result.
double unknownMethodRoundTrip(ServerSession& server, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // Ids from 100 up stay clear of the 1 of initialize.
        const int64_t id = 100 + run;
        const std::string framed =
            ServerSession::frame(JsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "quillet/noSuchMethod"}});
        const auto start = Clock::now();
        server.sendFrame(framed);
        server.awaitAnswer(id);
        times.push_back(millisecondsSince(start, server.receivedAt()));
    }
    return median(times);
}

// The time runs from before the spawn to the exit of the process, so it includes starting quillet
// and reading the file.
double timeCheckRun(const char* quillet, const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams are discarded, so no terminal or pipe slows the run.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char check[] = "--check";
    char* argv[] = {const_cast<char*>(quillet), check, const_cast<char*>(path.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, quillet, &actions, nullptr, argv, environ) != 0) {
        std::perror(quillet);
        std::exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    const double took = millisecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return took;
}

// An empty target marks a plain measurement: no verdict is printed and `met` is ignored.
void row(const char* measure, double value, const char* unit, const char* target, bool met)
{
    std::printf("  %-66s %10.3f %-3s %-10s %s\n", measure, value, unit, target,
                target[0] == '\0' ? "" : met ? "met" : "MISSED");
}

// One server serves both the changes and the round trips, and ends when the session goes out of
// scope.
void timeChanges(const char* server, const char* what, const std::string& text, int runs)
{
    ServerSession session(server);
    initialize(session);
    const double change = changeToDiagnostics(session, text, runs);
    const double roundTrip = unknownMethodRoundTrip(session, runs);
    const double check = checkInMemory(text, runs);
    std::printf("%s (%zu bytes), medians of %d:\n", what, text.size(), runs);
    row("didChange of one character to publishDiagnostics", change, "ms", "", true);
    row("checkText of the text", check, "ms", "", true);
    row("round trip of an unknown method's -32601", roundTrip, "ms", "", true);
    // With a change of 6 ms, a check of 3 ms and a round trip of 1 ms this is 6 / 4 = 1.5, which
    // meets the target.
    const double ratio = change / (check + roundTrip);
    row("didChange to diagnostics / (checkText + round trip)", ratio, "", "<= 2", ratio <= 2);
}

void timeOpen(const char* server, const char* quillet, int runs)
{
    GenCounts counts;
    const std::string text = generateSource(16, size_t{16} << 20, counts);
    // The process id in the name keeps two benchmarks running at once out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("lsp_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "big.c").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // quillet reads it.
    std::ofstream(path, std::ios::binary) << text;
    ServerSession session(server);
    initialize(session);
    std::vector<double> opens;
    std::vector<double> checks;
    for (int run = 0; run < runs; ++run) {
        // A new uri for each run, such as one ending in big.c0.c, makes each open that of a
        // document not seen before. No file of that name is written; the text travels in the
        // message.
        const std::string uri = "file://" + path + std::to_string(run) + ".c";
        opens.push_back(openDocument(session, uri, text));
        closeDocument(session, uri);
        // Taken in turn with the opens, so that a machine growing slower or faster during the runs
        // affects both medians.
        checks.push_back(timeCheckRun(quillet, path));
    }
    std::filesystem::remove_all(folder);
    std::printf("didOpen of a 16 MB source (%zu bytes), medians of %d:\n", text.size(), runs);
    row("didOpen to publishDiagnostics", median(opens), "ms", "", true);
    row("quillet --check of the file", median(checks), "ms", "", true);
    const double ratio = median(opens) / median(checks);
    row("didOpen to diagnostics / quillet --check", ratio, "", "<= 2", ratio <= 2);
}

// Uses two servers, because a peak never falls: the idle figure comes from one that has opened
// nothing.
void measureMemory(const char* server)
{
    ServerSession idle(server);
    initialize(idle);
    const long idleKib = idle.peakKib();
    // Ends the idle server before the second one starts. The peak must be read before this, while
    // the process still exists.
    idle.close();
    ServerSession session(server);
    initialize(session);
    size_t bytes = 0;
    for (int document = 0; document < 100; ++document) {
        GenCounts counts;
        // Seeds 100 to 199, one for each document.
        const std::string text = generateSource(static_cast<uint64_t>(100 + document), 100 * 1024, counts);
        bytes += text.size();
        // Waiting for the diagnostics means the server has handled each document before the peak
        // is read.
        openDocument(session, "file:///bench/open" + std::to_string(document) + ".c", text);
    }
    // The peak also counts memory held only for a while, such as during the reading of a message,
    // and not just what the open documents keep.
    const long peakKib = session.peakKib();
    const double textMb = static_cast<double>(bytes) / (1 << 20);
    // KiB / 1024 and bytes / 2^20 are the same unit, so the two can be divided. Growth of 25 for
    // 10 of text gives 2.5, within the target of 3.
    const double grownMb = static_cast<double>(peakKib - idleKib) / 1024;
    std::printf("100 documents of 100 KB open (%.1f MB of text):\n", textMb);
    row("peak resident memory of an idle server after initialize", static_cast<double>(idleKib) / 1024, "MB", "", true);
    row("peak resident memory with the documents open", static_cast<double>(peakKib) / 1024, "MB", "", true);
    row("growth / text", grownMb / textMb, "", "<= 3", grownMb <= 3 * textMb);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which the check below refuses along with negative
    // counts.
    const int runs = argc > 3 ? std::atoi(argv[3]) : 100;
    if ((argc != 3 && argc != 4) || runs <= 0) {
        std::fputs("usage: lsp_bench QUILLET_LSP QUILLET [RUNS]\n", stderr);
        return 2;
    }
    GenCounts counts;
    timeChanges(argv[1], "a 1 MB source", generateSource(1, size_t{1} << 20, counts), runs);
    int64_t lines = 0;
    timeChanges(argv[1], "a 1 MB source with a blank ending every line",
                generateBlankEndedSource(1, size_t{1} << 20, lines), runs);
    // RUNS does not apply here; the count is fixed at 11.
    timeOpen(argv[1], argv[2], 11);
    measureMemory(argv[1]);
    return 0;
}
