/*
 * Drives a LanguageServer through JSON messages and compares what it sends back, mostly as exact
 * text. Session collects the messages sent, and its take() gives the answers to a single message.
 * The server has to be initialized before it serves requests, so the tests begin with that
 * exchange unless they check the time before it. Two calls go beside receive(): look() shows the
 * server a message ahead of its turn, and endBatch() makes it send the diagnostics that are due.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json_reader.h"
#include "json_writer.h"
#include "lsp_server.h"

namespace {

// A text that does not parse marks the test as failed but does not stop it; the reading's value is
// returned either way.
JsonValue json(std::string_view text)
{
    const JsonReading reading = parseJson(text);
    EXPECT_TRUE(reading.ok) << text;
    return reading.value;
}

// The callbacks given to the server hold `this`, so a Session must stay where it was made. The two
// lists are declared before the server, so they exist before it is built and are destroyed after
// it.
struct Session {
    std::vector<JsonValue> sent;
    std::vector<std::string> logged;
    LanguageServer server{[this](const JsonValue& message) { sent.push_back(message); },
                          [this](std::string_view line) { logged.emplace_back(line); },
                          ServerPlatform{}};

    // What the server sends for the message, as JSON text each.
    std::vector<std::string> take(std::string_view message)
    {
        // Forgets earlier messages, so the result holds just what this message caused. `sent`
        // itself stays filled until the next take(), and tests that look at it directly clear it
        // first.
        sent.clear();
        server.receive(message);
        std::vector<std::string> out;
        for (const JsonValue& value : sent)
            out.push_back(toJson(value));
        return out;
    }

    // The request and then the notification that completes the start; the answers are not looked
    // at here.
    void initialize()
    {
        take(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
        take(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    }
};

// Gives the beginning of an error answer and leaves out the message text, so that wording can
// change. The comma at the end keeps a code from matching a longer one that starts with the same
// digits. The id is put in as JSON text, so a string id needs its own quotes.
std::string errorOf(std::string_view id, int code)
{
    return std::string(R"({"jsonrpc":"2.0","id":)") + std::string(id) + R"(,"error":{"code":)" +
           std::to_string(code) + ",";
}

struct ErrorRow {
    const char* what;
    const char* message;
    const char* id;  // as the answer gives it
    int code;
};

// The id comes back whenever it could be read: a request without jsonrpc still gets its 4. Text
// that is no JSON, a batch, a bare number and an id that is an object are answered with null.
const ErrorRow kRunningErrors[] = {
    {"not JSON", R"({"jsonrpc":"2.0","id":4,)", "null", -32700},
    {"a batch", R"([{"jsonrpc":"2.0","id":4,"method":"shutdown"}])", "null", -32600},
    {"a number", "4", "null", -32600},
    {"no jsonrpc", R"({"id":4,"method":"shutdown"})", "4", -32600},
    {"jsonrpc 1.0", R"({"jsonrpc":"1.0","id":4,"method":"shutdown"})", "4", -32600},
    {"an id of the wrong kind", R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", "null", -32600},
    {"a method of the wrong kind", R"({"jsonrpc":"2.0","id":"a","method":7})", "\"a\"", -32600},
    {"no method", R"({"jsonrpc":"2.0","id":5})", "5", -32600},
    {"a second initialize", R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{}})", "6", -32600},
    {"an unknown method", R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover"})", "7", -32601},
    {"a $/ request", R"({"jsonrpc":"2.0","id":8,"method":"$/progress"})", "8", -32601},
    {"params of the wrong kind",
     R"({"jsonrpc":"2.0","id":9,"method":"textDocument/formatting","params":[]})", "9", -32602},
    {"a range that ends before it starts",
     R"({"jsonrpc":"2.0","id":10,"method":"textDocument/rangeFormatting","params":{"textDocument":{"uri":"untitled:a"},"range":{"start":{"line":2,"character":0},"end":{"line":1,"character":0}}}})",
     "10", -32602},
    {"a negative position",
     R"({"jsonrpc":"2.0","id":11,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"untitled:a"},"context":{},"range":{"start":{"line":-1,"character":0},"end":{"line":1,"character":0}}}})",
     "11", -32602},
    {"formatting a document not open",
     R"({"jsonrpc":"2.0","id":12,"method":"textDocument/formatting","params":{"textDocument":{"uri":"untitled:a"}}})",
     "12", -32803},
    {"resolving an action without its data",
     R"({"jsonrpc":"2.0","id":13,"method":"codeAction/resolve","params":{"title":"x"}})", "13", -32602},
    {"resolving for a document not open",
     R"({"jsonrpc":"2.0","id":14,"method":"codeAction/resolve","params":{"title":"x","data":{"uri":"untitled:a","version":1,"line":0}}})",
     "14", -32801},
    {"an unknown command",
     R"({"jsonrpc":"2.0","id":15,"method":"workspace/executeCommand","params":{"command":"quillet.other"}})",
     "15", -32602},
};

TEST(LspServer, ErrorsOfARunningServer)
{
    // The rows share one session, so no refused message may leave a trace. If the shutdown inside
    // the batch row took effect, the rows after it would be refused as requests after a shutdown.
    Session session;
    session.initialize();
    for (const ErrorRow& row : kRunningErrors) {
        const std::vector<std::string> sent = session.take(row.message);
        ASSERT_EQ(sent.size(), 1u) << row.what;
        // rfind with position 0 looks only at the start, so a result of 0 means that the answer
        // begins with the expected text.
        EXPECT_EQ(sent[0].rfind(errorOf(row.id, row.code), 0), 0u) << row.what << ": " << sent[0];
    }
    EXPECT_FALSE(session.server.exited());
}

TEST(LspServer, LifecycleBeforeAndAfter)
{
    Session session;
    // A notification gets no answer, not even an error, although the server is not initialized
    // yet.
    EXPECT_EQ(session.take(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:a","languageId":"c","version":1,"text":"int  a;\n"}}})"),
              std::vector<std::string>{});
    const std::vector<std::string> early =
        session.take(R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})");
    ASSERT_EQ(early.size(), 1u);
    // The early shutdown is refused and has no effect: the server can still be initialized after
    // it.
    EXPECT_EQ(early[0].rfind(errorOf("1", -32002), 0), 0u) << early[0];
    session.initialize();
    // The notification before initialize opened nothing.
    const std::vector<std::string> formatted = session.take(
        R"({"jsonrpc":"2.0","id":2,"method":"textDocument/formatting","params":{"textDocument":{"uri":"untitled:a"}}})");
    ASSERT_EQ(formatted.size(), 1u);
    // The same code as for a document that was never opened.
    EXPECT_EQ(formatted[0].rfind(errorOf("2", -32803), 0), 0u) << formatted[0];
    EXPECT_EQ(session.take(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})"),
              std::vector<std::string>{R"({"jsonrpc":"2.0","id":3,"result":null})"});
    const std::vector<std::string> late =
        session.take(R"({"jsonrpc":"2.0","id":4,"method":"shutdown"})");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].rfind(errorOf("4", -32600), 0), 0u) << late[0];
    // After shutdown the server refuses requests but stays up until the exit notification. The
    // status is then 0 because the shutdown came first.
    EXPECT_FALSE(session.server.exited());
    session.take(R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(session.server.exited());
    EXPECT_EQ(session.server.exitStatus(), 0);
}

TEST(LspServer, ExitWithoutShutdownIsStatusOne)
{
    Session session;
    session.initialize();
    session.take(R"({"jsonrpc":"2.0","method":"exit"})");
    EXPECT_TRUE(session.server.exited());
    // The same exit with no shutdown before it.
    EXPECT_EQ(session.server.exitStatus(), 1);
}

TEST(LspServer, CancelledBeforeItRuns)
{
    Session session;
    session.initialize();
    const JsonValue cancel = json(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":"r1"}})");
    // The cancel is seen before the request it names has been received, and the server must
    // remember the id until then.
    session.server.look(cancel);
    const std::vector<std::string> sent =
        session.take(R"({"jsonrpc":"2.0","id":"r1","method":"shutdown"})");
    ASSERT_EQ(sent.size(), 1u);
    // The cancelled shutdown is answered with an error and must not run. The last check relies on
    // that: its shutdown succeeds, which it would not on a server already shut down.
    EXPECT_EQ(sent[0].rfind(errorOf("\"r1\"", -32800), 0), 0u) << sent[0];
    // Ids are told apart by kind: the number 1 is another request than the string "1".
    session.server.look(json(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":"1"}})"));
    EXPECT_EQ(session.take(R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})"),
              std::vector<std::string>{R"({"jsonrpc":"2.0","id":1,"result":null})"});
}

TEST(LspServer, PushesOncePerBatchAtTheLatestVersion)
{
    Session session;
    session.initialize();
    session.take(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:a","languageId":"c","version":1,"text":"int  a;\n"}}})");
    session.take(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"untitled:a","version":2},"contentChanges":[{"range":{"start":{"line":0,"character":3},"end":{"line":0,"character":4}},"text":""}]}})");
    session.sent.clear();
    session.server.endBatch();
    ASSERT_EQ(session.sent.size(), 1u);
    // One message for both the opening and the change, with the later version. The list is empty
    // but still sent.
    EXPECT_EQ(toJson(session.sent[0]),
              R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"untitled:a","version":2,"diagnostics":[]}})");
    session.sent.clear();
    // Nothing has changed since the last batch, so there is nothing to send.
    session.server.endBatch();
    EXPECT_TRUE(session.sent.empty());
}

TEST(LspServer, AnInternalFailureIsAnsweredLoggedAndShownOnce)
{
    std::vector<std::string> sent;
    // Every answer with a result but the first fails to be made; the error sent instead goes
    // through.
    bool initialized = false;
    LanguageServer server(
        [&](const JsonValue& message) {
            // The exchange runs only for a message with a result: the first one finds false, sets
            // it to true and goes through, and later ones throw. Errors and notifications have no
            // result and pass.
            if (message.find("result") != nullptr && std::exchange(initialized, true))
                throw std::runtime_error("no room");
            sent.push_back(toJson(message));
        },
        [](std::string_view) {}, ServerPlatform{});
    // Its answer is the one result let through, so the server is initialized before the failures
    // start.
    server.receive(std::string_view(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
    sent.clear();
    const std::string_view pull =
        R"({"jsonrpc":"2.0","id":2,"method":"textDocument/diagnostic","params":{"textDocument":{"uri":"untitled:a"}}})";
    server.receive(pull);
    // The same failure a second time: the request is answered and logged again, but the window
    // message is not repeated.
    server.receive(pull);
    const std::string cause = "quillet: textDocument/diagnostic failed: no room";
    const std::string error = R"({"jsonrpc":"2.0","id":2,"error":{"code":-32603,"message":")" + cause + R"("}})";
    const std::string log = R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"type":1,"message":")" + cause + R"("}})";
    const std::string shown = R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"type":1,"message":")" + cause + R"("}})";
    // The order counts too: the answer goes out first, then the log line, then the message shown
    // to the user.
    EXPECT_EQ(sent, (std::vector<std::string>{error, log, shown, error, log}));
}

TEST(LspServer, AResponseToNoRequestIsDropped)
{
    Session session;
    session.initialize();
    // It has an id but no method, and the server sends nothing back, not even an error.
    EXPECT_EQ(session.take(R"({"jsonrpc":"2.0","id":99,"result":[{"tabWidth":4}]})"),
              std::vector<std::string>{});
}

}  // namespace
