#include "rpp/read/chunks.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

constexpr std::string_view closingLine = ">";

/// Whether a byte may begin a line break: those that `lineBreakLength` looks at.
constexpr auto mayBreakLine = [] {
    std::array<bool, 256> table{};
    for (const char first : {'\r', '\n', '\v', '\f', '\xC2', '\xE2'}) table[static_cast<uint8_t>(first)] = true;
    return table;
}();

/// Whether eight bytes hold one below a blank or one outside ASCII: all that may begin a line break are such bytes.
constexpr bool mayHoldLineBreak(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101;
    return (((word - ones * ' ') | word) & (ones * 0x80)) != 0;
}

/// The length of the line break at the start of a text: a plain "\n", which nearly every line ends in, without a call.
size_t breakLength(std::string_view text) { return !text.empty() && text.front() == '\n' ? 1 : lineBreakLength(text); }

/// Whether a byte at an end of a line leaves it trimmed: one of ASCII that is no blank or tab.
constexpr bool isPlainEdge(char c) { return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t'; }

/// Where the first line of a text ends: at its first line break, or at its end.
size_t lineEnd(std::string_view text) {
    for (size_t end = 0;; ++end) {
        for (uint64_t word = 0; end + sizeof word <= text.size(); end += sizeof word) {
            std::memcpy(&word, text.data() + end, sizeof word);
            if (mayHoldLineBreak(word)) break;
        }
        while (end < text.size() && !mayBreakLine[static_cast<uint8_t>(text[end])]) ++end;
        if (end == text.size() || breakLength(text.substr(end)) > 0) return end;
    }
}

/// The length of the blanks and tabs at the start of a text, which no line break holds: the indent of a line.
size_t indentLength(std::string_view text) {
    constexpr uint64_t eightBlanks = 0x2020202020202020;
    size_t length = 0;
    for (uint64_t word = 0; length + sizeof word <= text.size(); length += sizeof word) {
        std::memcpy(&word, text.data() + length, sizeof word);
        if (word != eightBlanks) break;
    }
    while (length < text.size() && (text[length] == ' ' || text[length] == '\t')) ++length;
    return length;
}

}  // namespace

std::optional<std::string_view> LineCursor::next() {
    while (!rest_.empty()) {
        rest_.remove_prefix(indentLength(rest_));
        const size_t end = lineEnd(rest_);
        std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + breakLength(rest_.substr(end)));
        // Past its indent, nearly every line begins and ends in ASCII that needs no trimming.
        if (line.empty()) continue;
        if (!isPlainEdge(line.front()) || !isPlainEdge(line.back())) line = trimmedSpaces(line);
        if (line.empty()) continue;
        hasClosedChunk_ = line == closingLine;
        if (openChunks_ && line.starts_with('<')) {
            openChunks_->push_back(chunkName(line));
        } else if (openChunks_ && line == closingLine && !openChunks_->empty()) {
            openChunks_->pop_back();
        }
        return line;
    }
    hasClosedChunk_ = false;
    return std::nullopt;
}

void LineCursor::skipChunkTo(const char* end) {
    rest_.remove_prefix(end - rest_.data());
    hasClosedChunk_ = true;
    // What the skipped lines open they close again, and the last of them closes the current chunk.
    if (openChunks_ && !openChunks_->empty()) openChunks_->pop_back();
}

std::optional<std::string_view> LineCursor::nextInChunk() {
    const auto line = next();
    return line == closingLine ? std::nullopt : line;
}

std::string_view chunkName(std::string_view openingLine) {
    std::string_view name = openingLine.substr(1);
    if (contains(name, " ")) return name.substr(0, name.find(' '));
    if (name.ends_with('>')) name.remove_suffix(1);
    return name;
}

std::string bracedIdentifier(std::string_view openingLine) {
    const size_t open = openingLine.find('{');
    const size_t close = openingLine.find('}');
    if (close == std::string_view::npos || close < open) return {};
    return std::string(openingLine.substr(open, close - open + 1));
}

void skipChunk(LineCursor& lines) {
    for (size_t depth = 1; depth > 0;) {
        const auto line = lines.next();
        if (!line) return;
        if (*line == closingLine) --depth;
        if (line->starts_with('<')) ++depth;
    }
}

std::string readChunkText(LineCursor& lines) {
    std::string text;
    while (const auto line = lines.nextInChunk()) {
        if (line->starts_with('<')) {
            skipChunk(lines);
        } else {
            text += *line;
        }
    }
    return text;
}

}  // namespace quorvel::rpp::read
