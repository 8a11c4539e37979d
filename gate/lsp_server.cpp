// The language server's dispatch and lifecycle.
#include "lsp_server.h"

#include <exception>
#include <new>
#include <utility>

#include "json_reader.h"
#include "json_writer.h"
#include "lsp_params.h"
#include "lsp_uri.h"
#include "rpc_errors.h"

namespace {

// Routes parsed messages to their handlers and answers through the send callback. receive turns
// away faulty readings, then sorts a message into response, request or notification, and two
// tables map method names to member functions. The stage decides what is accepted, cancelled_
// holds the ids that look has gathered until the batch ends, and pending_ ties the client's
// responses to the server's own requests. A caller passes a batch's messages to look first, then
// to receive, and then calls endBatch to publish what changed.
constexpr int kMessageError = 1;

struct MethodRow {
    std::string_view name;
    // The member pointer type is spelled out because LanguageServer::Request is private and can't
    // be named out here.
    JsonValue (LanguageServer::*request)(const JsonValue& params);
};

// An id is an integer or a string; its JSON text tells ids apart.
bool validId(const JsonValue& id)
{
    // A null id is therefore refused rather than taken for a notification, since receive tests
    // whether the member is there apart from whether it is valid.
    return id.kind() == JsonValue::Kind::integer || id.kind() == JsonValue::Kind::string;
}

}  // namespace

LanguageServer::LanguageServer(Send send, Log log, ServerPlatform platform)
    : send_(std::move(send)), log_(std::move(log)), platform_(platform)
{
}

void LanguageServer::respond(const JsonValue& id, JsonValue result)
{
    send_(jsonObject(Member{"jsonrpc", "2.0"}, Member{"id", id}, Member{"result", std::move(result)}));
}

void LanguageServer::respondError(const JsonValue& id, int code, const std::string& message)
{
    send_(JsonObject{{"jsonrpc", "2.0"},
                     {"id", id},
                     {"error", JsonObject{{"code", code}, {"message", message}}}});
}

void LanguageServer::notify(const char* method, JsonValue params)
{
    send_(jsonObject(Member{"jsonrpc", "2.0"}, Member{"method", method},
                     Member{"params", std::move(params)}));
}

void LanguageServer::request(const char* method, JsonValue params)
{
    const int64_t id = nextRequestId_++;
    // The method is kept because a response carries only the id.
    pending_[id] = method;
    send_(jsonObject(Member{"jsonrpc", "2.0"}, Member{"id", id}, Member{"method", method},
                     Member{"params", std::move(params)}));
}

void LanguageServer::logMessage(int type, const std::string& message)
{
    notify("window/logMessage", JsonObject{{"type", type}, {"message", message}});
}

void LanguageServer::showMessage(int type, const std::string& message)
{
    notify("window/showMessage", JsonObject{{"type", type}, {"message", message}});
}

void LanguageServer::showOnce(int type, const std::string& message)
{
    // insert reports false for a text already in the set, so a failure that recurs does not pop up
    // again, though its callers still log it each time.
    if (shownCauses_.insert(message).second)
        showMessage(type, message);
}

void LanguageServer::receive(std::string_view body)
{
    receive(parseJson(body));
}

void LanguageServer::receive(JsonReading reading)
{
    const int error = rpcErrorOfReading(reading);
    if (error == kRpcParseError) {
        // A text that can't be parsed yields no id to answer to, hence the null one.
        respondError(nullptr, error, std::string("parse error: ") + reading.error.reason + " at byte " +
                                         std::to_string(reading.error.offset));
        return;
    }
    if (error != 0) {
        respondError(nullptr, error, "a message is one JSON object; a batch is not taken");
        return;
    }
    receive(std::move(reading.value));
}

void LanguageServer::receiveTooLarge()
{
    respondError(nullptr, kRpcInvalidRequest, "the message is larger than the server takes");
}

void LanguageServer::look(const JsonValue& message)
{
    const JsonValue* const method = message.find("method");
    // Only a notification counts here; with an id it is a request, left to receive.
    if (method == nullptr || !(*method == JsonValue("$/cancelRequest")) || message.find("id") != nullptr)
        return;
    const JsonValue* const params = message.find("params");
    const JsonValue* const id = params == nullptr ? nullptr : params->find("id");
    // The integer 7 is stored as 7 and the string "7" with its quotes, so neither cancels the
    // other.
    if (id != nullptr && validId(*id))
        cancelled_.insert(toJson(*id));
}

void LanguageServer::receive(JsonValue message)
{
    const JsonValue* const version = message.find("jsonrpc");
    const JsonValue* const method = message.find("method");
    const JsonValue* const id = message.find("id");
    const bool idValid = id != nullptr && validId(*id);
    // This comes before the sorting, so even a notification or a response with a wrong version is
    // answered with an error.
    if (version == nullptr || !(*version == JsonValue("2.0"))) {
        respondError(idValid ? *id : JsonValue(), kRpcInvalidRequest, "'jsonrpc' must be \"2.0\"");
        return;
    }
    // This must precede the next check, which would refuse a message without a method. The id need
    // not be valid here: handleResponse drops what it can't match.
    if (method == nullptr && id != nullptr && (message.find("result") || message.find("error"))) {
        handleResponse(message);
        return;
    }
    if (method == nullptr || method->kind() != JsonValue::Kind::string || (id != nullptr && !idValid)) {
        respondError(idValid ? *id : JsonValue(), kRpcInvalidRequest,
                     "a message is a request, a notification or a response");
        return;
    }
    JsonValue noParams;
    // The id, the name and the params all lie in message, which this call owns, so a
    // notification's handler may move a large text out of params.
    JsonValue* const params = message.find("params");
    const std::string& name = *method->get<std::string>();
    if (id != nullptr)
        handleRequest(*id, name, params == nullptr ? noParams : *params);
    else
        handleNotification(name, params == nullptr ? noParams : *params);
}

