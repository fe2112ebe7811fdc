#pragma once

#include <optional>
#include <string>

#include "model/session_spec.hpp"
#include "model/zel_session.hpp"

namespace quorvel::ui {

/// The fraction that a text such as "Merging audio files (3/12, 1/4)..." gives: the first count, done over total.
/// Empty without a count or with a total of 0.
std::optional<double> progressFraction(const std::string& text);

/// What a written project holds, counted in it, and the tracks of the session that it left out.
struct WrittenTracks {
    size_t written = 0;
    size_t skipped = 0;          ///< By the options.
    size_t unlisted = 0;         ///< Not in the session's track list.
    size_t items = 0;            ///< One for all the channels of a clip.
    size_t fades = 0;            ///< Fades of items that have a length: a crossfade is one on each side.
    size_t automationLanes = 0;  ///< Envelopes that hold points.
};

/// "12 tracks written, 276 items, 25 fades, 1 automation lane", then the tracks left out and why: what a written
/// project holds.
std::string hubSessionSummary(const WrittenTracks& tracks);

/// The files of a written Pro Tools session: those it links, and those that are not on disk and play nothing.
struct PoolFileCount {
    int64_t onDisk = 0;
    int64_t offline = 0;
};
PoolFileCount countPoolFiles(const PTXSessionSpec& spec);

/// "5 tracks written from the project's 4 and its master, 40 files, 2 offline, 48000 Hz": what a written Pro Tools
/// session holds, beside what the project held.
std::string builtSessionSummary(size_t tracks, bool hasMasterTrack, int64_t projectTracks, const PoolFileCount& files,
                                int64_t sampleRate);

}  // namespace quorvel::ui
