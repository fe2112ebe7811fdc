#pragma once

#include "drp/project/project_model.hpp"

namespace quorvel::drp {

/// Gives a clip the gain, the gain keyframes and the fades that its "EffectFiltersBA" blob holds.
void applyClipEffects(ByteView blob, DrpClip& clip);

}  // namespace quorvel::drp
