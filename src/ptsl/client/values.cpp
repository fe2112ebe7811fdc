#include "ptsl/client/values.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::client {
namespace {

const std::map<std::string_view, std::string_view>& trackFormats() {
    static const std::map<std::string_view, std::string_view> formats{
        {"Mono", "mono"},   {"Stereo", "stereo"}, {"LCR", "lcr"},     {"LCRS", "lcrs"},   {"Quad", "quad"},
        {"5_0", "5.0"},     {"5_1", "5.1"},       {"5_0_2", "5.0.2"}, {"5_1_2", "5.1.2"}, {"5_0_4", "5.0.4"},
        {"5_1_4", "5.1.4"}, {"7_0", "7.0"},       {"7_1", "7.1"},     {"7_0_2", "7.0.2"}, {"7_1_2", "7.1.2"},
        {"7_0_4", "7.0.4"}, {"7_1_4", "7.1.4"},   {"7_0_6", "7.0.6"}, {"7_1_6", "7.1.6"}, {"9_0_4", "9.0.4"},
        {"9_1_4", "9.1.4"}, {"9_0_6", "9.0.6"},   {"9_1_6", "9.1.6"}};
    return formats;
}

const std::map<std::string_view, double>& timecodeRates() {
    static const std::map<std::string_view, double> rates{
        {"23976", 23.976}, {"24", 24},        {"25", 25},  {"2997", 29.97}, {"30", 30},
        {"47952", 47.952}, {"48", 48},        {"50", 50},  {"5994", 59.94}, {"60", 60},
        {"100", 100},      {"11988", 119.88}, {"120", 120}};
    return rates;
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

const std::string* textMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

const Json* objectMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

std::vector<PTSLTrack> ptslTrackList(const Json& reply) {
    std::vector<PTSLTrack> tracks;
    if (!reply.is_object()) return tracks;
    const auto list = reply.find("track_list");
    if (list == reply.end() || !list->is_array()) return tracks;
    if (!std::ranges::all_of(*list, [](const Json& track) { return track.is_object(); })) return tracks;
    for (const Json& track : *list) tracks.push_back(ptslTrackRecord(track));
    return tracks;
}

PTSLTrack ptslTrackRecord(const Json& track) {
    const auto text = [&](std::string_view key) {
        const std::string* value = textMember(track, key);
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
    const std::string_view last = pieces.empty() ? text : pieces.back();
    if (last == "Samples") return "sample";
    if (last == "Ticks") return "tick";
    return asciiLowercased(last);
}

bool isSameChannelFormat(std::string_view a, std::string_view b) { return canonicalFormat(a) == canonicalFormat(b); }

TimecodeRate parseTimecodeRate(std::string_view text) {
    std::string_view rest = withoutPrefix(text, "STCR_Fps");
    TimecodeRate rate;
    if (rest.ends_with("Drop")) {
        rate.dropFrame = true;
        rest.remove_suffix(4);
    }
    const auto found = timecodeRates().find(rest);
    if (found != timecodeRates().end()) rate.fps = found->second;
    return rate;
}

std::string trimTimecode(std::string_view text) {
    const auto pieces = splitSkippingEmpty(text, '.');
    return std::string(pieces.empty() ? text : pieces.front());
}

std::optional<TimecodeRate> knownTimecodeRate(std::string_view text) {
    std::string_view rest = withoutPrefix(text, "STCR_Fps");
    if (rest.ends_with("Drop")) rest.remove_suffix(4);
    if (!timecodeRates().contains(rest)) return std::nullopt;
    return parseTimecodeRate(text);
}

ZelFrameRate timecodeRate(double fps, bool dropFrame) {
    const auto table = ZelFrameRate::rateTable();
    const auto known = std::ranges::find_if(
        table, [&](const ZelFrameRate& rate) { return std::abs(rate.framesPerSecond() - fps) < 0.005; });
    ZelFrameRate rate = known != table.end() ? *known : ZelFrameRate{saturatingRound(fps * 1000), 1000};
    rate.drop = dropFrame && saturatingRound(rate.nominalFramesPerSecond()) % 30 == 0;
    return rate;
}

std::optional<int64_t> framesFromSeconds(double seconds, const ZelFrameRate& rate) {
    return checkedRound(framesOfSeconds(seconds, rate.framesPerSecond()));
}

std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate) {
    return quorvel::timecodeText(saturatingRound(framesOfSeconds(seconds, rate.framesPerSecond())), rate);
}

std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate) {
    const int64_t day = std::max<int64_t>(timecodeFrames(24, 0, 0, 0, rate), 1);
    return quorvel::timecodeText(std::max<int64_t>(frames, 0) % day, rate);
}

std::string timecodeText(double seconds, const ZelFrameRate& rate) {
    return timecodeFromFrames(framesFromSeconds(seconds, rate).value_or(0), rate);
}

std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate) {
    const auto fields = splitTimecodeFields(timecode);
    if (fields.size() != 4) return std::nullopt;
    int64_t values[4];
    for (size_t i = 0; i < 4; ++i) {
        if (fields[i].empty() || fields[i].find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        const auto value = parseInteger(fields[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    const auto [hours, minutes, seconds, frames] = values;
    const int64_t labels = std::max<int64_t>(saturatingRound(rate.nominalFramesPerSecond()), 1);
    const bool wholeDay = hours == 24 && minutes == 0 && seconds == 0 && frames == 0;
    if (!wholeDay && (hours > 23 || minutes > 59 || seconds > 59 || frames >= labels)) return std::nullopt;
    // A drop-frame rate skips the first labels of each minute but every tenth.
    if (rate.drop && seconds == 0 && minutes % 10 != 0 && frames < labels / 15) return std::nullopt;
    return timecodeFrames(hours, minutes, seconds, frames, rate);
}

std::vector<std::string_view> splitTimecodeFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':' && text[i] != ';') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return fields;
}

std::optional<int64_t> digitsValue(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (isDigit(c)) digits += c;
    }
    return parseInteger(digits);
}

}  // namespace quorvel::ptsl::client
