// The language server's documents, their diagnostics, code actions and formatting.
#include <algorithm>
#include <string>

#include "lsp_diagnostics.h"
#include "lsp_params.h"
#include "lsp_server.h"
#include "rules.h"

namespace {

constexpr int kMessageLog = 4;
constexpr std::string_view kQuickFix = "quickfix";
constexpr std::string_view kFixAll = "source.fixAll.quillet";
// It travels as "line" in an action's data and comes back to actionEdits, so it must stay a number
// that no line has.
constexpr int64_t kWholeText = -1;  // the line of the fix-all action
// A named object, so that the choice in codeActions binds to one of two lists and copies neither.
const std::vector<FoundProblem> kNoProblems;

// Whether a kind of action is asked for: `only` lists kinds, each standing for itself and
// for the kinds below it ("source" for "source.fixAll.quillet").
bool kindAsked(const JsonValue* only, std::string_view kind)
{
    // A client that names no kinds asks for every kind.
    if (only == nullptr)
        return true;
    for (const JsonValue& item : arrayOf(*only, "only")) {
        const std::string& asked = stringOf(item, "only");
        // The dot must follow at once: "source" takes in "source.fixAll.quillet", but "source.fix"
        // does not, as an 'A' follows it.
        if (kind == asked || (kind.size() > asked.size() && kind.substr(0, asked.size()) == asked &&
                              kind[asked.size()] == '.'))
            return true;
    }
    return false;
}

const std::string& uriOf(const JsonValue& params)
{
    return stringAt(memberOf(params, "textDocument"), "uri");
}

}  // namespace

// For the requests that fail without an open document; pullDiagnostics and codeActions look it up
// themselves and answer with an empty result instead.
Document& LanguageServer::openDocument(const JsonValue& params)
{
    Document* const document = documents_.find(uriOf(params));
    if (document == nullptr)
        throw RpcFailure{kRpcRequestFailed, "the document " + uriOf(params) + " is not open"};
    return *document;
}

void LanguageServer::didOpen(JsonValue& params)
{
    JsonValue& item = memberOf(params, "textDocument");
    // Read in a statement of its own, before the text is taken out of `item`: the order in which a
    // call's arguments are evaluated is not fixed.
    const int64_t version = integerAt(item, "version");
    Document& document = documents_.open(stringAt(item, "uri"), takeStringAt(item, "text"), version,
                                         platform_.windowsPaths);
    // Only marks the document: the diagnostics go out when publish is called, which clears the
    // mark.
    document.pushPending = true;
}

void LanguageServer::didChange(JsonValue& params)
{
    const JsonValue& identifier = memberOf(params, "textDocument");
    Document* const document = documents_.find(stringAt(identifier, "uri"));
    // A notification has no answer that could carry a failure, so a change to a document that is
    // not open is dropped.
    if (document == nullptr)
        return;
    // The order matters: each change's positions refer to the text that the change before it left.
    for (const JsonValue& change : arrayOf(memberOf(params, "contentChanges"), "contentChanges"))
        document->applyChange(change, traits_.encoding);
    document->version = integerAt(identifier, "version");
    document->pushPending = true;
}

void LanguageServer::didClose(JsonValue& params)
{
    const std::string uri = uriOf(params);
    if (documents_.find(uri) == nullptr)
        return;
    documents_.close(uri);
    // The empty list takes away what was published for the document; a client that pulls
    // diagnostics was not given them this way.
    if (!traits_.pullsDiagnostics)
        notify("textDocument/publishDiagnostics",
               JsonObject{{"uri", uri}, {"diagnostics", JsonArray{}}});
}

// Saving changes nothing here: the text checked is the one that didOpen and didChange brought, not
// the file on disk.
void LanguageServer::didSave(JsonValue&) {}

// Built afresh for each check and each mend, so both follow the settings in force at that moment
// and use the same indentation step.
CheckSettings LanguageServer::checkSettings() const
{
    CheckSettings settings;
    settings.tabWidth = settings_.tabWidth;
    settings.textMode = platform_.textMode;
    return settings;
}

