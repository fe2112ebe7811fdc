#include "model/clip_fades.hpp"

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel {
namespace {

using FadesByPosition = std::map<int64_t, const PTFade*>;

struct Playlist {
    std::vector<FadedClip*> clips;
    std::vector<const PTFade*> fades;
};

std::string_view orNothing(const std::optional<std::string>& text) { return text ? *text : std::string_view(); }

int64_t endOf(const PTFade& fade) { return fade.end.value_or(saturatingAdd(fade.start, fade.duration.value_or(0))); }

/// Clips by the position of one of their edges, ordered in the direction in which that edge can move.
template <typename Order>
class EdgeIndex {
public:
    EdgeIndex(const std::vector<FadedClip*>& clips, int64_t FadedClip::*edge) {
        for (FadedClip* clip : clips) clipsAt_[clip->*edge].push_back(clip);
    }

    /// Moves the edges that lie from `from` to just short of `to` onto `to`, and counts them.
    size_t sweep(int64_t from, int64_t to) {
        std::list<FadedClip*> moved;
        for (auto at = clipsAt_.lower_bound(from); at != clipsAt_.end() && Order{}(at->first, to);) {
            moved.splice(moved.end(), at->second);
            at = clipsAt_.erase(at);
        }
        const size_t count = moved.size();
        if (count > 0) clipsAt_[to].splice(clipsAt_[to].end(), moved);
        return count;
    }

    const auto& clipsByPosition() const { return clipsAt_; }

private:
    std::map<int64_t, std::list<FadedClip*>, Order> clipsAt_;
};

void moveStartBack(FadedClip& clip, int64_t start) {
    if (start == clip.start) return;
    clip.sourceIn = std::max<int64_t>(saturatingSubtract(clip.sourceIn, saturatingSubtract(clip.start, start)), 0);
    clip.start = start;
}

size_t extendAcrossCrossfades(const Playlist& playlist) {
    const auto isCrossfade = [](const PTFade* fade) { return fade->direction == fadeDirection::crossfade; };
    if (std::ranges::none_of(playlist.fades, isCrossfade)) return 0;

    EdgeIndex<std::less<>> ends(playlist.clips, &FadedClip::end);
    EdgeIndex<std::greater<>> starts(playlist.clips, &FadedClip::start);
    size_t moved = 0;
    for (const PTFade* fade : playlist.fades) {
        if (isCrossfade(fade)) moved += ends.sweep(fade->start, endOf(*fade)) + starts.sweep(endOf(*fade), fade->start);
    }
    for (const auto& [end, clips] : ends.clipsByPosition()) {
        for (FadedClip* clip : clips) clip->end = end;
    }
    for (const auto& [start, clips] : starts.clipsByPosition()) {
        for (FadedClip* clip : clips) moveStartBack(*clip, start);
    }
    return moved;
}

/// Each channel is trimmed on its own: the channels of one clip overlap by nature.
size_t trimOverlaps(std::vector<FadedClip*> clips, const FadesByPosition& fadeOuts) {
    std::ranges::stable_sort(clips, [](const FadedClip* a, const FadedClip* b) {
        return std::tuple(a->lane(), a->start, b->end) < std::tuple(b->lane(), b->start, a->end);
    });
    size_t trimmed = 0;
    for (size_t i = 1; i < clips.size(); ++i) {
        FadedClip& earlier = *clips[i - 1];
        const FadedClip& later = *clips[i];
        if (earlier.lane() != later.lane() || later.start >= earlier.end) continue;
        const auto fadeOut = fadeOuts.lower_bound(later.start);
        if (fadeOut != fadeOuts.end() && fadeOut->first <= earlier.end) continue;
        earlier.end = later.start;
        ++trimmed;
    }
    return trimmed;
}

void matchPlaylist(const Playlist& playlist, bool trimOverlappingClips, FadeMatchResult& result) {
    result.crossfadeAdjustments += extendAcrossCrossfades(playlist);

    FadesByPosition fadeIns;
    FadesByPosition fadeOuts;
    for (const PTFade* fade : playlist.fades) {
        const bool isCrossfade = fade->direction == fadeDirection::crossfade;
        if (isCrossfade || fade->direction == fadeDirection::in) fadeIns[fade->start] = fade;
        if (fade->direction == fadeDirection::out) fadeOuts[fade->start] = fade;
        if (isCrossfade) fadeOuts[endOf(*fade)] = fade;
    }
    if (trimOverlappingClips) result.trimmedClips += trimOverlaps(playlist.clips, fadeOuts);

    for (FadedClip* clip : playlist.clips) {
        clip->fadeIn = valueOr(fadeIns, clip->start);
        clip->fadeOut = valueOr(fadeOuts, clip->end);
    }
}

}  // namespace

std::vector<PTFade> collectClipFades(const ZelTrack& track) {
    std::vector<PTFade> fades;
    std::set<std::tuple<int64_t, int64_t, std::string_view, std::string_view>> seen;
    for (const ZelNestedClip& clip : track.clips) {
        for (const ZelFade& fade : clip.fades) {
            if (!seen.emplace(fade.start, fade.duration, fade.direction, orNothing(clip.playlistName)).second) continue;
            fades.push_back({.track = track.name,
                             .region = fade.region,
                             .start = fade.start,
                             .duration = fade.duration,
                             .direction = fade.direction,
                             .curve_slope = fade.curveSlope,
                             .shape = fade.shape,
                             .playlistName = clip.playlistName});
        }
    }
    return fades;
}

FadeMatchResult matchFades(std::span<FadedClip> clips, std::span<const PTFade> fades, bool trimOverlappingClips) {
    std::map<std::string_view, Playlist> playlists;
    for (FadedClip& clip : clips) playlists[clip.playlist()].clips.push_back(&clip);
    for (const PTFade& fade : fades) playlists[orNothing(fade.playlistName)].fades.push_back(&fade);

    FadeMatchResult result;
    for (const auto& [name, playlist] : playlists) matchPlaylist(playlist, trimOverlappingClips, result);
    return result;
}

int64_t fadeLength(const PTFade& fade) {
    return fade.duration.value_or(saturatingSubtract(fade.end.value_or(fade.start), fade.start));
}

int64_t channelsPlayedOf(std::span<const FadedClip* const> channels, std::string_view file) {
    std::vector<int64_t> played;
    for (const FadedClip* channel : channels) {
        if (channel->file() == file) played.push_back(channel->clip->chanSourceStart.value_or(channel->lane()));
    }
    std::ranges::sort(played);
    return std::distance(played.begin(), std::unique(played.begin(), played.end()));
}

std::vector<std::vector<const FadedClip*>> groupChannels(std::span<const FadedClip> clips) {
    std::vector<std::vector<const FadedClip*>> groups;
    std::map<std::tuple<int64_t, int64_t, std::string_view>, size_t> groupIndex;
    for (const FadedClip& clip : clips) {
        const auto [entry, isNew] = groupIndex.try_emplace({clip.start, clip.end, clip.playlist()}, groups.size());
        if (isNew) groups.emplace_back();
        groups[entry->second].push_back(&clip);
    }
    for (auto& group : groups) {
        if (group.size() > 1) std::ranges::stable_sort(group, {}, &FadedClip::lane);
    }
    std::ranges::stable_sort(groups, {}, [](const auto& group) { return group.front()->start; });
    return groups;
}

}  // namespace quorvel
