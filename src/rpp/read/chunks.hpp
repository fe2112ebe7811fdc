#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rpp/read/tokenizer.hpp"
#include "rpp/read/unread_values.hpp"
#include "support/shared_text.hpp"

// A project is a tree of chunks. A line that begins with "<" opens one, a line ">" closes it, and any other line is a
// statement. Readers never fail: they pass over what they do not know, and the end of the text closes every chunk.

namespace quorvel::rpp::read {

/// What keeps a project's text alive, so that a part of it can be kept rather than copied.
class TextKeeper {
public:
    TextKeeper(std::shared_ptr<const void> owner, std::string_view text)
        : owner_(std::move(owner)), size_(text.size()) {}

    /// `part` of the text, shared where it is most of the text, so that holding the rest costs less than a copy of it
    /// would: a damaged project may be one name of many megabytes. Any other part is copied.
    SharedText keep(std::string_view part) const {
        return !part.empty() && part.size() >= size_ / 2 ? SharedText::within(owner_, part) : SharedText(part);
    }

private:
    std::shared_ptr<const void> owner_;
    size_t size_;
};

/// Hands out the lines of a text one by one, trimmed and without the empty ones.
class LineCursor {
public:
    explicit LineCursor(std::string_view text, const TextKeeper* keeper = nullptr) : rest_(text), keeper_(keeper) {}

    /// `part` of the text as a text of its own, shared with the text where its keeper allows.
    SharedText keep(std::string_view part) const { return keeper_ ? keeper_->keep(part) : SharedText(part); }

    /// The next line; empty at the end of the text.
    std::optional<std::string_view> next();

    /// The next line of the current chunk; empty once its closing line has been consumed.
    std::optional<std::string_view> nextInChunk();

    /// From now on, keeps in `chunks` the names of the chunks that the lines handed out leave open, outermost first. A
    /// closing line without an open chunk closes none.
    void trackOpenChunks(std::vector<std::string_view>& chunks) { openChunks_ = &chunks; }

    /// Where the text goes on behind the lines handed out.
    const char* position() const { return rest_.data(); }

    /// From now on, notes in `unread` the values of its statements that do not read.
    void noteUnreadIn(UnreadValues& unread) { unread_ = &unread; }
    UnreadValues* unread() const { return unread_; }

    /// Whether the last line handed out closed a chunk.
    bool hasClosedChunk() const { return hasClosedChunk_; }

    /// Passes over the rest of the current chunk, whose closing line ends at `end`, as `skipChunk` would.
    void skipChunkTo(const char* end);

private:
    std::string_view rest_;
    const TextKeeper* keeper_;
    std::vector<std::string_view>* openChunks_ = nullptr;
    UnreadValues* unread_ = nullptr;
    bool hasClosedChunk_ = false;
};

/// "SOURCE" for "<SOURCE WAVE".
std::string_view chunkName(std::string_view openingLine);

/// The first "{...}" of an opening line, braces included; nothing when there is none.
std::string bracedIdentifier(std::string_view openingLine);

/// Consumes the rest of the current chunk, with all that is nested in it.
void skipChunk(LineCursor& lines);

/// Consumes the rest of the current chunk and returns its own lines, joined without a separator.
std::string readChunkText(LineCursor& lines);

/// Consumes the rest of the current chunk. `onChunk` gets the opening line of each nested chunk and must consume it.
template <typename OnStatement, typename OnChunk>
void readChunk(LineCursor& lines, OnStatement onStatement, OnChunk onChunk) {
    while (const auto line = lines.nextInChunk()) {
        if (line->starts_with('<')) {
            onChunk(*line);
        } else {
            onStatement(Statement(*line, lines.unread()));
        }
    }
}

/// The same, skipping nested chunks.
template <typename OnStatement>
void readChunk(LineCursor& lines, OnStatement onStatement) {
    readChunk(lines, onStatement, [&](std::string_view) { skipChunk(lines); });
}

}  // namespace quorvel::rpp::read
