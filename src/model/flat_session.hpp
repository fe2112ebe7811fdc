#pragma once

#include "model/zel_session.hpp"

// The records in which the Pro Tools and Resolve readers gather a session before it becomes the tracks of a
// `ZelFlatSession`. They refer to each other by name only. Positions and lengths are samples.

namespace quorvel {

/// The kind texts of Pro Tools tracks, as `PTTrackInfo::type` and `ZelTrack::typeRaw` hold them.
namespace ptTrackType {
constexpr const char* audio = "Audio";
constexpr const char* midi = "MIDI";
constexpr const char* aux = "Aux";
constexpr const char* master = "Master";
constexpr const char* instrument = "Instrument";
constexpr const char* video = "Video";
constexpr const char* vca = "VCA";
constexpr const char* folder = "Folder";
}  // namespace ptTrackType

/// What a reader found of a track's kind, channel format and time base, before it becomes a hub track.
struct PTTrackInfo {
    std::optional<std::string> type;  ///< One of `ptTrackType`.
    std::optional<std::string> format;
    std::optional<bool> isTickBased;
};

/// A point of a clip-gain envelope, placed in the source file.
struct ClipGainBreakpoint {
    int64_t positionSamples = 0;
    double db = 0;
    bool operator==(const ClipGainBreakpoint&) const = default;
};

/// One clip on one channel of a track.
struct PTClip {
    std::string track;
    std::optional<std::string> region;
    int64_t start = 0;
    std::optional<int64_t> duration;
    std::optional<int64_t> end;
    std::optional<int64_t> channel_index;    ///< The channel of the track, from 0.
    std::optional<std::string> source_file;  ///< The empty text for a MIDI clip.
    std::optional<int64_t> source_in;
    std::optional<double> clip_gain_db;
    std::optional<std::vector<ClipGainBreakpoint>> clip_gain_breakpoints;
    std::optional<int64_t> source_file_channel;  ///< The channel of the file, from 1.
    bool muted = false;
    std::optional<RGB> clip_color;
    std::optional<std::string> playlistName;  ///< Only on a track with several playlists.
    std::optional<std::vector<ZelMIDINote>> midiNotes;
    std::optional<std::vector<ZelMIDIController>> midiControllers;
    std::optional<int64_t> midiLengthTicks;
};

/// One fade or crossfade on one channel of a track.
struct PTFade {
    std::string track;
    std::optional<std::string> region;
    int64_t start = 0;
    std::optional<int64_t> end;
    std::optional<int64_t> duration;
    std::string direction;
    std::optional<ZelFadeCurve> curve_slope;  ///< As `ZelFade::curveSlope`, and `shape` as its shape.
    double shape = 0;
    std::optional<std::string> playlistName;  ///< As in the clips that the fade can belong to.
    std::optional<int64_t> channel_index;     ///< Absent for a fade on all channels.
    bool operator==(const PTFade&) const = default;
};

/// A point of a volume lane.
struct PTAutomationPoint {
    int64_t pos = 0;
    std::optional<int64_t> raw;   ///< As the source stores it.
    std::optional<double> human;  ///< In dB, with `silenceDB` for silence.
};

}  // namespace quorvel
