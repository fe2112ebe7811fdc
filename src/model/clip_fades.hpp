#pragma once

#include <span>
#include <vector>

#include "model/flat_session.hpp"

namespace quorvel {

/// The fades of a track's clips in the order met, each once however many clips of a playlist hold it.
std::vector<PTFade> collectClipFades(const ZelTrack& track);

/// A clip with the edges and fades that it has when crossfades are overlaps.
struct FadedClip {
    explicit FadedClip(const ZelNestedClip& source)
        : clip(&source), start(source.start), end(source.end), sourceIn(source.sourceIn) {}

    /// The name of the clip's playlist, or nothing.
    std::string_view playlist() const { return clip->playlistName ? *clip->playlistName : std::string_view(); }

    /// The name of the clip's file, or nothing.
    std::string_view file() const { return clip->sourceFile ? *clip->sourceFile : std::string_view(); }

    /// The channel of the track that the clip lies on.
    int64_t lane() const { return clip->chanTargetLane.value_or(0); }

    const ZelNestedClip* clip;
    int64_t start;
    int64_t end;
    int64_t sourceIn;
    const PTFade* fadeIn = nullptr;
    const PTFade* fadeOut = nullptr;
};

/// How many clip edges `matchFades` moved.
struct FadeMatchResult {
    size_t crossfadeAdjustments = 0;
    size_t trimmedClips = 0;
};

/// Stretches the clips of one track across their crossfades, cuts other overlaps if asked to, and points each clip at
/// the fades on its edges. A fade only touches clips of its own playlist.
FadeMatchResult matchFades(std::span<FadedClip> clips, std::span<const PTFade> fades, bool trimOverlappingClips);

/// The samples that a fade lasts.
int64_t fadeLength(const PTFade& fade);

/// How many channels of `file` the channels of one clip play between them. A clip that names no channel of its file
/// plays that of its lane.
int64_t channelsPlayedOf(std::span<const FadedClip* const> channels, std::string_view file);

/// The clips of each group that `groupChannels` makes, one group after another, and where each group ends among them:
/// a track of many clips holds no list for each.
struct ChannelGroups {
    std::vector<const FadedClip*> clips;
    std::vector<size_t> ends;

    size_t size() const { return ends.size(); }
    std::span<const FadedClip* const> operator[](size_t group) const;
};

/// The clips that share start, end and playlist, as the channels of one clip do. The groups are ordered by start and
/// the clips of each by `chanTargetLane`.
ChannelGroups groupChannels(std::span<const FadedClip> clips);

}  // namespace quorvel
