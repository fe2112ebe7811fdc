#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/report.hpp"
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

/// "12 tracks written, 276 items, 25 fades, 1 automation lane", then the tracks left out and why, then "; files: 10
/// copied, 0 converted, 1 offline": what a written project holds, and the files that its run made or did not find.
std::string hubSessionSummary(const WrittenTracks& tracks, const MediaFileCounts& files);

/// What a written Pro Tools session holds.
struct BuiltSession {
    size_t tracks = 0;
    bool hasMasterTrack = false;
    int64_t filesOnDisk = 0;  ///< The files it links that are there to play.
    int64_t sampleRate = 0;
};
BuiltSession builtSessionOf(const PTXSessionSpec& spec, std::string_view masterTrackName);

/// "5 tracks written from the project's 4 and its master, 40 files, 2 offline, 48000 Hz; files: 10 copied, 2
/// converted, 2 offline": what a written Pro Tools session holds, beside what the project held, and the files that its
/// run made or did not find. Offline is the run's count, the same as the command line's.
std::string builtSessionSummary(const BuiltSession& session, int64_t projectTracks, const MediaFileCounts& files);

}  // namespace quorvel::ui
