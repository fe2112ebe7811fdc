#include "ptsl/spot/spot.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot_import.hpp"
#include "ptsl/spot/spot_pairing.hpp"
#include "ptsl/spot/spot_stop.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

/// Ends a spot: one line with `ok` false and none of the counts.
class SpotFailure : public Error {
public:
    SpotFailure(const std::string& message, bool keepsWarnings) : Error(message), keepsWarnings(keepsWarnings) {}
    /// A spot that is refused as asked: its message begins with the command.
    static SpotFailure refusal(std::string_view message, bool keepsWarnings) {
        return {fmt::format("--spot: {}", message), keepsWarnings};
    }
    bool keepsWarnings;
};

/// `what` as the spot's failure.
template <typename Make>
auto orFailure(bool keepsWarnings, Make&& make) {
    try {
        return make();
    } catch (const Error& error) {
        throw SpotFailure(error.what(), keepsWarnings);
    }
}

/// The request, or its failure.
SpotSpec readRequest(const std::string& requestPath) {
    printStage("Reading selection…");
    SpotSpec request = [&] {
        try {
            return readRecord<SpotSpec>(readTextFile(requestPath));
        } catch (const Error& error) {
            throw SpotFailure::refusal(error.what(), false);
        }
    }();
    if (const auto refused = refusedModes(request)) throw SpotFailure::refusal(*refused, false);
    if (request.matchByName.value_or(false)) request.mode = "sync";
    return request;
}

/// The Pro Tools session that the request goes into, or the failure of the query.
PTQuery querySession(const SpotSpec& request) {
    printStage("Querying Pro Tools…");
    PTQuery query = orFailure(false, [] { return queryProTools(); });
    if (!query.ok) throw SpotFailure(query.error.value_or("PT query failed"), false);
    if (!request.matchByName.value_or(false) && query.selectedTracks.empty() &&
        !request.createMissing.value_or(false)) {
        throw SpotFailure::refusal(
            "No track selected in Pro Tools — select a target track, or turn on “Create missing PT tracks”.", false);
    }
    if (request.mode != "sync" && query.cursorTC.value_or("").empty()) {
        throw SpotFailure::refusal("Pro Tools gave no cursor timecode to spot at.", false);
    }
    return query;
}

void warnOfRateDifferences(const SpotSpec& request, const PTQuery& query, SpotResult& result) {
    if (auto difference = frameRateDifference(request, query)) {
        result.warnings.push_back("Frame-rate mismatch: " + *difference +
                                  " — clips placed by time; TC may not match frame-for-frame.");
    }
    if (auto difference = sampleRateDifference(request, query)) {
        result.warnings.push_back("Sample-rate mismatch: " + *difference + " — material may be sample-rate-converted.");
    }
}

/// Refuses a target track that the session's track list lacks: the selection and the session disagree, and Pro
/// Tools would put the material on no track, or on another.
void checkTargetsExist(const std::vector<Pair>& pairs, const PTQuery& query) {
    if (!query.allTracks) return;
    std::vector<std::string> missing;
    for (const Pair& pair : pairs) {
        const std::string& name = pair.input.targetName;
        if (pair.isNew || std::ranges::count(missing, name)) continue;
        if (std::ranges::none_of(*query.allTracks, [&](const PTQuery::Track& track) { return track.name == name; })) {
            missing.push_back(name);
        }
    }
    if (missing.empty()) return;
    throw SpotFailure::refusal(
        fmt::format("Not spotted: Pro Tools lists {} as selected but not among the session's tracks — "
                    "select the target tracks again; nothing was imported.",
                    joined(missing, ", ")),
        true);
}

/// Refuses material whose files are not there, or hold no audio: Pro Tools would import its clips without audio.
/// Names the files that hold less than their headers claim.
void checkMaterial(const std::vector<Pair>& pairs, SpotRun& run) {
    MaterialFaults faults = findMaterialFaults(pairs, run.sampleRate, run.request.reaper.projectDir);
    if (const auto refusal = materialRefusal(faults)) throw SpotFailure::refusal(*refusal, true);
    std::ranges::move(faults.cutShort, std::back_inserter(run.result.warnings));
}

