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

/// The same for the main output's inserts, as the project's `MASTERFXLIST`.
void writeMasterPluginChain(RPPElement project, const std::vector<ZelInsert>& inserts, const Conversion& conversion);

/// Warns, naming them, of the inserts that came with no REAPER chunk, which no chain holds. `owner` begins the line.
void warnOfPluginsLeftBehind(std::string_view owner, const std::vector<ZelInsert>& inserts);
/// The text of that warning; nothing when every insert is carried.
std::optional<std::string> pluginsLeftBehindText(std::string_view owner, const std::vector<ZelInsert>& inserts);

/// The warning for an instrument track none of whose plug-ins REAPER can load; nothing for one that has such a
/// plug-in.
std::optional<std::string> silentInstrumentText(const ZelTrack& track);

}  // namespace quorvel::rpp::write
