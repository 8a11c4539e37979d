// Where the framing reads its bytes and writes its messages: standard input and output
// for the server, a script of bytes for the tests.
#pragma once

#include <cstddef>
#include <string_view>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most size bytes (size > 0), waiting for one; 0 at the end of the input or
    // on a failure.
    virtual size_t readSome(char* data, size_t size) = 0;
    // Whether readSome would return now: bytes are waiting, or the end is there.
    virtual bool readyWithoutWaiting() = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of bytes; false when the output fails.
    virtual bool writeAll(std::string_view bytes) = 0;
};

// A source and a sink over an open descriptor (on Windows one of the C runtime's), through
// the platform's calls.
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int descriptor) : descriptor_(descriptor) {}
    size_t readSome(char* data, size_t size) override;
    bool readyWithoutWaiting() override;

private:
    int descriptor_;
};

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
    bool writeAll(std::string_view bytes) override;

private:
    int descriptor_;
};
