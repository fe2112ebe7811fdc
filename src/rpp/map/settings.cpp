/*
 * Settles what a session has before any track is in it. `chooseSessionSampleRate` comes first,
 * since `makeEmptySession` takes the rate it returns. It goes through the files of the active
 * takes by way of `SourceFiles`, which may open them. `makeEmptySession` then turns the project's
 * codes and numbers into the session's frame rate, pan depth, time scale and start. Both write to
 * the same report, in messages and in fields of its own. A code or number that does not read gives
 * way to a fallback with a warning.
 */
#include "rpp/map/settings.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/value_ranges.hpp"
#include "rpp/read/reaper_codes.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "timing/clock.hpp"
#include "timing/samples.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// Only this rate gives way to that of the files: a project that states 48000 Hz keeps it even if
// its files are all 44100 Hz, and those are then reported as resampled.
constexpr int64_t unchosenSampleRate = 44100;

/// The audio files of the active takes whose headers or ffprobe state a rate, each once, in project order.
std::vector<const SourceFile*> filesWithRate(const RPPProject& project, SourceFiles& sources) {
    std::vector<const SourceFile*> files;
    // Works by address, as `SourceFiles` gives one object for one file, however its path is
    // spelled.
    std::unordered_set<const SourceFile*> seen;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            if (item.file.empty()) continue;
            const SourceFile& file = sources.of(item);
            // An empty optional compares as less than 0, so a file whose rate is unknown fails
            // both tests. A video's probed rate does not count.
            const bool hasRate = file.headerSampleRate > 0 || (file.probedSampleRate > 0 && !file.isVideo);
            if (hasRate && seen.insert(&file).second) files.push_back(&file);
        }
    }
    return files;
}

/// The rate that every file whose header states one has.
std::optional<int64_t> commonRate(const std::vector<const SourceFile*>& files) {
    std::optional<int64_t> common;
    for (const SourceFile* file : files) {
        // A probed rate has no say. A 48000 Hz WAV beside a file probed at 44100 Hz gives 48000;
        // WAVs of 48000 and 96000 Hz give nothing, and neither does a list without a header rate.
        if (!file->headerSampleRate) continue;
        if (common && *common != *file->headerSampleRate) return std::nullopt;
        common = file->headerSampleRate;
    }
    return common;
}

/// The rate of the project's TIMEMODE line. A code that no row of the table has is named, and the rate comes from
/// the line's frames per second and kind where they name a known one.
ZelFrameRate frameRateOf(const RPPProject& project, RPPPreflightReport& report) {
    if (const TimeModeRate* row =
            timeModeRateOf(project.frameRateCode, project.frameRateFrames, project.frameRateKind)) {
        return ZelFrameRate::parse(row->label).value_or(ZelFrameRate{});
    }
    // The second search leaves the code out and takes the first row whose frames per second and
    // kind both match. Without one, the rate is 30 fps. The warning below is given either way,
    // since the code itself was not known.
    const auto byFrames = std::ranges::find_if(timeModeRates, [&](const TimeModeRate& row) {
        return row.framesPerSecond == project.frameRateFrames &&
               static_cast<int64_t>(row.kind) == project.frameRateKind;
    });
    const ZelFrameRate rate =
        ZelFrameRate::parse(byFrames == std::end(timeModeRates) ? "30 fps" : byFrames->label).value_or(ZelFrameRate{});
    report.addWarning("Frame rate", {},
                      fmt::format("TIMEMODE frame-rate code {} is unknown — session set to {}.", project.frameRateCode,
                                  rate.label()));
    return rate;
}

double panDepth(double panLaw) {
    if (panLaw < 0.55) return -6;
    return panLaw < 0.75 ? -4.5 : -3;
}

std::optional<int64_t> mainTimeScale(std::optional<int64_t> timeMode) {
    // A project without a mode counts as -1, which no case has, so it ends like an unlisted mode:
    // the session gets no main time scale.
    switch (timeMode.value_or(-1)) {
        case 2:
        case 6: return 0;
        case 0:
        case 4: return 1;
        case 5: return 2;
        default: return std::nullopt;
    }
}

