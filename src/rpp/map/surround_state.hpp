#pragma once

#include "rpp/read/track.hpp"

// What can be told from the saved state of ReaSurroundPan, whose layout is not published.

namespace quorvel::rpp::map {

/// The settings of a panner that hold where nothing is automated.
struct ReaSurroundPanStaticState {
    /// One input; its coordinates run from -1 to 1.
    struct InputParams {
        double lfeGain = 0;
        double panX = 0;
        double panY = 0;
        double panZ = 0;
        double spread = 0;
    };

    double centerAmount = 1;
    double sideAmount = 1;
    std::vector<InputParams> inputs;  ///< One or two.
};

/// Whether a panner has saved its settings. One without tells nothing of its inputs or speakers.
bool hasSavedState(const read::RPPPlugin& panner);

/// The track's panners; those without a saved state only when no panner has one.
std::vector<const read::RPPPlugin*> surroundPanners(const read::RPPTrack& track);

/// The inputs of the track's first panner with a saved state, from 1 to 16.
std::optional<int64_t> surroundPanInputCount(const read::RPPTrack& track);

/// The format of the speakers of the first panner that names any; empty for a layout that Pro Tools lacks.
std::optional<std::string> surroundPanOutputFormat(const read::RPPTrack& track);

std::optional<ReaSurroundPanStaticState> readSurroundPanStaticState(const read::RPPPlugin& panner);

}  // namespace quorvel::rpp::map
