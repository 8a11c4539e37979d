// The protocol's framing: each message is a header block, "Content-Length: N" and the
// other headers each on a line ended by CR LF, an empty line, then N bytes of body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "byte_stream.h"
#include "source_limit.h"

// The largest body taken: the largest source the loader takes, with room for the JSON
// around it.
inline constexpr uint64_t kMaxMessageBytes = static_cast<uint64_t>(kMaxSrcSize) + (uint64_t{1} << 20);

struct Frame {
    enum class Kind {
        message,   // body holds it
        tooLarge,  // a body over the limit was read and dropped
        end,       // the input has ended; a message cut short by it is dropped
    };
    Kind kind;
    std::string body;
};

class FrameReader {
public:
    explicit FrameReader(ByteSource& source, uint64_t limit = kMaxMessageBytes)
        : source_(source), limit_(limit)
    {
    }

    // The next frame, waiting for its bytes. After the end, the end again.
    Frame next();

    // Whether next() would return without waiting for the source: reads what the source
    // holds without waiting, and no more.
    bool messageReady();

    // Takes back the room of a body already read, for the next one: the largest is kept, so
    // that a large message after another reads into memory already at hand.
    void recycle(std::string body);

    // The bytes passed over: header blocks without a valid Content-Length and what
    // followed them up to the next line that begins with "Content-Length:".
    uint64_t bytesSkipped() const { return skipped_; }

private:
    enum class State { header, skipping, body, dropping };

    ByteSource& source_;
    uint64_t limit_;
    State state_ = State::header;
    std::string buffer_;      // a fixed size; its unread bytes are [start_, filled_)
    size_t start_ = 0;
    size_t filled_ = 0;
    bool ended_ = false;
    bool atLineStart_ = true;  // while skipping: whether buffer_[start_] begins a line
    std::string body_;
    uint64_t wanted_ = 0;      // the bytes the body or the drop still needs
    uint64_t skipped_ = 0;
    std::optional<Frame> pending_;

    bool advance(bool mayWait);
    bool step();
    bool stepHeader();
    bool stepSkipping();
    bool stepBody();
    bool stepDropping();
    void startFrame(uint64_t length);
    void fill();
    void consume(size_t count);
    std::string_view unread() const;
};

// The message as the framing sends it, header and body in one piece, for one write.
std::string frameMessage(std::string_view body);

// Writes the framed message in one write; false when the output fails.
bool writeFrame(ByteSink& sink, std::string_view body);
