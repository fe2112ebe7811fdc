/*
 * Reads a completion fraction out of progress messages and writes the closing summaries of a run.
 * For a built session, builtSessionOf first counts tracks and files from the spec and the disk,
 * and builtSessionSummary then words that count beside the project's. Both summaries end with the
 * same file counts, added by one helper.
 */
#include "ui/progress_texts.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/files.hpp"
#include "ui/preflight_texts.hpp"

namespace quorvel::ui {

std::optional<double> progressFraction(const std::string& text) {
    static const std::regex count(R"(\((\d+)/(\d+))");
    // The pattern needs the opening bracket right before the digits, so in "(3/12, 1/4)" only 3/12
    // matches and the result is 0.25.
    std::smatch match;
    if (!std::regex_search(text, match, count)) return std::nullopt;
    try {
        const double done = std::stod(match[1].str());
        const double total = std::stod(match[2].str());
        // Guards the division. The result is not clamped, so "(5/4)" gives 1.25.
        if (!(total > 0)) return std::nullopt;
        // Digits too many for a double make stod throw, and the caller then gets no fraction, just
        // as for a text without a count.
        return done / total;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

namespace {

/// "; files: 10 copied, 2 converted, 1 offline": the files of a run, on every road in the words of the command line.
std::string filesOfTheRun(const MediaFileCounts& files) { return "; files: " + files.text(); }

}  // namespace

std::string hubSessionSummary(const WrittenTracks& tracks, const MediaFileCounts& files) {
    std::string text = fmt::format("{} written, {}, {}, {}", counted(static_cast<int64_t>(tracks.written), "track"),
                                   counted(static_cast<int64_t>(tracks.items), "item"),
                                   counted(static_cast<int64_t>(tracks.fades), "fade"),
                                   counted(static_cast<int64_t>(tracks.automationLanes), "automation lane"));
    // Tracks left out are mentioned only when there are some, each reason in its own clause.
    if (tracks.skipped > 0) text += fmt::format("; {} skipped by the track options", tracks.skipped);
    if (tracks.unlisted > 0) text += fmt::format("; {} not in the session's track list", tracks.unlisted);
    return text + filesOfTheRun(files);
}

std::string builtSessionSummary(const BuiltSession& session, int64_t projectTracks, const MediaFileCounts& files) {
    std::string text = counted(static_cast<int64_t>(session.tracks), "track") + " written";
    // The project's count is told only when it adds something: 4 tracks from 4 without a master
    // stay "4 tracks written". cmp_not_equal compares the unsigned and signed counts by value, so
    // a negative count cannot pass for a huge one.
    if (session.hasMasterTrack || std::cmp_not_equal(session.tracks, projectTracks))
        text += fmt::format(" from the project's {}{}", projectTracks, session.hasMasterTrack ? " and its master" : "");
    text += ", " + counted(session.filesOnDisk, "file");
    if (files.offline > 0) text += fmt::format(", {} offline", files.offline);
    return text + fmt::format(", {} Hz", session.sampleRate) + filesOfTheRun(files);
}

BuiltSession builtSessionOf(const PTXSessionSpec& spec, std::string_view masterTrackName) {
    // The master is recognised by an exact match of its name, and it is included in the track
    // count.
    BuiltSession session{.tracks = spec.tracks.size(),
                         .hasMasterTrack = std::ranges::any_of(
                             spec.tracks, [&](const PTXTrackSpec& track) { return track.name == masterTrackName; }),
                         .sampleRate = spec.sampleRate};
    // Asks the disk at the moment of the call, so files written later are not counted. Each pool
    // entry counts by itself, even if two share a path.
    for (const ZelPoolFile& file : spec.poolFiles) session.filesOnDisk += fileExists(file.path) ? 1 : 0;
    return session;
}

}  // namespace quorvel::ui
