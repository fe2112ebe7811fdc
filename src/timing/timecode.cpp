/*
 * Converts between timecode texts, label fields, frame counts, seconds and samples. A text is
 * split into four fields, checked against the rate and turned into a frame count, from which
 * samples are reckoned at the true rate, while labels are counted at the rounded one. Drop-frame
 * arithmetic adds the skipped labels when a text is written and takes them off when fields are
 * counted, so both directions must keep the same rule: a fifteenth of a second's labels, in nine
 * minutes of ten.
 */
#include "timing/timecode.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/clock.hpp"
#include "timing/samples.hpp"

namespace quorvel {
namespace {

// The result is at least 1, so it can divide, and its 32-bit limit keeps the unsaturated products
// in `timecodeFromFramesUnwrapped` within 64 bits.
int64_t labelsPerSecond(const ZelFrameRate& rate) {
    return clampedTo<int32_t>(saturatingRound(rate.nominalFramesPerSecond()));
}

}  // namespace

ZelFrameRate timecodeRate(double fps, bool dropFrame) {
    const auto table = ZelFrameRate::rateTable();
    // The tolerance takes 23.98 as 24000/1001. A rate that matches no entry is kept in
    // thousandths: 12.5 becomes 12500/1000.
    const auto known = std::ranges::find_if(
        table, [&](const ZelFrameRate& rate) { return std::abs(rate.framesPerSecond() - fps) < 0.005; });
    ZelFrameRate rate = known != table.end() ? *known : ZelFrameRate{saturatingRound(fps * 1000), 1000};
    // 29.97 rounds to 30 labels and may drop; 23.976 rounds to 24 and loses the flag.
    rate.drop = dropFrame && saturatingRound(rate.nominalFramesPerSecond()) % 30 == 0;
    return rate;
}

std::string timecodeFromFramesUnwrapped(int64_t frames, const ZelFrameRate& rate) {
    const int64_t perSecond = labelsPerSecond(rate);
    int64_t label = clampedTo<uint32_t>(frames);
    if (rate.drop) {
        // Each minute but every tenth skips its first labels.
        const int64_t skipped = perSecond / 15;
        const int64_t perMinute = 60 * perSecond - skipped;
        const int64_t perTenMinutes = 10 * perMinute + skipped;
        // The first minute of each ten is longer by `skipped`, hence the subtraction before
        // dividing by `perMinute`. At 29.97, frame 1800 gives (1800 - 2) / 1798 = 1 skipping
        // minute, so label 1802, which is 00:01:00;02. For frames 0 and 1 the difference is
        // negative, but the division truncates to 0 and adds nothing.
        label += skipped * (9 * (label / perTenMinutes) + (label % perTenMinutes - skipped) / perMinute);
    }
    return fmt::format("{}{}{:02}", hoursMinutesSeconds(label / perSecond), rate.drop ? ';' : ':', label % perSecond);
}

std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate) {
    // The day is measured in frames, not labels, since the wrap comes before the skipped labels
    // are added: at 29.97 drop it has 2592000 - 2 × 1296 = 2589408.
    const int64_t day = std::max<int64_t>(timecodeFrames(24, 0, 0, 0, rate), 1);
    return timecodeFromFramesUnwrapped(std::max<int64_t>(frames, 0) % day, rate);
}

std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate) {
    return timecodeFromFramesUnwrapped(saturatingRound(framesOfSeconds(seconds, rate.framesPerSecond())), rate);
}

int64_t timecodeFrames(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames, const ZelFrameRate& rate) {
    const int64_t perSecond = labelsPerSecond(rate);
    const int64_t totalMinutes = saturatingAdd(saturatingMultiply(hours, 60), minutes);
    const int64_t totalSeconds = saturatingAdd(saturatingMultiply(totalMinutes, 60), seconds);
    const int64_t labels = saturatingAdd(saturatingMultiply(totalSeconds, perSecond), frames);
    if (!rate.drop) return labels;
    // Each minute but every tenth skips its first labels.
    const int64_t skippingMinutes = saturatingSubtract(totalMinutes, totalMinutes / 10);
    // For 00:01:00;02 at 29.97 this takes 2 from label 1802 and returns frame 1800. Minutes 0, 10,
    // 20 and so on skip nothing, so a tenth of the minutes is left out.
    return saturatingSubtract(labels, saturatingMultiply(perSecond / 15, skippingMinutes));
}

