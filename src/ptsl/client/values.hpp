#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "timing/timecode.hpp"

// The scripting service's words for formats, timebases and rates, in the program's own. The session's timecode, which
// goes to Pro Tools and comes from it as text, is counted in timing/timecode.hpp.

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

/// "STCR_Fps2997Drop" → 29.97 with drop frame; a rate we do not know gives 24.
TimecodeRate parseTimecodeRate(std::string_view text);

/// The same, but nothing for a rate we do not know.
std::optional<TimecodeRate> knownTimecodeRate(std::string_view text);

/// A sample rate by the service's own name for it: "SR_48000" → 48000; nothing for any other text.
std::optional<int64_t> sampleRateOfName(std::string_view text);

/// Whether a timecode is one of the session's before 24:00:00:00, where material can go: a Pro Tools session's
/// timeline ends with the day, and a timecode past it would be taken as one early in the session.
bool isBeforeDayEnd(std::string_view timecode, const ZelFrameRate& rate);

/// A member of a reply, when it is a text.
const std::string* textMember(const Json& object, std::string_view key);

}  // namespace quorvel::ptsl::client
