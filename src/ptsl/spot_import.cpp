#include "ptsl/spot_import.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "media/audio_pipeline.hpp"
#include "platform/atomic_file.hpp"
#include "ptsl/session_edits.hpp"
#include "ptsl/spot_media.hpp"
#include "ptsl/spot_time.hpp"
#include "ptsl/values.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::SpotMode {
namespace {

/// Every clip of every track and playlist.
template <typename Visit>
void forEachClip(const PTXSessionSpec& spec, Visit&& visit) {
    for (const PTXTrackSpec& track : spec.tracks) {
        std::ranges::for_each(track.clips, visit);
        for (const PTXPlaylistSpec& playlist : track.playlists) std::ranges::for_each(playlist.clips, visit);
    }
}

void checkTargets(const PTXSessionSpec& spec, const PairGroup& group, bool toExistingTracks, SpotResult& result) {
    for (const PTXTrackSpec& track : spec.tracks) {
        const auto target = std::ranges::find(group.targetNames, track.name);
        if (target == group.targetNames.end()) {
            // The mapping renames a track that it splits or narrows, and Pro Tools matches tracks by name.
            if (toExistingTracks) {
                result.warnings.push_back(fmt::format(
                    "Spot track '{}' matches no Pro Tools target track — it may be left at the session end; check "
                    "it in Pro Tools.",
                    track.name));
            }
            continue;
        }
        const std::string& format = group.targetFormats[target - group.targetNames.begin()];
        if (!format.empty() && !ptsl::isSameChannelFormat(format, track.format)) {
            result.warnings.push_back(fmt::format("Clip format {} ≠ target '{}' ({}) — PT may reject; spot anyway.",
                                                  track.format, track.name, format));
        }
    }
}

/// Where the material waits, between two timecodes near the session's end, and where it goes from there.
struct SafeZone {
    std::string start;
    std::string end;
    std::string destination;
};

/// Moves the group so that its earliest clip starts within one frame of 0 and finds room for it at the session's
/// end. The whole frames of that move are added to the destination, and the rest stays inside the thin session, so
/// that every clip keeps its distance to the anchor.
SafeZone prepareSafeZone(PTXSessionSpec& spec, const SpotRun& run) {
    if (!(run.fps >= 0.5) || !std::isfinite(run.fps) || run.sampleRate < 1) {
        throw Error(
            fmt::format("The session's rates ({} fps, {} Hz) leave no place to import into", run.fps, run.sampleRate));
    }
    const double samplesPerFrame = static_cast<double>(run.sampleRate) / run.fps;
    std::optional<int64_t> earliest;
    forEachClip(spec, [&](const PTXClipSpec& clip) { earliest = std::min(earliest.value_or(clip.start), clip.start); });
    const int64_t wholeFrames =
        earliest ? saturatingRound(std::floor(static_cast<double>(*earliest) / samplesPerFrame)) : 0;
    const int64_t shift = saturatingRound(static_cast<double>(wholeFrames) * samplesPerFrame);
    if (shift != 0) {
        for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, shift);
    }

    int64_t latest = 0;
    forEachClip(spec, [&](const PTXClipSpec& clip) { latest = std::max(latest, clip.end); });
    const int64_t spanFrames =
        saturatingRound(std::ceil(static_cast<double>(latest) / static_cast<double>(run.sampleRate) * run.fps));
    const int64_t safeStart = run.sessionLengthFrames - spanFrames - 1;
    if (safeStart < 1) {
        throw Error(
            fmt::format("The material ({} frames) does not fit before the end of the Pro Tools session ({} "
                        "frames), where it is imported before it is moved into place — lengthen the session.",
                        spanFrames, run.sessionLengthFrames));
    }
    // The spot timecode goes to Pro Tools as it came, drop-frame separator and all, unless the group starts later.
    const auto spotFrames = wholeFrames != 0 ? framesFromTimecode(run.spotTimecode, run.fps) : std::nullopt;
    return {.start = timecodeFromFrames(safeStart, run.fps),
            .end = timecodeFromFrames(safeStart + spanFrames, run.fps),
            .destination = spotFrames ? timecodeFromFrames(*spotFrames + wholeFrames, run.fps) : run.spotTimecode};
}

}  // namespace

void printStage(std::string_view stage) { logLine("@@STAGE {}", stage); }

