#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/session_spec.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/spot_records.hpp"
#include "timing/timecode.hpp"

// Time for spot mode: seconds, frame counts and timecodes in the session's own timecode, drop frame included, and the
// moves of a thin session's tracks.

namespace quorvel::ptsl::spot::SpotMode {

/// "25 fps", "29.97 fps".
std::string fpsText(double fps);

/// The session spec's rate name: "23.976", "24", "25", "29.97", "30", "29.97drop" or "30drop".
std::string frameRateName(double fps, bool dropFrame);

/// The sample at which a frame of the session's timecode starts, counted from 00:00:00:00.
int64_t samplesOfFrame(int64_t frame, const ZelFrameRate& rate, int64_t sampleRate);

/// A day of timecode, as a length or as the end of the day that starts at 00:00:00:00.
inline constexpr std::string_view fullDayLength = "24:00:00:00";

/// The end of the timeline of a session that starts at `sessionStartFrames`, a day after its start, as a message gives
/// it.
std::string dayEndText(int64_t sessionStartFrames, const ZelFrameRate& rate);

/// Where a spot starts: the thin session's 0 lies at `offsetSamples` of the material and goes to `timecode`.
struct SpotAnchor {
    /// For "sync", where the frame at or before the earliest item starts; else the earliest item's position.
    int64_t offsetSamples = 0;
    std::string timecode;      ///< That frame for "sync", else the Pro Tools cursor.
    int64_t sessionStart = 0;  ///< The thin session's start in frames.
    /// Where `timecode` lies on the Pro Tools session's timeline (`framesOnSessionTimeline`): REAPER's time as it is,
    /// and Pro Tools' cursor before the session's start on the next day. Nothing when it does not count.
    std::optional<int64_t> frames;
};
SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, const ZelFrameRate& rate);

/// Moves a lane's points, or a whole track with its playlists, `offset` samples earlier.
void shiftLane(SpecLane& lane, int64_t offset);
void shiftTrack(PTXTrackSpec& track, int64_t offset);

}  // namespace quorvel::ptsl::spot::SpotMode
