/*
 * Builds a cut-down session from one group of REAPER tracks, writes it as a .ptx file and has Pro
 * Tools import it. `importGroup` drives everything: the spec is mapped, shifted, given usable
 * media, checked against the targets and finally consumed by the builder, so whatever reads the
 * spec has to run before that. Material for existing tracks takes a detour, imported near the
 * session's end and then moved to its destination. Warnings and counts collect in the `SpotResult`
 * behind the shared `SpotRun`, while failures that stop the import are thrown.
 */
#include "ptsl/spot_import.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "convert/writer_warnings.hpp"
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
    // `std::ranges::for_each` takes the visitor by value, so each list gets its own copy. A
    // visitor must therefore accumulate through references, as the lambdas below do.
    for (const PTXTrackSpec& track : spec.tracks) {
        std::ranges::for_each(track.clips, visit);
        for (const PTXPlaylistSpec& playlist : track.playlists) std::ranges::for_each(playlist.clips, visit);
    }
}

// Only adds warnings and never stops the import. A track without a landing target is passed over
// silently when new tracks are wanted, since such a group has no targets to compare with.
void checkTargets(const PTXSessionSpec& spec, const PairGroup& group, bool toExistingTracks, SpotResult& result) {
    for (const PTXTrackSpec& track : spec.tracks) {
        const auto target = landingTarget(track, group);
        if (!target) {
            // The mapping renames a track that it splits or narrows, and Pro Tools matches tracks by name.
            if (toExistingTracks) {
                result.warnings.push_back(fmt::format(
                    "Spot track '{}' matches no Pro Tools target track — it may be left at the session end; check "
                    "it in Pro Tools.",
                    track.name));
            }
            continue;
        }
        if (differsFromTarget(track, group, *target)) {
            result.warnings.push_back(fmt::format("Clip format {} ≠ target '{}' ({}) — PT may reject; spot anyway.",
                                                  track.format, track.name, group.targetFormats[*target]));
        }
    }
}

// Gives the divisor for all sample-to-frame conversions here, for example 48000 Hz at 24 fps gives
// 2000 samples. The negated comparison also rejects NaN, so callers get a positive, finite number
// or an `Error`.
double samplesPerFrame(const SpotRun& run) {
    const double fps = run.rate.framesPerSecond();
    if (!(fps >= 0.5) || !std::isfinite(fps) || run.sampleRate < 1) {
        throw Error(
            fmt::format("The session's rates ({} fps, {} Hz) leave no place to import into", fps, run.sampleRate));
    }
    return static_cast<double>(run.sampleRate) / fps;
}

/// Moves the group so that its earliest clip starts within one frame of 0, and gives where that clip goes: the spot
/// timecode, counted on by the whole frames of that move in the session's timecode. The rest of the move stays inside
/// the thin session, so that every clip keeps its distance to the anchor. Nothing when the group starts later than
/// the anchor and the spot timecode does not read, so that the distance would be lost.
std::optional<std::string> moveToStart(PTXSessionSpec& spec, const SpotRun& run) {
    const double perFrame = samplesPerFrame(run);
    std::optional<int64_t> earliest;
    // Falling back to the clip's own start makes the first clip the minimum so far. Playlist clips
    // count too, and a group without clips moves by 0 frames.
    forEachClip(spec, [&](const PTXClipSpec& clip) { earliest = std::min(earliest.value_or(clip.start), clip.start); });
    // Rounding down leaves the part of a frame in the session. At 2000 samples per frame an
    // earliest clip at 5000 gives 2 whole frames: everything moves 4000 samples earlier, the clip
    // then starts at 1000, and the timecode goes up by 2 frames.
    const int64_t wholeFrames = earliest ? saturatingRound(std::floor(static_cast<double>(*earliest) / perFrame)) : 0;
    // At the anchor itself the spot timecode goes to Pro Tools as it came.
    if (wholeFrames == 0) return run.spotTimecode;
    const auto spotFrames = framesFromTimecode(run.spotTimecode, run.rate);
    if (!spotFrames) return std::nullopt;
    // Multiplied first and rounded once, because a frame need not be a whole number of samples. At
    // 1601.6 samples per frame, 3 frames shift by 4805 samples, where rounding each frame would
    // give 4806.
    const int64_t shift = saturatingRound(static_cast<double>(wholeFrames) * perFrame);
    for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, shift);
    return timecodeFromFrames(saturatingAdd(*spotFrames, wholeFrames), run.rate);
}

