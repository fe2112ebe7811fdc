#pragma once

#include <vector>

#include "model/clip_fades.hpp"
#include "rpp/write/composer.hpp"
#include "support/file_tally.hpp"

namespace quorvel::rpp::write {

/// The clips that become one audio item: the channels of a multichannel clip, or a single one.
struct ClipGroup {
    enum class Source { own, merged, extracted };

    /// The clip on the lowest channel, which speaks for the others.
    const FadedClip& first() const { return *members.front(); }

    std::vector<const FadedClip*> members;
    Source source = Source::own;
    std::string filePath;  ///< As the project names it; empty until the media are settled.
    double pan = 0;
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
    /// Chooses the tracks and clips, and from them the spot shift and the normalisation, which it logs.
    explicit Conversion(const RppComposer& source);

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
