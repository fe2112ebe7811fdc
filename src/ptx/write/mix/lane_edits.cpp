/*
 * Plans the replacement of automation lanes, singly or by the slots of a panner. Everything goes
 * into `ImageEdits` and leaves the image itself alone. A lane without points plans nothing for a
 * slot that is already filled, so the values there survive.
 */
#include "ptx/write/mix/lane_edits.hpp"

#include <fmt/core.h>

#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// The index is the slot's number, so the order must follow `PannerSlot`. A slot past the tenth is
// called "control".
constexpr std::string_view slotNames[] = {"pan",
                                          "rear pan",
                                          "front-rear pan",
                                          "front divergence",
                                          "rear divergence",
                                          "front-rear divergence",
                                          "centre percentage",
                                          "side percentage",
                                          "height",
                                          "size"};

LaneUse pannerLaneUse(std::string_view owner, size_t slot) {
    return {fmt::format("{} {}", owner, slot < std::size(slotNames) ? slotNames[slot] : "control")};
}

}  // namespace

void replaceLane(ImageEdits& edits, const Block& block, const SpecLane& lane, const LaneUse& use) {
    if (hasPoints(lane)) edits.replace(block, laneBlock(*lane, use));
}

void replacePannerLanes(ImageEdits& edits, const Block& panner, const PannerLanes& lanes, std::string_view owner,
                        PannerSize size) {
    const std::vector<LaneSlot> slots = laneSlots(panner);
    for (size_t i = 0; i < slots.size(); ++i) {
        const SpecLane* lane = valueOr(lanes, PannerSlot{i});
        if (slots[i].lane) {
            if (lane) replaceLane(edits, *slots[i].lane, *lane, pannerLaneUse(owner, i));
        } else if (size == PannerSize::allSlots) {
            // An empty slot is one byte, which the filled slot replaces. Slots missing from
            // `lanes` come here too, so even an empty map with `allSlots` fills the panner up with
            // resting lanes.
            const bool isAutomated = lane && hasPoints(*lane);
            edits.splice(panner, slots[i].at, 1,
                         filledSlot(isAutomated ? laneBlock(**lane, pannerLaneUse(owner, i))
                                                : restingLaneBlock(restingValue(i, 0))));
        }
    }
}

// The panner is not widened here: if its pan slot holds no lane, nothing is planned.
void replacePanLane(ImageEdits& edits, const Block& panner, const SpecLane& lane, std::string_view owner) {
    if (hasPoints(lane)) replacePannerLanes(edits, panner, {{PannerSlot::frontPan, &lane}}, owner);
}

}  // namespace quorvel::ptx::write