/// Where the material waits, between two timecodes near the session's end.
struct SafeZone {
    std::string start;
    std::string end;
};

// Expects the group to start near 0 already, since the span is measured from 0 to the latest clip
// end. With 2000 samples per frame, a latest end of 96000 and a session of 86400 frames, the span
// is 48 frames and the zone runs from frame 86351 to 86399. Rounding up keeps a partly filled last
// frame inside the zone.
SafeZone findSafeZone(const PTXSessionSpec& spec, const SpotRun& run) {
    int64_t latest = 0;
    forEachClip(spec, [&](const PTXClipSpec& clip) { latest = std::max(latest, clip.end); });
    const int64_t spanFrames = saturatingRound(std::ceil(static_cast<double>(latest) / samplesPerFrame(run)));
    const int64_t safeStart = run.sessionLengthFrames - spanFrames - 1;
    if (safeStart < 1) {
        throw Error(
            fmt::format("The material ({} frames) does not fit before the end of the Pro Tools session ({} "
                        "frames), where it is imported before it is moved into place — lengthen the session.",
                        spanFrames, run.sessionLengthFrames));
    }
    return {.start = timecodeFromFrames(safeStart, run.rate),
            .end = timecodeFromFrames(safeStart + spanFrames, run.rate)};
}

}  // namespace

void printStage(std::string_view stage) { logLine("@@STAGE {}", stage); }

