#pragma once

#include "model/track_kind.hpp"
#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// What tells one new channel strip from another.
struct StripSpec {
    ZelTrackKind kind;        ///< Any kind that has no strip of its own gets that of an audio track.
    std::string_view format;  ///< One of the 22 channel formats.
    std::string_view name;
    format::Identifier identifier{};
    int64_t trackIndex = 0;     ///< The track's place among all tracks, from 0.
    int64_t trackNumber = 1;    ///< The number that the windows show.
    int64_t playlistIndex = 0;  ///< Its place among the audio, the MIDI or the video tracks, from 0.
    bool hasOutput = false;     ///< Whether the track will be given an output; without one it is heard nowhere.
};

/// The whole strip block of a new track: shown, active, audible and at rest, with one playlist and no sends.
Bytes makeChannelStrip(const StripSpec& strip);

enum class NameOwner : uint8_t { ruler = 0, strip = 1 };

/// The block that gives a strip or a ruler its name and identifier.
Bytes nameRecordBlock(std::string_view name, const format::Identifier& identifier, NameOwner owner = NameOwner::strip);

}  // namespace quorvel::ptx::write
