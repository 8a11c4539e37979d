// The language server: the protocol's lifecycle, its dispatch of messages to their handlers,
// the documents, the settings and the baseline. It reads parsed messages and sends what it
// answers through a callback, so that it runs over any stream and in the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_calls.h"
#include "json_reader.h"
#include "json_value.h"
#include "lsp_documents.h"
#include "lsp_positions.h"
#include "lsp_settings.h"
#include "text_baseline.h"

// The protocol's error codes.
enum RpcError : int {
    kRpcMethodNotFound = -32601,
    kRpcInvalidParams = -32602,
    kRpcInternalError = -32603,
    kRpcServerNotInitialized = -32002,
    kRpcRequestCancelled = -32800,
    kRpcContentModified = -32801,
    kRpcRequestFailed = -32803,
};

// A request that fails for a reason of its own, answered with that code.
struct RpcFailure {
    int code;
    std::string message;
};

// What the client said it can do, at initialize.
struct ClientTraits {
    PositionEncoding encoding = PositionEncoding::utf16;
    bool pullsDiagnostics = false;
    bool refreshesDiagnostics = false;
    bool givesConfiguration = false;
    bool resolvesEdits = false;
};

// How the server stands with the platform: whether paths are Windows', and whether texts
// are judged as this platform's text mode reads a file, as --check reads one.
struct ServerPlatform {
    bool windowsPaths = false;
    bool textMode = false;
};

class LanguageServer {
public:
    using Send = std::function<void(const JsonValue& message)>;
    using Log = std::function<void(std::string_view line)>;

    LanguageServer(Send send, Log log, ServerPlatform platform);

    // Handles one message as read: `body` the JSON text of a message. A message is taken
    // whole, so that what it holds (a document's text) is moved, not copied.
    void receive(std::string_view body);
    void receive(JsonReading reading);
    void receive(JsonValue message);
    // A message over the size limit was read and dropped.
    void receiveTooLarge();
    // A message still to be handled in the batch at hand: a $/cancelRequest is taken at once,
    // so that the request it names, not yet run, is answered as cancelled.
    void look(const JsonValue& message);
    // Once every message of a batch is handled: the diagnostics of the documents changed go
    // out, checked once at their latest text.
    void endBatch();

    bool exited() const { return exited_; }
    // 0 after shutdown, 1 otherwise.
    int exitStatus() const { return shutDown_ ? 0 : 1; }

private:
    enum class Stage { waiting, running, shutDown };
    using Request = JsonValue (LanguageServer::*)(const JsonValue& params);
    using Notification = void (LanguageServer::*)(JsonValue& params);

    struct BaselineState {
        std::string file;  // absolute; empty for none
        bool present = false;
        FileStamp stamp{};
        TextBaseline table;
    };

    Send send_;
    Log log_;
    ServerPlatform platform_;
    Stage stage_ = Stage::waiting;
    bool shutDown_ = false;
    bool exited_ = false;
    ClientTraits traits_;
    Documents documents_;
    std::string workspaceFolder_;  // the first one's path; empty for none
    ServerSettings initialSettings_;
    ServerSettings settings_;
    BaselineState baseline_;
    uint64_t epoch_ = 0;          // bumped by every change of settings or baseline
    uint64_t results_ = 0;        // the last resultId given
    int64_t nextRequestId_ = 1;
    std::map<int64_t, std::string> pending_;  // our requests by id: their methods
    std::set<std::string> cancelled_;         // the ids, as JSON, of requests cancelled
    std::set<std::string> shownCauses_;
    bool optionsNoted_ = false;

    // Messages out.
    void respond(const JsonValue& id, JsonValue result);
    void respondError(const JsonValue& id, int code, const std::string& message);
    void notify(const char* method, JsonValue params);
    void request(const char* method, JsonValue params);
    void logMessage(int type, const std::string& message);
    void showMessage(int type, const std::string& message);
    void showOnce(int type, const std::string& message);

    void handleRequest(const JsonValue& id, const std::string& method, const JsonValue& params);
    void handleNotification(const std::string& method, JsonValue& params);
    void handleResponse(const JsonValue& message);
    static Request requestHandler(std::string_view method);
    static Notification notificationHandler(std::string_view method);

    // Lifecycle.
    JsonValue initialize(const JsonValue& params);
    std::string workspaceFolderOf(const JsonValue& params) const;
    JsonValue shutdown(const JsonValue& params);
    void initialized(JsonValue& params);
    void exitNotification(const JsonValue& params);

    // Documents.
    void didOpen(JsonValue& params);
    void didChange(JsonValue& params);
    void didClose(JsonValue& params);
    void didSave(JsonValue& params);
    Document& openDocument(const JsonValue& params);

    // Settings and the baseline.
    void didChangeConfiguration(JsonValue& params);
    void didChangeWorkspaceFolders(JsonValue& params);
    void pullConfiguration();
    void takeSettings(const JsonValue& value);
    void settingsChanged();
    // Reads the baseline again when its file has changed; whether it has.
    bool refreshBaseline();
    // After a change of settings or baseline: every document is to be checked again.
    void diagnosticsStale();
    std::string baselineFile() const;

    // Checks and mends.
    CheckSettings checkSettings() const;
    const std::vector<FoundProblem>& problemsOf(Document& document);
    TextMends mendsOf(const Document& document) const;
    JsonArray diagnosticsOf(Document& document);
    void publish(Document& document);
    JsonValue pullDiagnostics(const JsonValue& params);
    JsonValue codeActions(const JsonValue& params);
    JsonValue codeAction(const Document& document, std::string title, std::string_view kind,
                         int64_t line, const std::vector<TextEdit>& edits, JsonValue diagnostic) const;
    JsonValue resolveCodeAction(const JsonValue& params);
    JsonValue formatting(const JsonValue& params);
    JsonValue rangeFormatting(const JsonValue& params);
    JsonValue executeCommand(const JsonValue& params);
    JsonValue explainCommand(const JsonArray& arguments);
    JsonValue convertCommand(const JsonArray& arguments);
    JsonValue versionedEdit(const Document& document, const std::vector<TextEdit>& edits) const;
    std::vector<TextEdit> actionEdits(Document& document, int64_t line);
    void noteFormattingOptions();
};
