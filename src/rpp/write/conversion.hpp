#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "model/clip_fades.hpp"
#include "rpp/write/composer.hpp"
#include "support/progress_count.hpp"

namespace quorvel::rpp::write {

/// The clips of a group, in order. Most groups are one clip, which is held in place; more are held on the heap.
class GroupMembers {
public:
    GroupMembers() = default;
    GroupMembers(const std::vector<const FadedClip*>& clips)  // NOLINT(google-explicit-constructor)
        : GroupMembers(std::span(clips)) {}
    explicit GroupMembers(std::span<const FadedClip* const> clips) {
        if (clips.size() > 1) {
            more_ = std::make_unique<List>(clips.begin(), clips.end());
        } else if (!clips.empty()) {
            only_ = clips.front();
        }
    }

    GroupMembers(const GroupMembers& other)
        : only_(other.only_), more_(other.more_ ? std::make_unique<List>(*other.more_) : nullptr) {}
    GroupMembers(GroupMembers&&) noexcept = default;
    GroupMembers& operator=(GroupMembers other) noexcept {
        std::swap(only_, other.only_);
        std::swap(more_, other.more_);
        return *this;
    }
    ~GroupMembers() = default;

    void push_back(const FadedClip* clip) {  // NOLINT(readability-identifier-naming)
        if (more_) {
            more_->push_back(clip);
        } else if (only_) {
            more_ = std::make_unique<List>(List{only_, clip});
            only_ = nullptr;
        } else {
            only_ = clip;
        }
    }

    const FadedClip* const* data() const { return more_ ? more_->data() : &only_; }
    size_t size() const { return more_ ? more_->size() : only_ != nullptr; }
    bool empty() const { return size() == 0; }
    const FadedClip* const* begin() const { return data(); }
    const FadedClip* const* end() const { return data() + size(); }
    const FadedClip* operator[](size_t index) const { return data()[index]; }
    const FadedClip* front() const { return *begin(); }
    const FadedClip* back() const { return end()[-1]; }

private:
    using List = std::vector<const FadedClip*>;

    const FadedClip* only_ = nullptr;  ///< The one clip, while there is only one.
    std::unique_ptr<List> more_;       ///< All the clips, once there are two or more.
};

/// The clips that become one audio item: the channels of a multichannel clip, or a single one.
struct ClipGroup {
    enum class Source { own, merged, extracted };

    /// The clip on the lowest channel, which speaks for the others.
    const FadedClip& first() const { return *members.front(); }

    GroupMembers members;
    /// As the project names it, one text for all the items that play one made file; none until the media are
    /// settled, and none for an item that plays its clips' own file.
    std::shared_ptr<const std::string> filePath;
    double pan = 0;
    Source source = Source::own;
};

/// A track that takes part in the conversion, with the clips that it keeps.
struct TrackEntry {
    const ZelTrack* track;
    std::vector<PTFade> fades;
    std::vector<FadedClip> clips;
    std::vector<ClipGroup> items;  ///< Only on a track that plays audio.
};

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

/// Whether the options leave the track out of the project.
bool isSkipped(const ZelTrack& track, const TrackDataOptions& toggles);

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