// The reference is to the document's own list, which the next check replaces; use it before the
// text or the settings can change.
const std::vector<FoundProblem>& LanguageServer::problemsOf(Document& document)
{
    // Comes before the look at the kept problems, which may rest on the baseline as it was.
    if (refreshBaseline())
        diagnosticsStale();
    // Both must match: the revision stands for the text, the epoch for what the result depends on
    // besides it.
    if (document.checkedRevision == document.revision && document.checkedEpoch == epoch_)
        return document.problems;
    const char* const name = document.path ? document.path->c_str() : nullptr;
    std::vector<FoundProblem> problems = checkText(document.text, name, checkSettings());
    // Nothing is written here, so no file of a run can be written over.
    std::erase_if(problems, [](const FoundProblem& problem) {
        return problem.rule == RuleId::runOverwritesSource;
    });
    // The baseline is looked up by path, so a document without one keeps all its problems.
    if (document.path && baseline_.present)
        problems = baseline_.table.unrecorded(*document.path, document.text, std::move(problems));
    document.problems = std::move(problems);
    document.checkedRevision = document.revision;
    document.checkedEpoch = epoch_;
    // A new id for every check, even one that finds the same problems; kept problems keep their
    // id, which pullDiagnostics relies on. The counter is the server's, so two documents do not
    // get the same number.
    document.resultId = std::to_string(++results_);
    return document.problems;
}

// Nothing is kept between calls: each one mends the whole text again, and the document itself
// stays as it is.
TextMends LanguageServer::mendsOf(const Document& document) const
{
    const char* const name = document.path ? document.path->c_str() : nullptr;
    return mendTextAsEdits(document.text, name, checkSettings());
}

JsonArray LanguageServer::diagnosticsOf(Document& document)
{
    const std::vector<FoundProblem>& problems = problemsOf(document);
    // A text without problems needs no line table.
    if (problems.empty())
        return {};
    return diagnosticsJson(problems, document.lines(), document.text.size(), traits_.encoding);
}

void LanguageServer::publish(Document& document)
{
    // Cleared before the check, so that a check that throws does not leave the document pending.
    document.pushPending = false;
    notify("textDocument/publishDiagnostics",
           jsonObject(Member{"uri", document.uri}, Member{"version", document.version},
                      Member{"diagnostics", diagnosticsOf(document)}));
}

JsonValue LanguageServer::pullDiagnostics(const JsonValue& params)
{
    Document* const document = documents_.find(uriOf(params));
    // This report carries no resultId, so the client gets none to send back for a document that is
    // not open.
    if (document == nullptr)
        return JsonObject{{"kind", "full"}, {"items", JsonArray{}}};
    // Checked first, so that the resultId is the text's as it is.
    problemsOf(*document);
    const JsonValue* const previous = optionalMember(params, "previousResultId");
    if (previous != nullptr && *previous == JsonValue(document->resultId))
        return JsonObject{{"kind", "unchanged"}, {"resultId", document->resultId}};
    return jsonObject(Member{"kind", "full"}, Member{"resultId", document->resultId},
                      Member{"items", diagnosticsOf(*document)});
}

// The version goes with the edits so that the client can refuse them once its text has moved on.
JsonValue LanguageServer::versionedEdit(const Document& document,
                                        const std::vector<TextEdit>& edits) const
{
    JsonObject change = jsonObject(
        Member{"textDocument", JsonObject{{"uri", document.uri}, {"version", document.version}}},
        Member{"edits", textEditsJson(edits, document.lines(), traits_.encoding)});
    return jsonObject(Member{"documentChanges", jsonArray(std::move(change))});
}

// Picks the edits as codeActions does, by line or whole, so a resolved action does what was
// offered.
std::vector<TextEdit> LanguageServer::actionEdits(Document& document, int64_t line)
{
    TextMends mends = mendsOf(document);
    if (line == kWholeText)
        return std::move(mends.edits);
    return EditsByLine(mends.edits, document.lines()).onLines(line, line);
}

JsonValue LanguageServer::codeAction(const Document& document, std::string title, std::string_view kind,
                                     int64_t line, const std::vector<TextEdit>& edits,
                                     JsonValue diagnostic) const
{
    JsonObject made{{"title", std::move(title)}, {"kind", kind}};
    // Only a quick fix comes with a diagnostic; the fix-all action passes null and is not marked
    // as preferred.
    if (diagnostic.kind() != JsonValue::Kind::null) {
        made.push_back({"diagnostics", jsonArray(std::move(diagnostic))});
        made.push_back({"isPreferred", true});
    }
    // A client that resolves asks for the edit once it is chosen, for the version it was
    // offered on.
    if (traits_.resolvesEdits)
        made.push_back({"data", JsonObject{{"uri", document.uri},
                                           {"version", document.version},
                                           {"line", line}}});
    else
        made.push_back({"edit", versionedEdit(document, edits)});
    return made;
}

