#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "timing/frame_rate.hpp"

// The scripting service's words for formats, timebases, rates and times, in the program's own, and the session's
// timecode: every count of frames and every timecode text that goes to Pro Tools or comes from it is made here.

namespace quorvel::ptsl::client {

/// A track as the service lists it, in our words.
struct PTSLTrack {
    std::string name;
    std::string format;    ///< A channel-format name: "mono", "stereo", "7.1.2", …
    std::string timebase;  ///< "sample" or "tick", or what the service said, in lower case.

    Json toJson() const;
};

/// The tracks of a reply's "track_list", in its order; objects without a name keep their place.
std::vector<PTSLTrack> ptslTrackList(const Json& reply);
PTSLTrack ptslTrackRecord(const Json& track);

/// The body of a track-list query for the tracks that `filter` names ("All", "Selected", …): the first page, of up to
/// 1000 tracks.
Json trackListBody(std::string_view filter);

/// "TFormat_7_1_2" → "7.1.2"; a format we do not know comes back without its prefix, in lower case.
std::string trackFormatName(std::string_view text);

/// "TB_Samples" → "sample", "TB_Ticks" → "tick".
std::string timebaseName(std::string_view text);

/// Whether two channel-format names are one format, such as the service's "quad" and our "4.0".
bool isSameChannelFormat(std::string_view a, std::string_view b);

struct TimecodeRate {
    bool dropFrame = false;
    double fps = 24;
};

/// "STCR_Fps2997Drop" → 29.97 with drop frame; a rate we do not know gives 24.
TimecodeRate parseTimecodeRate(std::string_view text);

/// The same, but nothing for a rate we do not know.
std::optional<TimecodeRate> knownTimecodeRate(std::string_view text);

/// What stands before the first "." of a timecode.
std::string trimTimecode(std::string_view text);

/// The timecode of a session that runs at `fps`: the known rate within 0.005 of it, or `fps` itself, dropping frame
/// labels only at a rate that counts a multiple of 30 labels a second.
ZelFrameRate timecodeRate(double fps, bool dropFrame);
inline ZelFrameRate timecodeRate(const TimecodeRate& rate) { return timecodeRate(rate.fps, rate.dropFrame); }

/// The frames of a time at the true rate, rounded half away from zero; nothing when they do not count in 64 bits.
std::optional<int64_t> framesFromSeconds(double seconds, const ZelFrameRate& rate);

/// The timecode of a time, hours not wrapped, as Pro Tools writes it: with ";" before the frames at a drop-frame rate.
std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate);

/// The same for a frame count, hours wrapped at 24; a count below 1 gives the timecode of 0.
std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate);

/// Seconds as the session's timecode, hours wrapping at 24, as the Pro Tools cursor is put there. Seconds too large
/// to count in frames give 00:00:00:00.
std::string timecodeText(double seconds, const ZelFrameRate& rate);

/// The frames of a timecode of the session: four fields of digits between ":" or ";", none of them empty, counted at
/// the rate whatever the separator, with hours below 24 (or a whole day, 24:00:00:00), minutes and seconds below 60,
/// and a frame label that the rate has; at a drop-frame rate, not one of the labels it skips. Nothing for any other
/// text.
std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate);

/// The fields of a timecode between ":" and ";", empty ones kept: "01::02" has three.
std::vector<std::string_view> splitTimecodeFields(std::string_view text);

/// The numeric characters of a text, in order, as a decimal integer; nothing when there are none or too many.
std::optional<int64_t> digitsValue(std::string_view text);

/// A member of a reply, when it has that type.
const std::string* textMember(const Json& object, std::string_view key);
const Json* objectMember(const Json& object, std::string_view key);

}  // namespace quorvel::ptsl::client
