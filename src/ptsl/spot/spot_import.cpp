#include "ptsl/spot/spot_import.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "convert/writer_warnings.hpp"
#include "media/audio_pipeline.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_edits.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/spot_media.hpp"
#include "ptsl/spot/spot_stop.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

/// Every clip of every track and playlist.
template <typename Visit>
void forEachClip(const PTXSessionSpec& spec, Visit&& visit) {
    for (const PTXTrackSpec& track : spec.tracks) {
        std::ranges::for_each(track.clips, visit);
        for (const PTXPlaylistSpec& playlist : track.playlists) std::ranges::for_each(playlist.clips, visit);
    }
}

/// Refuses material bound for existing tracks that would reach Pro Tools under a name that none of them has: the
/// mapping makes a track of each channel format out of a REAPER track of several, renames the second of two REAPER
/// tracks bound for one Pro Tools track and puts the items of a track that receives from another on a track beside
/// it, and Pro Tools matches tracks by name, so that material would stay in the free stretch at the session's end.
/// Warns of each track whose format differs from its target's.
void checkTargets(const GroupSession& session, const PairGroup& group, bool toExistingTracks, SpotResult& result) {
    std::vector<std::string> targets;
    std::vector<std::vector<std::string>> stranded;
    for (size_t i = 0; i < session.spec.tracks.size(); ++i) {
        const PTXTrackSpec& track = session.spec.tracks[i];
        const auto target = landingTarget(track, group);
        if (!target) {
            if (!toExistingTracks) continue;
            const std::string& bound = group.targetNames.at(session.owners.at(i));
            const auto found = std::ranges::find(targets, bound);
            if (found == targets.end()) {
                targets.push_back(bound);
                stranded.push_back({track.name.str()});
            } else {
                stranded[static_cast<size_t>(found - targets.begin())].push_back(track.name.str());
            }
            continue;
        }
        if (differsFromTarget(track, group, *target)) {
            result.warnings.push_back(fmt::format("Clip format {} ≠ target '{}' ({}) — PT may reject; spot anyway.",
                                                  track.format, track.name, group.targetFormats[*target]));
        }
    }
    if (targets.empty()) return;
    std::vector<std::string> clauses;
    size_t names = 0;
    for (size_t k = 0; k < targets.size(); ++k) {
        clauses.push_back(
            fmt::format("the material for {} would reach Pro Tools as {}", targets[k], joined(stranded[k], ", ")));
        names += stranded[k].size();
    }
    throw MaterialRefusal(fmt::format(
        "Not spotted: {}, under {} that no track of the session has, and would stay at the session's end (a REAPER "
        "track of items of several channel formats, a second REAPER track bound for the same Pro Tools track and a "
        "REAPER track that receives from another each come under another name) — spot such material onto tracks of "
        "its own; nothing was imported.",
        joined(clauses, "; "), names == 1 ? "a name" : "names"));
}

double samplesPerFrame(const SpotRun& run) {
    const double fps = run.rate.framesPerSecond();
    if (!(fps >= 0.5) || !std::isfinite(fps) || run.sampleRate < 1) {
        throw Error(
            fmt::format("The session's rates ({} fps, {} Hz) leave no place to import into", fps, run.sampleRate));
    }
    return samplesOfFrames(1, static_cast<double>(run.sampleRate), fps);
}

/// Moves the group so that its earliest clip starts within one frame of 0, and gives where that clip goes: the spot
/// timecode, counted on by the whole frames of that move in the session's timecode. The rest of the move stays inside
/// the thin session, so that every clip keeps its distance to the anchor. Nothing when the group starts later than
/// the anchor and the spot timecode does not read, so that the distance would be lost; throws `Error` when that clip
/// would go past the end of the day.
std::optional<std::string> moveToStart(PTXSessionSpec& spec, const PairGroup& group, const SpotRun& run) {
    const double perFrame = samplesPerFrame(run);
    std::optional<int64_t> earliest;
    forEachClip(spec, [&](const PTXClipSpec& clip) { earliest = std::min(earliest.value_or(clip.start), clip.start); });
    const int64_t wholeFrames = earliest ? saturatingRound(std::floor(static_cast<double>(*earliest) / perFrame)) : 0;
    // At the anchor itself the spot timecode goes to Pro Tools as it came.
    if (wholeFrames == 0) return run.spotTimecode;
    const auto spotFrames = run.spotFrames;
    if (!spotFrames) return std::nullopt;
    const int64_t destination = saturatingAdd(*spotFrames, wholeFrames);
    if (destination >= run.dayEndFrames()) {
        // Written as a timecode of the day, it would come back round to the session's start.
        throw Error(
            fmt::format("Not spotted onto {}: its material starts {} frames after the spot timecode '{}', past "
                        "the end of the day, where a Pro Tools session cannot hold it.",
                        joined(group.targetNames, ", "), wholeFrames, shownReplyText(run.spotTimecode)));
    }
    // The move lands on the start of a frame: the rest stays in the thin session, counted between the frames'
    // own samples, so that each clip lands at the sample it would at the anchor.
    const auto shiftTo = [&](int64_t frames) {
        return saturatingSubtract(samplesOfFrame(saturatingAdd(*spotFrames, frames), run.rate, run.sampleRate),
                                  samplesOfFrame(*spotFrames, run.rate, run.sampleRate));
    };
    int64_t frames = wholeFrames;
    if (frames > 0 && shiftTo(frames) > *earliest) --frames;
    const int64_t shift = shiftTo(frames);
    for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, shift);
    return timecodeFromFrames(saturatingAdd(*spotFrames, frames), run.rate);
}

