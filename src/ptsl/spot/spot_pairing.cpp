/*
 * Pairs the tracks of a spot request with Pro Tools tracks and checks the material they would
 * bring along. Items are first grouped by track, each group then gets an existing target, a new
 * one or none, and the pairs are split by kind of target, since existing and new tracks are
 * imported apart. Each kind is mapped to a small session that remembers which input every track
 * came from. These steps refer to one another by index, so the order of pairs, inputs and owners
 * must not change between them. Groups also point into the request, which must outlive them.
 */
#include "ptsl/spot/spot_pairing.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "media/audio_info.hpp"
#include "media/transcode.hpp"
#include "platform/files.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/spot_inputs.hpp"
#include "ptsl/spot/spot_media.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::ptsl::spot::SpotMode {
using namespace client;

ItemGroups groupItems(const SpotSpec& request) {
    ItemGroups result;
    // The keys view the names inside the request, so no name is copied for the lookup.
    std::map<std::string_view, size_t> groupIndex;
    for (const SpotSpec::Item& item : request.reaper.items) {
        if (isVideoItem(item.itemChunk)) {
            ++result.videoSkipped;
            continue;
        }
        // Left out before the mapping, which would split a track of audio and MIDI into tracks of other names.
        if (isMIDIItem(item.itemChunk)) {
            ++result.midiSkipped;
            continue;
        }
        // The index is used only if the name is new. For tracks A, B, A the third item finds index
        // 0 and joins the first group, so groups keep the order of first appearance. Names are
        // compared exactly here, case and spaces included.
        const auto [found, isNew] = groupIndex.try_emplace(item.trackName, result.groups.size());
        if (isNew) result.groups.push_back({item.trackName, {}});
        result.groups[found->second].items.push_back(&item);
    }
    return result;
}

Pairing pairTracks(const SpotSpec& request, const PTQuery& query) {
    const bool matchByName = request.matchByName.value_or(false);
    const bool createMissing = request.createMissing.value_or(false);
    const ItemGroups grouped = groupItems(request);
    Pairing pairing;
    if (grouped.videoSkipped > 0) {
        pairing.warnings.push_back(skippedItemsWarning(grouped.videoSkipped, "video"));
    }
    if (grouped.midiSkipped > 0) pairing.warnings.push_back(skippedItemsWarning(grouped.midiSkipped, "MIDI"));
    // Used for matching by name only; pairing by selection reads the selected tracks directly.
    const auto& all = query.allTracks ? *query.allTracks : query.selectedTracks;

    // Without matching by name, the k-th group takes the k-th selected track. A track with nothing
    // but MIDI or video items forms no group and uses up no selected track: if A is all MIDI and B
    // has audio, B takes the first selected one.
    for (size_t k = 0; k < grouped.groups.size(); ++k) {
        const ItemGroup& group = grouped.groups[k];
        const std::string& name = group.trackName;
        const PTQuery::Track* target = nullptr;
        if (matchByName) {
            const std::string wanted = comparableName(name);
            const auto found = std::ranges::find_if(
                all, [&](const PTQuery::Track& track) { return comparableName(track.name) == wanted; });
            if (found != all.end()) {
                // Points into the query, which stays unchanged for the whole loop. If several
                // tracks compare equal, the first wins.
                target = &*found;
            } else {
                pairing.warnings.push_back("No PT track named '" + name + "' — " +
                                           (createMissing ? "will be created." : "skipped."));
            }
        } else if (k < query.selectedTracks.size()) {
            target = &query.selectedTracks[k];
        } else {
            pairing.warnings.push_back(createMissing ? "No selected PT track for '" + name + "' — will be created."
                                                     : "Reaper track '" + name +
                                                           "' has no matching selected PT track — skipped.");
        }
        // The warning has been added above; without a target a group either ends here or goes on
        // as a track to be created.
        if (!target && !createMissing) {
            pairing.skipped.push_back(name);
            continue;
        }

        Pair& pair = pairing.pairs.emplace_back();
        pair.reaperName = name;
        // An existing target keeps Pro Tools' exact spelling, because landingTarget later compares
        // names exactly. Only a name for a new track is trimmed.
        pair.input.targetName = target ? target->name : trimmedName(name);
        // A group is created together with its first item, so front() exists. That item's track
        // chunk stands for the whole group.
        pair.input.trackChunk = group.items.front()->trackChunk;
        for (const SpotSpec::Item* item : group.items) pair.input.itemChunks.push_back(item->itemChunk);
        pair.targetFormat = target ? target->format : "";
        pair.isNew = !target;
    }
    return pairing;
}

