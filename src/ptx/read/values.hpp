#pragma once

#include "model/color.hpp"
#include "ptx/format/block.hpp"
#include "ptx/format/clip_layout.hpp"

// The values that many kinds of block hold. Offsets count from the payload.

namespace quorvel::ptx::read {

/// A field's value, or 0 when the block is too short for it.
template <typename T>
StoredValue<T> readOrZero(const format::Block& block, Field<T> field) {
    return block.read(field).value_or(0);
}

/// Whether the byte at `at` is there and not 0.
bool readFlag(const format::Block& block, size_t at);

constexpr size_t highNibble(uint8_t byte) { return byte >> 4U; }
constexpr size_t lowNibble(uint8_t byte) { return byte & 0x0FU; }

/// An unsigned value of up to seven bytes; 0 when it is wider or not all there.
int64_t readUInt(const format::Block& block, size_t at, size_t width);

/// For a value that may or may not have been stored with `tickOrigin`.
constexpr int64_t withoutTickOrigin(int64_t value) {
    return value > format::tickOrigin / 2 ? value - format::tickOrigin : value;
}

/// A text made fit for the hub session: valid UTF-8, without NUL at its ends.
struct Name {
    std::string text;
    size_t end = 0;  ///< The offset of the first byte behind it.
};
std::optional<Name> readName(const format::Block& block, size_t at);

/// A place on the timeline. Ticks count from bar 1 and can be negative.
struct Position {
    int64_t value = 0;
    format::PositionUnit unit = format::PositionUnit::samples;
};
std::optional<Position> readPosition(const format::Block& block, size_t at);

/// The colour of the palette pair at `at`; empty when there is none.
std::optional<RGB> readColor(const format::Block& block, size_t at);

/// The `count` records of `length` bytes at `at`, as far as the data holds them whole.
std::vector<ByteView> readRecords(ByteView data, size_t at, size_t count, size_t length);

/// Numbers behind their count.
struct NumberList {
    std::vector<int64_t> values;
    size_t end = 0;
};

/// The list at `at`; empty when it is not all there.
template <typename Count, typename Number>
std::optional<NumberList> readNumbers(const format::Block& block, size_t at) {
    const Field<Count> countField{at};
    const auto count = block.read(countField);
    if (!count || !hasRange(block.payload, countField.end(), *count * sizeof(Number))) return std::nullopt;
    NumberList list{.end = countField.end()};
    for (; list.values.size() < *count; list.end += sizeof(Number)) {
        list.values.push_back(*block.read(Field<Number>{list.end}));
    }
    return list;
}

/// The channels of a path or a playlist.
inline std::optional<NumberList> readChannels(const format::Block& block, size_t at) {
    return readNumbers<uint32_t, uint16_t>(block, at);
}

}  // namespace quorvel::ptx::read
