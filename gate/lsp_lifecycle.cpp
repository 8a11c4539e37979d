// The language server's lifecycle, its settings and its baseline.
#include <string>

#include "lsp_params.h"
#include "lsp_server.h"
#include "lsp_uri.h"
#include "path_calls.h"

namespace {

// The handshake records what the client can do, its folder and its first settings, and the later
// notifications keep these up to date. Changes of settings or folders meet in settingsChanged,
// which works out the baseline file again, reloads it if need be and marks the diagnostics stale.
// epoch_ ties this together: it goes up whenever settings or baseline may alter the findings, so
// that results kept under an older number can be known for stale.
constexpr int kMessageWarning = 2;
constexpr int kSyncIncremental = 2;

bool listHolds(const JsonValue* list, std::string_view word)
{
    // A missing list or a value that is no array counts as not holding the word, so odd
    // capabilities don't fail the handshake.
    const JsonArray* const items = list == nullptr ? nullptr : list->get<JsonArray>();
    if (items == nullptr)
        return false;
    for (const JsonValue& item : *items)
        if (item == JsonValue(word))
            return true;
    return false;
}

ClientTraits traitsOf(const JsonValue& capabilities)
{
    ClientTraits traits;
    if (listHolds(memberAt(capabilities, {"general", "positionEncodings"}), "utf-8"))
        traits.encoding = PositionEncoding::utf8;
    const JsonValue* const pull = memberAt(capabilities, {"textDocument", "diagnostic"});
    // An empty object is enough to declare support; a null or a plain true is not.
    traits.pullsDiagnostics = pull != nullptr && pull->kind() == JsonValue::Kind::object;
    traits.refreshesDiagnostics = flagAt(capabilities, {"workspace", "diagnostics", "refreshSupport"});
    traits.givesConfiguration = flagAt(capabilities, {"workspace", "configuration"});
    traits.resolvesEdits = listHolds(
        memberAt(capabilities, {"textDocument", "codeAction", "resolveSupport", "properties"}), "edit");
    return traits;
}

JsonValue capabilitiesFor(const ClientTraits& traits)
{
    JsonObject capabilities{
        {"positionEncoding", traits.encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", JsonObject{{"openClose", true},
                                        {"change", kSyncIncremental},
                                        {"save", JsonObject{{"includeText", false}}}}},
        {"codeActionProvider",
         JsonObject{{"codeActionKinds", JsonArray{"quickfix", "source.fixAll.quillet"}},
                    {"resolveProvider", true}}},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
        {"executeCommandProvider",
         JsonObject{{"commands", JsonArray{"quillet.convert", "quillet.explain"}}}},
    };
    // Offered only to a client that said it pulls.
    if (traits.pullsDiagnostics)
        capabilities.push_back(
            {"diagnosticProvider",
             JsonObject{{"interFileDependencies", false}, {"workspaceDiagnostics", false}}});
    return capabilities;
}

