/*
 * Starts a language server as a child process and talks to it over two pipes in the Content-Length
 * framing of LSP. Incoming bytes gather in pending_, from which receiveBody cuts one body at a
 * time and notes when it was complete. The await methods block, reading on until a message fits
 * and dropping those that don't, so messages must be awaited in the order the server sends them. A
 * failed pipe call or an early end of the output ends the whole program.
 */
#include "server_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "json_reader.h"
#include "json_writer.h"

extern char** environ;

namespace {

// exit does not unwind the stack, so no session's destructor tries to talk to the broken server.
[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "lsp_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// A pipe may take only part of a large message, so the rest is offered again until none is left.
void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            die("writing to the server");
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
}

// Reads at least one more byte into `pending`; false at the end of the output.
bool readMore(int fd, std::string& pending)
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            die("reading from the server");
        // At the end of the output `got` is 0: nothing is appended and the result is false.
        pending.append(chunk, static_cast<size_t>(got));
        return got > 0;
    }
}

// Gives -1 for a missing or non-integer member, so diagnostics without a version match no awaited
// version.
int64_t integerAt(const JsonValue& message, std::string_view key)
{
    const JsonValue* value = message.find(key);
    const int64_t* number = value != nullptr ? value->get<int64_t>() : nullptr;
    return number != nullptr ? *number : -1;
}

}  // namespace

ServerSession::ServerSession(const char* program)
{
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        die("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the pipe ends become its stdin and stdout before
    // the originals are closed. Were in[1] left open there, the server would never see its input
    // end.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    char stdio[] = "--stdio";
    char* argv[] = {const_cast<char*>(program), stdio, nullptr};
    // posix_spawn returns its error number; storing it in errno lets die print the reason.
    errno = posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (errno != 0)
        die(program);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed here, so reading meets an end of output once the server exits.
    toServer_ = in[1];
    fromServer_ = out[0];
}

ServerSession::~ServerSession()
{
    // close sets pid_ to -1, so a session closed by hand is not closed twice.
    if (pid_ > 0)
        close();
}

std::string ServerSession::frame(const JsonValue& message)
{
    const std::string body = toJson(message);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ServerSession::sendFrame(std::string_view framed)
{
    writeAll(toServer_, framed);
}

std::string ServerSession::receiveBody()
{
    size_t headerEnd;
    // One read may bring part of a message or several; what lies beyond this one stays for the
    // next call.
    while ((headerEnd = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(fromServer_, pending_))
            return {};
    const size_t field = pending_.find("Content-Length:");
    if (field == std::string::npos || field > headerEnd)
        die("a message without Content-Length");
    // 15 is the length of "Content-Length:". For "Content-Length: 2\r\n\r\n{}" headerEnd is 17,
    // start 21, and 23 bytes are needed.
    const size_t length = std::strtoul(pending_.c_str() + field + 15, nullptr, 10);
    const size_t start = headerEnd + 4;
    while (pending_.size() < start + length)
        if (!readMore(fromServer_, pending_))
            return {};
    receivedAt_ = std::chrono::steady_clock::now();
    std::string body = pending_.substr(start, length);
    pending_.erase(0, start + length);
    return body;
}

JsonValue ServerSession::awaitAnswer(int64_t id)
{
    for (;;) {
        const std::string body = receiveBody();
        if (body.empty())
            die("the server ended before answering");
        JsonValue message = parseJson(body).value;
        // A message with a method is the server's own request or notification, whose id could
        // equal ours by chance.
        if (message.find("method") == nullptr && integerAt(message, "id") == id)
            return message;
    }
}

JsonValue ServerSession::awaitNotification(std::string_view method, std::string_view uri,
                                           int64_t version)
{
    for (;;) {
        const std::string body = receiveBody();
        if (body.empty())
            die("the server ended before the notification");
        JsonValue message = parseJson(body).value;
        const JsonValue* name = message.find("method");
        const std::string* text = name != nullptr ? name->get<std::string>() : nullptr;
        if (text == nullptr || *text != method || message.find("id") != nullptr)
            continue;
        const JsonValue* params = message.find("params");
        const JsonValue* named = params != nullptr ? params->find("uri") : nullptr;
        const std::string* value = named != nullptr ? named->get<std::string>() : nullptr;
        if (value != nullptr && *value == uri && integerAt(*params, "version") == version)
            return message;
    }
}

// VmHWM is Linux's peak resident size in kB. Call it before close, which resets pid_.
long ServerSession::peakKib() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int ServerSession::close()
{
    const int64_t id = nextId_++;
    send(JsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "shutdown"}});
    // The protocol wants shutdown answered before exit is sent.
    awaitAnswer(id);
    send(JsonObject{{"jsonrpc", "2.0"}, {"method", "exit"}});
    ::close(toServer_);
    ::close(fromServer_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // As shells do, a death by signal becomes 128 plus its number: 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
