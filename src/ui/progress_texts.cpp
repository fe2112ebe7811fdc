#include "ui/progress_texts.hpp"

#include <fmt/core.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/files.hpp"
#include "ui/preflight_texts.hpp"

namespace quorvel::ui {

std::optional<double> progressFraction(const std::string& text) {
    static const std::regex count(R"(\((\d+)/(\d+))");
    std::smatch match;
    if (!std::regex_search(text, match, count)) return std::nullopt;
    try {
        const double done = std::stod(match[1].str());
        const double total = std::stod(match[2].str());
        if (!(total > 0)) return std::nullopt;
        return done / total;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string hubSessionSummary(const WrittenTracks& tracks) {
    std::string text = fmt::format("{} written, {}, {}, {}", counted(static_cast<int64_t>(tracks.written), "track"),
                                   counted(static_cast<int64_t>(tracks.items), "item"),
                                   counted(static_cast<int64_t>(tracks.fades), "fade"),
                                   counted(static_cast<int64_t>(tracks.automationLanes), "automation lane"));
    if (tracks.skipped > 0) text += fmt::format("; {} skipped by the track options", tracks.skipped);
    if (tracks.unlisted > 0) text += fmt::format("; {} not in the session's track list", tracks.unlisted);
    return text;
}

std::string builtSessionSummary(size_t tracks, bool hasMasterTrack, int64_t projectTracks, const PoolFileCount& files,
                                int64_t sampleRate) {
    std::string text = counted(static_cast<int64_t>(tracks), "track") + " written";
    if (hasMasterTrack || std::cmp_not_equal(tracks, projectTracks))
        text += fmt::format(" from the project's {}{}", projectTracks, hasMasterTrack ? " and its master" : "");
    text += ", " + counted(files.onDisk, "file");
    if (files.offline > 0) text += fmt::format(", {} offline", files.offline);
    return text + fmt::format(", {} Hz", sampleRate);
}

PoolFileCount countPoolFiles(const PTXSessionSpec& spec) {
    PoolFileCount count;
    for (const ZelPoolFile& file : spec.poolFiles) ++(fileExists(file.path) ? count.onDisk : count.offline);
    return count;
}

}  // namespace quorvel::ui
