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
    SpotFailure(std::string message, bool keepsWarnings) : Error(std::move(message)), keepsWarnings(keepsWarnings) {}
    bool keepsWarnings;
};

struct Pair {
    RPPToSpotSpec::SpotTrackInput input;
    std::string format;
    bool isNew = false;
};

std::vector<Pair> pairTracks(const SpotSpec& request, const PTQuery& query, bool matchByName, SpotResult& result) {
    const bool createMissing = request.createMissing.value_or(false);
    const ItemGroups grouped = groupItems(request);
    if (grouped.videoSkipped > 0) {
        result.warnings.push_back(fmt::format("{} video clip(s) skipped — audio only for now.", grouped.videoSkipped));
    }
    const std::vector<PTQuery::Track> noTracks;
    const auto& all = query.allTracks ? *query.allTracks : noTracks;

    std::vector<Pair> pairs;
    for (size_t k = 0; k < grouped.groups.size(); ++k) {
        const ItemGroup& group = grouped.groups[k];
        const std::string& name = group.trackName;
        const PTQuery::Track* target = nullptr;
        if (matchByName) {
            const std::string wanted = comparableName(name);
            const auto found = std::ranges::find_if(
                all, [&](const PTQuery::Track& track) { return comparableName(track.name) == wanted; });
            if (found != all.end()) {
                target = &*found;
            } else {
                result.warnings.push_back("No PT track named '" + name + "' — " +
                                          (createMissing ? "will be created." : "skipped."));
                if (!createMissing) continue;
            }
        } else if (k < query.selectedTracks.size()) {
            target = &query.selectedTracks[k];
        } else if (createMissing) {
            result.warnings.push_back("No selected PT track for '" + name + "' — will be created.");
        } else {
            result.warnings.push_back("Reaper track '" + name + "' has no matching selected PT track — skipped.");
            continue;
        }

        Pair& pair = pairs.emplace_back();
        pair.input.targetName = target ? target->name : trimmedName(name);
        pair.input.trackChunk = group.items.front()->trackChunk;
        for (const SpotSpec::Item* item : group.items) pair.input.itemChunks.push_back(item->itemChunk);
        pair.format = target ? target->format : "";
        pair.isNew = !target;
    }
    return pairs;
}

PairGroup collect(const std::vector<Pair>& pairs, bool isNew) {
    PairGroup group;
    for (const Pair& pair : pairs) {
        if (pair.isNew != isNew) continue;
        group.inputs.push_back(pair.input);
        group.targetNames.push_back(pair.input.targetName);
        group.targetFormats.push_back(pair.format);
    }
    return group;
}

void runSpot(const std::string& requestPath, SpotResult& result) {
    printStage("Reading selection…");
    SpotSpec request = [&] {
        try {
            return readRecord<SpotSpec>(readTextFile(requestPath));
        } catch (const Error& error) {
            throw SpotFailure(error.what(), false);
        }
    }();
    const bool matchByName = request.matchByName.value_or(false);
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
    if (!matchByName && query.selectedTracks.empty() && !request.createMissing.value_or(false)) {
        throw SpotFailure(
            "No track selected in Pro Tools — select a target track, or turn on “Create missing PT tracks”.", false);
    }

    SpotRun run{.request = request, .result = result};
    run.sampleRate = query.sampleRate.value_or(48000);
    run.dropFrame = query.dropFrame.value_or(request.reaper.dropFrame);
    run.fps = query.fps.value_or(request.reaper.fps);
    if (auto difference = frameRateDifference(request, query)) {
        result.warnings.push_back("Frame-rate mismatch: " + *difference +
                                  " — clips placed by time; TC may not match frame-for-frame.");
    }
    if (auto difference = sampleRateDifference(request, query)) {
        result.warnings.push_back("Sample-rate mismatch: " + *difference + " — material may be sample-rate-converted.");
    }

    const std::vector<Pair> pairs = pairTracks(request, query, matchByName, result);
    if (pairs.empty()) {
        throw SpotFailure(matchByName ? "No Reaper tracks matched a PT track by name."
                                      : "Nothing to spot (no Reaper/PT track pairing).",
                          true);
    }
    for (const Pair& pair : pairs) result.targetTracks.push_back(pair.input.targetName);

    const SpotAnchor anchor = spotAnchor(request, query, run.sampleRate, run.fps);
    run.offsetSamples = anchor.offsetSamples;
    run.spotTimecode = anchor.timecode;
    run.sessionStart = anchor.sessionStart;

    try {
        run.folder = privateTemporaryFolder();
        run.presetFile = joinPath(run.folder, "pt_spot.ptpreset");
        writeFileAtomically(run.presetFile, SpotPresetOptions::presetData(request.spotOptions.optionIDs()));
    } catch (const Error& error) {
        throw SpotFailure(error.what(), true);
    }
    run.dryRun = environmentVariable("PT_SPOT_DRYRUN").has_value();

    // A length that does not read counts as a whole day, so that the material never lands on the session's start.
    const std::string length = ptsl::querySessionLength().value_or(std::string(fullDayLength));
    run.sessionLengthFrames = framesFromTimecode(length, run.fps).value_or(*framesFromTimecode(fullDayLength, run.fps));

    try {
        if (const PairGroup existing = collect(pairs, false); !existing.inputs.empty()) {
            importGroup(existing, "MT_MatchTracks", true, run);
        }
        if (const PairGroup created = collect(pairs, true); !created.inputs.empty()) {
            importGroup(created, "MT_ImportAsNewTrack", false, run);
            result.newTracks = std::ssize(created.inputs);
            result.warnings.push_back(
                fmt::format("{} new track(s) created without output routing — assign their output bus in Pro Tools.",
                            result.newTracks));
        }
    } catch (const Error& error) {
        throw SpotFailure(error.what(), true);
    }
    result.atTC = run.spotTimecode;
    result.ok = true;
}

}  // namespace

void spot(const std::string& requestPath) {
    SpotResult result;
    try {
        runSpot(requestPath, result);
    } catch (const SpotFailure& failure) {
        SpotResult failed{.ok = false, .error = failure.what()};
        if (failure.keepsWarnings) failed.warnings = std::move(result.warnings);
        result = std::move(failed);
    } catch (const std::exception& error) {
        result = SpotResult{.ok = false, .warnings = std::move(result.warnings), .error = error.what()};
    }
    printSpotResult(result);
}

}  // namespace quorvel::SpotMode
