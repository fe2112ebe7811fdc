/*
 * Converts between bytes and padded base64 text, with one alphabet behind both directions and the
 * decoding table built from it at compile time.
 */
#include "support/base64.hpp"

#include <array>

namespace quorvel {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> digitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i) values[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return values;
}();

}  // namespace

std::string encodeBase64(ByteView data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (size_t offset = 0; offset < data.size(); offset += 3) {
        const ByteView group = clampedSlice(data, offset, 3);
        uint32_t bits = 0;
        for (size_t i = 0; i < group.size(); ++i) bits |= uint32_t{group[i]} << (16 - 8 * i);
        // A group of n bytes gives n + 1 digits, then `=`: the single byte 0x4D makes `bits`
        // 0x4D0000, digits 19 and 16, so `TQ==`.
        for (size_t i = 0; i < 4; ++i) text += i <= group.size() ? alphabet[(bits >> (18 - 6 * i)) & 0x3F] : '=';
    }
    return text;
}

std::optional<Bytes> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two `=` come off; one left anywhere else has the value -1 in the table and fails the
    // decoding.
    for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);

    Bytes data;
    data.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char digit : text) {
        const int8_t value = digitValues[static_cast<uint8_t>(digit)];
        if (value < 0) return std::nullopt;
        // Bits already written out may shift off the top, as only the lowest `bitCount` are still
        // pending.
        bits = bits << 6 | value;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            data.push_back(static_cast<uint8_t>(bits >> bitCount));
        }
    }
    return data;
}

}  // namespace quorvel
