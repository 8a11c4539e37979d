// Keeping the texts of open documents in step with the client's.
#include "lsp_documents.h"

#include "lsp_params.h"
#include "lsp_uri.h"

const LineTable& Document::lines() const
{
    if (!lines_)
        lines_ = std::make_unique<LineTable>(text);
    return *lines_;
}

void Document::replaceText(std::string newText)
{
    text = std::move(newText);
    lines_.reset();
    ++revision;
}

void Document::applyChange(const JsonValue& change, PositionEncoding encoding)
{
    const std::string& replacement = stringAt(change, "text");
    const JsonValue* const range = optionalMember(change, "range");
    if (range == nullptr) {
        replaceText(replacement);
        return;
    }
    const TextRange where = rangeOf(*range);
    // Without a table at hand, one made for this change alone would cost more than the
    // change: the positions are found by a pass over the text.
    const auto offsetOf = [&](TextPosition position) {
        return lines_ ? lines_->offsetOf(position, encoding) : offsetInText(text, position, encoding);
    };
    const int64_t start = offsetOf(where.start);
    const int64_t end = std::max(start, offsetOf(where.end));
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), replacement);
    lines_.reset();
    ++revision;
}

Document& Documents::open(const std::string& uri, std::string text, int64_t version, bool windows)
{
    Document& document = documents_[uri];
    const uint64_t revision = document.revision;
    document = Document{};
    document.uri = uri;
    document.path = pathOfUri(uri, windows);
    document.revision = revision;
    document.replaceText(std::move(text));
    document.version = version;
    return document;
}

Document* Documents::find(const std::string& uri)
{
    const auto found = documents_.find(uri);
    return found == documents_.end() ? nullptr : &found->second;
}

void Documents::close(const std::string& uri)
{
    documents_.erase(uri);
}
