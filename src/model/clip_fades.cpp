#include "model/clip_fades.hpp"

#include <algorithm>
#include <list>
#include <map>
#include <memory_resource>
#include <numeric>
#include <tuple>

#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel {
namespace {

/// Fades by a position of theirs. Where several are put at one position, the last one put stays.
class FadesByPosition {
public:
    void put(int64_t position, const PTFade* fade) { entries_.push_back({position, fade}); }

    /// To be called behind the last `put`.
    void finish() {
        std::ranges::stable_sort(entries_, {}, &Entry::position);
        size_t kept = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (i + 1 == entries_.size() || entries_[i + 1].position != entries_[i].position)
                entries_[kept++] = entries_[i];
        }
        entries_.resize(kept);
    }

    /// The fade at the position, or null.
    const PTFade* at(int64_t position) const {
        const auto found = firstFrom(position);
        return found != entries_.end() && found->position == position ? found->fade : nullptr;
    }

    /// Whether a fade lies from `from` to `to`, both included.
    bool anyWithin(int64_t from, int64_t to) const {
        const auto found = firstFrom(from);
        return found != entries_.end() && found->position <= to;
    }

private:
    struct Entry {
        int64_t position;
        const PTFade* fade;
    };

    std::vector<Entry>::const_iterator firstFrom(int64_t position) const {
        return std::ranges::lower_bound(entries_, position, {}, &Entry::position);
    }

    std::vector<Entry> entries_;
};

struct Playlist {
    std::vector<FadedClip*> clips;
    std::vector<const PTFade*> fades;
};

template <typename Optional>
std::string_view orNothing(const Optional& text) {
    return text ? std::string_view(*text) : std::string_view();
}

int64_t endOf(const PTFade& fade) { return fade.end.value_or(saturatingAdd(fade.start, fade.duration.value_or(0))); }

/// Clips by the position of one of their edges, ordered in the direction in which that edge can move. Its entries
/// come from `memory`, which gives them back all at once.
template <typename Order>
class EdgeIndex {
public:
    EdgeIndex(const std::vector<FadedClip*>& clips, int64_t FadedClip::*edge, std::pmr::memory_resource& memory)
        : clipsAt_(&memory) {
        for (FadedClip* clip : clips) clipsAt_[clip->*edge].push_back(clip);
    }

    /// Moves the edges that lie from `from` to just short of `to` onto `to`, and counts them.
    size_t sweep(int64_t from, int64_t to) {
        std::pmr::list<FadedClip*> moved(clipsAt_.get_allocator());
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
    std::pmr::map<int64_t, std::pmr::list<FadedClip*>, Order> clipsAt_;
};

void moveStartBack(FadedClip& clip, int64_t start) {
    if (start == clip.start) return;
    clip.sourceIn = std::max<int64_t>(saturatingSubtract(clip.sourceIn, saturatingSubtract(clip.start, start)), 0);
    clip.start = start;
}

size_t extendAcrossCrossfades(const Playlist& playlist) {
    const auto isCrossfade = [](const PTFade* fade) { return fade->direction == fadeDirection::crossfade; };
    if (std::ranges::none_of(playlist.fades, isCrossfade)) return 0;

    std::pmr::monotonic_buffer_resource memory;
    EdgeIndex<std::less<>> ends(playlist.clips, &FadedClip::end, memory);
    EdgeIndex<std::greater<>> starts(playlist.clips, &FadedClip::start, memory);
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
        if (fadeOuts.anyWithin(later.start, earlier.end)) continue;
        earlier.end = later.start;
        ++trimmed;
    }
    return trimmed;
}

