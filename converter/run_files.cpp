// The files of one run, known by what they are after their links (a device and a file number),
// each looked up once and kept in a hash, so that a run of many paths stays linear.
#include "run_files.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "file_calls.h"
#include "src_context.h"

namespace {

struct IdentityHash {
    size_t operator()(const FileIdentity& id) const
    {
        const size_t h = std::hash<uint64_t>{}(id.device) * 31 + std::hash<uint64_t>{}(id.file);
        return id.name.empty() ? h : h ^ (std::hash<std::string>{}(id.name) << 1);
    }
};

struct Source {
    FileIdentity identity;
    bool known;  // the path named a file when the run began
};

struct RunFiles {
    char* const* paths = nullptr;
    std::vector<Source> sources;  // by number, from 0
    // Each identity of a source, with the numbers of the files whose path named it, ascending.
    std::unordered_map<FileIdentity, std::vector<int32_t>, IdentityHash> sourcesOf;
    // What each destination written is now, with the number of the file that wrote it last.
    std::unordered_map<FileIdentity, int32_t, IdentityHash> writers;
    // The destination as the write step's guard last found it, and the file it was for.
    FileIdentity guarded;
    int32_t guardedNumber = 0;
};

RunFiles run;

const Source* sourceOf(int32_t number)
{
    if (number < 1 || static_cast<size_t>(number) > run.sources.size())
        return nullptr;
    const Source& source = run.sources[static_cast<size_t>(number - 1)];
    return source.known ? &source : nullptr;
}

// Two files of the run whose sources were one file when the run began.
bool sameSource(int32_t a, int32_t b)
{
    const Source* const sourceA = sourceOf(a);
    const Source* const sourceB = sourceOf(b);
    return sourceA != nullptr && sourceB != nullptr && sourceA->identity == sourceB->identity;
}

RunFile otherSourceIs(const FileIdentity& identity)
{
    const Source* const own = sourceOf(srcContext.fileNumber);
    if (!identity.name.empty() || (own != nullptr && own->identity == identity))
        return {0, nullptr};
    const auto found = run.sourcesOf.find(identity);
    if (found == run.sourcesOf.end())
        return {0, nullptr};
    // A source replaced by its conversion is a new file: its path no longer names this one.
    // Such a number is dropped once, so that the lookups stay linear.
    std::vector<int32_t>& numbers = found->second;
    size_t stale = 0;
    RunFile other{0, nullptr};
    for (const int32_t number : numbers) {
        FileIdentity now;
        const char* const otherPath = run.paths[number - 1];
        if (identifyFile(otherPath, now) && now == identity) {
            other = {number, otherPath};
            break;
        }
        ++stale;
    }
    numbers.erase(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(stale));
    return other;
}

RunFile writerOf(const FileIdentity& identity)
{
    const auto found = run.writers.find(identity);
    if (found == run.writers.end() || sameSource(found->second, srcContext.fileNumber))
        return {0, nullptr};
    return {found->second, run.paths[found->second - 1]};
}

}  // namespace

void noteRunSources(char* const* paths, int count)
{
    forgetRunFiles();
    run.paths = paths;
    run.sources.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Source& source = run.sources[static_cast<size_t>(i)];
        source.known = identifyFile(paths[i], source.identity) && source.identity.name.empty();
        if (source.known)
            run.sourcesOf[source.identity].push_back(i + 1);
    }
}

RunFile otherRunSourceAt(const char* path)
{
    FileIdentity identity;
    if (run.sourcesOf.empty() || !identifyFile(path, identity))
        return {0, nullptr};
    return otherSourceIs(identity);
}

RunFile earlierWriterOf(const char* path)
{
    FileIdentity identity;
    if (run.writers.empty() || !identifyFile(path, identity))
        return {0, nullptr};
    return writerOf(identity);
}

void refuseWritingOverRunFiles()
{
    const char* const dest = srcContext.destPath;
    FileIdentity& identity = run.guarded;
    run.guardedNumber = 0;
    if (run.paths == nullptr || !identifyFile(dest, identity))
        return;
    run.guardedNumber = srcContext.fileNumber;
    const int keptErrno = errno;
    // The written one first: a source replaced by its own conversion is known by that.
    const RunFile writer = writerOf(identity);
    if (writer.number != 0) {
        errno = 0;
        reportAt(srcContext.buffer, RuleId::runOverwritesSource, dest, writer.number, writer.path);
    } else if (const RunFile source = otherSourceIs(identity); source.number != 0) {
        errno = 0;
        reportAt(srcContext.buffer, {RuleId::runOverwritesSource, true}, dest, source.number,
                 source.path);
    }
    errno = keptErrno;
}

void noteDestinationWritten()
{
    if (run.paths == nullptr)
        return;
    FileIdentity identity;
    if (identifyFile(srcContext.destPath, identity))
        run.writers[identity] = srcContext.fileNumber;
}

void noteDestinationAsIfWritten()
{
    if (run.guardedNumber != 0 && run.guardedNumber == srcContext.fileNumber)
        run.writers[run.guarded] = srcContext.fileNumber;
}

void forgetRunFiles()
{
    run = RunFiles{};
}
