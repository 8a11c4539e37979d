// json_bench [MEGABYTES] [RUNS]: the time to read a didOpen message whose text member holds a
// generated C source of MEGABYTES (default 16), beside a memcpy of the message into a buffer
// already touched (the reader's string is new, its pages faulted in). Then the time to write
// the value back. The
// source's line ends, tabs and quotes are escapes in JSON, one every few bytes; the same
// again with each of them a space shows the reading of plain runs. Medians of RUNS
// (default 21).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "json_reader.h"
#include "json_writer.h"
#include "source_gen.h"

namespace {

template <typename Run>
double medianMilliseconds(int runs, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string didOpenMessage(const std::string& text)
{
    const JsonValue message = JsonObject{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", JsonObject{{"textDocument", JsonObject{{"uri", "file:///home/user/project/big.c"},
                                                          {"languageId", "c"},
                                                          {"version", 1},
                                                          {"text", text}}}}},
    };
    return toJson(message);
}

void row(const char* what, double milliseconds, size_t bytes, double floor)
{
    std::printf("  %-34s %9.3f ms %8.2f GB/s %8.2f\n", what, milliseconds,
                static_cast<double>(bytes) / milliseconds / 1e6, milliseconds / floor);
}

void timeMessage(const char* what, const std::string& message, int runs)
{
    std::vector<char> warm(message.size(), 1);
    const double warmCopy = medianMilliseconds(runs, [&] {
        std::memcpy(warm.data(), message.data(), message.size());
        asm volatile("" : : "r"(warm.data()) : "memory");
    });
    JsonValue value;
    const double parse = medianMilliseconds(runs, [&] { value = parseJson(message).value; });
    std::string written;
    const double write = medianMilliseconds(runs, [&] {
        written.clear();
        written.shrink_to_fit();
        writeJson(value, written);
    });
    std::printf("%s: a message of %zu bytes\n", what, message.size());
    row("memcpy", warmCopy, message.size(), warmCopy);
    row("parseJson", parse, message.size(), warmCopy);
    row("writeJson into a new string", write, message.size(), warmCopy);
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 16;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    if (megabytes <= 0 || runs <= 0) {
        std::fputs("usage: json_bench [MEGABYTES] [RUNS]\n", stderr);
        return 2;
    }
    GenCounts counts;
    const std::string text = generateSource(1, static_cast<size_t>(megabytes) << 20, counts);
    const std::string message = didOpenMessage(text);
    if (parseJson(message).value.find("params")->find("textDocument")->find("text")->get<std::string>()[0] !=
        text) {
        std::fputs("json_bench: the message does not read back as its text\n", stderr);
        return 1;
    }

    std::printf("didOpen of a %ld MB source, medians of %d runs\n", megabytes, runs);
    std::printf("%-36s %12s %13s  %s\n", "", "time", "speed", "/ memcpy");
    timeMessage("source as it is", message, runs);
    std::string plain = text;
    std::replace_if(plain.begin(), plain.end(), [](char c) { return c == '\n' || c == '\t' || c == '"' || c == '\\'; },
                    ' ');
    timeMessage("no escapes: line ends etc. as spaces", didOpenMessage(plain), runs);
    return 0;
}