// Returns the pair and the Pro Tools track name for each track that found its place, or an empty
// list when there is nothing to import or the destination cannot be worked out. Media conversions
// are added to the result before the import, the clip count only after it succeeds or in a dry
// run.
std::vector<ImportedTrack> importGroup(const PairGroup& group, const std::string& matchMode, bool moveFromSafeZone,
                                       SpotRun& run) {
    const SpotSpec& request = run.request;
    SpotResult& result = run.result;

    RPPPreflightReport report;
    GroupSession session = makeGroupSession(group, run.sampleRate, report, request.reaper.projectDir);
    PTXSessionSpec& spec = session.spec;
    spec.sampleRate = run.sampleRate;
    spec.frameRate = frameRateName(run.rate.framesPerSecond(), run.rate.drop);
    spec.sessionStart = 0;

    // Unwanted pan lanes are dropped from the spec itself. Main volume automation stays in, and
    // whether it is imported is decided by the option passed with the import request.
    for (PTXTrackSpec& track : spec.tracks) {
        if (!request.spotOptions.pannerAutomation) track.surroundPan.reset();
        if (!request.spotOptions.mainPanAutomation) {
            track.pan.reset();
            track.panR.reset();
        }
    }
    // The rest of the mapping's report is for the converter; an item that is left out must not go unmentioned.
    for (const RPPPreflightReport::Entry& entry : report.entries) {
        if (entry.category == "Item skipped") result.warnings.push_back(entry.description());
    }

    // Makes positions relative to the request's earliest item: with an offset of 120000, a clip at
    // 168000 lands at 48000. The same offset applies to every group, so groups keep their
    // distances to one another.
    if (run.offsetSamples != 0) {
        for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, run.offsetSamples);
    }
    spec.sessionStart = run.sessionStart;
    std::optional<std::string> destination;
    // Has to come before the safe zone is measured, because it moves the clips to the start. New
    // tracks skip this, go straight to the spot timecode and keep any leading gap inside the
    // session.
    if (moveFromSafeZone && !(destination = moveToStart(spec, run))) {
        result.warnings.push_back(fmt::format(
            "Not spotted onto {}: the spot timecode '{}' does not read, and this material starts after the spot's "
            "first item — it would lose that distance.",
            joined(group.targetNames, ", "), run.spotTimecode));
        return {};
    }

    // Relative paths are resolved before the conversion, which only converts files that it finds
    // to exist.
    if (const auto& folder = request.reaper.projectDir; folder && !folder->empty()) {
        for (ZelPoolFile& file : spec.poolFiles) {
            if (!isAbsolutePath(file.path)) file.path = joinPath(*folder, file.path);
        }
    }

    std::string mediaMode = request.mediaMode.value_or("link");
    printStage("Preparing media…");
    // The conversion empties its folder first. Putting `matchMode` in the name keeps an import
    // with one mode from deleting the copies made for another mode in the same run folder.
    const MediaConversion conversion =
        convertIncompatibleMedia(spec, joinPath(run.folder, "pt_spot_conv_" + matchMode));
    if (conversion.count >= 1) {
        result.warnings.push_back(
            fmt::format("Converted {} incompatible file(s) to WAV — copied into the session.", conversion.count));
        // Overrides the requested mode for the whole import, including files that needed no
        // conversion, so that the session does not link to copies in the run's folder.
        mediaMode = "copy";
    }
    if (!conversion.failedNames.empty()) {
        result.warnings.push_back("Could not convert: " + joined(conversion.failedNames, ", "));
    }
    result.converted += conversion.count;

    // Runs after the conversion, so that the pool already points at the files that will be
    // imported.
    RPPAudioPipeline::probeMediaAndExpandLoops(spec, report);
    for (const std::string& name : session.removeTracksWithoutClips()) {
        result.warnings.push_back("Nothing to import onto " + name + ": none of its items became a clip.");
    }
    if (spec.tracks.empty()) return {};
    checkTargets(spec, group, moveFromSafeZone, result);

    int64_t clipCount = 0;
    std::vector<ImportedTrack> imported;
    for (size_t i = 0; i < spec.tracks.size(); ++i) {
        const PTXTrackSpec& track = spec.tracks[i];
        clipCount += std::ssize(track.clips);
        // `owners` is read with the track's index, so it has to stay parallel to `spec.tracks`
        // after the removal above as well.
        const size_t pair = group.pairs.at(session.owners[i]);
        if (!moveFromSafeZone) {
            imported.push_back({pair, track.name});
        } else if (const auto target = landingTarget(track, group)) {
            imported.push_back({pair, group.targetNames[*target]});
        }
    }
    // Has to be worked out before the builder takes the spec by move. Material that does not fit
    // throws here, before the thin session is written.
    const std::optional<SafeZone> zone = moveFromSafeZone ? std::optional(findSafeZone(spec, run)) : std::nullopt;

    printStage("Building session…");
    const std::string thinSession = joinPath(run.folder, "pt_spot_thin_" + matchMode + ".ptx");
    const ptx::BuiltSession built =
        collectingWarnings(result.warnings, [&] { return ptx::PTXSessionBuilder::build(std::move(spec), run.folder); });
    writeFileAtomically(thinSession, ptx::xorScramble(built.image, built.seed));

    // A dry run leaves the thin session on disk and counts its clips as spotted, but sends Pro
    // Tools neither the import nor the move.
    if (run.dryRun) {
        result.warnings.push_back("DRY RUN — not imported (" + matchMode + "). ptx=" + thinSession);
        result.spotted += clipCount;
        return imported;
    }

    printStage("Importing into Pro Tools…");
    const auto reply =
        readRecord<ImportResult>(ptsl::importSessionData({.sessionPath = thinSession,
                                                          .presetPath = run.presetFile,
                                                          .startTimecode = zone ? zone->start : run.spotTimecode,
                                                          .mediaMode = mediaMode,
                                                          .clipGain = request.spotOptions.clipGain,
                                                          .volumeAutomation = request.spotOptions.mainVolumeAutomation,
                                                          .playlistMode = request.playlistMode.value_or("overlay"),
                                                          .matchOptions = matchMode}));
    if (!reply.ok) throw PTSpotError(reply.error.value_or("PTSL import failed"));

    if (zone) {
        printStage("Placing automation…");
        try {
            // `destination` is set whenever there is a zone, as both depend on `moveFromSafeZone`.
            // The move covers all target tracks of the group over the same range.
            const auto moved =
                readRecord<ImportResult>(ptsl::moveTrackRange(group.targetNames, zone->start, zone->end, *destination));
            // By now the material is in the session, so a refused move becomes a warning and the
            // clips still count as spotted.
            if (!moved.ok) {
                result.warnings.push_back("Could not move the spot off the safe zone (" + moved.error.value_or("?") +
                                          ") — the clip is at the session end; move it manually.");
            }
        } catch (const Error&) {
            // A reply that does not read says nothing against the move.
        }
    }
    result.spotted += clipCount;
    return imported;
}

}  // namespace quorvel::SpotMode
