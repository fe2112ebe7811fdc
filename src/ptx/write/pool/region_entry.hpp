#pragma once

#include <algorithm>
#include <bit>

#include "model/color.hpp"
#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx::write {

/// What the offset and the length of a region count.
enum class RegionUnit : uint8_t { samples = 0, ticks = 1, frames = 2 };

/// A value that is stored in as many bytes as it needs, at least `leastWidth` and at most five. Its width is found
/// once, as it is made: a block is sized before it is written, and a large session writes millions of these.
class SizedValue {
public:
    SizedValue() = default;
    /// Throws an `Error` for a value that is negative or needs more than five bytes.
    SizedValue(int64_t value, size_t leastWidth = 0)  // NOLINT(google-explicit-constructor): given as `{value}`
        : value_(narrow<Uint40>(value, "length or position")),
          width_(std::max(leastWidth, (std::bit_width(static_cast<uint64_t>(value_)) + 7) / 8)) {}

    int64_t value() const { return value_; }
    size_t width() const { return width_; }

private:
    int64_t value_ = 0;
    size_t width_ = 0;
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

namespace detail {
/// The region of an audio or video clip has this many bytes behind its time stamps that others lack.
constexpr size_t clipExtraBytes = 8;
constexpr auto regionDefaults =
    format::raw(noPaletteColor.first, noPaletteColor.second, 0, 0, 0, 0, 0xFF, 0xFF, 4, 0, 4, 0);
constexpr int64_t noGain = -1;
}  // namespace detail

/// Calls `use` with the `ContentType::regionEntry` block as a part, and returns what it returns.
template <typename Use>
decltype(auto) withRegionEntry(const RegionEntry& region, Use use) {
    const size_t extraBytes = region.isWholeFile || region.unit == RegionUnit::ticks ? 0 : detail::clipExtraBytes;
    const size_t stampWidth = region.timeStamp.width();
    const auto widths = format::raw(region.offset.width() << 4 | static_cast<size_t>(region.unit),
                                    region.length.width() << 4, stampWidth << 4 | stampWidth, extraBytes);
    return use(
        format::blockPart(format::ContentType::regionEntry, 5, format::text(region.name),
                          format::raw(!region.isWholeFile), widths, region.offset, region.length, region.timeStamp,
                          region.timeStamp, format::filled(extraBytes, 0xFF), detail::regionDefaults, format::zeros(21),
                          format::i32(region.gainIndex.value_or(detail::noGain)), format::u16(0), region.identifier));
}

/// Appends the `ContentType::regionEntry` block.
void appendRegionEntry(Bytes& out, const RegionEntry& region);

/// The chunk of one region's data, around its list of notes and its counted controller lanes.
Bytes makeClipChunk(const Bytes& events, const format::Identifier& identifier);

}  // namespace quorvel::ptx::write
