#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "model/clip_fades.hpp"
#include "rpp/write/composer.hpp"
#include "support/progress_count.hpp"

namespace quorvel::rpp::write {

/// The clips of a group, in order, in one word: most groups are one clip, which is held in place; more are held in a
/// list on the heap.
class GroupMembers {
public:
    GroupMembers() = default;
    GroupMembers(const std::vector<const FadedClip*>& clips)  // NOLINT(google-explicit-constructor)
        : GroupMembers(std::span(clips)) {}
    explicit GroupMembers(std::span<const FadedClip* const> clips) {
        if (clips.size() > 1) {
            hold(std::make_unique<List>(clips.begin(), clips.end()));
        } else if (!clips.empty()) {
            held_ = clips.front();
        }
    }

    GroupMembers(const GroupMembers& other) : GroupMembers(std::span(other.begin(), other.end())) {}
    GroupMembers(GroupMembers&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    GroupMembers& operator=(GroupMembers other) noexcept {
        std::swap(held_, other.held_);
        return *this;
    }
    ~GroupMembers() { delete list(); }

    void push_back(const FadedClip* clip) {  // NOLINT(readability-identifier-naming)
        if (List* more = list()) {
            more->push_back(clip);
        } else if (held_) {
            hold(std::make_unique<List>(List{held_, clip}));
        } else {
            held_ = clip;
        }
    }

    const FadedClip* const* data() const {
        const List* more = list();
        return more ? more->data() : &held_;
    }
    size_t size() const {
        const List* more = list();
        return more ? more->size() : held_ != nullptr;
    }
    bool empty() const { return size() == 0; }
    const FadedClip* const* begin() const { return data(); }
    const FadedClip* const* end() const { return data() + size(); }
    const FadedClip* operator[](size_t index) const { return data()[index]; }
    const FadedClip* front() const { return *begin(); }
    const FadedClip* back() const { return end()[-1]; }

private:
    using List = std::vector<const FadedClip*>;

    /// The lowest bit of `held_` that marks a list: neither a clip nor a list lies at an odd address.
    static constexpr std::uintptr_t listMark = 1;
    static_assert(alignof(FadedClip) > listMark && alignof(List) > listMark);

    void hold(std::unique_ptr<List> list) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        held_ = reinterpret_cast<const FadedClip*>(reinterpret_cast<std::uintptr_t>(list.release()) | listMark);
    }

    /// The list of two or more clips, if it is one; a marked word is never read as a clip.
    List* list() const {
        const auto word = reinterpret_cast<std::uintptr_t>(held_);
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return (word & listMark) != 0 ? reinterpret_cast<List*>(word & ~listMark) : nullptr;
    }

    const FadedClip* held_ = nullptr;  ///< The one clip, or the marked address of the list.
};

/// The clips that become one audio item: the channels of a multichannel clip, or a single one. A track may hold
/// hundreds of thousands, so each holds no more than it must: three words.
struct ClipGroup {
    enum class Source : uint8_t { own, merged, extracted };

    /// The clip on the lowest channel, which speaks for the others.
    const FadedClip& first() const { return *members.front(); }

    GroupMembers members;
    /// As the project names it, one text held by the `AudioFiles` for all the items that play one made file; none
    /// until the media are settled, and none for an item that plays its clips' own file.
    const std::string* filePath = nullptr;
    int8_t pan = 0;  ///< -1 for the left side alone, 1 for the right, 0 for both.
    Source source = Source::own;
};
static_assert(sizeof(ClipGroup) <= 3 * sizeof(void*));

/// A track that takes part in the conversion, with the clips that it keeps. A session may hold a million tracks with
/// no clip, so a track that keeps none holds no lists.
class TrackEntry {
public:
    TrackEntry(const ZelTrack& track, std::vector<FadedClip> clips)
        : track(&track), kept_(clips.empty() ? nullptr : std::make_unique<Kept>(Kept{.clips = std::move(clips)})) {}

    std::span<const FadedClip> clips() const { return kept_ ? kept_->clips : std::span<const FadedClip>(); }
    std::span<FadedClip> clips() { return kept_ ? kept_->clips : std::span<FadedClip>(); }