/// Refuses material that would start before the session's start, where Pro Tools has no timeline: an item before
/// REAPER's zero, or a spot timecode before the start of the Pro Tools session. The mapping of REAPER's items holds an
/// item before zero at zero, so that such an item would lose its distance to the others also at the cursor.
void checkStart(const SpotRun& run, const PTQuery& query) {
    std::vector<std::string> early;
    double earliest = 0;
    for (const SpotSpec::Item& item : run.request.reaper.items) {
        if (!(item.positionSec < 0)) continue;
        earliest = std::min(earliest, item.positionSec);
        if (!std::ranges::count(early, item.trackName)) early.push_back(item.trackName);
    }
    if (!early.empty()) {
        throw SpotFailure::refusal(
            fmt::format("Not spotted: the material on {} would start at {} s, before the {} — nothing was imported.",
                        joined(early, ", "), earliest,
                        run.request.mode == "sync" ? "session's start"
                                                   : "start of REAPER's timeline, and would not keep its place"),
            true);
    }
    // Only REAPER's time can lie there: Pro Tools' cursor before the start lies on the next day. A spot timecode that
    // does not count is refused as one past the end of the day.
    if (run.spotFrames && *run.spotFrames < run.sessionStartFrames) {
        const std::string start = query.sessionStartTC.value_or("");
        throw SpotFailure::refusal(
            fmt::format("Not spotted: the material would start at {}, before the session's start at {} "
                        "— nothing was imported.",
                        run.spotTimecode, start.empty() ? "00:00:00:00" : start),
            true);
    }
}

/// Refuses a spot any of whose material would end past the end of the day: written as a timecode of the day, it
/// would come back round to the session's start.
void checkEnd(const std::vector<Pair>& pairs, const SpotRun& run) {
    const double fps = run.rate.framesPerSecond();
    const auto spotFrames = run.spotFrames;
    if (!spotFrames || !(fps > 0) || run.sampleRate < 1) return;  // Refused where the material is placed.
    const int64_t dayEnd = run.dayEndFrames();
    std::vector<std::string> late;
    int64_t latest = 0;
    for (const bool isNew : {false, true}) {
        const PairGroup group = collect(pairs, isNew);
        if (group.inputs.empty()) continue;
        RPPPreflightReport unused;
        const GroupSession session = makeGroupSession(group, run.sampleRate, unused, run.request.reaper.projectDir);
        for (size_t i = 0; i < session.spec.tracks.size(); ++i) {
            const PTXTrackSpec& track = session.spec.tracks[i];
            int64_t end = 0;
            for (const PTXClipSpec& clip : track.clips) end = std::max(end, clip.end);
            for (const PTXPlaylistSpec& playlist : track.playlists) {
                for (const PTXClipSpec& clip : playlist.clips) end = std::max(end, clip.end);
            }
            const double afterAnchor = static_cast<double>(saturatingSubtract(end, run.offsetSamples));
            const int64_t endFrames = saturatingAdd(
                *spotFrames,
                saturatingRound(std::ceil(framesOfSamples(afterAnchor, static_cast<double>(run.sampleRate), fps))));
            if (endFrames <= dayEnd) continue;
            latest = std::max(latest, endFrames);
            const std::string& name = group.targetNames.at(session.owners.at(i));
            if (!std::ranges::count(late, name)) late.push_back(name);
        }
    }
    if (late.empty()) return;
    throw SpotFailure::refusal(
        fmt::format("Not spotted: the material on {} would run to {}, past the end of the day ({}), "
                    "where a Pro Tools session cannot hold it — nothing was imported.",
                    joined(late, ", "), timecodeFromFramesUnwrapped(latest, run.rate),
                    dayEndText(run.sessionStartFrames, run.rate)),
        true);
}

/// Where the Pro Tools session starts, in frames; 0 when it gives no start. The query has checked its timecode.
int64_t sessionStartFrames(const PTQuery& query, const ZelFrameRate& rate) {
    const std::string start = query.sessionStartTC.value_or("");
    return start.empty() ? 0 : framesFromTimecode(start, rate).value_or(0);
}

/// Where the session ends on its timeline. Its length may be given as an end or as a duration, which cannot be told
/// apart; but a length that is not after the session's start is taken for a duration, and then counts from the start,
/// on past midnight, up to a day at most.
int64_t sessionEndFrames(int64_t lengthFrames, const SpotRun& run) {
    if (lengthFrames > run.sessionStartFrames) return lengthFrames;
    return std::min(saturatingAdd(run.sessionStartFrames, lengthFrames), run.dayEndFrames());
}