void matchPlaylist(const Playlist& playlist, bool trimOverlappingClips, FadeMatchResult& result) {
    result.crossfadeAdjustments += extendAcrossCrossfades(playlist);

    FadesByPosition fadeIns;
    FadesByPosition fadeOuts;
    FadesByPosition crossfadeEnds;
    FadesByPosition fadeOutsAlone;
    for (const PTFade* fade : playlist.fades) {
        const bool isCrossfade = fade->direction == fadeDirection::crossfade;
        if (isCrossfade || fade->direction == fadeDirection::in) fadeIns.put(fade->start, fade);
        if (fade->direction == fadeDirection::out) {
            fadeOuts.put(fade->start, fade);
            fadeOutsAlone.put(fade->start, fade);
        }
        if (isCrossfade) {
            fadeOuts.put(endOf(*fade), fade);
            crossfadeEnds.put(endOf(*fade), fade);
        }
    }
    for (FadesByPosition* fades : {&fadeIns, &fadeOuts, &crossfadeEnds, &fadeOutsAlone}) fades->finish();
    if (trimOverlappingClips) result.trimmedClips += trimOverlaps(playlist.clips, fadeOuts);

    for (FadedClip* clip : playlist.clips) {
        clip->fadeIn = fadeIns.at(clip->start);
        clip->fadeOut = fadeOuts.at(clip->end);
        // Where a crossfade ends with the fade-out of the clip that it fades into, the clip that it fades out of
        // takes the crossfade, and that clip alone the fade-out.
        const PTFade* crossing = crossfadeEnds.at(clip->end);
        const PTFade* alone = fadeOutsAlone.at(clip->end);
        if (crossing && alone) clip->fadeOut = crossing->start > clip->start ? crossing : alone;
    }
}

/// Whether two fades, either of which may be absent, shape a clip's edge alike.
bool isSameFade(const PTFade* a, const PTFade* b) {
    if (!a || !b) return a == b;
    return a->direction == b->direction && a->start == b->start && fadeLength(*a) == fadeLength(*b) &&
           a->curve_slope == b->curve_slope && a->shape == b->shape;
}

/// Whether channels of one clip play alike but for their file and channel. Clips that lie on no particular channel, or
/// on one, are stacked, and stay together as they were.
bool playsAlike(const FadedClip& a, const FadedClip& b) {
    const ZelNestedClip& x = *a.clip;
    const ZelNestedClip& y = *b.clip;
    if (!x.chanTargetLane || !y.chanTargetLane || a.lane() == b.lane()) return true;
    return x.gainDB == y.gainDB && x.gainBreakpoints == y.gainBreakpoints && x.muted == y.muted &&
           x.clipPan == y.clipPan && x.playRate == y.playRate && x.pitchSemis == y.pitchSemis &&
           x.preservePitch == y.preservePitch && x.loop == y.loop && isSameFade(a.fadeIn, b.fadeIn) &&
           isSameFade(a.fadeOut, b.fadeOut);
}

}  // namespace

std::vector<PTFade> collectClipFades(const ZelTrack& track) {
    struct Met {
        std::tuple<int64_t, int64_t, std::string_view, std::string_view> key;
        const ZelNestedClip* clip;
        const ZelFade* fade;
    };
    std::vector<Met> met;
    for (const ZelNestedClip& clip : track.clips) {
        for (const ZelFade& fade : clip.fades) {
            met.push_back({{fade.start, fade.duration, fade.direction, orNothing(clip.playlistName)}, &clip, &fade});
        }
    }
    // Of the fades that share a key, the one met first is kept.
    std::vector<size_t> byKey(met.size());
    std::iota(byKey.begin(), byKey.end(), size_t{0});
    std::ranges::stable_sort(
        byKey, {}, [&](size_t i) -> const auto& { return met[i].key; });
    std::vector<bool> kept(met.size());
    for (size_t i = 0; i < byKey.size(); ++i) kept[byKey[i]] = i == 0 || met[byKey[i]].key != met[byKey[i - 1]].key;

    std::vector<PTFade> fades;
    fades.reserve(static_cast<size_t>(std::ranges::count(kept, true)));
    for (size_t i = 0; i < met.size(); ++i) {
        if (!kept[i]) continue;
        const ZelFade& fade = *met[i].fade;
        fades.push_back({.track = track.name.str(),
                         .region = fade.region,
                         .start = fade.start,
                         .duration = fade.duration,
                         .direction = fade.direction,
                         .curve_slope = fade.curveSlope,
                         .shape = fade.shape,
                         .playlistName = met[i].clip->playlistName.toOptional()});
    }
    return fades;
}