// Position i in each of the four lists describes the same pair, and the index list leads back to
// the full pairing, where the REAPER name is kept.
PairGroup collect(const std::vector<Pair>& pairs, bool isNew) {
    PairGroup group;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].isNew != isNew) continue;
        group.pairs.push_back(i);
        group.inputs.push_back(pairs[i].input);
        group.targetNames.push_back(pairs[i].input.targetName);
        group.targetFormats.push_back(pairs[i].targetFormat);
    }
    return group;
}

std::vector<std::string> GroupSession::removeTracksWithoutClips() {
    std::vector<std::string> removed;
    // Runs backwards so that an erase does not shift the indexes still to be visited; inserting at
    // the front puts the names back in track order. Tracks and owners are erased together, because
    // owners[i] must go on describing tracks[i].
    for (size_t i = spec.tracks.size(); i-- > 0;) {
        if (!spec.tracks[i].clips.empty()) continue;
        removed.insert(removed.begin(), spec.tracks[i].name.str());
        spec.tracks.erase(spec.tracks.begin() + static_cast<std::ptrdiff_t>(i));
        owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return removed;
}

GroupSession makeGroupSession(const PairGroup& group, int64_t sampleRate, RPPPreflightReport& report,
                              const std::optional<std::string>& projectDir) {
    GroupSession session{.spec = RPPToSpotSpec::makeThinSpec(group.inputs, sampleRate, report, projectDir)};
    // Each input makes as many tracks on its own as beside the others, and they come in the order of the inputs.
    for (size_t i = 0; i < group.inputs.size(); ++i) {
        RPPPreflightReport unused;
        // Mapping one input alone tells how many tracks it contributes. If the first input splits
        // into two and the second gives one, the owners become 0, 0, 1. The notes of these extra
        // runs go to a throwaway report, or each would appear twice.
        const size_t count =
            RPPToSpotSpec::makeThinSpec({group.inputs[i]}, sampleRate, unused, projectDir).tracks.size();
        session.owners.insert(session.owners.end(), count, i);
    }
    if (session.owners.size() != session.spec.tracks.size()) {
        // Not expected; then a track belongs to the input of its name, or to the one before it.
        session.owners.clear();
        for (const PTXTrackSpec& track : session.spec.tracks) {
            const auto target = landingTarget(track, group);
            // A first track that matches no name falls to input 0, as there is no earlier owner to
            // repeat.
            session.owners.push_back(target ? *target : session.owners.empty() ? 0 : session.owners.back());
        }
    }
    return session;
}

std::string materialPath(const std::string& path, const std::optional<std::string>& projectDir) {
    // With no project folder, a relative path is returned as it came.
    if (!projectDir || projectDir->empty() || isAbsolutePath(path)) return path;
    return joinPath(*projectDir, path);
}

namespace {

/// Why a file that is there holds no audio that Pro Tools could import, or nothing when it may hold some. A file of a
/// type that is converted first is judged by its conversion, and so is one whose samples only a decoder reads.
std::optional<std::string> whyNotAudio(const std::string& path) {
    if (isDirectory(path)) return "it is a folder";
    // Asked before the extension, so that an empty file is reported even if its type would be
    // converted first.
    if (fileSize(path) == 0) return "it is empty";
    const std::string extension = lowercaseExtension(lastPathComponent(path));
    // A file without an extension goes on to the header check, since it is imported without
    // conversion.
    if (!extension.empty() && !isSpotReadyExtension(extension)) return std::nullopt;
    try {
        const PTXAudioFileInfo info = readAudioHeader(path);
        if (info.frameCount < 1 || info.channels < 1) return "its header gives no sample frames";
    } catch (const Error& error) {
        // A header that does not read is no fault yet if a decoder can read the samples; such a
        // file is converted first.
        if (AudioTranscode::isAudioForFFmpegOnly(path)) return std::nullopt;
        return error.what();
    }
    return std::nullopt;
}

}  // namespace

MaterialFaults findMaterialFaults(const std::vector<Pair>& pairs, int64_t sampleRate,
                                  const std::optional<std::string>& projectDir) {
    MaterialFaults faults;
    std::set<std::string> seen;
    // Goes through the pairs with existing targets, then those to be created, grouped as the
    // mapping takes them.
    for (const bool isNew : {false, true}) {
        const PairGroup group = collect(pairs, isNew);
        if (group.inputs.empty()) continue;
        RPPPreflightReport unused;
        const GroupSession session = makeGroupSession(group, sampleRate, unused, projectDir);
        for (const ZelPoolFile& file : session.spec.poolFiles) {
            const std::string path = materialPath(file.path, projectDir);
            // Compares resolved paths across both groups, so a file used by several tracks is
            // examined and reported once.
            if (!seen.insert(path).second) continue;
            if (!fileExists(path)) {
                faults.missing.push_back(path);
            } else if (const auto why = whyNotAudio(path)) {
                // Each file lands in one list at most: the check for a cut-short file is reached
                // only if the file exists and no reason against it was found.
                faults.notAudio.push_back(fmt::format("{} ({})", path, *why));
            } else if (auto cutShort = cutShortWarning(path)) {
                faults.cutShort.push_back(std::move(*cutShort));
            }
        }
    }
    return faults;
}

// Builds one clause for each kind of fault, for example "the material file a.wav was not found;
// the material files b.wav (it is empty), c (it is a folder) hold no audio". Files that are merely
// cut short do not lead to a refusal.
std::optional<std::string> materialRefusal(const MaterialFaults& faults) {
    std::vector<std::string> clauses;
    const auto one = [](const std::vector<std::string>& files) { return files.size() == 1; };
    if (!faults.missing.empty()) {
        clauses.push_back(fmt::format("the material file{} {} {} not found", one(faults.missing) ? "" : "s",
                                      joined(faults.missing, ", "), one(faults.missing) ? "was" : "were"));
    }
    if (!faults.notAudio.empty()) {
        clauses.push_back(fmt::format("the material file{} {} hold{} no audio", one(faults.notAudio) ? "" : "s",
                                      joined(faults.notAudio, ", "), one(faults.notAudio) ? "s" : ""));
    }
    if (clauses.empty()) return std::nullopt;
    return fmt::format("Not spotted: {} — nothing was imported.", joined(clauses, "; "));
}

// Compares exactly, unlike the pairing by name, so a track that the mapping renamed finds no
// target unless its new name is in the list. The index counts within the group, not within the
// whole pairing.
std::optional<size_t> landingTarget(const PTXTrackSpec& track, const PairGroup& group) {
    const auto found = std::ranges::find(group.targetNames, track.name);
    if (found == group.targetNames.end()) return std::nullopt;
    return static_cast<size_t>(found - group.targetNames.begin());
}

bool differsFromTarget(const PTXTrackSpec& track, const PairGroup& group, size_t target) {
    // The index must come from the same group, or at() throws. A track still to be created has an
    // empty format and so never counts as different.
    const std::string& format = group.targetFormats.at(target);
    return !format.empty() && !ptsl::client::isSameChannelFormat(format, track.format);
}

std::string trimmedName(std::string_view name) { return std::string(trimmed(name)); }

// " Kick " and "kick" both become "kick" and therefore match.
std::string comparableName(std::string_view name) { return lowercased(trimmed(name)); }

std::optional<std::string> frameRateDifference(const SpotSpec& request, const PTQuery& query) {
    // Written with negations so that a rate that is not a number also yields nothing. 23.976
    // against 24 differs by 0.024 and is reported; 29.97 against 29.97003 is not.
    if (!query.fps || !(*query.fps > 0) || !(std::abs(*query.fps - request.reaper.fps) > 0.01)) return std::nullopt;
    return "Reaper " + fpsText(request.reaper.fps) + " ≠ Pro Tools " + fpsText(*query.fps);
}

std::optional<std::string> sampleRateDifference(const SpotSpec& request, const PTQuery& query) {
    const auto reaper = request.reaper.sampleRate;
    const auto session = query.sampleRate;
    // A difference of 1 Hz, such as 44100 against 44101, passes as equal; a rate below 1 counts as
    // unknown.
    if (!reaper || !session || *reaper < 1 || *session < 1 || std::abs(*reaper - *session) < 2) return std::nullopt;
    return fmt::format("Reaper {} Hz ≠ Pro Tools {} Hz", *reaper, *session);
}

}  // namespace quorvel::ptsl::spot::SpotMode
