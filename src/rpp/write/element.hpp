#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/text.hpp"

namespace quorvel::rpp::write {

/// The text as one token of a project line: quoted if need be, and with blanks in place of line breaks.
std::string quoteToken(std::string_view text);

/// "{…}" around a new random UUID.
std::string makeGUID();

/// A value that is written without quoting, though still on one line.
struct Verbatim {
    std::string_view text;
};

/// What a run reports of the project it wrote, counted one line after another: its items, and the envelopes that
/// automate a track, a send, the master or a plug-in and hold points (not a clip's gain, nor the tempo map).
class WrittenCounts {
public:
    /// Takes the next line of the text, without its line break.
    void line(std::string_view line);

    /// Takes a line that opens a chunk of this tag, which is what the rest of the line counts for.
    void opened(std::string_view tag);

    /// Whether a line whose first byte is `first` may count, which most lines do not; they need not be taken.
    bool mayCount(char first) const {
        return first == '<' || isSpace(first) || (inLane_ && (first == 'P' || first == '>'));
    }

    size_t items = 0;
    size_t automationLanes = 0;

private:
    bool inLane_ = false;
    bool holdsPoints_ = false;
};

/// Takes a project's text in pieces of whole lines, from the top to the bottom.
using RPPTextSink = std::function<void(std::string_view piece)>;

/// The text of a project while it is written, from the top to the bottom.
class RPPText {
public:
    /// Holds the whole text.
    RPPText() = default;
    /// Hands the text to `sink` in pieces of about `pieceSize` bytes as it grows, and holds only the rest.
    RPPText(RPPTextSink sink, size_t pieceSize);

    /// Closes the open chunks and gives up the text, or the rest of it that has not gone to the sink; `counts`, if
    /// given, takes what the whole text holds.
    std::string serialize(WrittenCounts* counts = nullptr) &&;

private:
    friend class RPPElement;

    void closeChunksDeeperThan(size_t depth);
    void beginLine(size_t depth);

    // Each writes a blank, then the value.
    void append(Verbatim value);
    void append(std::string_view token);
    void append(std::span<const std::string> tokens);
    void append(double value);
    void append(std::integral auto value) { appendInteger(static_cast<int64_t>(value)); }
    void appendInteger(int64_t value);

    /// Called at the end of each line.
    void lineEnded() {
        if (counts_.mayCount(text_[lineStart_])) {
            counts_.line(std::string_view(text_).substr(lineStart_, text_.size() - 1 - lineStart_));
        }
        if (text_.size() >= pieceSize_ && sink_) handOver();
    }
    void handOver();

    std::string text_;
    /// Where what is left to count of the line being written starts in `text_`: past its indentation, and past the
    /// opening of a chunk, which is counted already.
    size_t lineStart_ = 0;
    WrittenCounts counts_;
    size_t openChunks_ = 0;
    RPPTextSink sink_;
    size_t pieceSize_ = SIZE_MAX;
};

/// A handle on a chunk of an `RPPText`. Adding to a chunk closes its children, after which they take nothing more.
/// Texts are written as tokens, flags as 0 and 1; a key or tag is written as it stands.
class RPPElement {
public:
    /// The top level of the text, outside every chunk.
    explicit RPPElement(RPPText& text) : text_(&text) {}

    /// Writes a line.
    template <typename... Values>
    void add(std::string_view key, const Values&... values) const {
        text_->beginLine(depth_);
        finishLine(key, values...);
    }

    /// Writes a line that comes from outside the program.
    void addRawLine(std::string_view line) const;

    /// Opens a chunk inside this one.
    template <typename... Values>
    RPPElement addChild(std::string_view tag, const Values&... attribs) const {
        text_->beginLine(depth_);
        text_->text_ += '<';
        text_->counts_.opened(tag);
        text_->lineStart_ = text_->text_.size();
        finishLine(tag, attribs...);
        RPPElement child = *this;
        child.depth_ = ++text_->openChunks_;
        return child;
    }

private:
    template <typename... Values>
    void finishLine(std::string_view key, const Values&... values) const {
        text_->text_ += key;
        (text_->append(values), ...);
        text_->text_ += '\n';
        text_->lineEnded();
    }

    RPPText* text_;
    size_t depth_ = 0;
};

}  // namespace quorvel::rpp::write
