#include <gtest/gtest.h>

#include <string>

#include "byte_stream.h"
#include "lsp_framing.h"
#include "stream_calls.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <unistd.h>
#endif

namespace {

struct Pipe {
    int ends[2] = {-1, -1};

    Pipe()
    {
#if defined(_WIN32)
        EXPECT_EQ(_pipe(ends, 1 << 16, _O_BINARY), 0);
#else
        EXPECT_EQ(pipe(ends), 0);
#endif
    }
    ~Pipe()
    {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int which)
    {
        if (ends[which] >= 0) {
#if defined(_WIN32)
            _close(ends[which]);
#else
            close(ends[which]);
#endif
        }
        ends[which] = -1;
    }
};

// Over a real pipe: not ready while it is empty, ready once bytes are in it, and ready at
// its end, which reads as the end of the input.
TEST(DescriptorStreams, TellReadinessAndCarryFramesThroughAPipe)
{
    Pipe pipe;
    DescriptorSource source(pipe.ends[0]);
    DescriptorSink sink(pipe.ends[1]);
    FrameReader reader(source);
    EXPECT_FALSE(source.readyWithoutWaiting());
    EXPECT_FALSE(reader.messageReady());

    const std::string body = "{\"text\":\"\\r\\n\x1A\"}";
    EXPECT_TRUE(writeFrame(sink, body.substr(0, 0)));
    ASSERT_TRUE(sink.writeAll("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                              body.substr(0, 5)));
    EXPECT_TRUE(source.readyWithoutWaiting());
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().body, "");
    EXPECT_FALSE(reader.messageReady());
    ASSERT_TRUE(sink.writeAll(body.substr(5)));
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().body, body);

    pipe.closeEnd(1);
    EXPECT_TRUE(source.readyWithoutWaiting());
    EXPECT_TRUE(reader.messageReady());
    EXPECT_EQ(reader.next().kind, Frame::Kind::end);
}

// Windows reads and writes the standard streams in text mode unless told: a CR LF in a
// body would lose its CR, and a Ctrl-Z would end the input.
TEST(DescriptorStreams, SetTheStandardStreamsBinary)
{
#if defined(_WIN32)
    setStandardStreamsBinary();
    EXPECT_EQ(_setmode(_fileno(stdin), _O_BINARY), _O_BINARY);
    EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
#else
    GTEST_SKIP() << "the streams carry bytes as they are here";
#endif
}

}  // namespace
