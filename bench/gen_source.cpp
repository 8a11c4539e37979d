// gen_source: writes generated C sources and prints what quillet will add to them.
//
//   gen_source --bytes N [--seed S] OUT            one file
//   gen_source --bytes N [--seed S] --files K DIR  K files DIR/unit_001.cpp ..., seeds S, S+1, ...
//
// Prints one line of key=value counts, summed over the files. With --blank-ends, every line
// ends with a space before its line feed, which breaks a rule on every line; the counts are
// then the bytes and the lines, each line one report of quillet --check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "source_gen.h"

namespace {

[[noreturn]] void usage()
{
    std::fputs("usage: gen_source --bytes N [--seed S] [--files K] [--blank-ends] OUT\n", stderr);
    std::exit(2);
}

uint64_t parseNumber(const char* text)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
        usage();
    return value;
}

void writeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void addCounts(GenCounts& total, const GenCounts& part)
{
    total.bytes += part.bytes;
    total.commentGroups += part.commentGroups;
    total.blankEndedGroups += part.blankEndedGroups;
    total.literals += part.literals;
    total.includeLiterals += part.includeLiterals;
    total.commentLiterals += part.commentLiterals;
}

std::string unitPath(const std::string& dir, uint64_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/unit_%03llu.cpp", static_cast<unsigned long long>(number));
    return dir + name;
}

// The sources that break a rule on every line; prints their bytes and lines.
void writeBlankEnded(const std::string& out, uint64_t bytes, uint64_t seed, uint64_t files)
{
    int64_t totalBytes = 0;
    int64_t totalLines = 0;
    int64_t lines = 0;
    for (uint64_t n = 1; n <= (files == 0 ? 1 : files); ++n) {
        const std::string text = generateBlankEndedSource(seed + n - 1, bytes, lines);
        writeFile(files == 0 ? out : unitPath(out, n), text);
        totalBytes += static_cast<int64_t>(text.size());
        totalLines += lines;
    }
    std::printf("bytes=%lld lines=%lld\n", static_cast<long long>(totalBytes),
                static_cast<long long>(totalLines));
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t bytes = 0;
    uint64_t seed = 1;
    uint64_t files = 0;
    bool blankEnds = false;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--bytes") == 0 && hasValue)
            bytes = parseNumber(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
            seed = parseNumber(argv[++i]);
        else if (std::strcmp(argv[i], "--files") == 0 && hasValue)
            files = parseNumber(argv[++i]);
        else if (std::strcmp(argv[i], "--blank-ends") == 0)
            blankEnds = true;
        else if (out == nullptr && argv[i][0] != '-')
            out = argv[i];
        else
            usage();
    }
    if (bytes == 0 || out == nullptr)
        usage();

    if (blankEnds) {
        writeBlankEnded(out, bytes, seed, files);
        return 0;
    }
    GenCounts total;
    GenCounts counts;
    if (files == 0) {
        writeFile(out, generateSource(seed, bytes, counts));
        addCounts(total, counts);
    } else {
        for (uint64_t n = 1; n <= files; ++n) {
            writeFile(unitPath(out, n), generateSource(seed + n - 1, bytes, counts));
            addCounts(total, counts);
        }
    }
    std::printf("bytes=%lld groups=%lld blank_ended_groups=%lld literals=%lld "
                "include_literals=%lld comment_literals=%lld expected_bytes=%lld\n",
                static_cast<long long>(total.bytes), static_cast<long long>(total.commentGroups),
                static_cast<long long>(total.blankEndedGroups),
                static_cast<long long>(total.literals),
                static_cast<long long>(total.includeLiterals),
                static_cast<long long>(total.commentLiterals),
                static_cast<long long>(total.bytes + total.expectedGrowth()));
    return 0;
}