/// Where the material waits, between two timecodes near the session's end.
struct SafeZone {
    std::string start;
    std::string end;
};

SafeZone findSafeZone(const PTXSessionSpec& spec, const SpotRun& run) {
    int64_t latest = 0;
    forEachClip(spec, [&](const PTXClipSpec& clip) { latest = std::max(latest, clip.end); });
    const int64_t spanFrames = saturatingRound(std::ceil(static_cast<double>(latest) / samplesPerFrame(run)));
    const int64_t safeStart = run.sessionEndFrames - spanFrames - 1;
    if (safeStart < std::max<int64_t>(1, run.sessionStartFrames)) {
        throw Error(fmt::format(
            "The material ({} frames) does not fit before the end of the Pro Tools session, between its start at {} "
            "and its end at {}, where it is imported before it is moved into place — lengthen the session.",
            spanFrames, timecodeFromFramesUnwrapped(run.sessionStartFrames, run.rate),
            timecodeFromFramesUnwrapped(run.sessionEndFrames, run.rate)));
    }
    return {.start = timecodeFromFrames(safeStart, run.rate),
            .end = timecodeFromFrames(safeStart + spanFrames, run.rate)};
}

/// The thin session of a group, ready to be built, and where its material goes.
struct PreparedGroup {
    GroupSession session;
    std::string mediaMode;
    std::optional<std::string> destination;  ///< For existing tracks: the spot timecode of the earliest clip.
    int64_t clipCount = 0;
    std::vector<ImportedTrack> landing;
};

/// The thin spec of a group, moved to the spot's anchor: nothing when the group is refused, with a warning.
std::optional<PreparedGroup> prepareSpec(const PairGroup& group, bool toExistingTracks, RPPPreflightReport& report,
                                         SpotRun& run) {
    const SpotSpec& request = run.request;
    PreparedGroup prepared{.session = makeGroupSession(group, run.sampleRate, report, request.reaper.projectDir),
                           .mediaMode = request.mediaMode.value_or("link")};
    PTXSessionSpec& spec = prepared.session.spec;
    spec.sampleRate = run.sampleRate;
    spec.frameRate = frameRateName(run.rate.framesPerSecond(), run.rate.drop);
    spec.sessionStart = 0;
    for (PTXTrackSpec& track : spec.tracks) {
        if (!request.spotOptions.pannerAutomation) track.surroundPan.reset();
        if (!request.spotOptions.mainPanAutomation) {
            track.pan.reset();
            track.panR.reset();
        }
    }
    // The rest of the mapping's report is for the converter; an item that is left out must not go unmentioned.
    for (const RPPPreflightReport::Entry& entry : report.entries) {
        if (entry.category == "Item skipped") run.result.warnings.push_back(entry.description());
    }
    if (run.offsetSamples != 0) {
        for (PTXTrackSpec& track : spec.tracks) shiftTrack(track, run.offsetSamples);
    }
    spec.sessionStart = run.sessionStart;
    if (toExistingTracks && !(prepared.destination = moveToStart(spec, group, run))) {
        run.result.warnings.push_back(fmt::format(
            "Not spotted onto {}: the spot timecode '{}' does not read, and this material starts after the spot's "
            "first item — it would lose that distance.",
            joined(group.targetNames, ", "), shownReplyText(run.spotTimecode)));
        return std::nullopt;
    }
    return prepared;
}

