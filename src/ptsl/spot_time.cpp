/*
 * Converts between seconds, frames and timecode text, names frame rates and moves a track's
 * contents in time. The timecode functions depend on the `ZelFrameRate` passed in, so one rate
 * from `timecodeRate` has to serve both directions. `spotAnchor` gives the offset and the timecode
 * that belong together, and `shiftTrack` applies such an offset. Sample positions saturate instead
 * of overflowing.
 */
#include "ptsl/spot_time.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "ptsl/values.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::SpotMode {
namespace {

void shiftClips(std::vector<PTXClipSpec>& clips, int64_t offset) {
    for (PTXClipSpec& clip : clips) {
        clip.start = saturatingSubtract(clip.start, offset);
        clip.end = saturatingSubtract(clip.end, offset);
    }
}

}  // namespace

std::string fpsText(double fps) {
    // Rounding to thousandths comes first, so 24000/1001 reads "23.976 fps" and 25.0 reads "25
    // fps".
    const double rounded = static_cast<double>(saturatingRound(fps * 1000)) / 1000;
    if (rounded == std::trunc(rounded)) return fmt::format("{} fps", saturatingRound(rounded));
    return fmt::format("{} fps", rounded);
}

ZelFrameRate timecodeRate(double fps, bool dropFrame) {
    const auto table = ZelFrameRate::rateTable();
    // The tolerance accepts a rounded 23.976 for 24000/1001 but keeps it apart from 24. A rate
    // that is not in the table becomes a fraction of thousandths, as 12.5 becomes 12500/1000.
    const auto known = std::ranges::find_if(
        table, [&](const ZelFrameRate& rate) { return std::abs(rate.framesPerSecond() - fps) < 0.005; });
    ZelFrameRate rate = known != table.end() ? *known : ZelFrameRate{saturatingRound(fps * 1000), 1000};
    // Drop-frame counting is kept only where the nominal rate is a multiple of 30, so the flag has
    // no effect at 25 fps.
    rate.drop = dropFrame && saturatingRound(rate.nominalFramesPerSecond()) % 30 == 0;
    return rate;
}

std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate) {
    return timecodeText(saturatingRound(seconds * rate.framesPerSecond()), rate);
}

std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate) {
    // Frames wrap at 24 hours and negative ones become 0. At 24 fps a day has 2073600 frames, so
    // frame 2073624 reads as one second. The minimum of 1 keeps the remainder from dividing by
    // zero.
    const int64_t day = std::max<int64_t>(timecodeFrames(24, 0, 0, 0, rate), 1);
    return timecodeText(std::max<int64_t>(frames, 0) % day, rate);
}

std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate) {
    const auto fields = ptsl::splitTimecodeFields(timecode);
    if (fields.size() != 4) return std::nullopt;
    int64_t values[4];
    // Only a wrong number of fields makes the timecode unreadable; a field that does not parse
    // counts as 0.
    for (size_t i = 0; i < 4; ++i) values[i] = parseInteger(fields[i]).value_or(0);
    return timecodeFrames(values[0], values[1], values[2], values[3], rate);
}

std::string frameRateName(double fps, bool dropFrame) {
    std::string name;
    // Double rates take the name of their half, so 50 becomes "25". Everything not listed, 48
    // included, is named "24".
    switch (saturatingRound(fps * 1000)) {
        case 23976:
        case 47952: name = "23.976"; break;
        case 25000:
        case 50000: name = "25"; break;
        case 29970:
        case 59940: name = "29.97"; break;
        case 30000:
        case 60000: name = "30"; break;
        default: name = "24";
    }
    if (dropFrame && (name == "29.97" || name == "30")) name += "drop";
    return name;
}

// Offset and timecode describe the same moment: an earliest item at 2.5 s and 48000 Hz gives
// 120000 samples. Mode "sync" keeps that item's own time, any other mode uses the Pro Tools
// cursor, or zero when there is none. A request without items anchors at 0.
SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, const ZelFrameRate& rate) {
    const auto& items = request.reaper.items;
    const double earliest = items.empty() ? 0 : std::ranges::min(items, {}, &SpotSpec::Item::positionSec).positionSec;
    return {.offsetSamples = saturatingRound(static_cast<double>(sampleRate) * earliest),
            .timecode =
                request.mode == "sync" ? timecodeFromSeconds(earliest, rate) : query.cursorTC.value_or("00:00:00:00"),
            .sessionStart = 0};
}

void shiftLane(SpecLane& lane, int64_t offset) {
    if (!lane) return;
    for (SpecPoint& point : *lane) point.pos = saturatingSubtract(point.pos, offset);
}

// A positive offset moves material earlier, a negative one later. Clips, playlists and automation
// lanes have to move together, or the automation would no longer line up with its clips.
void shiftTrack(PTXTrackSpec& track, int64_t offset) {
    shiftClips(track.clips, offset);
    for (PTXPlaylistSpec& playlist : track.playlists) shiftClips(playlist.clips, offset);
    for (SpecLane* lane : {&track.volume, &track.pan, &track.panR, &track.mute}) shiftLane(*lane, offset);
    if (track.surroundPan) {
        forEachSurroundLane([&](std::string_view, SpecLane& lane) { shiftLane(lane, offset); }, *track.surroundPan);
    }
}

}  // namespace quorvel::SpotMode
