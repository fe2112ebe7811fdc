#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/text.hpp"

namespace quorvel::rpp::write {

/// The text as one token of a project line: quoted if need be, and with blanks in place of line breaks.
std::string quoteToken(std::string_view text);

/// "{…}" around a new random UUID.
std::string makeGUID();

/// A new random GUID, drawn as it is written: at once, or, in an `RPPPart`, in turn as the part is taken.
struct NewGUID {};

/// A GUID that names a chunk in more than one line: drawn already, or one that an `RPPPart` draws as it is taken.
struct GUIDText {
    std::string drawn;  ///< Empty for one that a part draws.
    size_t draw = 0;    ///< Which of the part's GUIDs it is, in the order in which they are drawn.
};

/// A value that is written without quoting, though still on one line.
struct Verbatim {
    std::string_view text;
};

/// What a run reports of the project it wrote, counted one line after another: its items, and the envelopes that
/// automate a track, a send, the master or a plug-in and hold points (not a clip's gain, nor the tempo map); and the
/// fades that the writer tells of as it writes them.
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

    /// Takes the counts of a text that follows the one counted so far, counted on its own from a line that opens a
    /// chunk.
    void follow(const WrittenCounts& next) {
        items += next.items;
        automationLanes += next.automationLanes;
        fades += next.fades;
        inLane_ = next.inLane_;
        holdsPoints_ = next.holdsPoints_;
    }

    size_t items = 0;
    size_t automationLanes = 0;
    size_t fades = 0;  ///< Those of items that have a length: a crossfade is two.

private:
    bool inLane_ = false;
    bool holdsPoints_ = false;
};

/// Takes a project's text in pieces of whole lines, from the top to the bottom.
using RPPTextSink = std::function<void(std::string_view piece)>;

class RPPPart;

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
    friend class RPPPart;

    /// Where a part's text holds the place of a GUID that it draws as it is taken.
    struct GUIDPlace {
        size_t at;
        size_t draw;
    };

    /// Closes the open chunks deeper than the part's and takes in the part, closed; returns the GUIDs drawn for it.
    std::vector<std::string> take(RPPText& part);

    void closeChunksDeeperThan(size_t depth);
    void beginLine(size_t depth);

    // Each writes a blank, then the value.
    void append(Verbatim value);
    void append(std::string_view token);
    void append(std::span<const std::string> tokens);
    void append(double value);
    void append(std::integral auto value) { appendInteger(static_cast<int64_t>(value)); }
    void append(NewGUID);
    void append(const GUIDText& guid);
    void holdGUIDPlace(size_t draw);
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
    // Of a part's text: the chunks that are open around it, its GUIDs and where they go.
    std::optional<size_t> partDepth_;
    size_t draws_ = 0;
    std::vector<GUIDPlace> guidPlaces_;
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

    /// Counts a fade of an item, which has a length, for `WrittenCounts`.
    void countFade() const { ++text_->counts_.fades; }

    /// A text for what this chunk takes next, to be written apart, such as beside other work, and taken in by `take`.
    /// Writing more than `limit` bytes into it throws `RPPPart::TooLong`. It writes into `room`, that of a part taken
    /// before, if given, so that its text need not grow from nothing.
    RPPPart newPart(size_t limit, std::string room = {}) const;

    /// Closes this chunk's children and takes in what the part holds, then as written here, leaving it empty; returns
    /// the GUIDs that are drawn for it, in their order.
    std::vector<std::string> take(RPPPart& part) const;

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
    friend class RPPPart;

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

/// What a chunk takes next, written apart from its text and then taken in by `RPPElement::take`. Its GUIDs are drawn
/// only as it is taken, so that they are drawn in the order of the text, whichever thread wrote it and when.
class RPPPart {
public:
    /// Thrown by what writes more than its limit into a part, which is then better written into the text in turn.
    struct TooLong {};

    RPPPart(RPPPart&&) = default;
    RPPPart& operator=(RPPPart&&) = default;

    /// The chunk that it goes into, in its own text.
    RPPElement chunk() {
        RPPElement chunk(text_);
        chunk.depth_ = *text_.partDepth_;
        return chunk;
    }

    /// A GUID that is drawn as the part is taken, in the order in which the part's GUIDs are made.
    GUIDText newGUID() { return {.draw = text_.draws_++}; }

    /// The room that its text took, for the next part, once it is taken.
    std::string room() && { return std::move(text_.text_); }

private:
    friend class RPPElement;

    RPPPart(size_t depth, size_t limit, std::string room);

    RPPText text_;
};

}  // namespace quorvel::rpp::write
