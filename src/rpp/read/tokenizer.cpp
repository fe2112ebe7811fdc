#include "rpp/read/tokenizer.hpp"

#include <algorithm>
#include <charconv>

#include "rpp/read/unread_values.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

constexpr bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
constexpr bool isSeparator(char c) { return c == ' ' || c == '\t'; }
constexpr bool isASCII(char c) { return static_cast<unsigned char>(c) < 0x80; }

constexpr std::string_view wideSpaces[] = {"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                           "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                           "\u200A", "\u202F", "\u205F", "\u3000"};

/// The length of the space at one end of a text, whose outermost byte is `edge`; 0 when there is none.
template <typename IsAtEdge>
size_t spaceLength(char edge, IsAtEdge isAtEdge) {
    if (isASCII(edge)) return isSeparator(edge) ? 1 : 0;
    const auto* space = std::ranges::find_if(wideSpaces, isAtEdge);
    return space == std::end(wideSpaces) ? 0 : space->size();
}

size_t tokenEnd(std::string_view line, size_t position) {
    while (position < line.size() && isQuote(line[position])) {
        const size_t closing = line.find(line[position], position + 1);
        if (closing == std::string_view::npos) return line.size();
        position = closing + 1;
    }
    while (position < line.size() && !isSeparator(line[position])) ++position;
    return position;
}

/// Where a word that starts with a quote at `start`, before `end`, ends.
const char* quotedWordEnd(const char* start, const char* end) {
    return start + tokenEnd(std::string_view(start, static_cast<size_t>(end - start)), 0);
}

/// Where the word that starts at `start`, before `end`, ends. Most words are a few bytes without quotes, which this
/// passes over in line.
inline const char* wordEnd(const char* start, const char* end) {
    if (isQuote(*start)) return quotedWordEnd(start, end);
    const char* at = start + 1;
    while (at != end && !isSeparator(*at)) ++at;
    return at;
}

/// A signed hexadecimal number, with or without "0x" before its digits.
template <typename Number, typename Base>
std::optional<Number> parseHex(std::string_view token, bool hasPrefix, Base base) {
    const bool negative = token.starts_with('-');
    if (negative || token.starts_with('+')) token.remove_prefix(1);
    if (hasPrefix) {
        if (!token.starts_with("0x") && !token.starts_with("0X")) return std::nullopt;
        token.remove_prefix(2);
    }
    if (token.starts_with('-')) return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    return negative ? -value : value;
}

/// A token of digits, with a sign and a fraction or without, as most numbers of a project are, whose digits a double
/// holds exactly and whose fraction has no more digits than a double holds powers of ten exactly. The quotient of
/// those two is rounded once, to the double nearest the decimal, as a full conversion rounds it. Empty for any other
/// token, which takes the full conversion.
std::optional<double> parsePlainDecimal(std::string_view token) {
    constexpr uint64_t exactDigits = uint64_t{1} << 53;
    constexpr std::array<double, 23> exactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = token.starts_with('-');
    if (negative) token.remove_prefix(1);
    // One pass over the digits on both sides of the dot.
    uint64_t digits = 0;
    size_t wholeDigits = 0;
    size_t fractionDigits = 0;
    bool hasDot = false;
    for (const char c : token) {
        if (c == '.' && !hasDot) {
            hasDot = true;
            continue;
        }
        if (!isDigit(c) || digits > (exactDigits - 9) / 10) return std::nullopt;
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        ++(hasDot ? fractionDigits : wholeDigits);
    }
    if (wholeDigits == 0 || (hasDot && fractionDigits == 0) || fractionDigits >= exactPowersOfTen.size()) {
        return std::nullopt;
    }
    const double value = static_cast<double>(digits) / exactPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

/// Calls `onToken` with each word of a line in turn.
template <typename OnToken>
void forEachToken(std::string_view line, OnToken onToken) {
    for (size_t start = 0; start < line.size(); ++start) {
        if (isSeparator(line[start])) continue;
        const size_t end = tokenEnd(line, start);
        onToken(line.substr(start, end - start));
        start = end;
    }
}

}  // namespace

