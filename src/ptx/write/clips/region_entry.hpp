#pragma once

#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx {

/// What the offset and the length of a region count.
enum class RegionUnit : uint8_t { samples = 0, ticks = 1, frames = 2 };

/// A value that is stored in as many bytes as it needs, at least `leastWidth` and at most five.
struct SizedValue {
    int64_t value = 0;
    size_t leastWidth = 0;

    /// Throws an `Error` for a value that is negative or needs more.
    size_t width() const;
};
inline size_t partSize(const SizedValue& part) { return part.width(); }
void writePart(Bytes& out, size_t& at, const SizedValue& part);

/// What opens a region of any kind.
struct RegionEntry {
    std::string_view name;
    bool isWholeFile = false;
    RegionUnit unit = RegionUnit::samples;
    SizedValue offset;
    SizedValue length;
    SizedValue timeStamp;
    std::optional<int64_t> gainIndex;
    std::array<uint8_t, 16> identifier{};
};

/// Appends the `ContentType::regionEntry` block.
void appendRegionEntry(Bytes& out, const RegionEntry& region);

}  // namespace quorvel::ptx