void importGroup(const PairGroup& group, const std::string& matchMode, bool moveFromSafeZone, SpotRun& run) {
    const SpotSpec& request = run.request;
    SpotResult& result = run.result;

    RPPPreflightReport report;
    PTXSessionSpec spec = RPPToSpotSpec::makeThinSpec(group.inputs, run.sampleRate, report, request.reaper.projectDir);
    spec.sampleRate = run.sampleRate;
    spec.frameRate = frameRateName(run.fps, run.dropFrame);
    spec.sessionStart = 0;

    for (PTXTrackSpec& track : spec.tracks) {
        if (!request.spotOptions.pannerAutomation) track.surroundPan.reset();
        if (!request.spotOptions.mainPanAutomation) {
            track.pan.reset();
            track.panR.reset();
        }
    }
    checkTargets(spec, group, moveFromSafeZone, result);
    // The rest of the mapping's report is for the converter; an item that is left out must not go unmentioned.
    for (const RPPPreflightReport::Entry& entry : report.entries) {
        if (entry.category == "Item skipped") result.warnings.push_back(entry.description());
    }

    if (run.offsetSamples != 0) {
        for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, run.offsetSamples);
    }
    spec.sessionStart = run.sessionStart;

    if (const auto& folder = request.reaper.projectDir; folder && !folder->empty()) {
        for (ZelPoolFile& file : spec.poolFiles) {
            if (!isAbsolutePath(file.path)) file.path = joinPath(*folder, file.path);
        }
    }

    std::string mediaMode = request.mediaMode.value_or("link");
    printStage("Preparing media…");
    const MediaConversion conversion =
        convertIncompatibleMedia(spec, joinPath(run.folder, "pt_spot_conv_" + matchMode));
    if (conversion.count >= 1) {
        result.warnings.push_back(
            fmt::format("Converted {} incompatible file(s) to WAV — copied into the session.", conversion.count));
        mediaMode = "copy";
    }
    if (!conversion.failedNames.empty()) {
        result.warnings.push_back("Could not convert: " + joined(conversion.failedNames, ", "));
    }
    result.converted += conversion.count;

    RPPAudioPipeline::probeMediaAndExpandLoops(spec, report);
    const int64_t clipCount = [&] {
        int64_t count = 0;
        for (const PTXTrackSpec& track : spec.tracks) count += std::ssize(track.clips);
        return count;
    }();
    if (clipCount == 0) {
        result.warnings.push_back("Nothing to import onto " + joined(group.targetNames, ", ") +
                                  ": none of its items became a clip.");
        return;
    }
    const std::optional<SafeZone> zone = moveFromSafeZone ? std::optional(prepareSafeZone(spec, run)) : std::nullopt;

    printStage("Building session…");
    const std::string thinSession = joinPath(run.folder, "pt_spot_thin_" + matchMode + ".ptx");
    const ptx::BuiltSession built = ptx::PTXSessionBuilder::build(std::move(spec), run.folder);
    writeFileAtomically(thinSession, ptx::xorScramble(built.image, built.seed));

    if (run.dryRun) {
        result.warnings.push_back("DRY RUN — not imported (" + matchMode + "). ptx=" + thinSession);
        result.spotted += clipCount;
        return;
    }

    printStage("Importing into Pro Tools…");
    const auto imported =
        readRecord<ImportResult>(ptsl::importSessionData({.sessionPath = thinSession,
                                                          .presetPath = run.presetFile,
                                                          .startTimecode = zone ? zone->start : run.spotTimecode,
                                                          .mediaMode = mediaMode,
                                                          .clipGain = request.spotOptions.clipGain,
                                                          .volumeAutomation = request.spotOptions.mainVolumeAutomation,
                                                          .playlistMode = request.playlistMode.value_or("overlay"),
                                                          .matchOptions = matchMode}));
    if (!imported.ok) throw PTSpotError(imported.error.value_or("PTSL import failed"));

    if (zone) {
        printStage("Placing automation…");
        try {
            const auto moved = readRecord<ImportResult>(
                ptsl::moveTrackRange(group.targetNames, zone->start, zone->end, zone->destination));
            if (!moved.ok) {
                result.warnings.push_back("Could not move the spot off the safe zone (" + moved.error.value_or("?") +
                                          ") — the clip is at the session end; move it manually.");
            }
        } catch (const Error&) {
            // A reply that does not read says nothing against the move.
        }
    }
    result.spotted += clipCount;
}

}  // namespace quorvel::SpotMode
