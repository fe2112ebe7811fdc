#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx {

inline bool hasPoints(const SpecLane& lane) { return lane && !lane->empty(); }

/// Plans that a lane block gets these points. Without points it stays as it is.
void replaceLane(ImageEdits& edits, const Block& block, const SpecLane& lane);

/// The lanes for some slots of a panner.
using PannerLanes = std::map<PannerSlot, const SpecLane*>;

enum class PannerSize { unchanged, allSlots };

/// `replaceLane` for each of these slots that holds a lane. With `allSlots` every slot is given one; those that the
/// panner has already keep their values.
void replacePannerLanes(ImageEdits& edits, const Block& panner, const PannerLanes& lanes,
                        PannerSize size = PannerSize::unchanged);

/// The same for the pan alone.
void replacePanLane(ImageEdits& edits, const Block& panner, const SpecLane& lane);

}  // namespace quorvel::ptx
