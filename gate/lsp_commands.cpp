// The language server's commands: quillet.explain and quillet.convert.
#include <string>

#include <cstdio>

#include "explain_mode.h"
#include "file_calls.h"
#include "lsp_convert.h"
#include "lsp_params.h"
#include "lsp_server.h"
#include "rules.h"

namespace {

// executeCommand picks a handler by name, and the handler checks its arguments before it acts,
// throwing BadParams or RpcFailure when they don't serve. Explaining only looks up a rule, while
// converting works on the file on disk and so first makes sure that the file and the open document
// agree. Both show the user the outcome and return it as the command's result too.
constexpr int kMessageError = 1;
constexpr int kMessageInfo = 3;

// Whether the file at the path holds exactly `text`.
bool fileHolds(const std::string& path, const std::string& text)
{
    FILE* const stream = openSourceStream(path.c_str(), "rb");
    if (stream == nullptr)
        return false;
    char chunk[1 << 16];
    size_t read = 0;
    bool same = true;
    // The size is tested before the bytes: with a text of 5 bytes and a read of 7, 0 + 7 <= 5
    // fails and the loop ends. A shorter file gets through here and is caught by the total below.
    for (size_t got; same && (got = std::fread(chunk, 1, sizeof chunk, stream)) != 0; read += got)
        same = read + got <= text.size() && text.compare(read, got, chunk, got) == 0;
    // fread returns 0 for an error as it does at the end, so ferror has to tell them apart.
    same = same && std::ferror(stream) == 0 && read == text.size();
    std::fclose(stream);
    return same;
}

}  // namespace

JsonValue LanguageServer::executeCommand(const JsonValue& params)
{
    const std::string& command = stringAt(params, "command");
    // Static, so that the reference taken below stays valid when the client sends no arguments.
    static const JsonValue kNoArguments = JsonArray{};
    const JsonValue* const given = optionalMember(params, "arguments");
    const JsonArray& arguments = arrayOf(given == nullptr ? kNoArguments : *given, "arguments");
    if (command == "quillet.explain")
        return explainCommand(arguments);
    if (command == "quillet.convert")
        return convertCommand(arguments);
    throw BadParams{"no command " + command};
}

JsonValue LanguageServer::explainCommand(const JsonArray& arguments)
{
    if (arguments.empty())
        throw BadParams{"quillet.explain takes a rule's code or name"};
    const std::string& word = stringOf(arguments[0], "rule");
    const size_t rule = ruleNamed(word.c_str());
    if (rule == kNoRule)
        throw BadParams{"no rule is named " + word};
    std::string explanation = ruleExplanation(kRules[rule]);
    showMessage(kMessageInfo, explanation);
    return explanation;
}

JsonValue LanguageServer::convertCommand(const JsonArray& arguments)
{
    if (arguments.empty())
        throw BadParams{"quillet.convert takes a document's URI"};
    const std::string& uri = stringOf(arguments[0], "uri");
    Document* const document = documents_.find(uri);
    if (document == nullptr)
        throw RpcFailure{kRpcRequestFailed, "the document " + uri + " is not open"};
    // The version is optional: sent as 7 while the document is at 8, it stops the command before
    // the file is touched.
    if (arguments.size() > 1 && integerOf(arguments[1], "version") != document->version)
        throw RpcFailure{kRpcRequestFailed, "the document has moved on from that version"};
    if (!document->path)
        throw RpcFailure{kRpcRequestFailed, "only a file can be converted, not " + uri};
    if (!fileHolds(*document->path, document->text))
        throw RpcFailure{kRpcRequestFailed,
                         "unsaved changes: the file on disk is not the document's text"};
    // This reads and writes the file, never document->text. A conversion that stops comes back as
    // converted = false with its report, not as an RpcFailure.
    const Conversion conversion = convertInProcess(*document->path);
    showMessage(conversion.converted ? kMessageInfo : kMessageError, conversion.out + conversion.err);
    return JsonObject{{"converted", conversion.converted},
                      {"stdout", conversion.out},
                      {"stderr", conversion.err}};
}
