// Converting one file as quillet PATH does, in the server's process: the same loading, passes
// and writing, with a sink of its own in place of the conversion's. Where the conversion's sink
// prints its report and ends the process, this one takes the same report as text and gives the
// file up, so that the run ends there as quillet PATH would.
#include "lsp_convert.h"

#include <cerrno>
#include <vector>

#include "file_sink.h"
#include "pipeline.h"
#include "run_files.h"
#include "src_context.h"

namespace {

struct ConversionStopped {
    ConversionReport report;
};

class ReportKeeper final : public FileSink {
public:
    void report(const char* place, RuleMessage message, va_list args) override
    {
        const int errorNumber = errno;
        srcContext.cursor = const_cast<char*>(place);
        throw ConversionStopped{conversionReport(ruleFormat(message).text(), args, errorNumber)};
    }
    void refuse(RuleId rule, const char* /*cause*/, va_list args, int errorNumber) override
    {
        throw ConversionStopped{conversionReport(ruleFormat(rule).text(), args, errorNumber)};
    }
    void fail(const char* format, va_list args, int errorNumber) override
    {
        throw ConversionStopped{conversionReport(format, args, errorNumber)};
    }
    void noteLine(const char* /*place*/, int32_t /*line*/) override {}
    bool judgesRegularFilesOnly() const override { return false; }
};

}  // namespace

Conversion convertInProcess(const std::string& path)
{
    std::vector<char> named(path.begin(), path.end());
    named.push_back('\0');
    char* paths[] = {named.data()};
    resetSrcContext();
    noteRunSources(paths, 1);
    ReportKeeper keeper;
    Conversion conversion{false, {}, {}};
    {
        const FileSinkInUse inUse(keeper);
        srcContext.fileNumber = 1;
        errno = 0;
        try {
            readSrcFile(named.data());
            runPasses();
            writeModFile();
            conversion = {true, "\n#1: " + path + " is converted.\n", {}};
        } catch (const ConversionStopped& stopped) {
            conversion = {false, stopped.report.out, stopped.report.err};
        }
    }
    resetSrcContext();
    forgetRunFiles();
    return conversion;
}
