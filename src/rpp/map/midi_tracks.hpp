#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// By pool identifier, the first source of the project that holds the events which its pooled copies share.
using MIDIPool = std::unordered_map<std::string_view, const RPPMIDISource*>;

MIDIPool collectMIDIPool(const RPPProject& project);

/// The MIDI track for a track with MIDI items. Its audio items are reported and left out.
ZelTrack makeMIDITrack(Mapping& mapping, const MIDIPool& pool, const RPPTrack& source, const std::string& name);

}  // namespace quorvel::rpp::map
