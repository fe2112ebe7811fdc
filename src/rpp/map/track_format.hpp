#pragma once

#include "rpp/map/mapping.hpp"

// A REAPER track plays items of any width, while a Pro Tools track has one channel format.

namespace quorvel::rpp::map {

/// The format that holds this many channels: "stereo" for none, and at most "9.1.6".
std::string channelFormatName(int64_t channels);

/// How many channels of the receiving track a receive feeds. Values below 1024 name the first channel of a pair;
/// above that, bits 10 to 19 hold the width.
int64_t receiveChannelCount(const read::RPPAuxRecv& receive);

/// The format of a track, and the session tracks that its clips need.
struct TrackLayout {
    struct Split {
        std::string format;
        std::optional<std::string> name;  ///< Nothing for the track's own name, which is not copied for it.
    };

    std::string format;
    std::string formatWithoutItems;  ///< What the track's panner, receives or channel count ask for.
    bool hasPannerInputs = false;    ///< A surround panner has decided the format, and takes over the panning.
    std::vector<Split> splits;       ///< One for each format of the clips, or only the track itself.
};

/// Decides the layout of the track called `name`, and claims the names of its splits.
TrackLayout planLayout(Mapping& mapping, const read::RPPTrack& track, const SharedText& name);

}  // namespace quorvel::rpp::map
