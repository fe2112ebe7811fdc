/*
 * Trims, splits, replaces and changes case byte by byte, without decoding UTF-8. The trimming and
 * splitting functions return views into the caller's text, which must outlive them; the others
 * build new strings. `lineBreakLength` alone decides what a line break is, and `isOneLine`,
 * `splitLines` and `onOneLine` rest on it, so they agree.
 */
#include "support/text.hpp"

namespace quorvel {
namespace {

// Shifts the 26 letters from `fromA` on and leaves other bytes alone, those of multi-byte
// characters included: 'C' - 'A' + 'a' is 'c'.
std::string shiftingLetters(std::string_view text, char fromA, char toA) {
    std::string result(text);
    for (char& c : result) {
        if (c >= fromA && c < fromA + 26) c = static_cast<char>(c - fromA + toA);
    }
    return result;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    // Past this check some character is kept, so the search from the end finds one too. "--a-b--"
    // without "-" has 2 as first and 4 as last, and 4 - 2 + 1 = 3 bytes remain.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// Gives one part more than there are separators: "a,,b" becomes "a", "" and "b", and an empty text
// gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1)) {
        parts.push_back(text.substr(0, end));
    }
    parts.push_back(text);
    return parts;
}

std::vector<std::string_view> splitSkippingEmpty(std::string_view text, char separator) {
    auto parts = split(text, separator);
    std::erase(parts, std::string_view{});
    return parts;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    // An empty `from` would be found at 0 forever, so it replaces nothing. Replaced text is not
    // searched again: "aaa" with "aa" turned into "b" gives "ba".
    for (size_t at; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

std::string asciiLowercased(std::string_view text) { return shiftingLetters(text, 'A', 'a'); }

std::string asciiUppercased(std::string_view text) { return shiftingLetters(text, 'a', 'A'); }

size_t lineBreakLength(std::string_view text) {
    if (text.empty()) return 0;
    switch (text.front()) {
        case '\r': return text.starts_with("\r\n") ? 2 : 1;
        case '\n':
        case '\v':
        case '\f': return 1;
        // 0xC2 and 0xE2 also start many other characters, so the whole sequence is compared.
        case '\xC2': return text.starts_with("\xC2\x85") ? 2 : 0;
        case '\xE2': return text.starts_with("\u2028") || text.starts_with("\u2029") ? 3 : 0;
        default: return 0;
    }
}

bool isOneLine(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        // A break starts with one of U+000A to U+000D, or with the first byte of U+0085, U+2028 or U+2029.
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool mayBreak = (byte >= '\n' && byte <= '\r') || byte == 0xC2 || byte == 0xE2;
        if (mayBreak && lineBreakLength(text.substr(at)) > 0) return false;
    }
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t at = 0; at < text.size();) {
        if (const size_t length = lineBreakLength(text.substr(at))) {
            lines.push_back(text.substr(start, at - start));
            // Both positions jump past the break, so CR LF ends one line. In "a\r\nb\n" they go to
            // 3, then 5, and the last line is empty.
            start = at += length;
        } else {
            ++at;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::string onOneLine(std::string_view text) {
    return isOneLine(text) ? std::string(text) : joined(splitLines(text), " ");
}

}  // namespace quorvel
