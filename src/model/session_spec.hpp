#pragma once

#include <map>
#include <variant>

#include "model/zel_session.hpp"
#include "timing/samples.hpp"

// What the Pro Tools writer is given: a session in the terms of the .ptx file rather than of the hub.

namespace quorvel {

/// The tracks that a Pro Tools session holds at most, which its lists count in 16 bits of four-byte entries.
constexpr int64_t mostSessionTracks = UINT16_MAX / sizeof(uint32_t);

/// The markers that a Pro Tools session holds at most, which it numbers in 16 bits.
constexpr int64_t mostSessionMarkers = UINT16_MAX;

/// A point in the file's units: tenths of a dB, a pan from -100 to 100, or 1 for muted and 0 for audible.
struct SpecPoint {
    int64_t pos = 0;    ///< Where it is on the timeline.
    int64_t raw = 0;    ///< The value in those units.
    int64_t shape = 0;  ///< How the line goes on from the point, as the file stores it.
    bool operator==(const SpecPoint&) const = default;
};
/// An automation lane in the file's units.
using SpecLane = Lane<SpecPoint>;

/// The hub's records under the names that the writer's spec gives them.
using PTXSubPathSpec = ZelSubPath;
using PTXFadeCurve = ZelFadeCurve;

/// Which edge of a clip a fade is on, or that it joins two clips.
enum class PTXFadeType { in, out, crossfade };

/// The text that stands for the case in a spec dump and in a .zel file.
std::string_view rawText(PTXFadeType type);
/// The case whose raw text is exactly `text`.
std::optional<PTXFadeType> fadeTypeFromRawText(std::string_view text);

/// A fade of a clip, or a crossfade between two, as the writer stores it.
struct PTXFadeSpec {
    PTXFadeType type = PTXFadeType::in;
    int64_t length = 0;  ///< In samples.
    PTXFadeCurve curve = PTXFadeCurve::standard;
    int64_t shape = 0;             ///< The shape code of the curve within its family.
    double curvature = 0;          ///< How the curve bends, as the source gave it.
    std::optional<int64_t> start;  ///< Where a crossfade starts on the timeline, when that is known.
    bool operator==(const PTXFadeSpec&) const = default;
};

/// A point of a clip's gain envelope, placed in the source file.
struct PTXClipGainPoint {
    int64_t sourceSamplePos = 0;
    double db = 0;
    bool operator==(const PTXClipGainPoint&) const = default;
};

/// A constant gain in dB, or an envelope.
using PTXClipGain = std::variant<double, std::vector<PTXClipGainPoint>>;

/// A clip on a track's timeline, in samples.
struct PTXClipSpec {
    std::string sourceFile;  ///< The display name of its pool file.
    int64_t start = 0;       ///< On the timeline.
    int64_t end = 0;         ///< On the timeline, past its last sample.
    int64_t sourceIn = 0;    ///< Where in the file it starts playing.
    std::optional<std::string> name;
    std::optional<int64_t> tickPosition;  ///< `start` in ticks, 960000 to a quarter note, on a tick-based track.
    std::vector<PTXFadeSpec> fades;
    std::optional<PTXClipGain> gain;
    std::optional<PalettePair> color;
    bool muted = false;
    bool loop = false;
    int64_t chanSourceStart = 0;                ///< The first channel of the file that it plays, from 0.
    int64_t chanSourceCount = 0;                ///< 0 when the clip selects no channels.
    std::vector<int64_t> chanSourceOfLane;      ///< As `ZelClipExtras::chanSourceOfLane`; empty for most clips.
    std::optional<ZelLoopSection> loopSection;  ///< When a looped clip repeats less than its whole file.
    std::optional<double> loopPhase;            ///< As `ZelNestedClip::loopPhase`.
    bool operator==(const PTXClipSpec&) const = default;
};

/// A playlist of a track other than the one that plays.
struct PTXPlaylistSpec {
    std::string name;
    std::vector<PTXClipSpec> clips;
    bool operator==(const PTXPlaylistSpec&) const = default;
};

/// The lanes of a surround panner in the file's units.
using PTXSurroundPanSpec = SurroundLanes<SpecPoint, SpecPoint>;

/// A send from a track to a bus, with its own mix.
struct PTXSendSpec {
    std::string bus;  ///< The name of the bus or sub-path that it feeds.
    bool preFader = false;
    bool active = true;
    bool muted = false;
    SpecLane mute;
    SpecLane volume;
    SpecLane pan;
    SpecLane panR;                               ///< The right channel's pan of a stereo send.
    std::optional<PTXSurroundPanSpec> surround;  ///< The panner of a send to a surround bus.
    bool operator==(const PTXSendSpec&) const = default;
};

/// "A" for slot 0 up to "J" for slot 9, and back; empty for anything else.
std::optional<std::string> sendSlotLetter(int64_t slot);
std::optional<int64_t> sendSlotIndex(std::string_view letter);

/// A track of the session: what the hub's track holds alike, and the rest in the writer's terms.
struct PTXTrackSpec : ZelTrackCommon {
    ZelTrackKind type;
    std::optional<PalettePair> color;
    SpecLane volume;
    SpecLane mute;
    SpecLane pan;
    SpecLane panR;  ///< The right channel's pan of a stereo track.
    std::optional<PTXSurroundPanSpec> surroundPan;
    std::map<std::string, PTXSendSpec> sends;  ///< By slot letter.
    std::vector<PTXPlaylistSpec> playlists;    ///< Its playlists, each with its clips.
    std::vector<PTXClipSpec> clips;
    bool operator==(const PTXTrackSpec&) const = default;
};

/// An internal bus of the session.
struct PTXBusSpec {
    std::string name;
    std::string format;  ///< A channel-format name.
    PalettePair color = noBusColor;
    std::vector<PTXSubPathSpec> subPaths;  ///< The narrower paths within it that tracks can play into.
    bool operator==(const PTXBusSpec&) const = default;
};

/// The bytes of one insert slot.
struct PTXSlotBody {
    int64_t slot = 0;
    Bytes body;
    bool operator==(const PTXSlotBody&) const = default;
};

/// What the Pro Tools writer is given: the whole session to write, with what the hub tells it of the control-room path
/// and of the sub-paths of buses as the hub holds it.
struct PTXSessionSpec : ZelPTWriterHints {
    int64_t sampleRate = defaultSampleRate;
    int64_t bitDepth = 24;
    std::string frameRate = "24";  ///< A rate name.
    double panDepth = -3.0;        ///< The pan law, in dB.
    bool interleaved = false;      ///< Its audio files hold all of a track's channels, rather than one file each.
    int64_t sessionStart = 0;      ///< In frames of timecode.
    std::string sessionLength = "24:00:00:00";  ///< As timecode text.
    std::vector<PTXBusSpec> buses;
    std::vector<ZelHardwareBus> hardwareBuses;
    std::vector<ZelPoolFile> poolFiles;
    std::vector<PTXTrackSpec> tracks;                            ///< In the order of the session.
    std::map<std::string, std::vector<PTXSlotBody>> slotBodies;  ///< By track name; "MASTER" is the main output.
    std::vector<ZelTempoPoint> tempoMap{ZelTempoPoint{}};
    std::optional<int64_t> mainTimeScale;  ///< The code that Pro Tools stores for the main counter, 0 to 4.
    std::vector<ZelMeterPoint> meterMap{ZelMeterPoint{}};
    int64_t tickOriginSample = 0;  ///< Where tick 0, the start of bar 1, lies.
    std::vector<ZelMarker> markers;
    bool showComments = true;  ///< The edit window shows the comments of the tracks.
    bool operator==(const PTXSessionSpec&) const = default;
};

}  // namespace quorvel
