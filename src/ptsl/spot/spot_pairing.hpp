#pragma once

#include <string>
#include <vector>

#include "model/report.hpp"
#include "model/session_spec.hpp"
#include "ptsl/spot/spot_inputs.hpp"
#include "ptsl/spot/spot_records.hpp"

// What the spot commands share between reading a request and importing it.

namespace quorvel::ptsl::spot::SpotMode {

/// The items of one REAPER track, in the order of the request.
struct ItemGroup {
    std::string trackName;
    std::vector<const SpotSpec::Item*> items;
};

/// The request's audio items by track, tracks in order of first appearance; video and MIDI items are only counted.
struct ItemGroups {
    std::vector<ItemGroup> groups;
    int64_t videoSkipped = 0;
    int64_t midiSkipped = 0;
};
ItemGroups groupItems(const SpotSpec& request);

/// A REAPER track and the Pro Tools track it goes to.
struct Pair {
    std::string reaperName;               ///< As the request gives it.
    RPPToSpotSpec::SpotTrackInput input;  ///< Named as its target.
    std::string targetFormat;             ///< Empty for a track still to be created.
    bool isNew = false;
};

/// How the REAPER tracks of a request pair with Pro Tools tracks, by name or by selection.
struct Pairing {
    std::vector<Pair> pairs;            ///< In the order of the request's tracks.
    std::vector<std::string> skipped;   ///< The REAPER names without a target, when none is to be created.
    std::vector<std::string> warnings;  ///< The video and MIDI items left out, then each track without a target.
};
/// `query` lists the session's tracks, all of them or, when it lacks that list, the selected ones; a query that says
/// nothing pairs every track with a track to be created.
Pairing pairTracks(const SpotSpec& request, const PTQuery& query);

/// The pairs that go to one kind of target, existing or new, as one import takes them.
struct PairGroup {
    std::vector<size_t> pairs;  ///< Indexes into the pairing.
    std::vector<RPPToSpotSpec::SpotTrackInput> inputs;
    std::vector<std::string> targetNames;
    std::vector<std::string> targetFormats;
};
PairGroup collect(const std::vector<Pair>& pairs, bool isNew);

/// The thin session of a group, with the input that each of its tracks came from: the mapping splits a track of
/// mixed formats into several and renames a track whose name is taken.
struct GroupSession {
    PTXSessionSpec spec;
    std::vector<size_t> owners;  ///< For each track of the spec, its input's index in the group.

    /// Removes the tracks that hold no clip, and their owners; the names of those removed.
    std::vector<std::string> removeTracksWithoutClips();
};
GroupSession makeGroupSession(const PairGroup& group, int64_t sampleRate, RPPPreflightReport& report,
                              const std::optional<std::string>& projectDir);

/// A pool file's path, taken from the REAPER project's folder when it is relative.
std::string materialPath(const std::string& path, const std::optional<std::string>& projectDir);

/// The files that the material of the pairs plays and that a spot of it would import as clips without audio, each
/// once, in the order of the pairs.
struct MaterialFaults {
    std::vector<std::string> missing;   ///< Not there.
    std::vector<std::string> notAudio;  ///< There, but holding no audio: "<path> (<why>)".
    std::vector<std::string> cutShort;  ///< Holding less than their headers claim, which plays as far as it goes.
};
MaterialFaults findMaterialFaults(const std::vector<Pair>& pairs, int64_t sampleRate,
                                  const std::optional<std::string>& projectDir);

/// "Not spotted: the material file … was not found — nothing was imported.", naming every fault; nothing when there
/// is none.
std::optional<std::string> materialRefusal(const MaterialFaults& faults);

/// The index of the group's target that a thin track lands on, matched by name as Pro Tools matches it; nothing for
/// a track that matches none.
std::optional<size_t> landingTarget(const PTXTrackSpec& track, const PairGroup& group);

/// Whether a thin track's format differs from that of the target it lands on, as far as that is known.
bool differsFromTarget(const PTXTrackSpec& track, const PairGroup& group, size_t target);

/// A name as the pairing by name compares it: trimmed and in lower case.
std::string comparableName(std::string_view name);

/// A track's name trimmed of white space and line breaks.
std::string trimmedName(std::string_view name);

/// "Reaper 24 fps ≠ Pro Tools 25 fps", when the session's rate differs from REAPER's by more than 0.01.
std::optional<std::string> frameRateDifference(const SpotSpec& request, const PTQuery& query);

/// "Reaper 44100 Hz ≠ Pro Tools 48000 Hz", when both rates are known and differ by 2 or more.
std::optional<std::string> sampleRateDifference(const SpotSpec& request, const PTQuery& query);

}  // namespace quorvel::ptsl::spot::SpotMode
