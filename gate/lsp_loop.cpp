// The language server's loop: reading batches of messages, answering them.
#include "lsp_loop.h"

#include <cstdint>
#include <string>
#include <vector>

#include "json_reader.h"
#include "json_writer.h"
#include "lsp_framing.h"

namespace {

// Runs the server over a byte stream in batches: the messages at hand are framed and parsed
// together, scanned once for cancellations, then handled in the order they came. The frame's kind
// says whether the reading counts, as only a message frame is parsed. The loop ends at the end of
// the input or once the server has exited, and both give the server's exit status.
struct Taken {
    Frame::Kind kind;
    std::string body;
    JsonReading reading;
};

// The messages that can be had now: one, waiting for it, and those that follow it without
// waiting.
std::vector<Taken> takeBatch(FrameReader& reader, StringScratch& scratch)
{
    std::vector<Taken> batch;
    do {
        Frame frame = reader.next();
        Taken taken{frame.kind, std::move(frame.body), {}};
        if (taken.kind == Frame::Kind::message)
            taken.reading = parseJson(taken.body, scratch);
        batch.push_back(std::move(taken));
    } while (batch.back().kind != Frame::Kind::end && reader.messageReady());
    return batch;
}

}  // namespace

int runLanguageServer(ByteSource& input, ByteSink& output, const LanguageServer::Log& log,
                      ServerPlatform platform)
{
    bool outputFailed = false;
    std::string written;
    const auto send = [&](const JsonValue& message) {
        written.clear();
        writeJson(message, written);
        // After one failed write nothing more is written and the failure is logged once, but
        // messages are still read and handled.
        if (!outputFailed && !writeFrame(output, written)) {
            outputFailed = true;
            log("quillet-lsp: standard output can't be written");
        }
    };
    LanguageServer server(send, log, platform);
    FrameReader reader(input);
    StringScratch scratch;
    uint64_t skipped = 0;
    for (;;) {
        std::vector<Taken> batch = takeBatch(reader, scratch);
        // The reader's count is a running total, so the log gets the difference: 40 after an
        // earlier 25 is reported as 15.
        if (reader.bytesSkipped() != skipped) {
            log("quillet-lsp: " + std::to_string(reader.bytesSkipped() - skipped) +
                " bytes without a valid Content-Length header were skipped");
            skipped = reader.bytesSkipped();
        }
        for (const Taken& taken : batch)
            if (taken.kind == Frame::Kind::message && taken.reading.ok)
                server.look(taken.reading.value);
        for (Taken& taken : batch) {
            // Returning here passes over endBatch, so diagnostics still pending are not published.
            if (taken.kind == Frame::Kind::end)
                return server.exitStatus();
            if (taken.kind == Frame::Kind::tooLarge)
                server.receiveTooLarge();
            else
                server.receive(std::move(taken.reading));
            if (server.exited())
                return server.exitStatus();
        }
        server.endBatch();
        // receive took the readings but not the bodies, so their strings can go back to the
        // reader.
        for (Taken& taken : batch)
            reader.recycle(std::move(taken.body));
    }
}
