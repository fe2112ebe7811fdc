/*
 * Builds the indented, line-based text of a REAPER project and passes it on in pieces. Chunks are
 * tracked by depth alone: starting a line at some depth first closes whatever is open below it.
 * Text gathers in one buffer that goes to the sink once it is large enough, or is returned at the
 * end. Parts are written apart, with placeholders for their new GUIDs; these are drawn when a text
 * takes the part, so parts must be taken in the order in which they are to appear.
 */
#include "rpp/write/element.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/random.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

constexpr size_t indentWidth = 2;
constexpr std::string_view quoteCharacters = "\"'`";

// What a byte of a token may call for.
constexpr uint8_t blank = 1;
constexpr uint8_t doubleQuote = 2;
constexpr uint8_t singleQuote = 4;
constexpr uint8_t breakStart = 8;  ///< A byte that a line break starts with, as `isOneLine` knows them.

constexpr std::array<uint8_t, 256> tokenByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    kinds[' '] = kinds['\t'] = blank;
    kinds['"'] = doubleQuote;
    kinds['\''] = singleQuote;
    // The last two are UTF-8 lead bytes that ordinary characters share, as "©" is C2 A9, so this
    // mark only means that `isOneLine` has to look.
    for (const unsigned char c : {'\n', '\v', '\f', '\r', '\xC2', '\xE2'}) kinds[c] = breakStart;
    return kinds;
}();

/// Appends the text as `quoteToken` gives it, having looked at each of its bytes once; a text of several lines is
/// joined first.
void appendToken(std::string& out, std::string_view text) {
    uint8_t kinds = 0;
    for (const char c : text) kinds |= tokenByteKinds[static_cast<unsigned char>(c)];
    const bool mayBreak = (kinds & breakStart) != 0;
    const bool hasBlank = (kinds & blank) != 0;
    const bool hasDoubleQuote = (kinds & doubleQuote) != 0;
    const bool hasSingleQuote = (kinds & singleQuote) != 0;
    if (mayBreak && !isOneLine(text)) {
        appendToken(out, onOneLine(text));
        return;
    }
    // Quotes inside a token do no harm, so `a"b` stays bare; an empty text must be quoted, or the
    // token would vanish from the line.
    if (!text.empty() && !hasBlank && quoteCharacters.find(text.front()) == std::string_view::npos) {
        out += text;
        return;
    }
    const char quote = !hasDoubleQuote ? '"' : !hasSingleQuote ? '\'' : '`';
    const size_t opening = out.size();
    out += quote;
    out += text;
    // With all three kinds in the text, its own backticks give way: `it's "a`b"` becomes `it's
    // "a'b"` between backticks. The opening quote is skipped, and the closing one is not there
    // yet.
    if (quote == '`') std::replace(out.begin() + static_cast<ptrdiff_t>(opening) + 1, out.end(), '`', '\'');
    out += quote;
}

}  // namespace

void WrittenCounts::line(std::string_view line) {
    line = trimmed(line);
    if (line.starts_with('<')) {
        opened(line.substr(1));
    } else if (inLane_ && line.starts_with("PT ")) {
        holdsPoints_ = true;
    } else if (inLane_ && line == ">") {
        // A lane counts once, at its end, and only if a point was seen in it.
        if (holdsPoints_) ++automationLanes;
        inLane_ = false;
    }
}

void WrittenCounts::opened(std::string_view tag) {
    const std::string_view chunk = tag.substr(0, tag.find(' '));
    if (chunk == "ITEM") ++items;
    // The names are compared whole, so `VOLENV2` counts as a lane while `VOLENV` does not.
    inLane_ = chunk != "VOLENV" && chunk != "TEMPOENVEX" && (chunk.ends_with("ENV") || chunk.ends_with("ENV2"));
    holdsPoints_ = false;
}

std::string quoteToken(std::string_view text) {
    std::string token;
    appendToken(token, text);
    return token;
}

std::string makeGUID() { return "{" + makeUUIDText() + "}"; }

RPPText::RPPText(RPPTextSink sink, size_t pieceSize) : sink_(std::move(sink)), pieceSize_(pieceSize) {
    // A little more than a piece, for the line that ends it.
    text_.reserve(pieceSize + pieceSize / 8);
}

void RPPText::handOver() {
    sink_(text_);
    text_.clear();
}