void LanguageServer::handleRequest(const JsonValue& id, const std::string& method,
                                   const JsonValue& params)
{
    if (stage_ == Stage::waiting && method != "initialize") {
        respondError(id, kRpcServerNotInitialized, "the server is not initialized");
        return;
    }
    // Every request is refused in this stage, a second shutdown or initialize included.
    if (stage_ == Stage::shutDown) {
        respondError(id, kRpcInvalidRequest, "the server is shut down");
        return;
    }
    if (stage_ == Stage::running && method == "initialize") {
        respondError(id, kRpcInvalidRequest, "the server is initialized already");
        return;
    }
    // erase tests and uses up the cancellation in one step, so a later request with the same id is
    // not cancelled by it.
    if (cancelled_.erase(toJson(id)) != 0) {
        respondError(id, kRpcRequestCancelled, "the request was cancelled");
        return;
    }
    // The last diagnostics go out before the client hears the server is done.
    if (method == "shutdown")
        endBatch();
    const Request handler = requestHandler(method);
    if (handler == nullptr) {
        respondError(id, kRpcMethodNotFound, "no method " + method);
        return;
    }
    try {
        // The handler finishes before anything is sent under this id, so one that throws leaves
        // the error as the only answer.
        respond(id, (this->*handler)(params));
    } catch (const BadParams& bad) {
        // BadParams and RpcFailure don't derive from std::exception, so the last clause would not
        // catch them.
        respondError(id, kRpcInvalidParams, method + ": " + bad.why);
    } catch (const RpcFailure& failure) {
        respondError(id, failure.code, failure.message);
    } catch (const std::exception& failure) {
        const std::string cause = std::string("quillet: ") + method + " failed: " + failure.what();
        respondError(id, kRpcInternalError, cause);
        logMessage(kMessageError, cause);
        showOnce(kMessageError, cause);
    }
}

void LanguageServer::handleNotification(const std::string& method, JsonValue& params)
{
    // exit is taken in every stage, hence before the stage test.
    if (method == "exit") {
        exitNotification(params);
        return;
    }
    if (stage_ != Stage::running)
        return;
    const Notification handler = notificationHandler(method);
    if (handler == nullptr)
        return;
    try {
        (this->*handler)(params);
    } catch (const BadParams& bad) {
        // A notification has no answer to carry the error, so it goes to the client's log.
        logMessage(kMessageError, "quillet: " + method + ": " + bad.why);
    } catch (const std::exception& failure) {
        const std::string cause = std::string("quillet: ") + method + " failed: " + failure.what();
        logMessage(kMessageError, cause);
        showOnce(kMessageError, cause);
    }
}

void LanguageServer::handleResponse(const JsonValue& message)
{
    // receive has already made sure that the id member is there. The server numbers its own
    // requests, so an id that is no integer matches none of them.
    const int64_t* const id = message.find("id")->get<int64_t>();
    if (id == nullptr)
        return;
    const auto found = pending_.find(*id);
    if (found == pending_.end())
        return;
    // The name is copied because erase destroys the string in the map.
    const std::string method = found->second;
    pending_.erase(found);
    const JsonValue* const result = message.find("result");
    // For other methods, and for an error without a result, removing the pending entry is all
    // there is to do.
    if (method != "workspace/configuration" || result == nullptr)
        return;
    const JsonArray* const items = result->get<JsonArray>();
    if (items != nullptr && !items->empty())
        takeSettings((*items)[0]);
}

LanguageServer::Request LanguageServer::requestHandler(std::string_view method)
{
    static const MethodRow rows[] = {
        {"initialize", &LanguageServer::initialize},
        {"shutdown", &LanguageServer::shutdown},
        {"textDocument/diagnostic", &LanguageServer::pullDiagnostics},
        {"textDocument/codeAction", &LanguageServer::codeActions},
        {"codeAction/resolve", &LanguageServer::resolveCodeAction},
        {"textDocument/formatting", &LanguageServer::formatting},
        {"textDocument/rangeFormatting", &LanguageServer::rangeFormatting},
        {"workspace/executeCommand", &LanguageServer::executeCommand},
    };
    for (const MethodRow& row : rows)
        if (row.name == method)
            return row.request;
    return nullptr;
}

LanguageServer::Notification LanguageServer::notificationHandler(std::string_view method)
{
    // exit has no row, as handleNotification deals with it before the lookup.
    static const std::pair<std::string_view, Notification> rows[] = {
        {"initialized", &LanguageServer::initialized},
        {"textDocument/didOpen", &LanguageServer::didOpen},
        {"textDocument/didChange", &LanguageServer::didChange},
        {"textDocument/didClose", &LanguageServer::didClose},
        {"textDocument/didSave", &LanguageServer::didSave},
        {"workspace/didChangeConfiguration", &LanguageServer::didChangeConfiguration},
        {"workspace/didChangeWorkspaceFolders", &LanguageServer::didChangeWorkspaceFolders},
    };
    for (const auto& [name, handler] : rows)
        if (name == method)
            return handler;
    return nullptr;
}

void LanguageServer::endBatch()
{
    // An id still here matched no request that ran in the batch; if kept, it would cancel a later
    // request that reuses the id.
    cancelled_.clear();
    if (stage_ != Stage::running || traits_.pullsDiagnostics)
        return;
    // The baseline is looked at before the loop below, so that documents made stale by its change
    // can go out in the same pass.
    if (refreshBaseline())
        diagnosticsStale();
    for (auto& [uri, document] : documents_.all())
        if (document.pushPending)
            publish(document);
}
