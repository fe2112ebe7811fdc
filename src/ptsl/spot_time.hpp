#pragma once

#include <optional>
#include <string>

#include "model/frame_rate.hpp"
#include "model/session_spec.hpp"
#include "ptsl/spot_records.hpp"

// Time for spot mode: seconds, frame counts and timecodes in the session's own timecode, drop frame included, and the
// moves of a thin session's tracks.

namespace quorvel::SpotMode {

/// "25 fps", "29.97 fps".
std::string fpsText(double fps);

/// The timecode of a session that runs at `fps`: the known rate within 0.005 of it, or `fps` itself, dropping frame
/// labels only at a rate that counts a multiple of 30 labels a second.
ZelFrameRate timecodeRate(double fps, bool dropFrame);

/// The timecode of a time, hours not wrapped, as Pro Tools writes it: with ";" before the frames at a drop-frame rate.
std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate);

/// The same for a frame count, hours wrapped at 24; a count below 1 gives the timecode of 0.
std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate);

/// The frames of a four-field timecode, between ":" or ";", counted at the rate whatever the separator; nothing for
/// any other text. A field that is not a number counts 0.
std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate);

/// The session spec's rate name: "23.976", "24", "25", "29.97", "30", "29.97drop" or "30drop".
std::string frameRateName(double fps, bool dropFrame);

/// Where a spot starts.
struct SpotAnchor {
    int64_t offsetSamples = 0;  ///< The earliest item's position.
    std::string timecode;       ///< That position for "sync", else the Pro Tools cursor.
    int64_t sessionStart = 0;   ///< The thin session's start in frames.
};
SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, const ZelFrameRate& rate);

/// Moves a lane's points, or a whole track with its playlists, `offset` samples earlier.
void shiftLane(SpecLane& lane, int64_t offset);
void shiftTrack(PTXTrackSpec& track, int64_t offset);

}  // namespace quorvel::SpotMode
