#include "lsp_framing.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A header block is a few short lines: one that has gone on this long without its empty
// line is no header, and is skipped as one without a valid Content-Length.
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kBufferBytes = 65536;
// A body's room taken at once; a larger one grows as its bytes come, so that a length
// claimed by a header alone costs nothing.
constexpr uint64_t kEagerBodyBytes = uint64_t{64} << 20;
constexpr std::string_view kLengthName = "content-length";

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowered(x) == lowered(y); });
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line of bytes that starts at `from`, without its line end, and where the next begins
// (npos when the line has no end yet). A line ends with LF, a CR before it dropped.
std::string_view lineAt(std::string_view bytes, size_t from, size_t& next)
{
    const size_t end = bytes.find('\n', from);
    next = end == std::string_view::npos ? end : end + 1;
    std::string_view line = bytes.substr(from, end == std::string_view::npos ? end : end - from);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The length of the header block at the start of bytes, its empty line included, or npos
// while that line has not come.
size_t headerBlockLength(std::string_view bytes)
{
    size_t at = 0;
    for (;;) {
        size_t next = 0;
        const std::string_view line = lineAt(bytes, at, next);
        if (next == std::string_view::npos)
            return next;
        if (line.empty())
            return next;
        at = next;
    }
}

// A count of decimal digits; past the largest 64-bit number, that number, which is over
// any limit all the same.
std::optional<uint64_t> countOf(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        count = count > (UINT64_MAX - digit) / 10 ? UINT64_MAX : count * 10 + digit;
    }
    return count;
}

// The block's Content-Length: none when it has none, a value that is no count, or two
// that differ. Other headers are passed over.
std::optional<uint64_t> contentLength(std::string_view block)
{
    std::optional<uint64_t> length;
    size_t at = 0;
    while (at < block.size()) {
        size_t next = 0;
        const std::string_view line = lineAt(block, at, next);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !equalIgnoringCase(line.substr(0, colon), kLengthName))
            continue;
        const std::optional<uint64_t> count = countOf(trimmed(line.substr(colon + 1)));
        if (!count || (length && *length != *count))
            return std::nullopt;
        length = count;
    }
    return length;
}

// Whether text, cut short by the end of the bytes read so far, may begin the name of the
// header that skipping looks for.
bool mayBeginLengthHeader(std::string_view text)
{
    const std::string_view header = "content-length:";
    const size_t compared = std::min(text.size(), header.size());
    return equalIgnoringCase(text.substr(0, compared), header.substr(0, compared));
}

}  // namespace

Frame FrameReader::next()
{
    advance(true);
    Frame frame = std::move(*pending_);
    pending_.reset();
    return frame;
}

bool FrameReader::messageReady()
{
    return advance(false);
}

bool FrameReader::advance(bool mayWait)
{
    while (!pending_) {
        if (step())
            continue;
        if (ended_) {
            pending_ = Frame{Frame::Kind::end, {}};
            break;
        }
        if (!mayWait && !source_.readyWithoutWaiting())
            return false;
        fill();
    }
    return true;
}

// Goes on with the bytes read: true when that made progress, false when it needs more.
bool FrameReader::step()
{
    switch (state_) {
    case State::header:
        return stepHeader();
    case State::skipping:
        return stepSkipping();
    case State::body:
        return stepBody();
    case State::dropping:
        return stepDropping();
    }
    return false;
}

bool FrameReader::stepHeader()
{
    const std::string_view bytes = unread();
    const size_t length = headerBlockLength(bytes.substr(0, kMaxHeaderBytes));
    if (length == std::string_view::npos) {
        if (bytes.size() < kMaxHeaderBytes)
            return false;
        state_ = State::skipping;
        atLineStart_ = false;
        return true;
    }
    const std::optional<uint64_t> count = contentLength(bytes.substr(0, length));
    consume(length);
    if (!count) {
        skipped_ += length;
        state_ = State::skipping;
        atLineStart_ = true;
        return true;
    }
    startFrame(*count);
    return true;
}

// Passes over bytes up to a line that begins with "Content-Length:", and keeps a line
// start that may still turn out to begin one.
bool FrameReader::stepSkipping()
{
    const std::string_view bytes = unread();
    size_t lineStart = atLineStart_ ? 0 : bytes.find('\n');
    if (!atLineStart_ && lineStart != std::string_view::npos)
        ++lineStart;
    while (lineStart != std::string_view::npos) {
        const std::string_view rest = bytes.substr(lineStart);
        if (mayBeginLengthHeader(rest)) {
            skipped_ += lineStart;
            consume(lineStart);
            atLineStart_ = true;
            if (rest.size() < std::string_view("content-length:").size())
                return false;
            state_ = State::header;
            return true;
        }
        lineStart = bytes.find('\n', lineStart);
        if (lineStart != std::string_view::npos)
            ++lineStart;
    }
    if (!bytes.empty())
        atLineStart_ = bytes.back() == '\n';
    skipped_ += bytes.size();
    consume(bytes.size());
    return false;
}

bool FrameReader::stepBody()
{
    const std::string_view bytes = unread();
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(wanted_, bytes.size()));
    body_.append(bytes.substr(0, taken));
    consume(taken);
    wanted_ -= taken;
    if (wanted_ != 0)
        return false;
    pending_ = Frame{Frame::Kind::message, std::move(body_)};
    body_ = std::string();
    state_ = State::header;
    return true;
}

bool FrameReader::stepDropping()
{
    const size_t dropped = static_cast<size_t>(std::min<uint64_t>(wanted_, unread().size()));
    consume(dropped);
    wanted_ -= dropped;
    if (wanted_ != 0)
        return false;
    pending_ = Frame{Frame::Kind::tooLarge, {}};
    state_ = State::header;
    return true;
}

void FrameReader::startFrame(uint64_t length)
{
    wanted_ = length;
    if (length > limit_) {
        state_ = State::dropping;
        return;
    }
    state_ = State::body;
    body_.clear();
    body_.reserve(static_cast<size_t>(std::min(length, kEagerBodyBytes)));
}

// Reads once from the source: into the body itself while a body is read, so that a large
// one is copied once.
void FrameReader::fill()
{
    if (state_ == State::body && unread().empty()) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(wanted_, kBufferBytes));
        const size_t had = body_.size();
        body_.resize(had + chunk);
        const size_t got = source_.readSome(body_.data() + had, chunk);
        body_.resize(had + got);
        wanted_ -= got;
        ended_ = got == 0;
        return;
    }
    if (buffer_.empty())
        buffer_.resize(kBufferBytes);
    // What is left unread here is at most a header block's beginning.
    std::memmove(buffer_.data(), buffer_.data() + start_, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
    const size_t got = source_.readSome(buffer_.data() + filled_, buffer_.size() - filled_);
    filled_ += got;
    ended_ = got == 0;
}

void FrameReader::recycle(std::string body)
{
    if (state_ != State::body && body.capacity() > body_.capacity())
        body_ = std::move(body);
}

void FrameReader::consume(size_t count)
{
    start_ += count;
}

std::string_view FrameReader::unread() const
{
    return std::string_view(buffer_).substr(start_, filled_ - start_);
}

std::string frameMessage(std::string_view body)
{
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed.reserve(framed.size() + body.size());
    framed += body;
    return framed;
}

bool writeFrame(ByteSink& sink, std::string_view body)
{
    return sink.writeAll(frameMessage(body));
}
