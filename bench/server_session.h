// A language server started as a child process on two pipes, for the benchmarks: messages
// framed by Content-Length both ways, the child's peak resident memory. POSIX only, as the
// benchmarks run on the build machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "json_value.h"

class ServerSession {
public:
    // Starts `program` with `--stdio`; its standard error goes to /dev/null.
    explicit ServerSession(const char* program);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    void send(const JsonValue& message) { sendFrame(frame(message)); }
    // The message with its header, ready to be sent; and sending it.
    static std::string frame(const JsonValue& message);
    void sendFrame(std::string_view framed);
    // The body of the next message, as it came; empty when the server's output ended.
    std::string receiveBody();
    // When the last byte of the last message came, before it was read as JSON.
    std::chrono::steady_clock::time_point receivedAt() const { return receivedAt_; }
    // The next message that is the answer to request `id`, or the notification `method` whose
    // params name `uri` and `version`; others are passed over.
    JsonValue awaitAnswer(int64_t id);
    JsonValue awaitNotification(std::string_view method, std::string_view uri, int64_t version);

    // The peak resident set of the server so far, in KiB (VmHWM).
    long peakKib() const;
    // Sends shutdown and exit and waits for the process; its exit status.
    int close();

private:
    pid_t pid_ = -1;
    int toServer_ = -1;
    int fromServer_ = -1;
    std::string pending_;  // bytes read past the last message
    std::chrono::steady_clock::time_point receivedAt_;
    int64_t nextId_ = 1000000;
};
