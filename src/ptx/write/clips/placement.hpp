#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/clip_layout.hpp"

namespace quorvel::ptx::write {

/// A clip or a fade on a playlist.
struct Placement {
    int64_t index = 0;  ///< Of its region or its fade entry.
    int64_t position = 0;
    format::PositionUnit unit = format::PositionUnit::samples;
    std::optional<PalettePair> color;
    bool muted = false;
    bool isFade = false;
    bool isMIDI = false;
};

namespace detail {
constexpr uint8_t fadeKind = 1;
constexpr uint8_t clipKind = 3;
/// What ends every placement: eight bytes of 0xFF and five of 0.
constexpr auto placementEnd = format::raw(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0);
}  // namespace detail

/// Calls `use` with the `ContentType::clipPlacement` block as a part, and returns what it returns. Throws an `Error`
/// for a position that the seven bytes of a stored position cannot hold.
template <typename Use>
decltype(auto) withPlacement(const Placement& placement, Use use) {
    const int64_t position =
        saturatingAdd(placement.position, placement.unit == format::PositionUnit::ticks ? format::tickOrigin : 0);
    const PalettePair color = placement.color.value_or(noPaletteColor);
    const uint8_t kind = placement.isFade ? detail::fadeKind : detail::clipKind;
    return use(format::blockPart(format::ContentType::clipPlacement, 10, format::raw(placement.muted, 0),
                                 format::u32(placement.index, "region index"), format::u8(0),
                                 format::stored<Uint56>(narrow<Uint56>(position, "clip position")),
                                 format::raw(placement.unit, kind, color.first, color.second), format::u16(0),
                                 format::u16(placement.isMIDI), detail::placementEnd));
}

/// Appends the `ContentType::clipPlacement` block.
void appendPlacement(Bytes& out, const Placement& placement);

/// What a session can hold of a clip's place and extent.
struct ClipExtent {
    int64_t start = 0;
    int64_t length = 0;
    int64_t sourceIn = 0;
    std::optional<int64_t> tickPosition;
};

/// The clip's extent with 0 for each negative value, of which it warns. `owner` is its track or playlist.
ClipExtent clipExtent(const PTXClipSpec& clip, std::string_view owner);

}  // namespace quorvel::ptx::write
