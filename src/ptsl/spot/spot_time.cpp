/*
 * Works out where a spot's material goes and moves tracks to fit. spotAnchor picks the sample of
 * the material that becomes the thin session's 0, together with the timecode it goes to;
 * shiftTrack subtracts such an offset from everything on a track that has a position. The rest
 * turns rates, frames and day ends into samples or text. Sums on positions saturate, so extreme
 * input stops at the limits of int64_t and does not wrap.
 */
#include "ptsl/spot/spot_time.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "ptsl/client/values.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

void shiftClips(std::vector<PTXClipSpec>& clips, int64_t offset) {
    for (PTXClipSpec& clip : clips) {
        clip.start = saturatingSubtract(clip.start, offset);
        clip.end = saturatingSubtract(clip.end, offset);
    }
}

}  // namespace

std::string fpsText(double fps) {
    // Rounds to three decimals: 30000/1001 gives 29970 / 1000, shown as "29.97 fps". A whole rate
    // is printed as an integer.
    const double rounded = static_cast<double>(saturatingRound(fps * 1000)) / 1000;
    if (rounded == std::trunc(rounded)) return fmt::format("{} fps", saturatingRound(rounded));
    return fmt::format("{} fps", rounded);
}

// Examples: 50 is halved to "25", and 59.94 with drop frame becomes "29.97drop". A rate that
// matches none of the names ends as "24", and dropFrame is ignored except at 29.97 and 30.
std::string frameRateName(double fps, bool dropFrame) {
    ZelFrameRate rate = timecodeRate(fps, false);
    // A rate of twice a timecode rate's labels is stated as that rate, as the thin session's format has it.
    const double labels = rate.nominalFramesPerSecond();
    if (labels > 30 && labels <= 60) rate = timecodeRate(rate.framesPerSecond() / 2, false);
    const std::string text = rate.text();
    if (text != "23.976" && text != "25" && text != "29.97" && text != "30") return "24";
    rate.drop = dropFrame && (text == "29.97" || text == "30");
    return rate.rateName();
}

// Rounds once from the whole frame count, so errors do not add up: at 48000 Hz and 30000/1001 fps,
// frame 1 starts at 1601.6, so 1602, and frame 5 at exactly 8008.
int64_t samplesOfFrame(int64_t frame, const ZelFrameRate& rate, int64_t sampleRate) {
    return saturatingRound(
        samplesOfFrames(static_cast<double>(frame), static_cast<double>(sampleRate), rate.framesPerSecond()));
}

std::string dayEndText(int64_t sessionStartFrames, const ZelFrameRate& rate) {
    // Timecode comes round after a day, so a session starting at 10:00:00:00 also ends at
    // 10:00:00:00, and the text must say which day is meant.
    if (sessionStartFrames == 0) return std::string(fullDayLength);
    return fmt::format("{} of the next day, a day after the session's start",
                       timecodeFromFrames(sessionStartFrames, rate));
}

SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, const ZelFrameRate& rate) {
    const auto& items = request.reaper.items;
    // The minimum of an empty range is undefined, hence the 0 for a request without items.
    const double earliest = items.empty() ? 0 : std::ranges::min(items, {}, &SpotSpec::Item::positionSec).positionSec;
    const int64_t earliestSample = saturatingRound(static_cast<double>(sampleRate) * earliest);
    if (request.mode != "sync") {
        const std::string cursor = query.cursorTC.value_or("00:00:00:00");
        const auto cursorFrames = framesFromTimecode(cursor, rate);
        const auto startFrames = framesFromTimecode(query.sessionStartTC.value_or(""), rate);
        return {.offsetSamples = earliestSample,
                .timecode = cursor,
                .sessionStart = 0,
                .frames = cursorFrames
                              ? std::optional(framesOnSessionTimeline(*cursorFrames, startFrames.value_or(0), rate))
                              : std::nullopt};
    }
    // The material goes to the frame at or before its first item, and keeps that item's place within the frame, so
    // that every item lands at its own sample. A position a hair before a frame's start counts as on it.
    const auto frame = checkedRound(std::floor(framesOfSeconds(earliest, rate.framesPerSecond()) + 1e-6));
    // Written as !(x > 0) so that a NaN rate is caught too. The spot then starts at the item's own
    // sample, and `frames` stays empty.
    if (!frame || !(rate.framesPerSecond() > 0) || sampleRate < 1) {
        return {.offsetSamples = earliestSample, .timecode = timecodeFromSeconds(earliest, rate), .sessionStart = 0};
    }
    int64_t at = *frame;
    // The small allowance and the two roundings can put the frame's sample after the item's. One
    // frame back keeps the first item from starting below 0. Example at 25 fps and 48000 Hz: an
    // item at 1.01 s lies in frame 25, so the offset is 48000 and the item starts 480 samples into
    // the thin session.
    if (samplesOfFrame(at, rate, sampleRate) > earliestSample) --at;
    return {.offsetSamples = samplesOfFrame(at, rate, sampleRate),
            .timecode = timecodeFromFramesUnwrapped(std::max<int64_t>(at, 0), rate),
            .sessionStart = 0,
            .frames = std::max<int64_t>(at, 0)};
}

// A lane that is absent stays absent; it does not become an empty one.
void shiftLane(SpecLane& lane, int64_t offset) {
    if (!lane) return;
    for (SpecPoint& point : *lane) point.pos = saturatingSubtract(point.pos, offset);
}

// Clips, playlists and automation must move by the same offset, or the automation would no longer
// fit the clips. Each call moves the track again, so call it once per offset. A new lane in the
// track spec has to be added here.
void shiftTrack(PTXTrackSpec& track, int64_t offset) {
    shiftClips(track.clips, offset);
    for (PTXPlaylistSpec& playlist : track.playlists) shiftClips(playlist.clips, offset);
    for (SpecLane* lane : {&track.volume, &track.pan, &track.panR, &track.mute}) shiftLane(*lane, offset);
    if (track.surroundPan) {
        forEachSurroundLane([&](std::string_view, SpecLane& lane) { shiftLane(lane, offset); }, *track.surroundPan);
    }
}

}  // namespace quorvel::ptsl::spot::SpotMode
