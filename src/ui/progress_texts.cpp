#include "ui/progress_texts.hpp"

#include <fmt/core.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <utility>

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

std::string hubSessionSummary(const ZelSession& session, const WrittenTracks& tracks) {
    size_t clips = 0;
    size_t automatedTracks = 0;
    std::set<int64_t> fadeSources;
    for (const ZelTrack& track : session.tracks) {
        clips += track.clips.size();
        for (const ZelNestedClip& clip : track.clips) {
            for (const ZelFade& fade : clip.fades) fadeSources.insert(fade.sourceIndex);
        }
        if (track.volume && !track.volume->empty()) ++automatedTracks;
    }
    std::string text = fmt::format("{} tracks written, {} clips, {} fades, {} auto tracks", tracks.written, clips,
                                   fadeSources.size(), automatedTracks);
    if (tracks.skipped > 0) text += fmt::format("; {} skipped by the track options", tracks.skipped);
    if (tracks.unlisted > 0) text += fmt::format("; {} not in the session's track list", tracks.unlisted);
    return text;
}

std::string builtSessionSummary(size_t tracks, bool hasMasterTrack, int64_t projectTracks, size_t files,
                                int64_t sampleRate) {
    std::string text = fmt::format("{} tracks written", tracks);
    if (hasMasterTrack || std::cmp_not_equal(tracks, projectTracks))
        text += fmt::format(" from the project's {}{}", projectTracks, hasMasterTrack ? " and its master" : "");
    return text + fmt::format(", {} files, {} Hz", files, sampleRate);
}

}  // namespace quorvel::ui
