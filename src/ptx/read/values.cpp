/*
 * Decodes the small values that many blocks share: flags, numbers, names, positions, colours and
 * rows of records. Data that ends too early yields 0, an empty optional or fewer records, so
 * callers choose their own fallback.
 */
#include "ptx/read/values.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace quorvel::ptx::read {
using namespace format;

bool readFlag(const Block& block, size_t at) { return readOrZero(block, Field<uint8_t>{at}) != 0; }

int64_t readUInt(const Block& block, size_t at, size_t width) {
    // Seven bytes reach at most 2^56 - 1, so the result cannot turn negative.
    return width < sizeof(int64_t) ? static_cast<int64_t>(readUIntLE(block.payload, at, width).value_or(0)) : 0;
}

std::optional<Name> readName(const Block& block, size_t at) {
    const auto stored = block.text(at);
    if (!stored) return std::nullopt;
    std::string_view text = stored->text;
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // The end is that of the stored text, NULs included, because callers find the next field from
    // it. A text of nothing but NULs gives an empty name, not a missing one.
    return Name{repairedUTF8(text), stored->end};
}

std::optional<Position> readPosition(const Block& block, size_t at) {
    const auto unit = block.read(storedPosition::unit.from(at));
    if (!unit) return std::nullopt;
    Position position{readOrZero(block, storedPosition::value.from(at)), PositionUnit{*unit}};
    // Only ticks are stored with the origin added: a stored tickOrigin - 960 becomes -960, a place
    // before bar 1.
    if (position.unit == PositionUnit::ticks) position.value -= tickOrigin;
    return position;
}

std::optional<RGB> readColor(const Block& block, size_t at) {
    const auto bytes = slice(block.payload, at, 2);
    if (!bytes) return std::nullopt;
    const PalettePair pair{bytes->front(), bytes->back()};
    return pair == noBusColor ? std::nullopt : paletteRGB(pair);
}

std::vector<ByteView> readRecords(ByteView data, size_t at, size_t count, size_t length) {
    const ByteView rest = clampedSlice(data, at);
    // `count` may promise more than the data holds: with 25 bytes left and a length of 10, a count
    // of 5 gives 2 records. `length` must not be 0, and the views live only as long as the data.
    std::vector<ByteView> records(std::min(count, rest.size() / length));
    for (size_t i = 0; i < records.size(); ++i) records[i] = rest.subspan(i * length, length);
    return records;
}

}  // namespace quorvel::ptx::read
