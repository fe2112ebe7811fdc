#pragma once

#include "ptx/read/clips.hpp"

namespace quorvel::ptx::read {

/// The clips of all MIDI playlists, with their notes and controllers.
std::vector<PTClip> readMIDIClips(const ClipContext& context);

}  // namespace quorvel::ptx::read
