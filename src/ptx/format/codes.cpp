/*
 * Translates between the names or values a program works with and the small numbers a session
 * stores, by linear search through constant tables. The searches take the first matching row, so
 * where formats share a code, row order decides what reading gives back. Writing a format needs
 * two codes, and reading a track's format combines both, because neither alone separates the wide
 * formats.
 */
#include "ptx/format/codes.hpp"

#include <algorithm>

namespace quorvel::ptx::format {
namespace {

template <typename Value>
struct Coded {
    Value value;
    uint8_t code;
};
using CodedName = Coded<std::string_view>;

constexpr CodedName frameRateCodeTable[] = {
    {"24", 1},      {"25", 2},     {"29.97", 3},   {"29.97drop", 5},   {"30drop", 6},     {"30", 7},
    {"48", 8},      {"23.976", 9}, {"50", 10},     {"59.94", 11},      {"59.94drop", 12}, {"60", 13},
    {"60drop", 14}, {"100", 15},   {"119.88", 16}, {"119.88drop", 17}, {"120", 18},       {"120drop", 19},
};

constexpr uint8_t defaultPanDepthCode = 2;
constexpr Coded<double> panDepthCodes[] = {{-2.5, 1}, {-3.0, defaultPanDepthCode}, {-4.5, 3}, {-6.0, 4}};

/// The code of a 7.1 bed below four or more height channels.
constexpr uint8_t wideBedCode = 10;

// In these two, the first row with a code is the narrowest format that has it.
constexpr CodedName formatCodes[] = {
    {"mono", 0},
    {"stereo", 1},
    {"3.0", 2},
    {"4.0", 3},
    {"5.0", 5},
    {"5.1", 6},
    {"7.0", 13},
    {"7.1", 14},
    {"5.0.2", 5},
    {"5.0.4", 5},
    {"5.1.2", 6},
    {"5.1.4", 6},
    {"7.0.2", 13},
    {"7.0.4", 13},
    {"7.0.6", 13},
    {"9.0.4", 13},
    {"9.0.6", 13},
    {"7.1.2", 14},
    {"7.1.4", wideBedCode},
    {"7.1.6", wideBedCode},
    {"9.1.4", wideBedCode},
    {"9.1.6", wideBedCode},
};
// Code 19 stands for 9.0.4 and 9.1.4 alike; their format codes, 13 and 10, tell them apart.
constexpr CodedName extendedFormatCodes[] = {
    {"7.0.2", 16}, {"7.1.2", 17}, {"7.1.4", 14}, {"7.1.6", 14},
    {"9.0.4", 19}, {"9.0.6", 19}, {"9.1.4", 19}, {"9.1.6", 20},
};

// The two counts add up to the height channels, except in the 9.x rows, where they come to two
// more: 9.0.4 has 2 + 4 = 6 for 4 heights.
constexpr HeightFormat heightFormatTable[] = {
    {"5.0.2", 5, 0, 25, 2, 2, 6},   {"5.1.2", 6, 0, 26, 2, 2, 6},   {"5.0.4", 16, 4, 27, 0, 4, 6},
    {"5.1.4", 17, 4, 28, 0, 4, 6},  {"7.0.2", 16, 2, 16, 0, 2, 14}, {"7.1.2", 17, 2, 17, 0, 2, 14},
    {"7.0.4", 16, 2, 29, 2, 4, 14}, {"7.1.4", 17, 2, 30, 2, 4, 14}, {"7.0.6", 16, 2, 31, 4, 6, 14},
    {"7.1.6", 17, 2, 32, 4, 6, 14}, {"9.0.4", 16, 2, 33, 4, 4, 10}, {"9.1.4", 17, 2, 34, 4, 4, 10},
    {"9.0.6", 16, 2, 35, 6, 6, 10}, {"9.1.6", 17, 2, 36, 6, 6, 10},
};

// Matches exactly, doubles included, so a value that is merely close to a row finds nothing.
template <typename Value, size_t Count>
std::optional<uint8_t> codeOf(const Coded<Value> (&table)[Count], Value value) {
    const auto* row = std::ranges::find(table, value, &Coded<Value>::value);
    return row == std::end(table) ? std::nullopt : std::optional(row->code);
}

template <typename Value, size_t Count>
std::optional<Value> valueOf(const Coded<Value> (&table)[Count], uint8_t code) {
    const auto* row = std::ranges::find(table, code, &Coded<Value>::code);
    return row == std::end(table) ? std::nullopt : std::optional(row->value);
}

}  // namespace

std::optional<uint8_t> frameRateCode(std::string_view rateName) { return codeOf(frameRateCodeTable, rateName); }

std::optional<ZelFrameRate> frameRateFromCode(uint8_t code) {
    return ZelFrameRate::fromRateName(valueOf(frameRateCodeTable, code).value_or(""));
}

// A depth between rows is not rounded to the nearest: -4.4 gets code 2, not 3.
uint8_t panDepthCode(double dB) { return codeOf(panDepthCodes, dB).value_or(defaultPanDepthCode); }

std::optional<double> panDepthFromCode(uint8_t code) { return valueOf(panDepthCodes, code); }

std::optional<uint8_t> formatCode(std::string_view format) { return codeOf(formatCodes, format); }

std::optional<std::string_view> baseFormat(uint8_t code) {
    // The table's first row with the wide bed code is 7.1.4, which has heights, so that code is
    // answered here.
    return code == wideBedCode ? "7.1" : valueOf(formatCodes, code);
}

uint8_t extendedFormatCode(std::string_view format) {
    // A format in neither table ends up as 0, the same code as mono.
    return codeOf(extendedFormatCodes, format).value_or(formatCode(format).value_or(0));
}

std::optional<std::string_view> trackFormat(uint8_t code, uint16_t extendedCode) {
    for (const CodedName& row : extendedFormatCodes) {
        // Both codes must agree: 10 with 14 gives 7.1.4, while 14 with 14 matches no row here and
        // falls through to 7.1.
        if (row.code == extendedCode && formatCode(row.value) == code) return row.value;
    }
    return valueOf(formatCodes, code);
}

std::span<const HeightFormat> heightFormats() { return heightFormatTable; }

// The pointer leads into a constant table, so it stays valid and the caller must not free it.
const HeightFormat* findHeightFormat(std::string_view format) {
    const auto* row = std::ranges::find(heightFormatTable, format, &HeightFormat::name);
    return row == std::end(heightFormatTable) ? nullptr : row;
}

}  // namespace quorvel::ptx::format
