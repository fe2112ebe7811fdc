#pragma once

#include "ptx/read/clips.hpp"

namespace quorvel::ptx::read {

/// The clips of all MIDI playlists, with their notes and controllers, and a line for those whose regions name MIDI
/// data that the session does not hold, which are left out.
struct MIDIClips {
    std::vector<PTClip> clips;
    std::optional<std::string> damage;
};
MIDIClips readMIDIClips(const ClipContext& context);

}  // namespace quorvel::ptx::read
