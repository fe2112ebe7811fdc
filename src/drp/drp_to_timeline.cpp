#include "drp/drp_to_timeline.hpp"

#include <algorithm>
#include <cmath>

#include "drp/drp_parser.hpp"
#include "drp/timeline/unused_channels.hpp"
#include "model/session_forms.hpp"
#include "model/value_ranges.hpp"
#include "platform/memory.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::drp::DrpToTimeline {
namespace {

/// Far beyond any rate a timeline runs at, and below any, so that a rate read from a damaged blob is none.
constexpr double lowestFrameRate = 1;
constexpr double highestFrameRate = 1000;
/// A start timecode lies within a day.
constexpr double secondsPerDay = 86400;

void checkTimeBase(const DrpSession& session) {
    if (!(session.frameRate >= lowestFrameRate && session.frameRate <= highestFrameRate))
        throw DrpError("The Resolve timeline has no valid frame rate");
    if (!(session.timelineStartSeconds >= 0 && session.timelineStartSeconds < secondsPerDay))
        throw DrpError("The Resolve timeline has no valid start time");
}

/// 24 frames for a rate that is none of the known ones.
ZelFrameRate knownFrameRate(double framesPerSecond) {
    for (const ZelFrameRate& rate : ZelFrameRate::rateTable()) {
        if (std::abs(rate.framesPerSecond() - framesPerSecond) < 0.005) return rate;
    }
    return {};
}

/// The timeline's start as a session's start timecode counts it: the frames from timecode zero to the timeline's first
/// frame at the session's rate, in seconds of that rate's labels, as every other road counts a start. At 23.976 the
/// frame of the hour lies 3603.6 s from zero, and is 01:00:00:00.
double startTimecodeSeconds(double startSeconds, const ZelFrameRate& rate) {
    const double frames = std::round(framesOfSeconds(startSeconds, rate.framesPerSecond()));
    return secondsOfFrames(frames, rate.nominalFramesPerSecond());
}

/// `makePoint` takes a position and a value.
template <typename Value, typename MakePoint>
auto lanes(const DrpAutomation<Value>& automation, const TimeBase& time, MakePoint makePoint) {
    using Point = decltype(makePoint(0, Value{}));
    ListsByTrack<Point> result;
    for (const auto& [track, points] : automation) {
        auto& lane = result[track] = mapped(points, [&](const DrpAutomationPoint<Value>& point) {
            // One sample between the points of a step makes the value jump rather than ramp.
            const int64_t position = std::max<int64_t>(time.fromTimelineStart(point.position), 0);
            return makePoint(saturatingAdd(position, point.stepRole == DrpStepRole::stepEnd), point.value);
        });
        std::ranges::stable_sort(lane, {}, &Point::pos);
    }
    return result;
}

PTAutomation mapAutomation(const DrpProject& project, const TimeBase& time) {
    PTAutomation automation{
        .volume = lanes(project.volumeAutomation, time,
                        [](int64_t pos, double dB) { return PTAutomationPoint{.pos = pos, .human = dB}; }),
        .pan = lanes(project.panAutomation, time,
                     [](int64_t pos, double pan) {
                         return PanPoint{pos, saturatingRound(pan)};
                     }),
        .mute = lanes(project.muteAutomation, time, [](int64_t pos, bool muted) {
            return MutePoint{pos, muted};
        })};
    for (const DrpTrack& track : project.tracks) {
        if (channelFormat(track) == "5.1") automation.pan.erase(track.name);
    }
    return automation;
}

std::vector<ZelMarker> mapMarkers(const DrpProject& project, const TimeBase& time) {
    int64_t number = 0;
    return mapped(project.markers, [&](const DrpMarker& marker) {
        return ZelMarker{
            .name = marker.name, .position = time.toSamples(static_cast<double>(marker.frame)), .number = ++number};
    });
}

template <typename Point>
size_t pointCount(const ListsByTrack<Point>& lanes) {
    size_t count = 0;
    for (const auto& [track, lane] : lanes) count += lane.size();
    return count;
}

std::string summary(const MappedTimeline& timeline, size_t markerCount) {
    const PTAutomation& automation = timeline.records.automation;
    return fmt::format("DRP bridge done: {} tracks, {} clips, {} video clips, {} markers, vol {} / pan {} / mute {} kf",
                       timeline.records.tracks.size(), timeline.clipCount, timeline.videoClips.size(), markerCount,
                       pointCount(automation.volume), pointCount(automation.pan), pointCount(automation.mute));
}

/// A damaged archive that leaves no track would be written as an empty project that looks sound.
void refuseDamageWithoutTracks(const MappedTimeline& timeline, const std::vector<std::string>& warnings) {
    if (!timeline.records.tracks.empty() || warnings.empty()) return;
    throw DrpError(fmt::format("The Resolve archive is damaged and none of its timeline's tracks reads: {}",
                               joined(warnings, "; ")));
}

/// Only the sound of a timeline is read; its video clips are counted, so that the report says what is left out.
void warnOfVideoClipsLeftOut(DrpProject& project) {
    size_t count = 0;
    for (const DrpTrack& track : project.tracks) count += track.videoClipCount;
    if (count == 0) return;
    project.warn(fmt::format("{} of the timeline {} left out: only its sound is read", counted(count, "video clip"),
                             count == 1 ? "is" : "are"));
}

ZelFlatSession printingWhatIsLeftBehind(BridgedTimeline bridged) {
    for (const std::string& line : bridged.leftBehind) logToStandardError("DRP warning: " + line);
    return std::move(bridged.session);
}

}  // namespace

