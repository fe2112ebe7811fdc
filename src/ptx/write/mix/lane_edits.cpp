#include "ptx/write/mix/lane_edits.hpp"

#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx {

void replaceLane(ImageEdits& edits, const Block& block, const SpecLane& lane) {
    if (hasPoints(lane)) edits.replace(block, laneBlock(*lane));
}

void replacePannerLanes(ImageEdits& edits, const Block& panner, const PannerLanes& lanes, PannerSize size) {
    const std::vector<LaneSlot> slots = laneSlots(panner);
    for (size_t i = 0; i < slots.size(); ++i) {
        const SpecLane* lane = valueOr(lanes, PannerSlot{i});
        if (slots[i].lane) {
            if (lane) replaceLane(edits, *slots[i].lane, *lane);
        } else if (size == PannerSize::allSlots) {
            const bool isAutomated = lane && hasPoints(*lane);
            edits.splice(panner, slots[i].at, 1,
                         filledSlot(isAutomated ? laneBlock(**lane) : restingLaneBlock(restingValue(i, 0))));
        }
    }
}

void replacePanLane(ImageEdits& edits, const Block& panner, const SpecLane& lane) {
    if (hasPoints(lane)) replacePannerLanes(edits, panner, {{PannerSlot::frontPan, &lane}});
}

}  // namespace quorvel::ptx
