// The language server's commands: quillet.explain and quillet.convert.
#include <string>

#include "explain_mode.h"
#include "lsp_params.h"
#include "lsp_server.h"
#include "rules.h"

namespace {

constexpr int kMessageInfo = 3;

}  // namespace

JsonValue LanguageServer::executeCommand(const JsonValue& params)
{
    const std::string& command = stringAt(params, "command");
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
    if (arguments.size() > 1 && integerOf(arguments[1], "version") != document->version)
        throw RpcFailure{kRpcRequestFailed, "the document has moved on from that version"};
    throw RpcFailure{kRpcRequestFailed, "quillet.convert is not available in this build"};
}
