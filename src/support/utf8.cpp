/*
 * Checks, repairs, cuts and converts UTF-8 with the help of utf8proc. Decoding goes through
 * `takeCodePoint`, which shortens the view it is given, so callers loop until the view is empty.
 * Validation stops at the first bad byte, while repair and `codePoints` put U+FFFD in its place.
 * ASCII takes shorter ways that need no decoding.
 */
#include "support/utf8.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

/// Removes the first character of a text that is not empty, or one byte when that is no valid character.
std::optional<char32_t> takeCodePoint(std::string_view& text) {
    // An ASCII byte is its own code point; for others `utf8proc_iterate` overwrites this value or
    // returns a negative length. At least one byte is removed either way, so the callers' loops
    // end.
    utf8proc_int32_t codePoint = static_cast<uint8_t>(text.front());
    const auto length = codePoint < 0x80 ? 1 : utf8proc_iterate(asBytes(text).data(), std::ssize(text), &codePoint);
    text.remove_prefix(length > 0 ? length : 1);
    if (length <= 0) return std::nullopt;
    return codePoint;
}

/// The length of the ASCII at the start of a text, looked at eight bytes at a time.
size_t asciiPrefixLength(std::string_view text) {
    // The top bit of each of the eight bytes, so byte order does not matter. A word with such a
    // bit is left to the byte loop, which finds the exact place.
    constexpr uint64_t highBits = 0x8080808080808080;
    size_t length = 0;
    for (uint64_t word = 0; length + sizeof word <= text.size(); length += sizeof word) {
        std::memcpy(&word, text.data() + length, sizeof word);
        if ((word & highBits) != 0) break;
    }
    while (length < text.size() && (text[length] & 0x80) == 0) ++length;
    return length;
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    while (!text.empty()) {
        text.remove_prefix(asciiPrefixLength(text));
        if (!text.empty() && !takeCodePoint(text)) return false;
    }
    return true;
}

std::optional<std::string> decodeUTF8(ByteView data) {
    if (!isValidUTF8(asText(data))) return std::nullopt;
    return std::string(asText(data));
}

// Each byte that cannot be decoded becomes a U+FFFD of its own, so "a\xFF\xFFb" gets two between
// its letters.
std::string repairedUTF8(std::string_view text) {
    if (isValidUTF8(text)) return std::string(text);
    std::string result;
    while (!text.empty()) appendUTF8(result, takeCodePoint(text).value_or(replacementCharacter));
    return result;
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    while (!text.empty()) result += takeCodePoint(text).value_or(replacementCharacter);
    return result;
}

void appendUTF8(std::string& text, char32_t codePoint) {
    // Surrogates and values above U+10FFFF have no UTF-8 form.
    if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(codePoint))) codePoint = replacementCharacter;
    uint8_t encoded[4];
    const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint), encoded);
    text += asText(ByteView(encoded, length));
}

// Steps back while the first byte to be cut off continues a character. "aé" is three bytes: with a
// limit of 2, byte 2 is a continuation and byte 1 is not, which leaves "a".
std::string_view truncatedUTF8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    while (maxBytes > 0 && (text[maxBytes] & 0xC0) == 0x80) --maxBytes;
    return text.substr(0, maxBytes);
}

std::string_view leadingCharacters(std::string_view text, size_t count) {
    utf8proc_int32_t previous = 0;
    utf8proc_int32_t state = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t offset = text.size() - rest.size();
        const auto current = static_cast<utf8proc_int32_t>(takeCodePoint(rest).value_or(replacementCharacter));
        // Counts grapheme clusters, not code points. The starting `previous` of 0 makes a break
        // before the first character, so `count` runs out at the start of the cluster after the
        // last one wanted. For "e", U+0301, "x" and a count of 1, that is before "x", and three
        // bytes are returned.
        if (utf8proc_grapheme_break_stateful(previous, current, &state) && count-- == 0) return text.substr(0, offset);
        previous = current;
    }
    return text;
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) return asciiLowercased(text);
    std::string result;
    for (const char32_t codePoint : codePoints(text)) {
        appendUTF8(result, utf8proc_tolower(static_cast<utf8proc_int32_t>(codePoint)));
    }
    return result;
}

std::string composed(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    uint8_t* normal = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    const auto length = utf8proc_map(asBytes(text).data(), std::ssize(text), &normal, options);
    // utf8proc allocates the result with `malloc`, so it is freed with `free`. On failure the
    // length is negative and the text is returned as it came.
    const std::unique_ptr<uint8_t, decltype(&std::free)> owner(normal, std::free);
    return std::string(length < 0 ? text : asText(ByteView(normal, length)));
}

bool isVisibleCharacter(char32_t codePoint) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    // Relies on the order of utf8proc's categories: letters, marks, numbers, punctuation and
    // symbols lie in this range, while unassigned characters, separators and controls lie outside
    // it.
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

bool isNumber(char32_t codePoint) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    return category >= UTF8PROC_CATEGORY_ND && category <= UTF8PROC_CATEGORY_NO;
}

}  // namespace quorvel