// Both texts are first brought to the part's depth, so that the part's lines follow on at the
// right nesting. Only a text made by `RPPPart` has that depth.
std::vector<std::string> RPPText::take(RPPText& part) {
    const size_t depth = *part.partDepth_;
    closeChunksDeeperThan(depth);
    part.closeChunksDeeperThan(depth);
    std::vector<std::string> drawn(part.draws_);
    for (std::string& guid : drawn) guid = makeGUID();
    // Each GUID is as long as its placeholder, so the places after it stay valid.
    for (const auto& [at, draw] : part.guidPlaces_) part.text_.replace(at, drawn[draw].size(), drawn[draw]);
    counts_.follow(part.counts_);
    // A part of more than a few lines goes to the sink as it is, rather than be copied into this text.
    if (sink_ && part.text_.size() >= pieceSize_ / 16) {
        // What was written before the part must reach the sink before it.
        if (!text_.empty()) handOver();
        sink_(part.text_);
    } else {
        text_ += part.text_;
        if (text_.size() >= pieceSize_ && sink_) handOver();
    }
    part.text_.clear();
    return drawn;
}

// With a sink, this returns only what has not been handed over yet.
std::string RPPText::serialize(WrittenCounts* counts) && {
    closeChunksDeeperThan(0);
    if (counts) *counts = counts_;
    return std::move(text_);
}

void RPPText::closeChunksDeeperThan(size_t depth) {
    while (openChunks_ > depth) {
        // The depth drops first, so that ">" lines up with its chunk's opening: from 3 open chunks
        // down to 1, it is indented by 4 spaces, then by 2.
        text_.append(--openChunks_ * indentWidth, ' ').append(">\n");
        counts_.line(">");
    }
}

void RPPText::beginLine(size_t depth) {
    closeChunksDeeperThan(depth);
    text_.append(depth * indentWidth, ' ');
    lineStart_ = text_.size();
}

void RPPText::append(Verbatim value) {
    text_ += ' ';
    if (isOneLine(value.text)) {
        text_ += value.text;
    } else {
        text_ += onOneLine(value.text);
    }
}

void RPPText::append(std::string_view token) {
    text_ += ' ';
    appendToken(text_, token);
}

void RPPText::append(std::span<const std::string> tokens) {
    if (tokens.empty()) text_ += ' ';
    for (const std::string& token : tokens) append(token);
}

void RPPText::append(double value) {
    // Whole numbers are written as "%g" writes them, which below a million is their plain digits.
    if (value != std::trunc(value) || std::abs(value) >= 1e15) {
        char digits[realTextRoom + 1];
        digits[0] = ' ';
        text_.append(digits, static_cast<size_t>(writeRealText(digits + 1, value) - digits));
    } else if (value < 1e6 && !std::signbit(value)) {
        // The sign test keeps out negative zero, which "%g" writes as "-0"; 2500000 also goes
        // below, as "2.5e+06".
        appendInteger(saturatingTruncate(value));
    } else {
        text_ += ' ';
        text_ += fmt::format("{:g}", value);
    }
}

void RPPText::append(NewGUID) {
    // In a part the GUID is only numbered, and `take` draws it later.
    if (partDepth_) {
        holdGUIDPlace(draws_++);
    } else {
        text_ += ' ';
        text_ += makeGUID();
    }
}

void RPPText::append(const GUIDText& guid) {
    if (guid.drawn.empty()) {
        holdGUIDPlace(guid.draw);
    } else {
        append(std::string_view(guid.drawn));
    }
}

void RPPText::holdGUIDPlace(size_t draw) {
    constexpr size_t guidLength = 38;  // "{", 32 digits and 4 hyphens, "}".
    text_ += ' ';
    guidPlaces_.push_back({text_.size(), draw});
    text_.append(guidLength, '0');
}

void RPPText::appendInteger(int64_t value) {
    // Room for the space and the longest value, 20 characters with its sign, so the conversion
    // cannot fail.
    char text[25];
    text[0] = ' ';
    text_.append(text, static_cast<size_t>(std::to_chars(text + 1, std::end(text), value).ptr - text));
}

void RPPElement::addRawLine(std::string_view line) const { add(onOneLine(line)); }

RPPPart RPPElement::newPart(size_t limit, std::string room) const { return {depth_, limit, std::move(room)}; }

std::vector<std::string> RPPElement::take(RPPPart& part) const { return text_->take(part.text_); }

// A part has nowhere to send text early, so handing over throws instead, which enforces `limit`.
RPPPart::RPPPart(size_t depth, size_t limit, std::string room) : text_([](std::string_view) { throw TooLong{}; }, 0) {
    text_.text_ = std::move(room);
    // Clearing keeps the capacity of `room`, so its memory is reused.
    text_.text_.clear();
    text_.pieceSize_ = limit;
    // The enclosing chunks count as open, but closing them is left to the text that takes the
    // part.
    text_.openChunks_ = depth;
    text_.partDepth_ = depth;
}

}  // namespace quorvel::rpp::write
