#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Blank, tab, or one of the ASCII line and page breaks.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// The text without leading and trailing white space.
std::string_view trimmed(std::string_view text);

/// The text without leading and trailing `characters`.
std::string_view trimmed(std::string_view text, std::string_view characters);

/// The stretches between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator);

/// The stretches between separators that are not empty.
std::vector<std::string_view> splitSkippingEmpty(std::string_view text, char separator);

/// The texts of any range, with `separator` between them.
template <typename Texts>
std::string joined(const Texts& texts, std::string_view separator) {
    std::string result;
    bool first = true;
    for (const auto& text : texts) {
        if (!first) result += separator;
        result += text;
        first = false;
    }
    return result;
}

/// The text with every `from` replaced by `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

/// Case changes for keywords and extensions. Names that people typed go through `lowercased` in utf8.hpp.
std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);

constexpr char lowercasedASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether two texts are the same but for the case of ASCII letters.
constexpr bool equalsIgnoringASCIICase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (lowercasedASCII(left[i]) != lowercasedASCII(right[i])) return false;
    }
    return true;
}

/// Whether `text` ends with `ending`, but for the case of ASCII letters.
constexpr bool endsWithIgnoringASCIICase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && equalsIgnoringASCIICase(text.substr(text.size() - ending.size()), ending);
}

/// The length in bytes of the line break that `text` starts with, else 0: CR LF, U+000A to U+000D, U+0085, U+2028
/// or U+2029.
size_t lineBreakLength(std::string_view text);

/// Whether the text has none of those breaks.
bool isOneLine(std::string_view text);

/// The lines between those breaks, empty ones included.
std::vector<std::string_view> splitLines(std::string_view text);

/// The text with each of those breaks turned into a blank.
std::string onOneLine(std::string_view text);

/// The ending that a noun takes after `count`: nothing for 1, else "s".
template <typename Count>
constexpr std::string_view pluralSuffix(Count count) {
    return count == 1 ? "" : "s";
}

/// "1 track", "2 tracks": a count and its noun, singular only for exactly 1.
template <typename Count>
std::string counted(Count count, std::string_view noun) {
    return fmt::format("{} {}{}", count, noun, pluralSuffix(count));
}

/// The verb "to be" that follows `count` things: "is" for 1, else "are".
template <typename Count>
constexpr std::string_view isOrAre(Count count) {
    return count == 1 ? "is" : "are";
}

}  // namespace quorvel