/// Timecode wraps at midnight, so a project that starts before zero starts on the evening before.
void mapStartTimecode(double offset, ZelSession& session, RPPPreflightReport& report) {
    // Has to come before the arithmetic: `fmod` of an infinity is NaN, which would pass through
    // everything below. The session's start and both report fields stay as they were.
    if (!std::isfinite(offset)) {
        return report.addWarning("Session start timecode", {},
                                 "Reaper project start is not a number — Pro Tools session starts at 00:00:00.");
    }
    // `fmod` keeps the sign of the offset, hence the day added below. An offset of -10 s stays -10
    // and becomes 86390 s, or 23:59:50; one of 90000 s becomes 3600 s, or 01:00:00.
    double start = std::fmod(offset, secondsPerDay);
    if (start < 0) start += secondsPerDay;
    const double framesPerSecond = session.frameRate->nominalFramesPerSecond();
    // The start lands on a whole frame: at 25 frames per second, 1.03 s is 25.75 frames, so 26,
    // and the session starts at 1.04 s. A start that rounds to frame 0 leaves the session's field
    // unset.
    if (const double frames = std::round(framesOfSeconds(start, framesPerSecond)); frames >= 1) {
        session.startTcSeconds = secondsOfFrames(frames, framesPerSecond);
    }
    if (start > 0) report.startTimecode = timeOfDay(saturatingRound(start));
    // The offset is reported as the project has it, before the wrap, so it can differ from the
    // start timecode by whole days.
    if (offset != 0) report.projectOffsetSeconds = offset;
    if (offset >= 0) return;
    report.addInfo("Session start timecode", {},
                   fmt::format("Reaper project start is {:.0f}s (negative) — Pro Tools session start set to {} "
                               "(24-hour wrap) so timecodes match Reaper.",
                               offset, timeOfDay(saturatingTruncate(start))));
}

}  // namespace

int64_t chooseSessionSampleRate(const RPPProject& project, std::optional<int64_t> forcedRate, SourceFiles& sources,
                                RPPPreflightReport& report) {
    // A forced rate stands in for the project's from here on, and so goes through the same checks.
    int64_t rate = forcedRate.value_or(project.sampleRate);
    // Before a file is looked at: a rate no session holds would have each resampled to it.
    if (rate >= 1) refuseRateNoSessionHolds(rate);
    const std::vector<const SourceFile*> files = filesWithRate(project, sources);
    // Stays so for a forced rate and for the default too; only the branch that takes the files'
    // rate changes it.
    report.sampleRateOrigin = RPPPreflightReport::SROrigin::rpp;
    // A rate below 1 goes straight to the default. The files are not asked for theirs, as that is
    // the other branch.
    if (rate < 1) {
        report.addWarning(
            "Sample rate", {},
            rate == 0 ? fmt::format("RPP states no sample rate that reads — using {} Hz.", defaultSampleRate)
                      : fmt::format("RPP says {} Hz, which is no sample rate — using {} Hz.", rate, defaultSampleRate));
        rate = defaultSampleRate;
    } else if (const auto filesRate = commonRate(files);
               !forcedRate && rate == unchosenSampleRate && filesRate.value_or(rate) != rate &&
               valueRanges::sampleRate.holds(static_cast<double>(*filesRate))) {
        rate = *filesRate;
        report.sampleRateOrigin = RPPPreflightReport::SROrigin::files;
        report.addInfo("Sample rate", {},
                       fmt::format("RPP says {} Hz (likely macOS default) but all files are {} Hz — using files' SR "
                                   "for session.",
                                   project.sampleRate, rate));
    }
    // Whatever its format, a file of another rate is resampled as it is converted.
    for (const SourceFile* file : files) {
        // Compared with the rate as finally chosen: once the session has taken the files' rate,
        // only a probed file of another rate can still be reported.
        const int64_t fileRate = file->headerSampleRate.value_or(file->probedSampleRate.value_or(rate));
        if (fileRate == rate) continue;
        report.addWarning("Sample rate", {},
                          fmt::format("File '{}' is {} Hz — will be resampled to {} Hz on convert.",
                                      lastPathComponent(file->path), fileRate, rate));
    }
    return rate;
}

ZelSession makeEmptySession(const RPPProject& project, int64_t sampleRate, RPPPreflightReport& report) {
    // The frame rate has to be in the session before `mapStartTimecode` runs, which reads it to
    // count the start in frames.
    ZelSession session{.sampleRate = sampleRate,
                       .bitDepth = 24,
                       .frameRate = frameRateOf(project, report),
                       .panDepthDB = panDepth(project.panLaw),
                       .interleaved = true,
                       .mainTimeScale = mainTimeScale(project.timeMode)};
    report.sessionSampleRate = sampleRate;
    report.reaperVersion = project.version;
    report.frameRateName = session.frameRate->rateName();
    report.panDepthDB = session.panDepthDB;
    mapStartTimecode(project.projectOffset, session, report);
    return session;
}

}  // namespace quorvel::rpp::map
