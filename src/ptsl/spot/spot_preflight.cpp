/*
 * Predicts what a spot would do and prints the outcome as a single result. The request is read and
 * checked, Pro Tools is asked for its session, and the tracks are paired and mapped by the same
 * functions that the spot uses. The mapped pool files then feed the checks for missing,
 * undecodable and convertible material. If the session query fails, the prediction goes on with an
 * empty session, whereas a failure elsewhere discards everything gathered and leaves only an
 * error.
 */
#include <fmt/core.h>
#include <unistd.h>

#include <set>

#include "platform/files.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_inputs.hpp"
#include "ptsl/spot/spot_media.hpp"
#include "ptsl/spot/spot_pairing.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

/// What a spot of a group would put where, by the same pairing and mapping as the spot.
void predictGroup(const Pairing& pairing, bool isNew, int64_t sampleRate, const SpotSpec& request,
                  PreflightResult& result, std::vector<ZelPoolFile>& poolFiles) {
    const PairGroup group = collect(pairing.pairs, isNew);
    if (group.inputs.empty()) return;
    RPPPreflightReport report;
    GroupSession session = makeGroupSession(group, sampleRate, report, request.reaper.projectDir);
    // The pool can be moved out here because the rest of the function reads only tracks and
    // owners.
    std::ranges::move(session.spec.poolFiles, std::back_inserter(poolFiles));

    // Collected before tracks without clips are removed, so a split lists every track that the
    // mapping made from an input.
    std::vector<std::vector<std::string>> made(group.inputs.size());
    for (size_t i = 0; i < session.spec.tracks.size(); ++i)
        made[session.owners[i]].push_back(session.spec.tracks[i].name.str());
    for (size_t k = 0; k < group.inputs.size(); ++k) {
        if (made[k].size() >= 2)
            result.split.push_back(pairing.pairs[group.pairs[k]].reaperName + " → " + joined(made[k], ", "));
    }

    // One flag for each input, so that a REAPER track split into several is still named once in
    // the result.
    std::vector<bool> lands(group.inputs.size());
    session.removeTracksWithoutClips();
    for (size_t i = 0; i < session.spec.tracks.size(); ++i) {
        const PTXTrackSpec& track = session.spec.tracks[i];
        const size_t k = session.owners[i];
        result.clipCount += std::ssize(track.clips);
        if (isNew) {
            lands[k] = true;
        } else if (const auto target = landingTarget(track, group)) {
            lands[k] = true;
            // The REAPER name comes from the input that owns the track, the format from the target
            // whose name it bears; the two indexes may differ.
            if (differsFromTarget(track, group, *target)) {
                result.formatMismatches.push_back(pairing.pairs[group.pairs[k]].reaperName + ": " + track.format +
                                                  " → " + group.targetFormats[*target]);
            }
        } else {
            result.unmatchedTracks.push_back(track.name.str());
        }
    }
    for (size_t k = 0; k < group.inputs.size(); ++k) {
        if (lands[k]) (isNew ? result.willCreate : result.matched).push_back(pairing.pairs[group.pairs[k]].reaperName);
    }
}

/// The files that a spot would convert and that do not decode, "<path> (<why>)": converted as the spot converts
/// them, into a folder of this run's own that is removed again.
std::vector<std::string> undecodableFiles(const std::vector<ZelPoolFile>& poolFiles, int64_t sampleRate,
                                          const std::optional<std::string>& projectDir) {
    PTXSessionSpec spec;
    spec.sampleRate = sampleRate;
    std::set<std::string> seen;
    for (const ZelPoolFile& file : poolFiles) {
        const std::string path = materialPath(file.path, projectDir);
        if (seen.insert(path).second) spec.poolFiles.push_back({.path = path});
    }
    // The conversion empties its folder before it starts, so the process number keeps two runs at
    // the same time from deleting each other's copies.
    const std::string folder = joinPath(privateTemporaryFolder(), fmt::format("pt_preflight_conv-{}", ::getpid()));
    MediaConversion conversion = convertIncompatibleMedia(spec, folder);
    // Only the failure texts are needed, so the copies go at once.
    removeAll(folder);
    return std::move(conversion.failures);
}

