/*
 * Translates the service's spellings of track formats, timebases, timecode rates and sample rates,
 * and reads tracks out of JSON replies. A track goes from `ptslTrackList` through
 * `ptslTrackRecord`, which fetches each text with `textMember` and passes format and timebase to
 * their translators. Unknown formats and timebases come through in lower case, while
 * `knownTimecodeRate` and `sampleRateOfName` return nothing for a name they do not know. Apart
 * from constant tables there is no shared state.
 */
#include "ptsl/client/values.hpp"

#include <algorithm>
#include <map>

#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl::client {
namespace {

// Keys are the service's names without their prefix and are matched with case. A format missing
// here still gets through `trackFormatName`, but with its underscores: "TFormat_3_1" would become
// "3_1", not "3.1".
const std::map<std::string_view, std::string_view>& trackFormats() {
    static const std::map<std::string_view, std::string_view> formats{
        {"Mono", "mono"},   {"Stereo", "stereo"}, {"LCR", "lcr"},     {"LCRS", "lcrs"},   {"Quad", "quad"},
        {"5_0", "5.0"},     {"5_1", "5.1"},       {"5_0_2", "5.0.2"}, {"5_1_2", "5.1.2"}, {"5_0_4", "5.0.4"},
        {"5_1_4", "5.1.4"}, {"7_0", "7.0"},       {"7_1", "7.1"},     {"7_0_2", "7.0.2"}, {"7_1_2", "7.1.2"},
        {"7_0_4", "7.0.4"}, {"7_1_4", "7.1.4"},   {"7_0_6", "7.0.6"}, {"7_1_6", "7.1.6"}, {"9_0_4", "9.0.4"},
        {"9_1_4", "9.1.4"}, {"9_0_6", "9.0.6"},   {"9_1_6", "9.1.6"}};
    return formats;
}

/// The rate of a rate name as the service spells it: the rate's text without its point, "2997" for 29.97.
std::optional<double> rateOfName(std::string_view name) {
    for (const ZelFrameRate& rate : ZelFrameRate::rateTable()) {
        std::string text = rate.text();
        std::erase(text, '.');
        // The rate as its text says it, 29.97 rather than the true 29.97002997.
        if (text == name) return parseReal(rate.text());
    }
    return std::nullopt;
}

std::string_view withoutPrefix(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

/// Our name for the formats that the service spells in words.
std::string_view canonicalFormat(std::string_view name) {
    if (name == "lcr") return "3.0";
    if (name == "lcrs" || name == "quad") return "4.0";
    return name;
}

}  // namespace

Json trackListBody(std::string_view filter) {
    return {{"track_filter_list", Json::array({{{"filter", filter}, {"is_inverted", false}}})},
            {"pagination_request", {{"limit", 1000}, {"offset", 0}}}};
}

Json PTSLTrack::toJson() const { return {{"name", name}, {"format", format}, {"timebase", timebase}}; }

// The pointer leads into `object` itself, so it holds only while that object lives unchanged. Null
// stands for a missing member, a member of another type, or a value that is no object.
const std::string* textMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::vector<PTSLTrack> ptslTrackList(const Json& reply) {
    std::vector<PTSLTrack> tracks;
    if (!reply.is_object()) return tracks;
    const auto list = reply.find("track_list");
    if (list == reply.end() || !list->is_array()) return tracks;
    // One entry that is no object empties the whole result, so a partial list with shifted
    // positions is never returned. The caller cannot tell this from a session without matching
    // tracks.
    if (!std::ranges::all_of(*list, [](const Json& track) { return track.is_object(); })) return tracks;
    for (const Json& track : *list) tracks.push_back(ptslTrackRecord(track));
    return tracks;
}

PTSLTrack ptslTrackRecord(const Json& track) {
    const auto text = [&](std::string_view key) {
        const std::string* value = textMember(track, key);
        // A missing text becomes empty, and both translators leave an empty text empty, so gaps in
        // the reply do not turn into made-up formats.
        return value ? *value : std::string();
    };
    return {text("name"), trackFormatName(text("format")), timebaseName(text("timebase"))};
}

std::string trackFormatName(std::string_view text) {
    const std::string_view rest = text.starts_with("TFormat_") ? text.substr(8) : withoutPrefix(text, "TF_");
    const auto found = trackFormats().find(rest);
    return found != trackFormats().end() ? std::string(found->second) : asciiLowercased(rest);
}

std::string timebaseName(std::string_view text) {
    const auto pieces = splitSkippingEmpty(text, '_');
    // Only the last piece counts, whatever prefix precedes it: "TB_Samples" splits into "TB" and
    // "Samples". An empty text, or one of underscores alone, has no pieces and is used as it is.
    const std::string_view last = pieces.empty() ? text : pieces.back();
    if (last == "Samples") return "sample";
    if (last == "Ticks") return "tick";
    return asciiLowercased(last);
}

bool isSameChannelFormat(std::string_view a, std::string_view b) { return canonicalFormat(a) == canonicalFormat(b); }

TimecodeRate parseTimecodeRate(std::string_view text) {
    std::string_view rest = withoutPrefix(text, "STCR_Fps");
    TimecodeRate rate;
    // "Drop" comes off before the lookup because the rate table knows only the digits:
    // "STCR_Fps2997Drop" becomes "2997Drop", then "2997", then 29.97. For an unknown rate `fps`
    // keeps its default, but `dropFrame` stays set.
    if (rest.ends_with("Drop")) {
        rate.dropFrame = true;
        rest.remove_suffix(4);
    }
    if (const auto fps = rateOfName(rest)) rate.fps = *fps;
    return rate;
}

std::optional<TimecodeRate> knownTimecodeRate(std::string_view text) {
    // Strips the text just as `parseTimecodeRate` does, and the two must stay in step: otherwise a
    // name could pass here and still come back with the default rate.
    std::string_view rest = withoutPrefix(text, "STCR_Fps");
    if (rest.ends_with("Drop")) rest.remove_suffix(4);
    if (!rateOfName(rest)) return std::nullopt;
    return parseTimecodeRate(text);
}

// Looks the whole name up instead of reading its digits, so a rate outside the table, such as
// "SR_32000", gives nothing.
std::optional<int64_t> sampleRateOfName(std::string_view text) {
    static constexpr std::pair<std::string_view, int64_t> rates[] = {{"SR_44100", 44100},   {"SR_48000", 48000},
                                                                     {"SR_88200", 88200},   {"SR_96000", 96000},
                                                                     {"SR_176400", 176400}, {"SR_192000", 192000}};
    for (const auto& [name, rate] : rates) {
        if (name == text) return rate;
    }
    return std::nullopt;
}

bool isBeforeDayEnd(std::string_view timecode, const ZelFrameRate& rate) {
    const auto frames = framesFromTimecode(timecode, rate);
    // Both sides are frame counts at the same rate. At 25 fps the day has 24 × 3600 × 25 = 2160000
    // frames: 23:59:59:24 is frame 2159999 and passes, 24:00:00:00 does not. A text that is no
    // timecode gives false.
    return frames && *frames < timecodeFrames(24, 0, 0, 0, rate);
}

}  // namespace quorvel::ptsl::client
