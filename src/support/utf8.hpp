#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/bytes.hpp"

namespace quorvel {

/// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view text);

/// The bytes as a text; empty when they are not valid UTF-8.
std::optional<std::string> decodeUTF8(ByteView data);

/// The text with U+FFFD in place of each byte that is not part of a valid character.
std::string repairedUTF8(std::string_view text);

/// The text's code points, with U+FFFD as in `repairedUTF8`.
std::u32string codePoints(std::string_view text);

/// Appends one code point, or U+FFFD for a value that is none.
void appendUTF8(std::string& text, char32_t codePoint);

/// The longest start of the text that has at most `maxBytes` and does not end inside a character.
std::string_view truncatedUTF8(std::string_view text, size_t maxBytes);

/// The first `count` characters as a reader counts them: a letter with its accents is one.
std::string_view leadingCharacters(std::string_view text, size_t count);

/// Lower case by Unicode's rules.
std::string lowercased(std::string_view text);

/// The composed normal form (NFC). macOS stores file names decomposed, so names are compared in this form.
std::string composed(std::string_view text);

/// Whether it is a letter, a mark, a number, a punctuation mark or a symbol.
bool isVisibleCharacter(char32_t codePoint);

/// Whether it is in one of the number categories.
bool isNumber(char32_t codePoint);

}  // namespace quorvel