/// Points the pool at the media that Pro Tools can take as they are, converting the others, and drops the tracks
/// that keep no clip. Throws `MaterialRefusal` for a file that did not convert: it holds nothing that decodes, or at
/// another rate than the session's it would play at the wrong speed.
void prepareMedia(PreparedGroup& prepared, const std::string& matchMode, RPPPreflightReport& report, SpotRun& run) {
    PTXSessionSpec& spec = prepared.session.spec;
    SpotResult& result = run.result;
    for (ZelPoolFile& file : spec.poolFiles) file.path = materialPath(file.path, run.request.reaper.projectDir);
    printStage("Preparing media…");
    const MediaConversion conversion =
        convertIncompatibleMedia(spec, joinPath(run.folder, conversionFolderName(matchMode)));
    if (conversion.count >= 1) {
        result.warnings.push_back(
            fmt::format("Converted {} incompatible file(s) to WAV — copied into the session.", conversion.count));
        prepared.mediaMode = "copy";
    }
    result.converted += conversion.count;
    if (!conversion.wrongRateNames.empty()) {
        throw MaterialRefusal(
            fmt::format("Not spotted: {} {} at another sample rate than the session's {} Hz and could not be "
                        "converted — it would play at the wrong speed.",
                        joined(conversion.wrongRateNames, ", "), conversion.wrongRateNames.size() == 1 ? "is" : "are",
                        run.sampleRate));
    }
    if (!conversion.failedNames.empty()) {
        result.warnings.push_back("Could not convert: " + joined(conversion.failedNames, ", "));
        throw MaterialRefusal(materialRefusal({.notAudio = conversion.failures}).value_or(""));
    }
    RPPAudioPipeline::probeMediaAndExpandLoops(spec, report);
    for (const std::string& name : prepared.session.removeTracksWithoutClips()) {
        result.warnings.push_back("Nothing to import onto " + name + ": none of its items became a clip.");
    }
}

/// The Pro Tools tracks that the material lands on, and the count of its clips.
void findLanding(PreparedGroup& prepared, const PairGroup& group, bool toExistingTracks) {
    const PTXSessionSpec& spec = prepared.session.spec;
    for (size_t i = 0; i < spec.tracks.size(); ++i) {
        const PTXTrackSpec& track = spec.tracks[i];
        prepared.clipCount += std::ssize(track.clips);
        const size_t pair = group.pairs.at(prepared.session.owners[i]);
        if (!toExistingTracks) {
            prepared.landing.push_back({pair, track.name.str()});
        } else if (const auto target = landingTarget(track, group)) {
            prepared.landing.push_back({pair, group.targetNames[*target]});
        }
    }
}

constexpr std::string_view thinSessionPrefix = "pt_spot_thin_";
constexpr std::string_view conversionPrefix = "pt_spot_conv_";
constexpr std::string_view presetPrefix = "pt_spot_preset";

/// Whether `name` is one that a spot of this or an earlier version gave a file of its own in the private folder.
bool isSpotFileName(std::string_view name) {
    return (name.starts_with(thinSessionPrefix) && name.ends_with(".ptx")) || name.starts_with(conversionPrefix) ||
           (name.starts_with("pt_spot") && name.ends_with(".ptpreset"));
}

/// Builds the thin session and writes it, scrambled as Pro Tools reads it; its path.
std::string writeThinSession(PTXSessionSpec spec, const std::string& matchMode, SpotRun& run) {
    printStage("Building session…");
    std::string thinSession = joinPath(run.folder, thinSessionName(matchMode));
    const ptx::write::BuiltSession built = collectingWarnings(
        run.result.warnings, [&] { return ptx::write::PTXSessionBuilder::build(std::move(spec), run.folder); });
    writeFileAtomically(thinSession, ptx::write::xorScramble(built.image, built.seed));
    return thinSession;
}

/// Notes for a stop what the spot has done so far, and what it has asked of Pro Tools without an answer yet.
void noteProgress(const SpotRun& run, const std::string& underWay = {}) {
    std::vector<std::string> onto;
    for (const ImportedTrack& track : run.imported) onto.push_back(track.name);
    SpotStop::note(run.result, onto, underWay);
}

