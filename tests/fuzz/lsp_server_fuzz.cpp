// Feeds arbitrary bytes to the language server as its standard input, after an initialize
// of the capabilities the first byte chooses (and whether texts are judged in text mode), cut into reads at places the second byte
// chooses (so that the batches differ), and holds what it writes to the protocol: every
// frame it writes is a JSON object, and its answers are exactly one for each message that
// asks for one, in their order, with the id the message gave (null where it gave none that
// is valid), up to the exit notification.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json_reader.h"
#include "json_writer.h"
#include "lsp_framing.h"
#include "lsp_loop.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "property broken: %s\ntext (%zu bytes): ", what, text.size());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// The bytes in reads of `cut` bytes, every other one ready without waiting.
class CutSource final : public ByteSource {
public:
    CutSource(std::string_view bytes, size_t cut) : bytes_(bytes), cut_(std::max<size_t>(cut, 1)) {}

    size_t readSome(char* data, size_t size) override
    {
        const size_t taken = std::min({size, cut_, bytes_.size()});
        std::memcpy(data, bytes_.data(), taken);
        bytes_.remove_prefix(taken);
        ++reads_;
        return taken;
    }

    bool readyWithoutWaiting() override { return reads_ % 2 == 0 || bytes_.empty(); }

private:
    std::string_view bytes_;
    size_t cut_;
    size_t reads_ = 0;
};

class StringSink final : public ByteSink {
public:
    bool writeAll(std::string_view bytes) override
    {
        written += bytes;
        return true;
    }
    std::string written;
};

std::vector<Frame> framesOf(std::string_view bytes)
{
    CutSource source(bytes, bytes.size());
    FrameReader reader(source);
    std::vector<Frame> frames;
    for (Frame frame = reader.next(); frame.kind != Frame::Kind::end; frame = reader.next())
        frames.push_back(std::move(frame));
    return frames;
}

bool validId(const JsonValue* id)
{
    return id != nullptr &&
           (id->kind() == JsonValue::Kind::integer || id->kind() == JsonValue::Kind::string);
}

// The ids, as JSON, of the answers the messages of the input ask for, in their order.
std::vector<std::string> answersAskedFor(const std::vector<Frame>& frames)
{
    std::vector<std::string> ids;
    for (const Frame& frame : frames) {
        if (frame.kind != Frame::Kind::message) {
            ids.push_back("null");
            continue;
        }
        const JsonReading reading = parseJson(frame.body);
        if (!reading.ok || reading.value.kind() != JsonValue::Kind::object) {
            ids.push_back("null");
            continue;
        }
        const JsonValue& message = reading.value;
        const JsonValue* const version = message.find("jsonrpc");
        const JsonValue* const method = message.find("method");
        const JsonValue* const id = message.find("id");
        const bool wellFormed = version != nullptr && *version == JsonValue("2.0");
        const bool string = method != nullptr && method->kind() == JsonValue::Kind::string;
        if (wellFormed && string && id == nullptr) {
            if (*method == JsonValue("exit"))
                return ids;
            continue;
        }
        if (wellFormed && method == nullptr && id != nullptr &&
            (message.find("result") != nullptr || message.find("error") != nullptr))
            continue;
        ids.push_back(validId(id) ? toJson(*id) : "null");
    }
    return ids;
}

std::string initializeFor(uint8_t traits)
{
    std::string capabilities = "{";
    capabilities += (traits & 1) != 0 ? R"("general":{"positionEncodings":["utf-8"]},)" : "";
    capabilities += R"("textDocument":{)";
    capabilities += (traits & 2) != 0 ? R"("diagnostic":{},)" : "";
    capabilities += R"("codeAction":{"resolveSupport":{"properties":[)";
    capabilities += (traits & 4) != 0 ? R"("edit")" : "";
    capabilities += R"(]}}},"workspace":{"configuration":)";
    capabilities += (traits & 8) != 0 ? "true" : "false";
    capabilities += R"(,"diagnostics":{"refreshSupport":true}}})";
    return frameMessage(R"({"jsonrpc":"2.0","id":"fuzz","method":"initialize","params":{"capabilities":)" +
                        capabilities + "}}");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string stream = (data[0] & 16) != 0 ? std::string() : initializeFor(data[0]);
    stream += input;
    CutSource source(stream, data[1] == 0 ? stream.size() : data[1]);
    StringSink sink;
    runLanguageServer(source, sink, [](std::string_view) {}, ServerPlatform{false, (data[0] & 32) != 0});

    std::vector<std::string> answered;
    for (const Frame& frame : framesOf(sink.written)) {
        const JsonReading reading = parseJson(frame.body);
        if (frame.kind != Frame::Kind::message || !reading.ok ||
            reading.value.kind() != JsonValue::Kind::object)
            fail("the server wrote a frame that is no JSON object", sink.written);
        if (reading.value.find("method") == nullptr)
            answered.push_back(toJson(*reading.value.find("id")));
    }
    if (answered != answersAskedFor(framesOf(stream)))
        fail("the answers are not one for each message that asks, in order", stream);
    return 0;
}
