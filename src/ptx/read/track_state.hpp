#pragma once

#include "model/color.hpp"
#include "ptx/read/tracks.hpp"

namespace quorvel::ptx::read {

/// How a track is shown and switched.
struct PTXTrackState {
    bool hidden = false;
    bool active = true;
    bool solo = false;
    bool soloSafe = false;
    bool isTickBased = false;
    std::optional<RGB> color;
    std::string notes;
};

PTXTrackState readTrackState(const PTXTrack& track);

}  // namespace quorvel::ptx::read
