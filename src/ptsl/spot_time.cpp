#include "ptsl/spot_time.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::SpotMode {
namespace {

/// The whole number of frames that a second of timecode counts, at least 1.
int64_t wholeRate(double fps) { return std::max<int64_t>(saturatingRound(fps), 1); }

std::string fieldsText(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames) {
    return fmt::format("{:02}:{:02}:{:02}:{:02}", hours, minutes, seconds, frames);
}

void shiftClips(std::vector<PTXClipSpec>& clips, int64_t offset) {
    for (PTXClipSpec& clip : clips) {
        clip.start = saturatingSubtract(clip.start, offset);
        clip.end = saturatingSubtract(clip.end, offset);
    }
}

}  // namespace

std::string fpsText(double fps) {
    const double rounded = static_cast<double>(saturatingRound(fps * 1000)) / 1000;
    if (rounded == std::trunc(rounded)) return fmt::format("{} fps", saturatingRound(rounded));
    return fmt::format("{} fps", rounded);
}

std::string timecodeFromSeconds(double seconds, double fps) {
    const int64_t rate = wholeRate(fps);
    const int64_t n = saturatingRound(seconds * fps);
    const int64_t totalSeconds = n / rate;
    return fieldsText(totalSeconds / 3600, totalSeconds / 60 % 60, totalSeconds % 60, n % rate);
}

std::string timecodeFromFrames(int64_t frames, double fps) {
    const int64_t rate = wholeRate(fps);
    const int64_t n = std::max<int64_t>(frames, 0);
    return fieldsText(n / (rate * 3600) % 24, n / (rate * 60) % 60, n / rate % 60, n % rate);
}

std::optional<int64_t> framesFromTimecode(std::string_view timecode, double fps) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= timecode.size(); ++i) {
        if (i < timecode.size() && timecode[i] != ':' && timecode[i] != ';') continue;
        if (i > start) fields.push_back(timecode.substr(start, i - start));
        start = i + 1;
    }
    if (fields.size() != 4) return std::nullopt;
    int64_t values[4];
    for (size_t i = 0; i < 4; ++i) values[i] = parseInteger(fields[i]).value_or(0);
    const int64_t seconds =
        saturatingAdd(saturatingAdd(saturatingMultiply(values[0], 3600), saturatingMultiply(values[1], 60)), values[2]);
    return saturatingAdd(saturatingMultiply(seconds, wholeRate(fps)), values[3]);
}

std::string frameRateName(double fps, bool dropFrame) {
    std::string name;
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

SpotAnchor spotAnchor(const SpotSpec& request, const PTQuery& query, int64_t sampleRate, double fps) {
    const auto& items = request.reaper.items;
    const double earliest = items.empty() ? 0 : std::ranges::min(items, {}, &SpotSpec::Item::positionSec).positionSec;
    return {.offsetSamples = saturatingRound(static_cast<double>(sampleRate) * earliest),
            .timecode =
                request.mode == "sync" ? timecodeFromSeconds(earliest, fps) : query.cursorTC.value_or("00:00:00:00"),
            .sessionStart = 0};
}

void shiftLane(SpecLane& lane, int64_t offset) {
    if (!lane) return;
    for (SpecPoint& point : *lane) point.pos = saturatingSubtract(point.pos, offset);
}

void shiftTrack(PTXTrackSpec& track, int64_t offset) {
    shiftClips(track.clips, offset);
    for (PTXPlaylistSpec& playlist : track.playlists) shiftClips(playlist.clips, offset);
    for (SpecLane* lane : {&track.volume, &track.pan, &track.panR, &track.mute}) shiftLane(*lane, offset);
    if (track.surroundPan) {
        forEachSurroundLane([&](std::string_view, SpecLane& lane) { shiftLane(lane, offset); }, *track.surroundPan);
    }
}

}  // namespace quorvel::SpotMode
