#include "ptx/write/clips/placement.hpp"

#include "ptx/format/block_builder.hpp"
#include "support/log.hpp"

namespace quorvel::ptx {
namespace {

constexpr uint8_t fadeKind = 1;
constexpr uint8_t clipKind = 3;

}  // namespace

void appendPlacement(Bytes& out, const Placement& placement) {
    const int64_t position = saturatingAdd(placement.position, placement.unit == PositionUnit::ticks ? tickOrigin : 0);
    const PalettePair color = placement.color.value_or(noPaletteColor);
    appendBlock(out, ContentType::clipPlacement, 10, raw(placement.muted, 0), u32(placement.index, "region index"),
                u8(0), u40(position, "clip position"), u16(0),
                raw(placement.unit, placement.isFade ? fadeKind : clipKind, color.first, color.second), u16(0),
                u16(placement.isMIDI), filled(8, 0xFF), zeros(5));
}

ClipExtent clipExtent(const PTXClipSpec& clip, std::string_view owner) {
    const auto notNegative = [&](int64_t value, std::string_view what) -> int64_t {
        if (value >= 0) return value;
        logWarning("clip '{}' on '{}' has the negative {} {}; written as 0", clip.name.value_or(clip.sourceFile), owner,
                   what, value);
        return 0;
    };
    ClipExtent extent{.start = notNegative(clip.start, "position"),
                      .length = notNegative(saturatingSubtract(clip.end, clip.start), "length"),
                      .sourceIn = notNegative(clip.sourceIn, "source offset")};
    if (clip.tickPosition) extent.tickPosition = notNegative(*clip.tickPosition, "tick position");
    return extent;
}

}  // namespace quorvel::ptx
