#pragma once

#include <optional>
#include <string>

#include "model/session_spec.hpp"
#include "ptsl/spot_records.hpp"

// Time for spot mode: seconds, frame counts and timecodes at a whole number of frames per second, with no drop-frame
// arithmetic, and the moves of a thin session's tracks.

namespace quorvel::SpotMode {

/// "25 fps", "29.97 fps".
std::string fpsText(double fps);

/// HH:MM:SS:FF of a time, hours not wrapped.
std::string timecodeFromSeconds(double seconds, double fps);

/// HH:MM:SS:FF of a frame count, hours wrapped at 24; a count below 1 gives 00:00:00:00.
std::string timecodeFromFrames(int64_t frames, double fps);

/// The frames of a four-field timecode, between ":" or ";"; nothing for any other text. A field that is not a number
/// counts 0.
std::optional<int64_t> framesFromTimecode(std::string_view timecode, double fps);

/// The session spec's rate name: "23.976", "24", "25", "29.97", "30", "29.97drop" or "30drop".
std::string frameRateName(double fps, bool dropFrame);

/// Where a spot starts.
struct SpotAnchor {
    int64_t offsetSamples = 0;  ///< The earliest item's position.
    std::string timecode;       ///< That position for "sync", else the Pro Tools cursor.
    int64_t sessionStart = 0;   ///< The thin session's start in frames.
};
SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, double fps);

/// Moves a lane's points, or a whole track with its playlists, `offset` samples earlier.
void shiftLane(SpecLane& lane, int64_t offset);
void shiftTrack(PTXTrackSpec& track, int64_t offset);

}  // namespace quorvel::SpotMode
