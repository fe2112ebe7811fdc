#pragma once

#include "rpp/read/item.hpp"
#include "rpp/read/routing.hpp"
#include "support/shared_text.hpp"

namespace quorvel::rpp::read {

/// The values of `RPPTrack::folderState` other than 0.
namespace folderStates {
constexpr int64_t opens = 1;
constexpr int64_t closes = 2;
}  // namespace folderStates

/// The values of `RPPTrack::freeMode` other than 0.
namespace freeModes {
constexpr int64_t freePositioning = 1;
constexpr int64_t fixedLanes = 2;
}  // namespace freeModes

/// The values of `RPPTrack::panMode` that matter to a conversion.
namespace panModes {
constexpr int64_t balance = 3;
constexpr int64_t stereoPan = 5;
constexpr int64_t dualPan = 6;
}  // namespace panModes

/// A track, in the units of the file: seconds, linear gains, pans from -1 to 1.
struct RPPTrack {
    struct MuteSolo {
        int64_t mute = 0;
        int64_t solo = 0;
        int64_t soloDefeat = 0;

        bool operator==(const MuteSolo&) const = default;
    };

    /// The send to the enclosing folder or the master.
    struct MainSend {
        int64_t enabled = 1;
        int64_t parentChannels = 0;  ///< The first channel of the parent that is fed, from 0.

        bool operator==(const MainSend&) const = default;
    };

    SharedText name;
    std::optional<int64_t> beat;  ///< The timebase.
    int64_t peakColor = 0;        ///< Red in bits 0 to 7; 0 for none.
    double volume = 1;
    double pan = 0;
    MuteSolo muteSolo;
    bool showInMixer = true;
    bool showInTrackList = true;
    int64_t folderState = 0;
    int64_t folderDepthChange = 0;
    int64_t channelCount = 2;
    bool polarityInverted = false;  ///< The track's phase invert.
    int64_t panMode = 0;
    double width = 1;
    std::optional<double> panLawOverride;
    double dualPanLeft = -1;  ///< Where each side stands in the dual-pan mode.
    double dualPanRight = 1;
    bool hasWidthEnvelope = false;
    MainSend mainSend;
    std::vector<RPPHWOut> hardwareOutputs;
    std::vector<RPPAuxRecv> receives;
    std::vector<RPPItem> items;
    std::vector<RPPEnvPoint> volumeEnvelope;
    std::vector<RPPEnvPoint> panEnvelope;          ///< Without a pan envelope, the first dual-pan one.
    std::vector<RPPEnvPoint> dualPanLeftEnvelope;  ///< Each side's own envelope in the dual-pan mode.
    std::vector<RPPEnvPoint> dualPanRightEnvelope;
    std::vector<RPPEnvPoint> muteEnvelope;
    /// A mute envelope that is switched off, which stands for the lane of a track that this program wrote inactive.
    std::vector<RPPEnvPoint> bypassedMuteEnvelope;
    std::vector<RPPEnvPoint> preFXVolumeEnvelope;  ///< Before the effects, where the other comes after them.
    std::vector<RPPEnvPoint> preFXPanEnvelope;
    int64_t freeMode = 0;
    std::vector<std::string> laneNames;
    std::optional<int64_t> itemLaneCount;
    uint32_t laneSolo = 1;  ///< One bit for each lane that plays.
    std::string guid;
    std::vector<RPPPlugin> fx;
    /// Whether this program wrote the track from an instrument track, as its EXT chunk notes. REAPER cannot load the
    /// instrument of a Pro Tools session, so such a track may hold no instrument plug-in.
    bool notedAsInstrument = false;
    bool takesBusInput = false;  ///< A Pro Tools audio track, whose receives are the bus it records from.
    /// Whether this program wrote the track from an inactive track, which REAPER mutes; and whether that track was
    /// muted of its own.
    bool notedAsInactive = false;
    bool notedAsAux = false;  ///< Whether this program wrote the track from an aux that nothing fed.
    bool mutedWhileInactive = false;

    bool operator==(const RPPTrack&) const = default;
};

/// Reads the TRACK chunk that `openingLine` has opened.
RPPTrack parseTrack(LineCursor& lines, std::string_view openingLine);

}  // namespace quorvel::rpp::read