/// The anchor, the preset and the free stretch at the session's end: everything the imports share.
void prepareRun(SpotRun& run, const PTQuery& query, const std::vector<Pair>& pairs) {
    const SpotAnchor anchor = spotAnchor(run.request, query, run.sampleRate, run.rate);
    run.offsetSamples = anchor.offsetSamples;
    run.spotTimecode = anchor.timecode;
    run.spotFrames = anchor.frames;
    run.sessionStart = anchor.sessionStart;
    run.sessionStartFrames = sessionStartFrames(query, run.rate);
    checkStart(run, query);
    // Pro Tools' timeline ends a day after its start: a spot timecode past it would be taken as a time early in the
    // session.
    if (!run.spotFrames || *run.spotFrames >= run.dayEndFrames()) {
        throw SpotFailure::refusal(
            fmt::format("The spot timecode '{}' lies at or past the end of the day ({}), where a Pro Tools "
                        "session cannot hold material — nothing was imported.",
                        shownReplyText(run.spotTimecode), dayEndText(run.sessionStartFrames, run.rate)),
            true);
    }
    // REAPER's time after midnight goes to Pro Tools as the timecode that its session shows there.
    if (run.request.mode == "sync") run.spotTimecode = timecodeFromFrames(*run.spotFrames, run.rate);
    checkEnd(pairs, run);
    orFailure(true, [&] {
        run.presetFile = joinPath(run.folder, presetFileName());
        writeFileAtomically(run.presetFile, SpotPresetOptions::presetData(run.request.spotOptions.optionIDs()));
    });
    run.dryRun = environmentVariable("PT_SPOT_DRYRUN").has_value();

    // A session that gives no length counts as a whole day, the longest there is; one that gives a length that does
    // not read is not guessed at, since the material would wait where real clips may lie.
    const std::string length =
        orFailure(true, [] { return ptsl::client::querySessionLength(); }).value_or(std::string(fullDayLength));
    const auto frames = framesFromTimecode(length, run.rate);
    if (!frames) {
        throw SpotFailure(fmt::format("sessionLengthQuery failed: Pro Tools gave the session length '{}', which is no "
                                      "timecode of a {}{} session",
                                      shownReplyText(length), fpsText(run.rate.framesPerSecond()),
                                      run.rate.drop ? " drop-frame" : ""),
                          true);
    }
    run.sessionEndFrames = sessionEndFrames(*frames, run);
}

/// The tracks that got material, in the order of the pairs; the imports of one pair in the order of its tracks.
void listTargets(SpotRun& run) {
    std::ranges::stable_sort(run.imported, {}, &ImportedTrack::pair);
    run.result.targetTracks.clear();
    for (const ImportedTrack& track : run.imported) run.result.targetTracks.push_back(track.name);
}

/// Imports the pairs onto existing tracks first, then onto new ones. The tracks that got material are in the
/// result also when a later step fails.
void importPairs(const std::vector<Pair>& pairs, SpotRun& run) {
    SpotResult& result = run.result;
    try {
        importGroups({{.group = collect(pairs, false), .matchMode = "MT_MatchTracks", .moveFromSafeZone = true},
                      {.group = collect(pairs, true), .matchMode = "MT_ImportAsNewTrack"}},
                     run);
        result.newTracks =
            std::ranges::count_if(run.imported, [&](const ImportedTrack& track) { return pairs.at(track.pair).isNew; });
        if (result.newTracks > 0) {
            result.warnings.push_back(
                fmt::format("{} new track(s) created without output routing — assign their output bus in Pro Tools.",
                            result.newTracks));
        }
    } catch (const MaterialRefusal& refusal) {
        listTargets(run);
        throw SpotFailure::refusal(refusal.what(), true);
    } catch (const Error& error) {
        listTargets(run);
        throw SpotFailure(error.what(), true);
    }
    listTargets(run);
}

void runSpot(const std::string& requestPath, SpotResult& result) {
    const SpotSpec request = readRequest(requestPath);
    // Spots take turns from the query on: each reads the selection, imports into the free stretch at the session's
    // end and moves its material from there, and the steps of another spot in between would change the selection,
    // take the stretch or import the other's material.
    const std::string folder = orFailure(false, [] { return privateTemporaryFolder(); });
    const FolderTurn turn(folder, [] { printStage("Waiting for another spot to end…"); });
    removeEarlierSpotFiles(folder);
    const PTQuery query = querySession(request);
    SpotRun run{.request = request, .result = result, .folder = folder};
    run.sampleRate = query.sampleRate.value_or(defaultSampleRate);
    run.rate = timecodeRate(query.fps.value_or(request.reaper.fps), query.dropFrame.value_or(request.reaper.dropFrame));
    warnOfRateDifferences(request, query, result);

    Pairing pairing = pairTracks(request, query);
    std::ranges::move(pairing.warnings, std::back_inserter(result.warnings));
    if (pairing.pairs.empty()) {
        throw SpotFailure::refusal(request.matchByName.value_or(false)
                                       ? "No Reaper tracks matched a PT track by name."
                                       : "Nothing to spot (no Reaper/PT track pairing).",
                                   true);
    }
    checkTargetsExist(pairing.pairs, query);
    checkMaterial(pairing.pairs, run);
    prepareRun(run, query, pairing.pairs);
    importPairs(pairing.pairs, run);
    result.atTC = run.spotTimecode;
    result.ok = true;
}

}  // namespace

void spot(const std::string& requestPath) {
    SpotStop stop;
    SpotResult result;
    {
        const StageOutput output;
        try {
            runSpot(requestPath, result);
        } catch (const SpotFailure& failure) {
            // What was imported before the failure stays counted, with where it is.
            result.ok = false;
            result.error = failure.what();
            if (!failure.keepsWarnings) result.warnings.clear();
        } catch (const std::exception& error) {
            result.ok = false;
            result.error = error.what();
        }
    }
    stop.finish(result);
}

}  // namespace quorvel::ptsl::spot::SpotMode
