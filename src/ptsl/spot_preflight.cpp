/*
 * Predicts what a spot would do, without importing or converting anything. `spotPreflight` reads
 * the request, and `fillPreflight` groups its items, asks Pro Tools for its tracks and maps the
 * items to a spec that is only inspected. Tracks, formats and media files are then compared and
 * the findings printed as one result. A Pro Tools that does not answer is a finding, not a
 * failure.
 */
#include <set>

#include "platform/files.hpp"
#include "ptsl/spot.hpp"
#include "ptsl/spot_inputs.hpp"
#include "ptsl/spot_media.hpp"
#include "ptsl/spot_pairing.hpp"
#include "ptsl/values.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::SpotMode {
namespace {

// Records nothing when the spec has no track of that name, which happens if the mapping renamed
// it, or when Pro Tools gave no format.
void recordFormatMismatch(const std::string& reaperName, const std::string& ptFormat,
                          const std::map<std::string, std::string>& formats, PreflightResult& result) {
    const auto found = formats.find(reaperName);
    if (found == formats.end() || ptFormat.empty() || ptsl::isSameChannelFormat(found->second, ptFormat)) return;
    result.formatMismatches.push_back(reaperName + ": " + found->second + " → " + ptFormat);
}

void fillPreflight(const SpotSpec& request, PreflightResult& result) {
    const bool matchByName = request.matchByName.value_or(false);
    const bool createMissing = request.createMissing.value_or(false);
    result.matchByName = matchByName;

    const ItemGroups grouped = groupItems(request);
    result.videoSkipped = grouped.videoSkipped;
    result.totalTracks = std::ssize(grouped.groups);

    std::vector<PTQuery::Track> selected;
    std::vector<PTQuery::Track> all;
    try {
        const PTQuery query = queryProTools();
        // A refusal takes the same path as a failed query. Both track lists then stay empty, so
        // every REAPER track below ends up as missing or to be created.
        if (!query.ok) throw Error(query.error.value_or(""));
        selected = query.selectedTracks;
        // Without a full track list, matching by name can only search the selected tracks.
        all = query.allTracks.value_or(query.selectedTracks);
        std::vector<std::string> warnings;
        if (auto difference = frameRateDifference(request, query)) warnings.push_back(std::move(*difference));
        if (auto difference = sampleRateDifference(request, query)) warnings.push_back(std::move(*difference));
        if (!warnings.empty()) result.sessionWarning = joined(warnings, "; ");
    } catch (const std::exception&) {
        result.ptReachable = false;
    }

    std::vector<RPPToSpotSpec::SpotTrackInput> inputs;
    for (const ItemGroup& group : grouped.groups) {
        RPPToSpotSpec::SpotTrackInput& input = inputs.emplace_back();
        input.targetName = group.trackName;
        // `front()` always has an item, because `groupItems` adds a group only together with its
        // first item.
        input.trackChunk = group.items.front()->trackChunk;
        for (const SpotSpec::Item* item : group.items) input.itemChunks.push_back(item->itemChunk);
    }
    RPPPreflightReport report;
    // The fixed 48000 Hz does not depend on the session's rate. Only clip counts, track formats
    // and file names are taken from this spec.
    const PTXSessionSpec spec = RPPToSpotSpec::makeThinSpec(inputs, 48000, report, request.reaper.projectDir);
    std::map<std::string, std::string> formats;
    for (const PTXTrackSpec& track : spec.tracks) {
        result.clipCount += std::ssize(track.clips);
        // When several tracks share a name, the format of the first one is kept.
        formats.try_emplace(track.name, track.format);
    }

    for (size_t i = 0; i < grouped.groups.size(); ++i) {
        const std::string& name = grouped.groups[i].trackName;
        const PTQuery::Track* partner = nullptr;
        // By name, the first track that is equal after trimming and lowercasing wins, and two
        // REAPER tracks can get the same partner. Otherwise the order decides: with three REAPER
        // tracks and two selected, the third has no partner.
        if (matchByName) {
            const std::string wanted = comparableName(name);
            const auto found = std::ranges::find_if(
                all, [&](const PTQuery::Track& track) { return comparableName(track.name) == wanted; });
            if (found != all.end()) partner = &*found;
        } else if (i < selected.size()) {
            partner = &selected[i];
        }
        if (partner) {
            result.matched.push_back(name);
            recordFormatMismatch(name, partner->format, formats, result);
        } else {
            (createMissing ? result.willCreate : result.missingInPT).push_back(name);
        }
    }

    std::set<std::string> seen;
    for (const ZelPoolFile& file : spec.poolFiles) {
        const std::string name = lastPathComponent(file.path);
        // Files are told apart by name alone, so files of the same name in different folders count
        // once.
        if (!seen.insert(name).second) continue;
        ++result.totalFiles;
        const std::string extension = lowercaseExtension(name);
        // A name without an extension counts as a file but is not announced as a conversion.
        if (!extension.empty() && !isSpotReadyExtension(extension)) result.conversions.push_back(name);
    }
    result.ok = true;
}

}  // namespace

void spotPreflight(const std::string& requestPath) {
    PreflightResult result;
    try {
        const auto request = readRecord<SpotSpec>(readTextFile(requestPath));
        fillPreflight(request, result);
    } catch (const std::exception& error) {
        // Discards whatever was filled in before the failure, so that the error is not printed
        // beside half a result.
        result = PreflightResult();
        result.error = error.what();
    }
    printPreflightResult(result);
}

}  // namespace quorvel::SpotMode
