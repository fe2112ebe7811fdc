#pragma once

#include "ptx/read/lanes.hpp"
#include "ptx/read/tracks.hpp"

namespace quorvel::ptx::read {

/// A path that a fader feeds.
struct Assignment {
    std::string pathName;
    bool active = true;
};

/// The blocks of a track's own fader or of one of its sends.
struct Fader {
    format::Block block;
    bool preFader = false;
    bool muteButton = false;
    std::vector<Assignment> assignments;
    std::optional<format::Block> volume;
    std::optional<format::Block> mute;
    std::optional<format::Block> lfe;
    std::vector<format::Block> panners;  ///< That of the only or left channel, then that of the right.
};

Fader readFader(const format::Block& block);

/// The lanes of a fader. Only a mono or a stereo track has a pan, and only a stereo track a second one.
struct FaderLanes {
    std::vector<VolumePoint> volume;
    std::vector<MutePoint> mute;
    std::vector<PanPoint> pan;
    std::vector<PanPoint> panR;
};
FaderLanes readFaderLanes(const Fader& fader, std::string_view trackFormat, const SessionClock& clock);

/// The lanes of a track's own fader; a MIDI track has a mute lane only.
FaderLanes readTrackLanes(const PTXTrack& track, const SessionClock& clock);

/// The panners of a mono or stereo track's fader, read as one that feeds a surround path.
ZelSurroundPan readSurroundPan(const Fader& fader, bool isStereo, const SessionClock& clock);

}  // namespace quorvel::ptx::read
