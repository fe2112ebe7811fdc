#pragma once

#include "rpp/write/conversion.hpp"
#include "rpp/write/element.hpp"

namespace quorvel::rpp::write {

/// What a surround panner is fed by and feeds.
struct PannerSetting {
    bool monoInput = true;
    std::string_view format;           ///< Of the destination.
    std::optional<SampleRange> range;  ///< What the envelopes are cut to.
};

/// An `FXCHAIN` holding a ReaSurroundPan with the panner's lanes as its envelopes.
void writeSurroundPanner(RPPElement track, const ZelSurroundPan& panner, const PannerSetting& setting,
                         const Conversion& conversion);

/// An `FXCHAIN` holding the inserts that came with a REAPER chunk, if any did.
void writePluginChain(RPPElement track, const std::vector<ZelInsert>& inserts, const Conversion& conversion);

}  // namespace quorvel::rpp::write