FadeMatchResult matchFades(std::span<FadedClip> clips, std::span<const PTFade> fades, bool trimOverlappingClips) {
    std::map<std::string_view, Playlist> playlists;
    // The clips and fades of one playlist mostly follow each other.
    Playlist* last = nullptr;
    std::string_view lastName;
    const auto playlistNamed = [&](std::string_view name) -> Playlist& {
        if (!last || name != lastName) last = &playlists[lastName = name];
        return *last;
    };
    // Most tracks have one playlist, whose list is made as long as the track's at once.
    if (!clips.empty()) playlistNamed(clips.front().playlist()).clips.reserve(clips.size());
    for (FadedClip& clip : clips) playlistNamed(clip.playlist()).clips.push_back(&clip);
    for (const PTFade& fade : fades) playlistNamed(orNothing(fade.playlistName)).fades.push_back(&fade);

    FadeMatchResult result;
    for (const auto& [name, playlist] : playlists) matchPlaylist(playlist, trimOverlappingClips, result);
    return result;
}

int64_t fadeLength(const PTFade& fade) {
    return fade.duration.value_or(saturatingSubtract(fade.end.value_or(fade.start), fade.start));
}

int64_t channelsPlayedOf(std::span<const FadedClip* const> channels, std::string_view file) {
    if (channels.size() == 1) return channels.front()->file() == file ? 1 : 0;
    std::vector<int64_t> played;
    for (const FadedClip* channel : channels) {
        if (channel->file() == file) played.push_back(channel->clip->chanSourceStart.value_or(channel->lane()));
    }
    std::ranges::sort(played);
    return std::distance(played.begin(), std::unique(played.begin(), played.end()));
}

ChannelGroups groupChannels(std::span<const FadedClip> clips) {
    const auto keyOf = [&](size_t i) { return std::tuple(clips[i].start, clips[i].end, clips[i].playlist()); };
    std::vector<size_t> order(clips.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Clips in order already are left so, rather than sorted through a buffer of half of them.
    if (!std::ranges::is_sorted(order, {}, keyOf)) std::ranges::stable_sort(order, {}, keyOf);

    // Each run of one key is a group. The groups go by start, then by where their first clips lie.
    std::vector<std::span<const size_t>> runs;
    runs.reserve(order.size());  // at most one a clip; what is not used is never touched
    for (size_t from = 0, to = 0; from < order.size(); from = to) {
        while (++to < order.size() && keyOf(order[to]) == keyOf(order[from])) {
        }
        runs.push_back(std::span<const size_t>(order).subspan(from, to - from));
    }
    std::ranges::sort(runs, {}, [&](std::span<const size_t> run) { return std::pair(clips[run[0]].start, run[0]); });

    ChannelGroups groups;
    groups.members.reserve(clips.size());
    groups.ends.reserve(runs.size());
    std::vector<bool> isTaken;
    for (const std::span<const size_t> run : runs) {
        // Channels that play otherwise than the first of their run are a group of their own, with those that play
        // as they do: one clip of them all would play each at the first's gain, fades and mute.
        isTaken.assign(run.size(), false);
        for (size_t first = 0; first < run.size(); ++first) {
            if (isTaken[first]) continue;
            const size_t from = groups.members.size();
            for (size_t i = first; i < run.size(); ++i) {
                if (isTaken[i] || !playsAlike(clips[run[first]], clips[run[i]])) continue;
                isTaken[i] = true;
                groups.members.push_back(&clips[run[i]]);
            }
            const std::span group = std::span(groups.members).subspan(from);
            if (group.size() > 1) std::ranges::stable_sort(group, {}, &FadedClip::lane);
            groups.ends.push_back(groups.members.size());
        }
    }
    return groups;
}

}  // namespace quorvel
