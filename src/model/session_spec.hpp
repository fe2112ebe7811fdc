#pragma once

#include <map>
#include <variant>

#include "model/zel_session.hpp"

// What the Pro Tools writer is given: a session in the terms of the .ptx file rather than of the hub.

namespace quorvel {

/// A point in the file's units: tenths of a dB, a pan from -100 to 100, or 1 for muted and 0 for audible.
struct SpecPoint {
    int64_t pos = 0;
    int64_t raw = 0;
    int64_t shape = 0;
    bool operator==(const SpecPoint&) const = default;
};
using SpecLane = Lane<SpecPoint>;

enum class PTXFadeType { in, out, crossfade };
enum class PTXFadeCurve { standard, equalPower, equalGain, sCurve };

std::string_view rawText(PTXFadeType type);
std::string_view rawText(PTXFadeCurve curve);
/// The case whose raw text is exactly `text`.
std::optional<PTXFadeType> fadeTypeFromRawText(std::string_view text);
std::optional<PTXFadeCurve> fadeCurveFromRawText(std::string_view text);

struct PTXFadeSpec {
    PTXFadeType type = PTXFadeType::in;
    int64_t length = 0;
    PTXFadeCurve curve = PTXFadeCurve::standard;
    int64_t shape = 0;
    double curvature = 0;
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

struct PTXClipSpec {
    std::string sourceFile;
    int64_t start = 0;
    int64_t end = 0;
    int64_t sourceIn = 0;
    std::optional<std::string> name;
    std::optional<int64_t> tickPosition;
    std::vector<PTXFadeSpec> fades;
    std::optional<PTXClipGain> gain;
    std::optional<PalettePair> color;
    bool muted = false;
    bool loop = false;
    int64_t chanSourceStart = 0;
    int64_t chanSourceCount = 0;                ///< 0 when the clip selects no channels.
    std::optional<ZelLoopSection> loopSection;  ///< When a looped clip repeats less than its whole file.
    bool operator==(const PTXClipSpec&) const = default;
};

struct PTXPlaylistSpec {
    std::string name;
    std::vector<PTXClipSpec> clips;
    bool operator==(const PTXPlaylistSpec&) const = default;
};

using PTXSurroundPanSpec = SurroundLanes<SpecPoint, SpecPoint>;

struct PTXSendSpec {
    std::string bus;
    bool preFader = false;
    bool active = true;
    bool muted = false;
    SpecLane mute;
    SpecLane volume;
    SpecLane pan;
    SpecLane panR;
    std::optional<PTXSurroundPanSpec> surround;
    bool operator==(const PTXSendSpec&) const = default;
};

/// "A" for slot 0 up to "J" for slot 9, and back; empty for anything else.
std::optional<std::string> sendSlotLetter(int64_t slot);
std::optional<int64_t> sendSlotIndex(std::string_view letter);

struct PTXTrackSpec {
    std::string name;
    ZelTrackKind type;
    std::string format = "mono";
    std::optional<std::string> output;
    std::vector<std::string> extraOutputs;
    std::optional<std::string> input;
    std::optional<PalettePair> color;
    bool active = true;
    bool hidden = false;
    bool solo = false;
    bool soloSafe = false;
    bool isTickBased = false;
    SpecLane volume;
    SpecLane mute;
    SpecLane pan;
    SpecLane panR;
    std::optional<int64_t> panStaticL;
    std::optional<int64_t> panStaticR;
    std::optional<PTXSurroundPanSpec> surroundPan;
    std::map<std::string, PTXSendSpec> sends;  ///< By slot letter.
    std::vector<PTXPlaylistSpec> playlists;
    std::string notes;
    std::vector<std::string> children;
    std::vector<PTXClipSpec> clips;
    std::vector<ZelMIDIClip> midiClips;
    std::vector<ZelMIDIPlaylist> midiPlaylists;
    bool operator==(const PTXTrackSpec&) const = default;
};

struct PTXBusSpec {
    std::string name;
    std::string format;
    PalettePair color = noBusColor;
    std::vector<PTXSubPathSpec> subPaths;
    bool operator==(const PTXBusSpec&) const = default;
};

/// The bytes of one insert slot.
struct PTXSlotBody {
    int64_t slot = 0;
    Bytes body;
    bool operator==(const PTXSlotBody&) const = default;
};

struct PTXSessionSpec {
    int64_t sampleRate = 48000;
    int64_t bitDepth = 24;
    std::string frameRate = "24";  ///< A rate name.
    double panDepth = -3.0;
    bool interleaved = false;
    int64_t sessionStart = 0;  ///< In frames of timecode.
    std::string sessionLength = "24:00:00:00";
    std::vector<PTXBusSpec> buses;
    std::vector<ZelHardwareBus> hardwareBuses;
    bool removeControlRoom = false;
    bool removeCRSubPaths = false;
    std::optional<std::string> crFormat;
    std::vector<PTXSubPathSpec> crSubPaths;
    bool emitBusSubPaths = false;
    std::vector<ZelPoolFile> poolFiles;
    std::vector<PTXTrackSpec> tracks;
    std::map<std::string, std::vector<PTXSlotBody>> slotBodies;  ///< By track name; "MASTER" is the main output.
    std::vector<ZelTempoPoint> tempoMap{ZelTempoPoint{}};
    std::optional<int64_t> mainTimeScale;
    std::vector<ZelMeterPoint> meterMap{ZelMeterPoint{}};
    std::vector<ZelMarker> markers;
    bool showComments = true;
    bool operator==(const PTXSessionSpec&) const = default;
};

}  // namespace quorvel
