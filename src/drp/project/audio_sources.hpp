#pragma once

#include "drp/project/media_pool.hpp"

namespace quorvel::drp {

/// Points each clip that plays the audio linked to a video at that audio's file.
void resolveAudioSources(const MediaPoolIndex& pool, DrpProject& project);

/// Lists the videos whose own sound the clips play.
void buildCameraExtractions(const MediaPoolIndex& pool, DrpProject& project);

}  // namespace quorvel::drp