JsonValue LanguageServer::codeActions(const JsonValue& params)
{
    const TextRange range = rangeOf(memberOf(params, "range"));
    const JsonValue* const only = optionalMember(memberOf(params, "context"), "only");
    Document* const found = documents_.find(uriOf(params));
    JsonArray actions;
    if (found == nullptr)
        return actions;
    Document& document = *found;
    const TextMends mends = mendsOf(document);
    // Without edits there is nothing to offer, and the text need not be checked for problems.
    if (mends.edits.empty())
        return actions;
    const LineTable& lines = document.lines();
    const EditsByLine byLine(mends.edits, lines);
    const int64_t size = static_cast<int64_t>(document.text.size());
    // When quick fixes are not asked for, the loop runs over the empty list and no check is made.
    for (const FoundProblem& problem : kindAsked(only, kQuickFix) ? problemsOf(document) : kNoProblems) {
        // An offset outside the text is held to its ends: in a text of 100 bytes, -1 becomes 0 and
        // 120 becomes 100.
        const int64_t line = lines.lineOf(std::clamp<int64_t>(problem.offset, 0, size));
        // Rule none is tested first, so ruleRow is never asked about it. Only lines are compared:
        // the characters of the range do not count.
        if (problem.rule == RuleId::none || !ruleRow(problem.rule).mended || line < range.start.line ||
            line > range.end.line)
            continue;
        // The edits are those of the whole line, so two problems on one line give two actions with
        // the same edits.
        const std::vector<TextEdit> edits = byLine.onLines(line, line);
        if (!edits.empty())
            actions.push_back(
                codeAction(document, "Mend: " + problem.message, kQuickFix, line, edits,
                           diagnosticJson(problem, lines, document.text.size(), traits_.encoding)));
    }
    // Offered whatever the range is, since it covers the whole text.
    if (kindAsked(only, kFixAll))
        actions.push_back(codeAction(document, "Mend every problem quillet --fix mends", kFixAll,
                                     kWholeText, mends.edits, nullptr));
    return actions;
}

JsonValue LanguageServer::resolveCodeAction(const JsonValue& params)
{
    // An action that already has its edit goes back unchanged.
    if (optionalMember(params, "edit") != nullptr)
        return params;
    const JsonValue& data = memberOf(params, "data");
    Document* const document = documents_.find(stringAt(data, "uri"));
    // The line in the data counts in the version offered; in a later text it could be another
    // line, so any difference in version fails the request.
    if (document == nullptr || document->version != integerAt(data, "version"))
        throw RpcFailure{kRpcContentModified, "the document has changed since the action was offered"};
    // A copy, as `params` is const: the answer is the action as it was sent, with the edit added.
    JsonValue resolved = params;
    JsonObject& action = *resolved.get<JsonObject>();
    const std::vector<TextEdit> edits = actionEdits(*document, integerAt(data, "line"));
    action.push_back({"edit", versionedEdit(*document, edits)});
    return resolved;
}

void LanguageServer::noteFormattingOptions()
{
    // The message is sent once in the server's life, not for each request.
    if (optionsNoted_)
        return;
    optionsNoted_ = true;
    logMessage(kMessageLog,
               "quillet: the formatting options are not used: the rules ask for tabs, and the "
               "indentation step is each file's own, or the setting tabWidth");
}

JsonValue LanguageServer::formatting(const JsonValue& params)
{
    Document& document = openDocument(params);
    // Comes after openDocument, so that a request that fails there does not use up the one
    // message.
    noteFormattingOptions();
    return textEditsJson(mendsOf(document).edits, document.lines(), traits_.encoding);
}

JsonValue LanguageServer::rangeFormatting(const JsonValue& params)
{
    const TextRange range = rangeOf(memberOf(params, "range"));
    Document& document = openDocument(params);
    noteFormattingOptions();
    // A range that ends at the start of a line takes none of it.
    const int64_t last = range.end.character == 0 && range.end.line > range.start.line
                             ? range.end.line - 1
                             : range.end.line;
    // The whole text is mended and the lines picked afterwards, as a literal or comment opened
    // above the range decides what may change within it.
    const TextMends mends = mendsOf(document);
    const std::vector<TextEdit> edits =
        EditsByLine(mends.edits, document.lines()).onLines(range.start.line, last);
    return textEditsJson(edits, document.lines(), traits_.encoding);
}
