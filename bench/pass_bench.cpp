// pass_bench: the throughput of each step of quillet's pipeline on one generated text.
//
//   pass_bench [--text_mb=N] [--work_dir=DIR] [Google Benchmark flags]
//
// The text (16 MB by default) is laid out as readSrcFile lays out a file: a zero-filled
// buffer of twice its size, srcSize set, the cursor rewound. readSrcFile and writeModFile
// work on files in DIR (the temporary directory by default).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "buffer_cursor.h"
#include "construct_spans.h"
#include "pipeline.h"
#include "source_gen.h"
#include "src_context.h"
#include "text_layout.h"

namespace {

constexpr uint64_t kSeed = 16;
constexpr size_t kMiB = 1024 * 1024;

std::string sourceText;     // the generated source
std::string commentedText;  // the source after convertLineComments
std::string convertedText;  // the source after both rewriting passes
std::string srcFilePath;
std::string destFilePath;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "pass_bench: %s\n", what);
    std::exit(1);
}

void loadText(const std::string& text)
{
    layOutText(text, srcFilePath.c_str());
}

// Puts the text back after a rewriting pass grew it; the buffer may have been enlarged.
void restoreText(const std::string& text)
{
    char* const buffer = changeText();
    std::memcpy(buffer, text.data(), text.size());
    std::memset(buffer + text.size(), 0, static_cast<size_t>(srcContext.bufferSize) - text.size());
    bcRewind();
}

std::string runPass(const std::string& text, void (*pass)())
{
    loadText(text);
    pass();
    std::string result(srcContext.buffer);
    resetSrcContext();
    return result;
}

void setBytes(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesPerIteration));
}

// The checks leave the text as it is, so one load serves every iteration; each reads the log
// of the first walk, as in the pipeline.
void benchCheck(benchmark::State& state, void (*check)())
{
    loadText(sourceText);
    walkConstructs();
    for (auto _ : state) {
        check();
        benchmark::ClobberMemory();
    }
    setBytes(state, sourceText.size());
    resetSrcContext();
}

// The walk of a step run alone that logs the constructs, against the first walk's row.
void logConstructs()
{
    changeText();
    benchmark::DoNotOptimize(bcConstructSpans().count);
}

// The classification alone, one call of bcLocatePos per character.
void walkCursor()
{
    bcRewind();
    while (*srcContext.cursor != '\0') {
        bcLocatePos();
        ++srcContext.cursor;
    }
    bcRewind();
}

// The classification alone, the cursor's step inlined on every character: the most a
// check that steps on each character could do, against the checks' walks that step only
// where a construct may open or close.
void stepEveryCharacter()
{
    int64_t states = 0;
    bcWalkEach([&states](const BcState& state, unsigned char) { states += state.langCons; });
    benchmark::DoNotOptimize(states);
    bcRewind();
}

// logged: the checks' log of the text is at hand, as in the pipeline.
void benchRewrite(benchmark::State& state, void (*pass)(), const std::string* input, bool logged)
{
    loadText(*input);
    for (auto _ : state) {
        if (logged) {
            state.PauseTiming();
            bcConstructSpans();
            state.ResumeTiming();
        }
        pass();
        benchmark::ClobberMemory();
        state.PauseTiming();
        restoreText(*input);
        state.ResumeTiming();
    }
    setBytes(state, input->size());
    resetSrcContext();
}

void benchRead(benchmark::State& state)
{
    for (auto _ : state) {
        readSrcFile(srcFilePath.c_str());
        state.PauseTiming();
        resetSrcContext();
        state.ResumeTiming();
    }
    setBytes(state, sourceText.size());
}

void benchWrite(benchmark::State& state)
{
    loadText(convertedText);
    for (auto _ : state)
        writeModFile();
    setBytes(state, convertedText.size());
    resetSrcContext();
}

// Every step between loading and writing, on the text in memory.
void benchInMemoryPipeline(benchmark::State& state)
{
    loadText(sourceText);
    for (auto _ : state) {
        runPasses();
        benchmark::ClobberMemory();
        state.PauseTiming();
        restoreText(sourceText);
        state.ResumeTiming();
    }
    setBytes(state, sourceText.size());
    resetSrcContext();
}

void writeSourceFile()
{
    FILE* file = std::fopen(srcFilePath.c_str(), "wb");
    if (file == nullptr ||
        std::fwrite(sourceText.data(), 1, sourceText.size(), file) != sourceText.size() ||
        std::fclose(file) != 0)
        fail("can't write the source file");
}

void registerAll()
{
    const Pass references[] = {
        {"bcConstructSpans alone", logConstructs},
        {"bcLocatePos per character", walkCursor},
        {"bcStep inlined per character", stepEveryCharacter},
    };
    benchmark::RegisterBenchmark("readSrcFile", benchRead)->Unit(benchmark::kMillisecond);
    for (size_t i = 0; i < kChecksEnd; ++i)
        benchmark::RegisterBenchmark(kPipeline[i].name, benchCheck, kPipeline[i].run)
            ->Unit(benchmark::kMillisecond);
    for (const Pass& reference : references)
        benchmark::RegisterBenchmark(reference.name, benchCheck, reference.run)
            ->Unit(benchmark::kMillisecond);
    // Each rewriting pass on the text that the pass before it leaves. With no plan at hand,
    // rewriteLineComments makes its own, as the refusing step would: its rows time the pass.
    const std::string* inputs[] = {&sourceText, &commentedText};
    size_t rewrites = 0;
    for (size_t i = kReportingPasses; i < std::size(kPipeline); ++i) {
        const std::string* input = inputs[rewrites++];
        benchmark::RegisterBenchmark(kPipeline[i].name, benchRewrite, kPipeline[i].run, input,
                                     false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(kPipeline[i].name) + ", logged").c_str(), benchRewrite,
                                     kPipeline[i].run, input, true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("writeModFile", benchWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("in-memory pipeline", benchInMemoryPipeline)
        ->Unit(benchmark::kMillisecond);
}

bool takeFlag(std::string_view arg, std::string_view name, std::string& value)
{
    if (arg.substr(0, name.size()) != name)
        return false;
    value = arg.substr(name.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string textMb = "16";
    std::string workDir = std::filesystem::temp_directory_path().string();
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || (!takeFlag(argv[i], "--text_mb=", textMb) &&
                       !takeFlag(argv[i], "--work_dir=", workDir)))
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;

    const unsigned long megabytes = std::strtoul(textMb.c_str(), nullptr, 10);
    if (megabytes == 0 || megabytes > 512)
        fail("--text_mb wants a size from 1 to 512");
    GenCounts counts;
    sourceText = generateSource(kSeed, megabytes * kMiB, counts);
    srcFilePath = workDir + "/pass_bench_source.cpp";
    destFilePath = workDir + "/pass_bench_source.c";
    writeSourceFile();
    commentedText = runPass(sourceText, convertLineComments);
    convertedText = runPass(commentedText, wrapQuotedStrings);

    benchmark::AddCustomContext("text_bytes", std::to_string(counts.bytes));
    benchmark::AddCustomContext("comment_groups", std::to_string(counts.commentGroups));
    benchmark::AddCustomContext("literals", std::to_string(counts.literals));
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(srcFilePath.c_str());
    std::remove(destFilePath.c_str());
    return 0;
}