std::optional<int64_t> framesFromSeconds(double seconds, const ZelFrameRate& rate) {
    return checkedRound(framesOfSeconds(seconds, rate.framesPerSecond()));
}

std::optional<TimecodeFields> timecodeFields(std::string_view timecode) {
    const auto fields = splitTimecodeFields(timecode);
    if (fields.size() != 4) return std::nullopt;
    int64_t values[4];
    for (size_t i = 0; i < 4; ++i) {
        // Only digits pass, so no field is negative and the callers need to check upper limits
        // alone.
        if (fields[i].empty() || fields[i].find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        const auto value = parseInteger(fields[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return TimecodeFields{values[0], values[1], values[2], values[3]};
}

std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate) {
    const auto fields = timecodeFields(timecode);
    if (!fields) return std::nullopt;
    const auto [hours, minutes, seconds, frames] = *fields;
    const int64_t labels = std::max<int64_t>(saturatingRound(rate.nominalFramesPerSecond()), 1);
    // A whole day is the one value let past the hour limit, so that a timecode can name the end of
    // the day.
    const bool wholeDay = hours == 24 && minutes == 0 && seconds == 0 && frames == 0;
    if (!wholeDay && (hours > 23 || minutes > 59 || seconds > 59 || frames >= labels)) return std::nullopt;
    // A drop-frame rate skips the first labels of each minute but every tenth.
    if (rate.drop && seconds == 0 && minutes % 10 != 0 && frames < labels / 15) return std::nullopt;
    return timecodeFrames(hours, minutes, seconds, frames, rate);
}

// With a start of 23:00:00:00, the timecode 01:00:00:00 counts as 25 hours, while 23:30:00:00
// stays as it is.
int64_t framesOnSessionTimeline(int64_t frames, int64_t startFrames, const ZelFrameRate& rate) {
    // The session's timecode runs on from its start and wraps at 24 hours.
    return frames < startFrames ? saturatingAdd(frames, timecodeFrames(24, 0, 0, 0, rate)) : frames;
}

std::optional<int64_t> samplesFromStart(std::string_view timecode, std::string_view sessionStart,
                                        const ZelFrameRate& rate, int64_t sampleRate) {
    // Counted in frames first, so that a timecode on a clip's edge lands on its sample.
    const auto frames = framesFromTimecode(timecode, rate);
    // An invalid rate counts 0 frames a second, which `samplesOfFrames` would divide by.
    if (!frames || !(rate.framesPerSecond() > 0) || sampleRate < 1) return std::nullopt;
    const int64_t start = framesFromTimecode(sessionStart, rate).value_or(0);
    const int64_t distance = saturatingSubtract(framesOnSessionTimeline(*frames, start, rate), start);
    // Each frame lasts as long at the true rate, dropped labels or not.
    return checkedRound(
        samplesOfFrames(static_cast<double>(distance), static_cast<double>(sampleRate), rate.framesPerSecond()));
}

std::vector<std::string_view> splitTimecodeFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The index runs one past the end so that the last field is stored too; an empty text gives
    // one empty field.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':' && text[i] != ';') continue;
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return fields;
}

std::string trimTimecode(std::string_view text) {
    const auto pieces = splitSkippingEmpty(text, '.');
    return std::string(pieces.empty() ? text : pieces.front());
}

std::string sessionLengthTimecode(std::optional<int64_t> seconds) {
    if (!seconds) return "24:00:00:00";
    return hoursMinutesSeconds(*seconds) + ":00";
}

std::optional<int64_t> sessionLengthSeconds(std::string_view timecode) {
    const auto fields = timecodeFields(timecode);
    // The frames must be digits, but their value is not checked: "01:30:00:99" gives 5400.
    if (!fields || fields->minutes > 59 || fields->seconds > 59) return std::nullopt;
    return saturatingAdd(saturatingMultiply(saturatingAdd(saturatingMultiply(fields->hours, 60), fields->minutes), 60),
                         fields->seconds);
}

}  // namespace quorvel
