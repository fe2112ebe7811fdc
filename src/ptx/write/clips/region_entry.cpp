#include "ptx/write/clips/region_entry.hpp"

#include <algorithm>

#include "model/color.hpp"

namespace quorvel::ptx {
namespace {

/// The region of an audio or video clip has this many bytes behind its time stamps that others lack.
constexpr size_t clipExtraBytes = 8;

constexpr auto regionDefaults = raw(noPaletteColor.first, noPaletteColor.second, 0, 0, 0, 0, 0xFF, 0xFF, 4, 0, 4, 0);
constexpr int64_t noGain = -1;

}  // namespace

size_t SizedValue::width() const {
    const size_t bits = std::bit_width(static_cast<uint64_t>(narrow<Uint40>(value, "length or position")));
    return std::max(leastWidth, (bits + 7) / 8);
}

void writePart(Bytes& out, size_t& at, const SizedValue& part) {
    writePart(out, at, ByteView(i64(part.value)).first(part.width()));
}

void appendRegionEntry(Bytes& out, const RegionEntry& region) {
    const size_t extraBytes = region.isWholeFile || region.unit == RegionUnit::ticks ? 0 : clipExtraBytes;
    const size_t stampWidth = region.timeStamp.width();
    const auto widths = raw(region.offset.width() << 4 | static_cast<size_t>(region.unit), region.length.width() << 4,
                            stampWidth << 4 | stampWidth, extraBytes);
    appendBlock(out, ContentType::regionEntry, 5, text(region.name), raw(!region.isWholeFile), widths, region.offset,
                region.length, region.timeStamp, region.timeStamp, filled(extraBytes, 0xFF), regionDefaults, zeros(21),
                i32(region.gainIndex.value_or(noGain)), u16(0), region.identifier);
}

}  // namespace quorvel::ptx
