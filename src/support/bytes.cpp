/*
 * Implements the bounds-checked reads and writes, the pattern search and the hexadecimal
 * conversion that need no template. Reads, searches and parsing report failure as an empty
 * optional, whereas a write that does not fit throws before it changes a byte. Comparing and
 * searching view the bytes as text, so nothing is copied.
 */
#include "support/bytes.hpp"

#include <fmt/core.h>

#include "support/error.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

std::optional<uint8_t> hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return std::nullopt;
}

}  // namespace

void detail::throwWriteOutOfRange(size_t offset, size_t length, size_t size) {
    throw Error(fmt::format("Internal error: {} bytes at offset {} do not fit a buffer of {}", length, offset, size));
}

std::optional<uint64_t> readUIntLE(ByteView data, size_t offset, size_t width) {
    // The width is checked first because a ninth byte would be shifted by 64 bits, which is
    // undefined; a width of 0 reads as 0.
    if (width > sizeof(uint64_t) || !hasRange(data, offset, width)) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t{data[offset + i]} << (8 * i);
    return value;
}

void writeBytes(MutableByteView data, size_t offset, ByteView replacement) {
    if (!hasRange(data, offset, replacement.size())) {
        detail::throwWriteOutOfRange(offset, replacement.size(), data.size());
    }
    // `memmove` allows `replacement` to overlap `data`; an empty view may hold a null pointer,
    // which must not be passed to it.
    if (!replacement.empty()) std::memmove(data.data() + offset, replacement.data(), replacement.size());
}

bool matchesAt(ByteView data, size_t offset, ByteView pattern) {
    const auto found = slice(data, offset, pattern.size());
    // An empty pattern matches at every offset up to and including the end.
    return found && asText(*found) == asText(pattern);
}

std::optional<size_t> findBytes(ByteView data, ByteView pattern, size_t from) {
    const size_t offset = asText(data).find(asText(pattern), from);
    if (offset == std::string_view::npos) return std::nullopt;
    return offset;
}

std::string hexText(ByteView data) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * data.size());
    for (const uint8_t byte : data) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<Bytes> bytesFromHex(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    bool inByte = false;
    for (const char digit : text) {
        if (isSpace(digit)) continue;
        const auto value = hexDigitValue(digit);
        if (!value) return std::nullopt;
        // `inByte` means that the last byte has only its high digit so far; skipped white space
        // leaves it alone, so `4 d` gives 0x4D.
        if (inByte) {
            bytes.back() |= *value;
        } else {
            bytes.push_back(*value << 4);
        }
        inByte = !inByte;
    }
    // An odd count of digits is refused, while a text without digits gives an empty list, not an
    // empty optional.
    if (inByte) return std::nullopt;
    return bytes;
}

}  // namespace quorvel
