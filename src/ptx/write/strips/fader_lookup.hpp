#pragma once

#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// A flag byte in a fader entry or a panner, and the lane behind it when it is set.
struct LaneSlot {
    size_t at = 0;  ///< Of the flag, in the payload of the block that holds it.
    std::optional<format::Block> lane;
};

/// What a fader entry holds: views, good until the image changes.
struct FaderParts {
    format::Block entry;
    format::Block state;
    std::vector<format::Block> assignments;
    format::Block volume;
    format::Block mute;
    LaneSlot lfe;
    format::Block leftPanner;  ///< Or the only one that counts.
    format::Block rightPanner;

    /// The number of assignments, in the entry's payload.
    Field<uint16_t> assignmentCount() const { return {entry.endOf(state)}; }
};

/// Takes a fader entry apart; throws an `Error` when it is not laid out as `faderBlock` does it.
FaderParts faderParts(const format::Block& entry);

/// The slots of a panner, in the order of `PannerSlot`.
std::vector<LaneSlot> laneSlots(const format::Block& panner);

}  // namespace quorvel::ptx::write