    /// Only on a track that plays audio.
    std::span<const ClipGroup> items() const { return kept_ ? kept_->items : std::span<const ClipGroup>(); }
    std::span<ClipGroup> items() { return kept_ ? kept_->items : std::span<ClipGroup>(); }

    /// Gives the clips their items, unless there are no clips.
    void setItems(std::vector<ClipGroup> items) {
        if (kept_) kept_->items = std::move(items);
    }

    /// The fades that the clips point at: those of the whole track, which a track without clips needs none of.
    std::span<const PTFade> keepFades(std::vector<PTFade> fades) {
        if (!kept_) return {};
        kept_->fades = std::move(fades);
        return kept_->fades;
    }

    const ZelTrack* track;

private:
    struct Kept {
        std::vector<PTFade> fades;
        std::vector<FadedClip> clips;
        std::vector<ClipGroup> items;
    };

    std::unique_ptr<Kept> kept_;
};
static_assert(sizeof(TrackEntry) == 2 * sizeof(void*));

/// What holds for the whole of one conversion.
struct Conversion {
    /// Chooses the tracks and clips, and from them the spot shift and the normalisation, which it logs to `log`.
    explicit Conversion(const RppComposer& source, const LogSink& log = {});

    bool isSpotting() const { return !composer.spotTrackNames.empty(); }

    /// A length in seconds.
    double seconds(int64_t samples) const;

    /// A position of the session as a time in the project.
    double timeAt(int64_t position) const;

    const RppComposer& composer;
    const ZelSession& session;
    TrackDataOptions toggles;   ///< Those of the options, less the routing while spotting.
    size_t skippedTracks = 0;   ///< Left out by the options: hidden, inactive or muted.
    size_t unlistedTracks = 0;  ///< With clips, but not in the session's track list.
    std::vector<TrackEntry> entries;
    int64_t spotOffsetSamples = 0;
    double normalizationOffset = 0;  ///< In dB.
    FileTally tally;                 ///< The files that the project's media folders receive, on one bar.
    size_t foreseenCopies = 0;       ///< The audio copies that the bar counts before the layout tells them.
};

/// For each of `tracks`, whether the options leave it out of the project. A muted or inactive folder that tracks play
/// through is kept, and `log` says so.
std::vector<bool> skippedTracks(const std::vector<ZelTrack>& tracks, const TrackDataOptions& toggles,
                                const LogSink& log);

/// Whether the project leaves out the playlists of the track but the one it plays, which is the first.
bool dropsOtherPlaylists(const ZelTrack& track, const TrackDataOptions& toggles);

/// Whether a clip on the playlist of this name, or on none, is heard where the track's other playlists are left out. A
/// name that is none of the track's stands for the first, as it does on the lanes of a project that keeps them.
template <typename OptionalName>
bool isOnPlayedPlaylist(const ZelTrack& track, const OptionalName& playlistName) {
    const std::vector<std::string>& names = *track.extras->playlistOrder;
    const std::string_view name = playlistName ? std::string_view(*playlistName) : std::string_view(track.name);
    return name == names.front() || std::ranges::find(names, name) == names.end();
}

/// Gives the clips of every entry their fades, and returns the lines that sum it up.
std::vector<std::string> reconcileFades(Conversion& conversion);

/// Whether the track's `typeRaw` is this one of `ptTrackType`.
inline bool hasType(const ZelTrack& track, std::string_view type) { return track.typeRaw == type; }

/// Whether it is a MIDI or an instrument track.
inline bool playsMIDI(const ZelTrack& track) {
    return hasType(track, ptTrackType::midi) || hasType(track, ptTrackType::instrument);
}

/// The track's `formatRaw`, or "mono".
std::string_view ownFormat(const ZelTrack& track);

/// The point of a lane that has exactly one, which is a setting rather than automation; else null.
template <typename Point>
const Point* onlyPoint(const Lane<Point>& lane) {
    return lane && lane->size() == 1 ? &lane->front() : nullptr;
}

/// Whether a lane has two or more points.
template <typename Point>
bool isAutomated(const Lane<Point>& lane) {
    return lane && lane->size() >= 2;
}

/// Whether a mute lane is one muted point.
inline bool isAlwaysMuted(const Lane<MutePoint>& lane) { return onlyPoint(lane) && lane->front().muted; }

}  // namespace quorvel::rpp::write
