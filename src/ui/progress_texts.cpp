#include "ui/progress_texts.hpp"

#include <fmt/core.h>

#include <regex>
#include <set>
#include <stdexcept>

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

std::string hubSessionSummary(const ZelSession& session) {
    size_t tracks = 0;
    size_t clips = 0;
    size_t automatedTracks = 0;
    std::set<int64_t> fadeSources;
    for (const ZelTrack& track : session.tracks) {
        if (track.fromOrderedTracks && track.typeRaw == "Audio") ++tracks;
        clips += track.clips.size();
        for (const ZelNestedClip& clip : track.clips) {
            for (const ZelFade& fade : clip.fades) fadeSources.insert(fade.sourceIndex);
        }
        if (track.volume && !track.volume->empty()) ++automatedTracks;
    }
    return fmt::format("{} tracks, {} clips, {} fades, {} auto tracks", tracks, clips, fadeSources.size(),
                       automatedTracks);
}

}  // namespace quorvel::ui
