#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// By pool identifier, the first source of the project that holds the events which its pooled copies share.
using MIDIPool = std::unordered_map<std::string_view, const read::RPPMIDISource*>;

MIDIPool collectMIDIPool(const read::RPPProject& project);

/// Whether a track plays its MIDI through an instrument plug-in (one that REAPER lists as "VSTi:", "VST3i:", "AUi:",
/// "CLAPi:", "DXi:" or "LV2i:").
bool playsThroughInstrument(const read::RPPTrack& track);

/// Whether a track becomes a MIDI or an instrument track: it holds MIDI items, or it holds nothing and this program
/// wrote it from an instrument track.
bool isMIDIOrInstrumentTrack(const read::RPPTrack& track);

/// The MIDI track for a track that `isMIDIOrInstrumentTrack` accepts, or the instrument track when it plays through an
/// instrument or this program wrote it from one; that then carries its mix as an audio track does. Its audio items are
/// reported and left out.
ZelTrack makeMIDITrack(Mapping& mapping, const MIDIPool& pool, const read::RPPTrack& source, const SharedText& name);

}  // namespace quorvel::rpp::map