BridgedTimeline bridgeTelling(const std::string& drpPath, const std::optional<std::string>& audioFolder,
                              bool expandAllChannels, const ProgressCallback& progress) {
    if (progress) progress("Loading DRP file...");
    return bridgeTelling(DrpParser::parse(drpPath), audioFolder.value_or(joinPath(parentPath(drpPath), "Audio Files")),
                         expandAllChannels, progress);
}

BridgedTimeline bridgeTelling(DrpProject project, const std::string& audioFolder, bool expandAllChannels,
                              const ProgressCallback& progress) {
    const ProgressCallback report = progress ? progress : [](const std::string&) {};
    checkTimeBase(project.session);
    const TimeBase time(project.session);
    MediaFiles media(project.mediaPool);
    media.extractCameraSound(project, audioFolder, report);

    report(fmt::format("Converting tracks ({})...", project.tracks.size()));
    const std::vector<ChannelPlacement> placements =
        expandAllChannels ? findChannelPlacements(project, time) : std::vector<ChannelPlacement>{};
    MappedTimeline timeline = mapTracks(project, time, media);
    expandUnusedChannels(placements, media, timeline);
    timeline.records.automation = mapAutomation(project, time);
    report(summary(timeline, project.markers.size()));
    refuseDamageWithoutTracks(timeline, project.warnings);
    warnOfVideoClipsLeftOut(project);

    const ZelFrameRate rate = knownFrameRate(project.session.frameRate);
    std::vector<ZelTrack> tracks = buildZelTracks(std::move(timeline.records));
    // Resolve pans a stereo track as a whole, where the writer takes the place of each of its sides.
    for (ZelTrack& track : tracks) {
        if (track.format == "stereo" && track.extras->pan) spreadStereoPan(track);
    }
    ZelSession session{.sampleRate = project.session.sampleRate,
                       .frameRate = rate,
                       .tracks = std::move(tracks),
                       .markers = mapMarkers(project, time),
                       .startTcSeconds = startTimecodeSeconds(project.session.timelineStartSeconds, rate),
                       .videoClips = std::move(timeline.videoClips),
                       .pathOverrides = media.pathOverrides()};
    // What a damaged archive holds beyond what any session can is brought in, as on every road to either writer.
    appendAll(project.warnings, bringIntoRange(session));
    // The clips of the project and their records are freed by now; the writer is not to find their pages still held.
    releaseFreedMemory();
    return {.session = {std::move(session)},
            .leftBehind = std::move(project.warnings),
            .madeFiles = media.madeFiles(),
            .unwrittenMedia = media.unwrittenFiles()};
}

ZelFlatSession bridge(const std::string& drpPath, const std::optional<std::string>& audioFolder, bool expandAllChannels,
                      const ProgressCallback& progress) {
    return printingWhatIsLeftBehind(bridgeTelling(drpPath, audioFolder, expandAllChannels, progress));
}

ZelFlatSession bridge(DrpProject project, const std::string& audioFolder, bool expandAllChannels,
                      const ProgressCallback& progress) {
    return printingWhatIsLeftBehind(bridgeTelling(std::move(project), audioFolder, expandAllChannels, progress));
}

}  // namespace quorvel::drp::DrpToTimeline
