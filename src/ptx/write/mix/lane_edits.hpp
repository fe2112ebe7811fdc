#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/strips/lane_encoding.hpp"

namespace quorvel::ptx::write {

inline bool hasPoints(const SpecLane& lane) { return lane && !lane->empty(); }

/// Plans that a lane block gets these points. Without points it stays as it is.
void replaceLane(ImageEdits& edits, const format::Block& block, const SpecLane& lane, const LaneUse& use);

/// The lanes for some slots of a panner.
using PannerLanes = std::map<format::PannerSlot, const SpecLane*>;

enum class PannerSize { unchanged, allSlots };

/// `replaceLane` for each of these slots that holds a lane. With `allSlots` every slot is given one; those that the
/// panner has already keep their values. Warnings name a lane by `owner`, such as "track 'Vox' right", and its control.
void replacePannerLanes(ImageEdits& edits, const format::Block& panner, const PannerLanes& lanes,
                        std::string_view owner, PannerSize size = PannerSize::unchanged);

/// The same for the pan alone.
void replacePanLane(ImageEdits& edits, const format::Block& panner, const SpecLane& lane, std::string_view owner);

}  // namespace quorvel::ptx::write