bool isAbsolutePath(const std::string& path, bool windows)
{
    if (!windows)
        return !path.empty() && path[0] == '/';
    // "C:\b" and "C:/b" pass, but "C:b" does not, being relative to the drive's current directory.
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace

// The path of the first workspace folder, as each generation of clients names it; empty for
// none.
std::string LanguageServer::workspaceFolderOf(const JsonValue& params) const
{
    const JsonValue* folder = nullptr;
    if (const JsonValue* const folders = optionalMember(params, "workspaceFolders")) {
        const JsonArray& list = arrayOf(*folders, "workspaceFolders");
        // An empty list leaves folder null, so that rootUri gets its turn.
        folder = list.empty() ? nullptr : optionalMember(list[0], "uri");
    }
    if (folder == nullptr)
        folder = optionalMember(params, "rootUri");
    // A URI that names no file path ends the search with an empty folder; rootPath is not tried
    // after it.
    if (folder != nullptr)
        return pathOfUri(stringOf(*folder, "uri"), platform_.windowsPaths).value_or("");
    const JsonValue* const root = optionalMember(params, "rootPath");
    return root == nullptr ? std::string() : stringOf(*root, "rootPath");
}

JsonValue LanguageServer::initialize(const JsonValue& params)
{
    objectOf(params, "params");
    const JsonValue* const capabilities = optionalMember(params, "capabilities");
    const ClientTraits traits = capabilities == nullptr ? ClientTraits{} : traitsOf(*capabilities);
    // Comes before baselineFile below, which joins a relative baseline to this folder.
    workspaceFolder_ = workspaceFolderOf(params);
    traits_ = traits;
    std::vector<std::string> complaints;
    if (const JsonValue* const options = optionalMember(params, "initializationOptions"))
        initialSettings_ = readSettings(*options, ServerSettings{}, complaints);
    settings_ = initialSettings_;
    // Only names the file; refreshBaseline does the reading.
    baseline_.file = baselineFile();
    for (const std::string& complaint : complaints)
        showMessage(kMessageWarning, complaint);
    // Set after the parameters are read, so that a throw on bad ones leaves the stage as it was.
    stage_ = Stage::running;
    return JsonObject{{"capabilities", capabilitiesFor(traits_)},
                      {"serverInfo", JsonObject{{"name", "quillet-lsp"}, {"version", QUILLET_VERSION}}}};
}

JsonValue LanguageServer::shutdown(const JsonValue&)
{
    stage_ = Stage::shutDown;
    // Kept apart from exited_, so that an exit without a shutdown before it can be told from an
    // orderly one.
    shutDown_ = true;
    return nullptr;
}

void LanguageServer::initialized(JsonValue&)
{
    // The question waits for this notification because the protocol holds back such requests until
    // the client has the reply to initialize.
    pullConfiguration();
}

void LanguageServer::exitNotification(const JsonValue&)
{
    exited_ = true;
}

void LanguageServer::pullConfiguration()
{
    if (traits_.givesConfiguration)
        request("workspace/configuration",
                JsonObject{{"items", JsonArray{JsonObject{{"section", "quillet"}}}}});
}

void LanguageServer::didChangeConfiguration(JsonValue& params)
{
    // A client that can be asked is asked again, and whatever settings came with the notification
    // are passed over.
    if (traits_.givesConfiguration) {
        pullConfiguration();
        return;
    }
    if (const JsonValue* const settings = optionalMember(params, "settings"))
        takeSettings(*settings);
}

void LanguageServer::didChangeWorkspaceFolders(JsonValue& params)
{
    const JsonValue* const added = memberAt(params, {"event", "added"});
    const JsonArray* const folders = added == nullptr ? nullptr : added->get<JsonArray>();
    // Only fills a folder that is still empty; one already known stays, whatever is added.
    if (workspaceFolder_.empty() && folders != nullptr && !folders->empty())
        workspaceFolder_ =
            pathOfUri(stringAt((*folders)[0], "uri"), platform_.windowsPaths).value_or("");
    settingsChanged();
}

void LanguageServer::takeSettings(const JsonValue& value)
{
    std::vector<std::string> complaints;
    // Read over the settings from initialize, not the current ones, so that earlier changes don't
    // pile up.
    const ServerSettings taken = readSettings(value, initialSettings_, complaints);
    for (const std::string& complaint : complaints)
        showMessage(kMessageWarning, complaint);
    // Equal settings stop here, which spares the open documents a new check.
    if (taken == settings_)
        return;
    settings_ = taken;
    settingsChanged();
}

void LanguageServer::settingsChanged()
{
    const std::string file = baselineFile();
    // A new path drops the old table and stamp together, so that the new file is never taken for
    // one already loaded.
    if (file != baseline_.file) {
        baseline_ = BaselineState{};
        baseline_.file = file;
    }
    // Raised even when the baseline stays the same, since the other settings may have changed.
    // refreshBaseline may raise it once more, which does no harm: only a difference counts.
    ++epoch_;
    refreshBaseline();
    diagnosticsStale();
}

void LanguageServer::diagnosticsStale()
{
    // Marks the documents for pushing; a client that pulls is asked to pull again, if it can take
    // that request.
    for (auto& [uri, document] : documents_.all())
        document.pushPending = true;
    if (traits_.pullsDiagnostics && traits_.refreshesDiagnostics)
        request("workspace/diagnostic/refresh", nullptr);
}

std::string LanguageServer::baselineFile() const
{
    // An empty setting stays empty, which refreshBaseline takes as having no baseline.
    if (settings_.baseline.empty() || isAbsolutePath(settings_.baseline, platform_.windowsPaths))
        return settings_.baseline;
    std::string folder = workspaceFolder_;
    // Without a workspace folder the server's current directory serves; if that can't be had
    // either, the relative path is returned as it is.
    if (folder.empty() && !currentDirectory(folder))
        return settings_.baseline;
    const char separator = platform_.windowsPaths ? '\\' : '/';
    // "/work" and "base.txt" give "/work/base.txt", and "/work/" gives the same. A slash at the
    // end is accepted under Windows too.
    if (folder.back() != separator && folder.back() != '/')
        folder += separator;
    return folder + settings_.baseline;
}

// Returns true when the table was replaced or emptied, with epoch_ raised to match, and false when
// the earlier findings still hold.
bool LanguageServer::refreshBaseline()
{
    if (baseline_.file.empty())
        return false;
    FileStamp stamp{};
    if (!stampFile(baseline_.file.c_str(), stamp)) {
        showOnce(kMessageWarning, "quillet: the baseline " + baseline_.file + " can't be read");
        // Losing a baseline that was in force changes the findings, so the table is emptied and
        // the epoch raised; if none was, nothing changes.
        if (!baseline_.present)
            return false;
        baseline_.present = false;
        baseline_.table = TextBaseline{};
        ++epoch_;
        return true;
    }
    // Size and file identity are compared beside the time, so that a file swapped for another with
    // the same time is still noticed.
    if (baseline_.present && stamp.modifiedSeconds == baseline_.stamp.modifiedSeconds &&
        stamp.modifiedNanoseconds == baseline_.stamp.modifiedNanoseconds &&
        stamp.size == baseline_.stamp.size && stamp.file == baseline_.stamp.file)
        return false;
    std::string why;
    if (!baseline_.table.load(baseline_.file, why)) {
        baseline_.table = TextBaseline{};
        showOnce(kMessageWarning, "quillet: " + why);
    }
    // Set even after a failed load, so that an unreadable table is not parsed again until the file
    // changes. The stamp was taken before the load, so a write during it shows up as a difference
    // next time.
    baseline_.present = true;
    baseline_.stamp = stamp;
    ++epoch_;
    return true;
}
