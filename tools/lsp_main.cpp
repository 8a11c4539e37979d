// quillet-lsp: the language server, on standard input and output.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "command_line.h"
#include "console_text.h"
#include "lsp_loop.h"
#include "path_calls.h"
#include "run_guards.h"
#include "stream_calls.h"

namespace {

#ifdef _WIN32
// A macro and not a constant, because the help text joins it to its neighbours as adjacent string
// literals.
#define LSP_MANUAL "docs\\quillet-lsp.html, in the folder unpacked from the zip"
#else
#define LSP_MANUAL "man quillet-lsp"
#endif

void printLspHelp()
{
    writeText(stdout,
        "Usage: quillet-lsp [--stdio]\n"
        "A language server for editors: every problem quillet --check finds in an open C\n"
        "source as a diagnostic while it is typed, a quick fix for each that quillet --fix\n"
        "mends, a fix-all action and formatting that make the mends of --fix, and the\n"
        "commands quillet.convert and quillet.explain. It speaks the Language Server\n"
        "Protocol on standard input and output, and logs on standard error.\n"
        "\n"
        "  --stdio    taken and ignored: standard input and output are the only channel\n"
        "  --help     shows this help\n"
        "  --version  shows the version\n"
        "\n"
        "Settings (initializationOptions, or the section quillet of the client's\n"
        "configuration): tabWidth, the indentation step of the mends (1 to 16; each file's\n"
        "own when unset), and baseline, a file of quillet --write-baseline, relative to the\n"
        "first workspace folder.\n"
        "\n"
        "Exit status: 0 when the notification exit or the end of the input comes after the\n"
        "request shutdown, 1 when either comes before it, 2 for a usage error.\n"
        "\n"
        "More: " LSP_MANUAL "\n");
}

// Logs go to standard error, since standard output carries the protocol's messages. The view need
// not end in a NUL, so it is written by its length.
void logLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    prepareRun("quillet-lsp");
    // Words are taken in order and the first that decides ends the run: `--help --x` shows the
    // help, `--x --help` is a usage error. `--stdio` changes nothing and may be repeated.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help") {
            printLspHelp();
            return 0;
        }
        if (word == "--version") {
            printVersion("quillet-lsp");
            return 0;
        }
        if (word != "--stdio")
            return reportUsageError("quillet-lsp",
                                    "unknown option '" + std::string(word) +
                                        "': quillet-lsp takes --stdio, --help or --version");
    }
    // Must come before the first message: the protocol counts the bytes of a message's body, and
    // text mode on Windows would change line ends underway.
    setStandardStreamsBinary();
    widenPipe(0);
    widenPipe(1);
    // From here on the server works on descriptors 0 and 1 themselves, so printing through stdout
    // would mix stray bytes into the messages.
    DescriptorSource input(0);
    DescriptorSink output(1);
    // The server's result becomes the exit status, which the help text describes to the user.
    return runLanguageServer(input, output, logLine, {windowsPaths(), true});
}