void fillPreflight(const SpotSpec& request, PreflightResult& result) {
    result.matchByName = request.matchByName.value_or(false);

    PTQuery query;
    try {
        query = queryProTools();
        // Joins the path of a query that throws, so both end in the handler below.
        if (!query.ok) throw Error(query.error.value_or("the session query gave no reason"));
        std::vector<std::string> warnings;
        if (auto difference = frameRateDifference(request, query)) warnings.push_back(std::move(*difference));
        if (auto difference = sampleRateDifference(request, query)) warnings.push_back(std::move(*difference));
        if (!warnings.empty()) result.sessionWarning = joined(warnings, "; ");
    } catch (const std::exception& error) {
        result.ptReachable = false;
        result.ptError = fmt::format(
            "Pro Tools' session could not be queried ({}); the tracks are paired as if it held none", error.what());
        // Drops whatever was filled in before the failure. With no tracks listed, every REAPER
        // track becomes either one to create or one without a target, depending on the request.
        query = PTQuery();
    }

    const Pairing pairing = pairTracks(request, query);
    const ItemGroups grouped = groupItems(request);
    result.videoSkipped = grouped.videoSkipped;
    result.midiSkipped = grouped.midiSkipped;
    // Every group ends up either paired or skipped, so the sum counts the REAPER tracks with audio
    // items; a track holding only MIDI or video is not in it.
    result.totalTracks = std::ssize(pairing.pairs) + std::ssize(pairing.skipped);
    result.missingInPT = pairing.skipped;

    // The pairs keep the order of the request's tracks within each list.
    std::vector<ZelPoolFile> poolFiles;
    // Without a rate from the session, mapping and conversion checks assume the default one.
    const int64_t sampleRate = query.sampleRate.value_or(defaultSampleRate);
    predictGroup(pairing, false, sampleRate, request, result, poolFiles);
    predictGroup(pairing, true, sampleRate, request, result, poolFiles);
    MaterialFaults faults = findMaterialFaults(pairing.pairs, sampleRate, request.reaper.projectDir);
    result.missingFiles = std::move(faults.missing);
    result.notAudioFiles = std::move(faults.notAudio);
    result.cutShortFiles = std::move(faults.cutShort);
    // Has to follow the assignment of notAudioFiles above, which would otherwise overwrite these
    // entries.
    std::ranges::move(undecodableFiles(poolFiles, sampleRate, request.reaper.projectDir),
                      std::back_inserter(result.notAudioFiles));

    std::set<std::string> seen;
    for (const ZelPoolFile& file : poolFiles) {
        const std::string name = lastPathComponent(file.path);
        if (!seen.insert(name).second) continue;
        ++result.totalFiles;
        // Pool paths may be relative to the REAPER project, so the path is resolved before the
        // file is looked up.
        if (needsConversion(materialPath(file.path, request.reaper.projectDir), sampleRate)) {
            result.conversions.push_back(name);
        }
    }
    result.ok = true;
}

}  // namespace

void spotPreflight(const std::string& requestPath) {
    PreflightResult result;
    try {
        const auto request = readRecord<SpotSpec>(readTextFile(requestPath));
        // Thrown so that a refused request takes the same way out as one that cannot be read.
        if (const auto refused = refusedModes(request)) throw Error(*refused);
        fillPreflight(request, result);
    } catch (const std::exception& error) {
        // The request, or what it asks for, is refused.
        result = PreflightResult();
        result.error = fmt::format("--spot-preflight: {}", error.what());
    }
    // Reached on success and failure alike, so the caller gets a result in both cases.
    printPreflightResult(result);
}

}  // namespace quorvel::ptsl::spot::SpotMode
