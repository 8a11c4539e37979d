// Feeds arbitrary bytes through the language server's framing and JSON layer. The input
// is read as a stream, cut into reads at places the input itself chooses, with a limit on
// the body that it chooses too, and asked now and then whether a message is ready: the
// frames must not depend on the cuts, and no ready check may wait. Every body, and the
// input as a whole, is read as JSON: a value read must write out as a text that reads back
// as the same value and writes out the same again. Apart from the framing, the input's
// bytes as a string are written and read back, and held to a model of UTF-8 written here
// from the standard's bit patterns, sharing no code with the layer.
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

namespace {

[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "property broken: %s\ntext (%zu bytes): ", what, text.size());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

void checkRoundTrip(const JsonValue& value)
{
    const std::string written = toJson(value);
    const JsonReading back = parseJson(written);
    if (!back.ok)
        fail("the writer's text does not read back", written);
    if (!(back.value == value))
        fail("the writer's text reads back as another value", written);
    if (toJson(back.value) != written)
        fail("a second round writes another text", written);
}

void checkText(std::string_view text)
{
    const JsonReading reading = parseJson(text);
    if (reading.ok)
        checkRoundTrip(reading.value);
    else if (reading.error.offset > text.size())
        fail("an error past the end of the text", text);
}

// The bytes of a stream, read in the lengths of a list taken in turn, and ready without
// waiting only for every other read.
class CutSource final : public ByteSource {
public:
    CutSource(std::string_view bytes, std::vector<size_t> cuts) : bytes_(bytes), cuts_(std::move(cuts)) {}

    size_t readSome(char* data, size_t size) override
    {
        if (checkingReady && !readyWithoutWaiting())
            ++waits;
        const size_t cut = cuts_.empty() ? bytes_.size() : cuts_[reads_ % cuts_.size()];
        const size_t taken = std::min({size, std::max<size_t>(cut, 1), bytes_.size()});
        std::memcpy(data, bytes_.data(), taken);
        bytes_.remove_prefix(taken);
        ++reads_;
        return taken;
    }

    bool readyWithoutWaiting() override { return cuts_.empty() || reads_ % 2 == 0 || bytes_.empty(); }

    bool checkingReady = false;
    int waits = 0;  // reads that would wait, inside a ready check

private:
    std::string_view bytes_;
    std::vector<size_t> cuts_;
    size_t reads_ = 0;
};

std::vector<Frame> framesOf(CutSource& source, uint64_t limit, bool askReady)
{
    FrameReader reader(source, limit);
    std::vector<Frame> frames;
    for (;;) {
        // A ready check reads only what is there, and after a yes the frame is read so too.
        source.checkingReady = askReady;
        const bool ready = askReady && reader.messageReady();
        source.checkingReady = ready;
        Frame frame = reader.next();
        source.checkingReady = false;
        if (frame.kind == Frame::Kind::end)
            return frames;
        frames.push_back(std::move(frame));
    }
}

bool sameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Frame& x, const Frame& y) { return x.kind == y.kind && x.body == y.body; });
}

void checkFraming(std::string_view stream, uint8_t shape)
{
    const uint64_t limits[] = {8, 64, kMaxMessageBytes, 0};
    const uint64_t limit = limits[shape & 3];
    std::vector<size_t> cuts;
    for (size_t i = 0; i < stream.size() && i < 8; ++i)
        cuts.push_back(static_cast<uint8_t>(stream[i]) % (1u + (shape >> 2)));

    CutSource whole(stream, {});
    const std::vector<Frame> frames = framesOf(whole, limit, false);
    CutSource cut(stream, cuts);
    if (!sameFrames(framesOf(cut, limit, true), frames))
        fail("the frames depend on where the reads are cut", stream);
    if (cut.waits != 0)
        fail("a ready check waited", stream);
    for (const Frame& frame : frames) {
        if (frame.kind == Frame::Kind::message) {
            if (frame.body.size() > limit)
                fail("a body over the limit", frame.body);
            checkText(frame.body);
        }
    }
}

// Of the code points a prefix of a UTF-8 sequence may still become (its lead byte's
// length, its bits so far and the bits to come, all zeros to all ones), whether one is
// valid: not overlong, no surrogate, at most U+10FFFF.
bool mayBecomeValid(std::string_view prefix, int length)
{
    static const uint32_t leastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t bits = static_cast<uint8_t>(prefix[0]) & (0x7Fu >> length);
    for (size_t i = 1; i < prefix.size(); ++i)
        bits = bits << 6 | (static_cast<uint8_t>(prefix[i]) & 0x3Fu);
    const int toCome = 6 * (length - static_cast<int>(prefix.size()));
    const uint32_t low = bits << toCome;
    const uint32_t high = low | ((1u << toCome) - 1);
    const uint32_t from = std::max(low, leastOfLength[length]);
    const uint32_t to = std::min(high, 0x10FFFFu);
    if (from > to)
        return false;
    return from < 0xD800 || to > 0xDFFF;
}

// The bytes with every maximal part of an ill-formed sequence as U+FFFD.
std::string modelUtf8(std::string_view bytes)
{
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        size_t valid = 0;
        if (length > 0) {
            for (size_t k = 1; k <= static_cast<size_t>(length) && i + k <= bytes.size(); ++k) {
                if (k > 1 && (static_cast<uint8_t>(bytes[i + k - 1]) & 0xC0) != 0x80)
                    break;
                if (length > 1 && !mayBecomeValid(bytes.substr(i, k), length))
                    break;
                valid = k;
            }
        }
        if (length > 0 && valid == static_cast<size_t>(length)) {
            out += bytes.substr(i, valid);
        } else {
            out += "\xEF\xBF\xBD";
            valid = std::max<size_t>(valid, 1);
        }
        i += valid;
    }
    return out;
}

// The bytes as a JSON string as the simplest writer would put them: every byte below 32,
// every quote and every backslash as \u00XX.
std::string modelString(std::string_view bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

void checkStrings(std::string_view bytes)
{
    const std::string expected = modelUtf8(bytes);
    const JsonReading written = parseJson(toJson(std::string(bytes)));
    if (!written.ok || *written.value.get<std::string>() != expected)
        fail("a string written does not read back as its UTF-8", bytes);
    const JsonReading read = parseJson(modelString(bytes));
    if (!read.ok || *read.value.get<std::string>() != expected)
        fail("a string read is not its UTF-8", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkText(input);
    checkFraming(input, data[0]);
    checkStrings(input);
    return 0;
}