/// What a failed move leaves where, for the user to finish by hand. A cut or a paste that was sent but not answered
/// may have been done: the text says where to look rather than what to do.
std::string placementFailure(const ptsl::client::MoveOutcome& moved, const PairGroup& group, const SafeZone& zone,
                             const std::string& destination) {
    const std::string tracks = joined(group.targetNames, ", ");
    const std::string why = moved.error.value_or("");
    std::string text;
    switch (moved.material) {
        case ptsl::client::MoveOutcome::Place::range:
            if (moved.mayHaveGoneOn) {
                text = fmt::format(
                    "Imported onto {} at {}, in the free stretch at the session's end; cutting it from there to move "
                    "it to {} may have happened ({}) — look at {}: if it is still there, move it to {} in Pro Tools; "
                    "if not, paste it at {} from the clipboard.",
                    tracks, zone.start, destination, why, zone.start, destination, destination);
                break;
            }
            text = fmt::format(
                "Imported onto {} at {}, in the free stretch at the session's end, but not moved to {} "
                "({}) — move it there in Pro Tools.",
                tracks, zone.start, destination, why);
            break;
        case ptsl::client::MoveOutcome::Place::clipboard:
            if (moved.mayHaveGoneOn) {
                text = fmt::format(
                    "Imported onto {} and cut from {}; putting it down at {} may have happened ({}) — look at {}: "
                    "if it is not there, paste it there in Pro Tools from the clipboard.",
                    tracks, zone.start, destination, why, destination);
                break;
            }
            text = fmt::format(
                "Imported onto {} and cut from {}, but not put down at {} ({}) — paste it there in Pro "
                "Tools from the clipboard.",
                tracks, zone.start, destination, why);
            break;
        case ptsl::client::MoveOutcome::Place::destination:
            text = fmt::format("Spotted onto {} at {}.", tracks, destination);
    }
    if (moved.restoreError) {
        text += fmt::format(" “Automation follows edit” is still on ({}) — switch it off in Pro Tools.",
                            *moved.restoreError);
    }
    return text;
}

/// Why an import failed, and, when Pro Tools may have done it all the same, where its material would be.
std::string importFailure(const ImportResult& reply, const PreparedGroup& prepared, const PairGroup& group,
                          const std::string& at) {
    std::string text = reply.error.value_or("PTSL import failed");
    if (!reply.mayHaveImported.value_or(false)) return text;
    std::vector<std::string> tracks;
    for (const ImportedTrack& track : prepared.landing) {
        if (!std::ranges::count(tracks, track.name)) tracks.push_back(track.name);
    }
    return text + fmt::format("; if so, its {} clip(s) are on {} from {}{} — look there before spotting again.",
                              prepared.clipCount, joined(tracks.empty() ? group.targetNames : tracks, ", "), at,
                              prepared.destination ? ", not yet moved into place" : "");
}

}  // namespace

namespace {

StageOutput* activeOutput = nullptr;

}  // namespace

StageOutput::StageOutput() : outer_(std::exchange(activeOutput, this)) { held_.emplace(); }

StageOutput::~StageOutput() {
    release();
    activeOutput = outer_;
}

void StageOutput::release() {
    if (!held_) return;
    const std::string text = held_->text();
    held_.reset();
    for (const std::string_view line : split(text, '\n')) {
        if (!line.empty()) logToStandardError(line);
    }
}

void StageOutput::print(std::string_view line) {
    StageOutput* output = activeOutput;
    if (output) output->release();
    logText(line);
    if (output) output->held_.emplace();
}

void printStage(std::string_view stage) { StageOutput::print(fmt::format("@@STAGE {}", stage)); }

std::string thinSessionName(std::string_view matchMode) {
    return fmt::format("{}{}-{}.ptx", thinSessionPrefix, matchMode, ::getpid());
}

std::string conversionFolderName(std::string_view matchMode) {
    return fmt::format("{}{}-{}", conversionPrefix, matchMode, ::getpid());
}

std::string presetFileName() { return fmt::format("{}-{}.ptpreset", presetPrefix, ::getpid()); }

void removeEarlierSpotFiles(const std::string& folder) {
    for (const std::string& name : listDirectory(folder)) {
        if (isSpotFileName(name)) removeAll(joinPath(folder, name));
    }
}

