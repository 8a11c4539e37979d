/*
 * Feeds byte streams to a FrameReader and compares the frames it gives with those expected.
 * ScriptedSource plays the input: it hands out the stream in chosen chunks and counts the reads
 * that would have had to wait, so the tests can check both the framing and when the reader blocks.
 * framesOf drains a reader into strings that are easy to compare. The writing side is checked at
 * the end with a sink that records its writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp_framing.h"

namespace {

// The bytes of a stream as chunks, each read as it comes; the chunks past `ready` are
// still to come, and reading one of them is waiting for it.
class ScriptedSource final : public ByteSource {
public:
    // SIZE_MAX for `ready` means that the whole stream has arrived, and that count is not run
    // down.
    explicit ScriptedSource(std::vector<std::string> chunks, size_t ready = SIZE_MAX)
        : ready_(ready)
    {
        // Empty chunks are left out because a read of 0 bytes means the end of the stream; a cut
        // at offset 0 would otherwise end it before it began.
        for (std::string& chunk : chunks) {
            if (!chunk.empty())
                chunks_.push_back(std::move(chunk));
        }
    }

    // Gives bytes from one chunk at most, even when `size` has room for more, so the reader really
    // meets the cuts. What does not fit stays at the front for the next call.
    size_t readSome(char* data, size_t size) override
    {
        if (chunks_.empty())
            return 0;
        // A read that would block is counted and still served, so a test sees the wait in `waits`
        // and does not hang.
        if (ready_ == 0)
            ++waits;
        std::string& chunk = chunks_.front();
        const size_t taken = std::min(size, chunk.size());
        std::memcpy(data, chunk.data(), taken);
        chunk.erase(0, taken);
        if (chunk.empty()) {
            chunks_.pop_front();
            // Takes off 1 only once a chunk is used up, and nothing when the count is 0 or
            // SIZE_MAX. Without the check for 0, using up a chunk that was waited for would wrap
            // the count round and make the rest look arrived.
            ready_ -= ready_ != 0 && ready_ != SIZE_MAX;
        }
        return taken;
    }

    // The end counts as ready, since a read there returns 0 at once.
    bool readyWithoutWaiting() override { return chunks_.empty() || ready_ != 0; }

    // Meant for a source made with a finite `ready`; SIZE_MAX would wrap to 0.
    void arrive() { ++ready_; }

    int waits = 0;

private:
    std::deque<std::string> chunks_;
    size_t ready_;
};

// What a reader gives until the end, as "message:BODY", "too large" and "end".
std::vector<std::string> framesOf(ByteSource& source, uint64_t limit = kMaxMessageBytes)
{
    FrameReader reader(source, limit);
    std::vector<std::string> frames;
    for (;;) {
        const Frame frame = reader.next();
        if (frame.kind == Frame::Kind::end)
            break;
        frames.push_back(frame.kind == Frame::Kind::message ? "message:" + frame.body : "too large");
    }
    return frames;
}

// Gives the whole stream as a single chunk that has already arrived.
std::vector<std::string> framesOf(std::string_view stream, uint64_t limit = kMaxMessageBytes)
{
    ScriptedSource source({std::string(stream)});
    return framesOf(source, limit);
}

using Frames = std::vector<std::string>;

struct StreamRow {
    const char* what;
    std::string stream;
    Frames frames;
};

std::vector<StreamRow> streamRows()
{
    // A header counts only at the start of a line: after the bad count 1x, "abcContent-Length: 1"
    // gives no message, while the row after it has a line end behind abc and finds its 2. Two
    // differing counts spoil a short block, but after the line of 9000 bytes the later count, 2,
    // stands alone. The body that holds a header has 17 + 4 + 5 = 26 bytes and comes out
    // untouched.
    return {
        {"two messages", "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull", {"message:{}", "message:null"}},
        {"the count is in bytes", "Content-Length: 4\r\n\r\n\"\xC3\xA9\"", {"message:\"\xC3\xA9\""}},
        {"other headers, in any order", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n"
                                        "Content-Length: 2\r\n\r\n[]",
         {"message:[]"}},
        {"the name in any case, blanks around the value", "content-LENGTH:\t 3 \r\n\r\nabc", {"message:abc"}},
        {"a line feed alone ends a line", "Content-Length: 1\n\n1Content-Length: 1\r\n\n2", {"message:1", "message:2"}},
        {"an empty body", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nx", {"message:", "message:x"}},
        {"a body holding a header", "Content-Length: 26\r\n\r\nContent-Length: 1\r\n\r\nxxxxx",
         {"message:Content-Length: 1\r\n\r\nxxxxx"}},
        {"no Content-Length: skipped to the next",
         "Content-Type: x\r\n\r\n{\"a\":1}\r\nContent-Length: 1\r\n\r\n1", {"message:1"}},
        {"a value that is no count", "Content-Length: 1x\r\n\r\nabcContent-Length: 1\r\n\r\n2", {}},
        {"a value that is no count, then a line of its own",
         "Content-Length: -1\r\n\r\nabc\r\nContent-Length: 1\r\n\r\n2", {"message:2"}},
        {"an empty value", "Content-Length:\r\n\r\n\nContent-Length: 1\r\n\r\n3", {"message:3"}},
        {"two counts that differ", "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab\ncontent-length: 1\r\n\r\n4",
         {"message:4"}},
        {"two counts that agree", "Content-Length: 1\r\nContent-Length: 1\r\n\r\n5", {"message:5"}},
        {"garbage before a header is part of its block", "garbage\r\nContent-Length: 1\r\n\r\n6", {"message:6"}},
        {"a blank line before a header", "\r\nContent-Length: 1\r\n\r\n7", {"message:7"}},
        {"the next header right after a skipped block", "X: 1\r\n\r\nContent-Length: 1\r\n\r\n8", {"message:8"}},
        {"a name like the header's is not it", "X: 1\r\n\r\nContent-Lengthy: 1\r\nContent-Length: 1\r\n\r\n9",
         {"message:9"}},
        {"the end cuts a body short", "Content-Length: 10\r\n\r\nabc", {}},
        {"the end cuts a header short", "Content-Length: 1\r\n", {}},
        {"the end right after a message", "Content-Length: 1\r\n\r\n1", {"message:1"}},
        {"nothing", "", {}},
        {"a header without its empty line goes on for long",
         "Content-Length: 1\r\n" + std::string(9000, 'h') + "\r\nContent-Length: 2\r\n\r\nok", {"message:ok"}},
        {"a long run of bytes without a line end", std::string(200000, 'x') + "\nContent-Length: 2\r\n\r\nok",
         {"message:ok"}},
    };
}

TEST(FrameReader, ReadsTheMessagesOfAStream)
{
    for (const StreamRow& row : streamRows())
        EXPECT_EQ(framesOf(row.stream), row.frames) << row.what;
}

// However the stream is cut into reads, the frames are the same.
TEST(FrameReader, ReadsTheSameFramesWhereverTheReadsAreCut)
{
    for (const StreamRow& row : streamRows()) {
        // Each cut reads the whole stream again, so the work grows with the square of the length;
        // the two very long rows are left to the test above.
        if (row.stream.size() > 200)
            continue;
        // The first and last cuts leave one side empty, which ScriptedSource drops, so the uncut
        // stream is covered too.
        for (size_t cut = 0; cut <= row.stream.size(); ++cut) {
            ScriptedSource source({row.stream.substr(0, cut), row.stream.substr(cut)});
            ASSERT_EQ(framesOf(source), row.frames) << row.what << ", cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (const char c : row.stream)
            bytes.emplace_back(1, c);
        ScriptedSource byByte(bytes);
        EXPECT_EQ(framesOf(byByte), row.frames) << row.what << ", byte by byte";
    }
}

TEST(FrameReader, DropsABodyOverTheLimitAndReportsItAfterwards)
{
    // The limit itself is allowed: with a limit of 10 the body of 11 bytes is dropped and the one
    // of 10 is kept.
    const std::string stream = "Content-Length: 11\r\n\r\n" + std::string(11, 'x') +
                               "Content-Length: 10\r\n\r\n0123456789";
    EXPECT_EQ(framesOf(stream, 10), (Frames{"too large", "message:0123456789"}));
    // The whole body is dropped even when the header says more than there is.
    EXPECT_EQ(framesOf("Content-Length: 99999999999999999999999\r\n\r\nabc", 10), Frames{});
    // The drop is reported only once the body has been read.
    ScriptedSource slow({"Content-Length: 20\r\n\r\n", std::string(19, 'y'), "y"}, 2);
    FrameReader reader(slow, 10);
    // Two of three chunks are there: the header and 19 of the 20 bytes. The frame is ready only
    // when the last byte arrives.
    EXPECT_FALSE(reader.messageReady());
    slow.arrive();
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().kind, Frame::Kind::tooLarge);
    EXPECT_EQ(reader.next().kind, Frame::Kind::end);
    // messageReady did the reading ahead, and only of bytes already there.
    EXPECT_EQ(slow.waits, 0);
}

TEST(FrameReader, ReadsALargeBodyWhole)
{
    // The marks are 4099 bytes apart, not a power of two, so they drift against blocks of such
    // sizes, and a block that is lost, doubled or moved changes the body. The small message after
    // it shows that the reader stopped at the right byte.
    std::string body(3 << 20, 'b');
    for (size_t i = 0; i < body.size(); i += 4099)
        body[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(framesOf(frameMessage(body) + frameMessage("{}")), (Frames{"message:" + body, "message:{}"}));
}

// A body given back is room for a later one, never a body half read: the reader keeps each
// body exact whenever one comes back.
TEST(FrameReader, TakesBackABodyOnlyBetweenBodies)
{
    const std::string first(200000, 'x');
    const std::string second(100000, '2');
    const std::string stream = frameMessage(first) + frameMessage(second);
    // Cuts the stream in the middle of the second body: 50000 of its 100000 bytes come with the
    // first chunk.
    const size_t cut = stream.size() - 50000;
    ScriptedSource source({stream.substr(0, cut), stream.substr(cut) + frameMessage("[3]")}, 1);
    FrameReader reader(source);
    Frame frame = reader.next();
    EXPECT_EQ(frame.body, first);
    EXPECT_FALSE(reader.messageReady());  // the second body is half read
    reader.recycle(std::move(frame.body));
    source.arrive();
    frame = reader.next();
    EXPECT_EQ(frame.body, second);
    // This string comes back still full of z and far longer than the next body, and none of it may
    // show up in "[3]".
    reader.recycle(std::string(300000, 'z'));
    EXPECT_EQ(reader.next().body, "[3]");
    EXPECT_EQ(reader.next().kind, Frame::Kind::end);
}

TEST(FrameReader, CountsTheBytesItSkips)
{
    ScriptedSource source({"X: 1\r\n\r\nabc\r\nContent-Length: 1\r\n\r\n1"});
    FrameReader reader(source);
    EXPECT_EQ(reader.next().body, "1");
    // "X: 1" with its two line ends is 8 bytes and "abc" with its line end is 5, which makes 13;
    // the header that was used and its body are not counted.
    EXPECT_EQ(reader.bytesSkipped(), 13u);
}

TEST(FrameReader, TellsAReadyMessageWithoutWaiting)
{
    ScriptedSource source({"Content-Length: 2\r\n\r\n{}Content-Len", "gth: 4\r\n\r\nnu", "ll"}, 1);
    FrameReader reader(source);
    EXPECT_TRUE(reader.messageReady());
    // Asking again must not use up the message.
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().body, "{}");
    EXPECT_FALSE(reader.messageReady());
    source.arrive();
    EXPECT_FALSE(reader.messageReady());
    source.arrive();
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().body, "null");
    // At the end of the stream there is no message left, but next() can answer at once, so this is
    // true as well.
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().kind, Frame::Kind::end);
    EXPECT_EQ(reader.next().kind, Frame::Kind::end);
    EXPECT_EQ(source.waits, 0);
}

TEST(FrameReader, WaitsForTheNextMessageWhenAsked)
{
    ScriptedSource source({"Content-Length: 1\r\n\r\n", "7"}, 1);
    FrameReader reader(source);
    EXPECT_FALSE(reader.messageReady());
    // messageReady left the missing chunk alone; next() has to read it, and that is the one wait
    // counted.
    EXPECT_EQ(reader.next().body, "7");
    EXPECT_EQ(source.waits, 1);
}

// Keeps the bytes of each call as an entry of their own, so a header and body sent in two writes
// would show as two entries.
class RecordingSink final : public ByteSink {
public:
    bool writeAll(std::string_view bytes) override
    {
        writes.emplace_back(bytes);
        return true;
    }
    std::vector<std::string> writes;
};

TEST(FrameWriter, WritesTheHeaderAndTheBodyInOneWrite)
{
    RecordingSink sink;
    // The count is in bytes: e acute takes two, so these nine characters are announced as 10. An
    // empty body still gets its header.
    EXPECT_TRUE(writeFrame(sink, "{\"a\":\"\xC3\xA9\"}"));
    EXPECT_TRUE(writeFrame(sink, ""));
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"Content-Length: 10\r\n\r\n{\"a\":\"\xC3\xA9\"}",
                                                     "Content-Length: 0\r\n\r\n"}));
}

}  // namespace
