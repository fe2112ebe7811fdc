/*
 * Carries one spot from its request file to a single printed result. The request, the state of Pro
 * Tools, the track pairs and the anchor time are settled first; then the preset is written and the
 * imports run, into existing tracks before new ones. A SpotRun collects what the imports need
 * along the way, so it must be filled before importGroup is called. A step that fails throws, and
 * spot makes the failing result from it.
 */
#include "ptsl/spot.hpp"

#include <fmt/core.h>

#include <cmath>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "ptsl/private_folder.hpp"
#include "ptsl/session_queries.hpp"
#include "ptsl/spot_import.hpp"
#include "ptsl/spot_pairing.hpp"
#include "ptsl/spot_time.hpp"
#include "support/paths.hpp"

namespace quorvel::SpotMode {
namespace {

constexpr std::string_view fullDayLength = "24:00:00:00";

/// Ends a spot: one line with `ok` false and none of the counts.
class SpotFailure : public Error {
public:
    // `keepsWarnings` is false for the failures thrown before runSpot adds its first warning, and
    // true from the pairing on, where the warnings may help to explain the failure.
    SpotFailure(std::string message, bool keepsWarnings) : Error(std::move(message)), keepsWarnings(keepsWarnings) {}
    bool keepsWarnings;
};

void runSpot(const std::string& requestPath, SpotResult& result) {
    printStage("Reading selection…");
    // The lambda lets the request be initialised from inside a try. It is not const, because
    // matching by name changes its mode below.
    SpotSpec request = [&] {
        try {
            return readRecord<SpotSpec>(readTextFile(requestPath));
        } catch (const Error& error) {
            throw SpotFailure(error.what(), false);
        }
    }();
    const bool matchByName = request.matchByName.value_or(false);
    // Overrides the mode the request file gave, and must do so before the pairing and the anchor
    // are worked out from the request.
    if (matchByName) request.mode = "sync";

    printStage("Querying Pro Tools…");
    const PTQuery query = [&] {
        try {
            return queryProTools();
        } catch (const Error& error) {
            throw SpotFailure(error.what(), false);
        }
    }();
    if (!query.ok) throw SpotFailure(query.error.value_or("PT query failed"), false);
    // Matching by name finds its targets without a selection, and creating missing tracks makes
    // them, so a selection is demanded just when neither is on.
    if (!matchByName && query.selectedTracks.empty() && !request.createMissing.value_or(false)) {
        throw SpotFailure(
            "No track selected in Pro Tools — select a target track, or turn on “Create missing PT tracks”.", false);
    }

    SpotRun run{.request = request, .result = result};
    // Each rate falls back on its own: a query that gives 25 fps but no drop-frame flag is joined
    // with the flag of the request.
    run.sampleRate = query.sampleRate.value_or(48000);
    run.rate = timecodeRate(query.fps.value_or(request.reaper.fps), query.dropFrame.value_or(request.reaper.dropFrame));
    // Differing rates do not stop the spot; they are told in the result.
    if (auto difference = frameRateDifference(request, query)) {
        result.warnings.push_back("Frame-rate mismatch: " + *difference +
                                  " — clips placed by time; TC may not match frame-for-frame.");
    }
    if (auto difference = sampleRateDifference(request, query)) {
        result.warnings.push_back("Sample-rate mismatch: " + *difference + " — material may be sample-rate-converted.");
    }

    Pairing pairing = pairTracks(request, query);
    // Moved over before the check for empty pairs, so that the failure thrown there still carries
    // what the pairing had to say.
    std::ranges::move(pairing.warnings, std::back_inserter(result.warnings));
    const std::vector<Pair>& pairs = pairing.pairs;
    if (pairs.empty()) {
        throw SpotFailure(matchByName ? "No Reaper tracks matched a PT track by name."
                                      : "Nothing to spot (no Reaper/PT track pairing).",
                          true);
    }
    const SpotAnchor anchor = spotAnchor(request, query, run.sampleRate, run.rate);
    run.offsetSamples = anchor.offsetSamples;
    run.spotTimecode = anchor.timecode;
    run.sessionStart = anchor.sessionStart;

    // The folder and the preset come before the imports, so a folder that is refused ends the spot
    // with nothing imported.
    try {
        run.folder = privateTemporaryFolder();
        run.presetFile = joinPath(run.folder, "pt_spot.ptpreset");
        writeFileAtomically(run.presetFile, SpotPresetOptions::presetData(request.spotOptions.optionIDs()));
    } catch (const Error& error) {
        throw SpotFailure(error.what(), true);
    }
    // The variable's presence counts, not its value: "0" turns the dry run on just as "1" does.
    run.dryRun = environmentVariable("PT_SPOT_DRYRUN").has_value();

    // A length that does not read counts as a whole day, so that the material never lands on the session's start.
    const std::string length = ptsl::querySessionLength().value_or(std::string(fullDayLength));
    run.sessionLengthFrames =
        framesFromTimecode(length, run.rate).value_or(*framesFromTimecode(fullDayLength, run.rate));

    // Holds the existing tracks first and the new ones after them. With pairs 0 and 2 existing and
    // pair 1 new, the order here is 0, 2, 1, and the sort below makes it 0, 1, 2.
    std::vector<ImportedTrack> imported;
    try {
        if (const PairGroup existing = collect(pairs, false); !existing.inputs.empty()) {
            imported = importGroup(existing, "MT_MatchTracks", true, run);
        }
        if (const PairGroup created = collect(pairs, true); !created.inputs.empty()) {
            const std::vector<ImportedTrack> made = importGroup(created, "MT_ImportAsNewTrack", false, run);
            // Counts the tracks that the import gave back, not the pairs that asked for a new one.
            result.newTracks = std::ssize(made);
            if (!made.empty()) {
                result.warnings.push_back(fmt::format(
                    "{} new track(s) created without output routing — assign their output bus in Pro Tools.",
                    result.newTracks));
            }
            imported.insert(imported.end(), made.begin(), made.end());
        }
    } catch (const Error& error) {
        throw SpotFailure(error.what(), true);
    }
    // In the order of the pairs; the imports of one pair come out in the order of its tracks.
    std::ranges::stable_sort(imported, {}, &ImportedTrack::pair);
    for (const ImportedTrack& track : imported) result.targetTracks.push_back(track.name);
    result.atTC = run.spotTimecode;
    result.ok = true;
}

}  // namespace

void spot(const std::string& requestPath) {
    SpotResult result;
    try {
        runSpot(requestPath, result);
    } catch (const SpotFailure& failure) {
        // Starts from a fresh result, so that counts and track names gathered before the failure
        // are not printed.
        SpotResult failed{.ok = false, .error = failure.what()};
        if (failure.keepsWarnings) failed.warnings = std::move(result.warnings);
        result = std::move(failed);
    } catch (const std::exception& error) {
        // The new result is complete before it replaces the old one, so the warnings can be moved
        // out of the very object that is assigned.
        result = SpotResult{.ok = false, .warnings = std::move(result.warnings), .error = error.what()};
    }
    printSpotResult(result);
}

}  // namespace quorvel::SpotMode
