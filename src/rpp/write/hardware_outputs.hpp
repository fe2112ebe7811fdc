#pragma once

#include "rpp/write/conversion.hpp"
#include "rpp/write/element.hpp"
#include "rpp/write/routing.hpp"

namespace quorvel::rpp::write {

/// Outputs of the audio device, counted from 1.
using HardwareChannels = std::vector<int64_t>;

/// Where a send takes its signal.
enum SendMode { postFader = 0, preFX = 1, preFader = 3 };

/// Where a send of the session takes its signal, to a bus or to the audio device.
SendMode modeOf(const ZelSend& send);

/// A track's feed to the audio device.
struct HardwareSend {
    HardwareChannels channels;
    SendMode mode = postFader;
    bool muted = false;
    double volume = 1;
};

/// Which tracks reach the audio device other than through REAPER's master.
struct HardwareOutputs {
    HardwareChannels masterChannels;
    std::unordered_map<const ZelTrack*, HardwareChannels> outputs;  ///< In place of the main send.
    std::unordered_map<const ZelTrack*, HardwareSend> sends;        ///< Beside it.

    /// The master faders that become folders, each with the other tracks on its output.
    std::unordered_map<const ZelTrack*, TrackList> hostFeeds;

    /// The routing folder that REAPER's master stands for, which gets no track.
    const ZelTrack* mainRoutingFolder = nullptr;

    /// The master fader, or the folder made for REAPER's master, that REAPER's master stands for, which gets no track
    /// either.
    const ZelTrack* mainMasterFader = nullptr;

    /// What the session plays to hardware outputs that the project does not, a line for each track.
    std::vector<std::string> feedsLeftOut;
};

/// Finds the main output of the session and the tracks that play elsewhere.
HardwareOutputs findHardwareOutputs(const Conversion& conversion, const Routing& routing);

/// The `MASTERHWOUT` line, unless there are no channels.
void writeMasterHardwareOutput(RPPElement project, const HardwareChannels& channels);

/// The level or the volume automation of the main master fader on REAPER's master, and the fader's name, which
/// REAPER has no place for, in a private `EXT` chunk; nothing without one.
void writeMasterFader(RPPElement project, const ZelTrack* fader, const Conversion& conversion);

/// The `HWOUT` lines of a track: one for adjacent channels, else one for each.
void writeHardwareOutput(RPPElement track, const HardwareSend& send);

}  // namespace quorvel::rpp::write