namespace {

/// A group whose thin session is built and written, ready to import.
struct ReadyGroup {
    const GroupImport* import = nullptr;
    PreparedGroup prepared;
    std::optional<SafeZone> zone;  ///< For existing tracks: where the material waits before it is moved.
    std::string thinSession;
};

/// Converts a group's media and builds and writes its thin session; nothing when it has nothing to import.
std::optional<ReadyGroup> readyGroup(const GroupImport& import, SpotRun& run) {
    RPPPreflightReport report;
    std::optional<PreparedGroup> prepared = prepareSpec(import.group, import.moveFromSafeZone, report, run);
    if (!prepared) return std::nullopt;
    prepareMedia(*prepared, import.matchMode, report, run);
    PTXSessionSpec& spec = prepared->session.spec;
    if (spec.tracks.empty()) return std::nullopt;
    checkTargets(prepared->session, import.group, import.moveFromSafeZone, run.result);
    findLanding(*prepared, import.group, import.moveFromSafeZone);
    std::optional<SafeZone> zone = import.moveFromSafeZone ? std::optional(findSafeZone(spec, run)) : std::nullopt;
    std::string thinSession = writeThinSession(std::move(spec), import.matchMode, run);
    return ReadyGroup{
        .import = &import, .prepared = std::move(*prepared), .zone = std::move(zone), .thinSession = thinSession};
}

void importReady(const ReadyGroup& ready, SpotRun& run) {
    const PairGroup& group = ready.import->group;
    const std::string& matchMode = ready.import->matchMode;
    const PreparedGroup& prepared = ready.prepared;
    const std::optional<SafeZone>& zone = ready.zone;
    SpotResult& result = run.result;
    if (run.dryRun) {
        result.warnings.push_back("DRY RUN — not imported (" + matchMode + "). ptx=" + ready.thinSession);
    } else {
        printStage("Importing into Pro Tools…");
        std::vector<std::string> landing;
        for (const ImportedTrack& track : prepared.landing) landing.push_back(track.name);
        noteProgress(run, fmt::format("the import of {} clip(s) onto {} at {}", prepared.clipCount,
                                      joined(landing.empty() ? group.targetNames : landing, ", "),
                                      zone ? zone->start : run.spotTimecode));
        const auto reply = readRecord<ImportResult>(
            ptsl::client::importSessionData({.sessionPath = ready.thinSession,
                                             .presetPath = run.presetFile,
                                             .startTimecode = zone ? zone->start : run.spotTimecode,
                                             .mediaMode = prepared.mediaMode,
                                             .clipGain = run.request.spotOptions.clipGain,
                                             .volumeAutomation = run.request.spotOptions.mainVolumeAutomation,
                                             .playlistMode = run.request.playlistMode.value_or("overlay"),
                                             .matchOptions = matchMode}));
        if (!reply.ok) throw PTSpotError(importFailure(reply, prepared, group, zone ? zone->start : run.spotTimecode));
        if (reply.warning) result.warnings.push_back(*reply.warning + " — check the import in Pro Tools.");
    }
    // Imported: from here on the material is in the session and counts, whatever happens to its move.
    result.spotted += prepared.clipCount;
    run.imported.insert(run.imported.end(), prepared.landing.begin(), prepared.landing.end());
    noteProgress(run);
    if (run.dryRun) return;
    if (!zone) {
        result.atTC = run.spotTimecode;
        return;
    }

    printStage("Placing automation…");
    noteProgress(run, fmt::format("the move of the material on {} from {} to {}", joined(group.targetNames, ", "),
                                  zone->start, *prepared.destination));
    const ptsl::client::MoveOutcome moved =
        ptsl::client::moveMaterial(group.targetNames, zone->start, zone->end, *prepared.destination, [](bool on) {
            SpotStop::noteSwitched(on ? "“Automation follows edit” was switched on for the move and may still be on "
                                        "— switch it off in Pro Tools"
                                      : "");
        });
    noteProgress(run);
    for (const std::string& warning : moved.warnings) {
        result.warnings.push_back(warning + " — check the move in Pro Tools.");
    }
    // Where a cut or a paste may have happened, where the material is is not known.
    if (moved.material == ptsl::client::MoveOutcome::Place::range && !moved.mayHaveGoneOn) result.atTC = zone->start;
    if (moved.material == ptsl::client::MoveOutcome::Place::destination) result.atTC = run.spotTimecode;
    if (moved.error || moved.restoreError) {
        throw PTSpotError(placementFailure(moved, group, *zone, *prepared.destination));
    }
}

}  // namespace

void importGroups(const std::vector<GroupImport>& imports, SpotRun& run) {
    // Every group's media is converted, and its session built, before anything goes to Pro Tools: material that does
    // not decode is refused while nothing is imported.
    std::vector<ReadyGroup> ready;
    for (const GroupImport& import : imports) {
        if (import.group.inputs.empty()) continue;
        if (auto group = readyGroup(import, run)) ready.push_back(std::move(*group));
    }
    // The warnings say why each group was left out.
    if (ready.empty())
        throw MaterialRefusal("Nothing to spot: none of the items became a clip — nothing was imported.");
    for (const ReadyGroup& group : ready) importReady(group, run);
}

}  // namespace quorvel::ptsl::spot::SpotMode