std::vector<std::string_view> tokenize(std::string_view line) {
    constexpr size_t usualCount = 12;
    std::vector<std::string_view> tokens;
    tokens.reserve(usualCount);
    forEachToken(line, [&](std::string_view token) { tokens.push_back(token); });
    return tokens;
}

Statement::Statement(std::string_view line, UnreadValues* unread) : rest_(line), unread_(unread) { splitsUpTo(0); }

void Statement::noteUnread(size_t index) const {
    if (unread_) unread_->note(keyword(), token(index));
}

std::optional<std::string_view> Statement::nextWord(std::string_view& rest) {
    const char* start = rest.data();
    const char* const end = start + rest.size();
    while (start != end && isSeparator(*start)) ++start;
    if (start == end) {
        rest = {};
        return std::nullopt;
    }
    const char* const after = wordEnd(start, end);
    rest = {after, static_cast<size_t>(end - after)};
    return std::string_view(start, static_cast<size_t>(after - start));
}

bool Statement::splitsUpTo(size_t index) const {
    // The words are split with copies of what is left and of the count, which the stores of the words cannot change.
    const char* at = rest_.data();
    const char* const end = at + rest_.size();
    size_t count = count_;
    for (; count <= index; ++count) {
        while (at != end && isSeparator(*at)) ++at;
        if (at == end) break;
        const char* const start = at;
        at = wordEnd(start, end);
        const std::string_view word(start, static_cast<size_t>(at - start));
        if (count < inlineCount) {
            inline_[count] = word;
        } else {
            if (count == inlineCount) spilled_.assign(inline_.begin(), inline_.end());
            spilled_.push_back(word);
        }
    }
    count_ = count;
    rest_ = {at, static_cast<size_t>(end - at)};
    return count > index;
}

std::string_view Statement::last() const {
    std::string_view word = count_ == 0 ? std::string_view() : token(count_ - 1);
    forEachFrom(count_, [&](std::string_view later) { word = later; });
    return word;
}

std::string_view unquote(std::string_view token) {
    const bool quoted = token.size() >= 2 && isQuote(token.front()) && token.front() == token.back();
    return quoted ? token.substr(1, token.size() - 2) : token;
}

std::string_view trimmedSpaces(std::string_view text) {
    // Most lines are indented with blanks and end in ASCII, which needs no more than this.
    while (!text.empty() && isSeparator(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSeparator(text.back())) text.remove_suffix(1);
    if (text.empty() || (isASCII(text.front()) && isASCII(text.back()))) return text;
    const auto leads = [&](std::string_view space) { return text.starts_with(space); };
    const auto trails = [&](std::string_view space) { return text.ends_with(space); };
    for (size_t length = 1; length > 0 && !text.empty(); text.remove_prefix(length)) {
        length = spaceLength(text.front(), leads);
    }
    for (size_t length = 1; length > 0 && !text.empty(); text.remove_suffix(length)) {
        length = spaceLength(text.back(), trails);
    }
    return text;
}

std::optional<double> parseDouble(std::string_view token) {
    if (const auto plain = parsePlainDecimal(token)) return plain;
    const auto decimal = parseReal(token);
    return decimal ? decimal : parseHex<double>(token, true, std::chars_format::hex);
}

std::optional<int64_t> parseHexInt(std::string_view token) { return parseHex<int64_t>(token, false, 16); }

std::optional<int64_t> Statement::integer(size_t index) const { return parseInteger(token(index)); }

void Statement::read(size_t index, std::optional<int64_t>& field) const {
    if (const auto value = noted(index, integer(index))) field = value;
}

void Statement::read(size_t index, std::string& field) const {
    if (has(index)) field = unquote(token(index));
}

}  // namespace quorvel::rpp::read
