#pragma once

#include <unordered_map>

#include "model/zel_session.hpp"

namespace quorvel {

/// What the mixer of a Pro Tools session says about one track.
struct PTXTrackRouting {
    std::optional<std::string> output;
    std::vector<std::string> extraOutputs;
    std::optional<std::string> input;
    std::vector<ZelSend> sends;
    std::vector<ZelSurroundPan> surroundPan;
    std::vector<ZelInsert> inserts;
    std::vector<SharedText> children;
    bool isRoutingFolder = false;
    std::optional<RGB> color;
    std::string notes;
    bool soloSafe = false;
    bool solo = false;
    bool hidden = false;
    bool active = true;
};

/// The routing of a Pro Tools session.
struct PTXRoutingData {
    std::vector<ZelBus> buses;
    std::unordered_map<std::string, PTXTrackRouting> tracks;  ///< By track name.
    std::vector<ZelHardwarePath> hardwarePaths;
};

}  // namespace quorvel
