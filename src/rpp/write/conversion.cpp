/*
 * Sets up the state that the rest of the writer works from: the toggles in force, the tracks and
 * clips that stay, the shift along the timeline and the volume offset. The constructor derives
 * these in sequence, since the shift is measured on the clips already selected. `skippedTracks`
 * and `dropsOtherPlaylists` decide what stays, and `selectTracks` turns their answers into entries
 * in the session's order. `reconcileFades` relies on that order when it later walks session and
 * entries side by side, changing the entries in place. What is dropped or kept against a toggle is
 * told through the log handed in, so a preflight can discard it.
 */
#include "rpp/write/conversion.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

// Changes a copy, so the composer's options stay as set. With tracks picked by name, the folders
// and targets that routing needs may not be among them, so routing is turned off.
TrackDataOptions effectiveTrackData(const RppComposer& composer) {
    TrackDataOptions toggles = composer.options.trackData;
    if (!composer.spotTrackNames.empty()) {
        toggles.mainRoutingAssignments = toggles.sendRoutingAssignments = toggles.routingFolderNesting = false;
    }
    return toggles;
}

// The range is half open: for 100 to 200, a clip from 50 to 100 is dropped, since its end is not
// above 100, while one from 199 to 300 stays whole and is not cut to the range.
std::vector<FadedClip> keptClips(const ZelTrack& track, const RppComposer& composer, const TrackDataOptions& toggles) {
    const auto& range = composer.spotRange;
    const bool dropsPlaylists = dropsOtherPlaylists(track, toggles);
    const auto isKept = [&](const ZelNestedClip& clip) {
        if (clip.muted && !composer.options.keepMutedClips) return false;
        if (dropsPlaylists && !isOnPlayedPlaylist(track, clip.playlistName)) return false;
        return !range || (clip.start < range->outSamples && clip.end > range->inSamples);
    };
    // Made at its full size: a session can hold hundreds of thousands of clips.
    std::vector<FadedClip> clips;
    clips.reserve(static_cast<size_t>(std::ranges::count_if(track.clips, isKept)));
    for (const ZelNestedClip& clip : track.clips) {
        if (isKept(clip)) clips.emplace_back(clip);
    }
    return clips;
}

// `skipped` counts tracks that the toggles drop, even ones that `spotTrackNames` would not have
// picked; a track that only the names leave out is not counted at all. A track outside the track
// list gets no entry, and is reported only when it has clips.
std::vector<TrackEntry> selectTracks(const RppComposer& composer, const TrackDataOptions& toggles, size_t& skipped,
                                     size_t& unlisted, const LogSink& log) {
    std::vector<TrackEntry> entries;
    entries.reserve(composer.bundle.tracks.size());
    size_t withoutPlaylists = 0;
    const std::vector<bool> skips = skippedTracks(composer.bundle.tracks, toggles, log);
    for (size_t index = 0; index < composer.bundle.tracks.size(); ++index) {
        const ZelTrack& track = composer.bundle.tracks[index];
        if (skips[index]) {
            ++skipped;
        } else if (composer.spotTrackNames.empty() || composer.spotTrackNames.contains(track.name.str())) {
            if (track.fromOrderedTracks) {
                entries.emplace_back(track, keptClips(track, composer, toggles));
                if (dropsOtherPlaylists(track, toggles)) ++withoutPlaylists;
            } else if (!track.clips.empty()) {
                ++unlisted;
                log.warning(
                    fmt::format("'{}' is not in the session's track list; its clips are not written", track.name));
            }
        }
    }
    if (skipped > 0) log.line(fmt::format("Skip toggles: dropped {}", counted(skipped, "track")));
    if (withoutPlaylists > 0) {
        log.line(fmt::format("Playlists off: dropped the other playlists of {}", counted(withoutPlaylists, "track")));
    }
    return entries;
}

std::optional<int64_t> earliestStart(const std::vector<TrackEntry>& entries) {
    std::optional<int64_t> earliest;
    for (const TrackEntry& entry : entries) {
        for (const FadedClip& clip : entry.clips()) earliest = std::min(clip.start, earliest.value_or(clip.start));
    }
    return earliest;
}

// The shift brings the anchor to the cursor. At 48000 Hz, with the cursor at 2 s and the anchor at
// 240000, it is 96000 - 240000 = -144000, so `timeAt(240000)` gives 2 s. With neither a range nor
// a kept clip there is no anchor, and nothing shifts.
int64_t shiftToCursor(const RppComposer& composer, const std::vector<TrackEntry>& entries) {
    if (!composer.spotAtCursorSeconds) return 0;
    const auto anchor = composer.spotRange ? composer.spotRange->inSamples : earliestStart(entries);
    if (!anchor) return 0;
    const auto sampleRate = static_cast<double>(composer.bundle.sampleRate);
    return saturatingSubtract(saturatingRound(sampleRate * *composer.spotAtCursorSeconds), *anchor);
}

// Only ever turns down: a loudest point of 9 dB under a ceiling of 6 dB gives -3, and one at or
// below the ceiling gives 0. It looks at all the session's tracks, so the offset does not depend
// on which are selected.
double offsetToCeiling(const ZelSession& session, std::optional<double> ceiling, const LogSink& log) {
    if (!ceiling) return 0;
    double loudest = silenceDB;
    for (const ZelTrack& track : session.tracks) {
        if (!track.extras->volume) continue;
        for (const VolumePoint& point : *track.extras->volume) {
            if (std::isfinite(point.dB)) loudest = std::max(loudest, point.dB);
        }
    }
    if (!(loudest > *ceiling)) return 0;
    log.line(fmt::format("Volume normalization: max {:.1f} dB → {:.1f} dB (offset {:.1f} dB)", loudest, *ceiling,
                         *ceiling - loudest));
    return *ceiling - loudest;
}

}  // namespace

std::vector<bool> skippedTracks(const std::vector<ZelTrack>& tracks, const TrackDataOptions& toggles,
                                const LogSink& log) {
    // Where the tracks of each name lie, the first of them, made once a silent folder asks for it.
    std::unordered_map<std::string_view, size_t> places;
    const auto placeOf = [&](const SharedText& name) {
        if (places.empty()) {
            // `emplace` leaves an existing key alone, so of tracks that share a name the first is
            // found.
            for (size_t index = 0; index < tracks.size(); ++index) places.emplace(tracks[index].name.view(), index);
        }
        return findValue(places, name.view());
    };
    const auto isSilenced = [&](const ZelTrack& track) {
        return (toggles.skipInactiveTracks && !track.active) ||
               (toggles.skipMutedTracks && isAlwaysMuted(track.extras->mute));
    };
    std::vector<bool> skipped(tracks.size());
    std::vector<size_t> keptFolders;
    // A folder comes before the tracks inside it, which are decided first.
    for (size_t index = tracks.size(); index-- > 0;) {
        const ZelTrack& track = tracks[index];
        // Tested before silence, so a hidden folder goes without a look at its children.
        if (toggles.skipHiddenTracks && track.hidden) {
            skipped[index] = true;
        } else if (isSilenced(track)) {
            // The tracks inside a muted or inactive folder play through it, and are silent there: without it they
            // would be heard. A basic folder, which no project holds, leaves them as they play.
            const auto isHeardInside = [&](const SharedText& name) {
                // Only places after this one are decided yet; a name found at or before the folder
                // does not keep it.
                const size_t* place = placeOf(name);
                return place && *place > index && !skipped[*place];
            };
            const auto& children = track.commonExtras->children;
            skipped[index] = children.empty() || hasType(track, ptTrackType::folder) ||
                             !std::ranges::any_of(children, isHeardInside);
            if (!skipped[index]) keptFolders.push_back(index);
        }
    }
    // Collected from last to first, so turned round to log in the session's order.
    std::ranges::reverse(keptFolders);
    for (const size_t index : keptFolders) {
        log.line(
            fmt::format("Skip toggles: kept the folder '{}', which is {}: the tracks inside it play through it, "
                        "and would be heard without it",
                        tracks[index].name, tracks[index].active ? "muted" : "inactive"));
    }
    return skipped;
}

// With fewer than two playlists there is no other one to drop.
bool dropsOtherPlaylists(const ZelTrack& track, const TrackDataOptions& toggles) {
    return !toggles.playlists && track.extras->playlistOrder && track.extras->playlistOrder->size() >= 2;
}

// Members are initialised in the order the class declares them, not the order here. `toggles` and
// both counters must be declared before `entries`, and `entries` before `spotOffsetSamples`.
Conversion::Conversion(const RppComposer& source, const LogSink& log)
    : composer(source),
      session(source.bundle),
      toggles(effectiveTrackData(source)),
      entries(selectTracks(source, toggles, skippedTracks, unlistedTracks, log)),
      spotOffsetSamples(shiftToCursor(source, entries)),
      normalizationOffset(offsetToCeiling(session, source.options.volumeMode.ceilingDB, log)),
      tally(source.progress) {}

// Divides by the sample rate, so it must not be zero; `compose` and `foreseenWarnings` both turn
// back before making a `Conversion` otherwise.
double Conversion::seconds(int64_t samples) const {
    return static_cast<double>(samples) / static_cast<double>(session.sampleRate);
}

double Conversion::timeAt(int64_t position) const { return seconds(saturatingAdd(position, spotOffsetSamples)); }

std::vector<std::string> reconcileFades(Conversion& conversion) {
    size_t extended = 0, trimmed = 0, fadeIns = 0, fadeOuts = 0, clips = 0, fades = 0;
    auto entry = conversion.entries.begin();
    for (const ZelTrack& track : conversion.session.tracks) {
        std::vector<PTFade> trackFades = collectClipFades(track);
        // Counted before the check for an entry, so the summary's fades include those of tracks
        // left out, while its clips do not.
        fades += trackFades.size();
        // Compared by address, not name. With entries for A and C only, B meets C's entry and
        // passes, and the entry waits for its own track.
        if (entry == conversion.entries.end() || entry->track != &track) continue;

        const auto kept = entry->keepFades(std::move(trackFades));
        const auto moved = matchFades(entry->clips(), kept, conversion.toggles.trimOverlappingClips);
        extended += moved.crossfadeAdjustments;
        trimmed += moved.trimmedClips;
        clips += entry->clips().size();
        for (const FadedClip& clip : entry->clips()) {
            if (clip.fadeIn) ++fadeIns;
            if (clip.fadeOut) ++fadeOuts;
        }
        ++entry;
    }

    // Returned rather than logged, so that `prepareItems` can log them after the merges.
    std::vector<std::string> lines;
    if (extended > 0) lines.push_back(fmt::format("Crossfade fix: extended {} clips to create overlaps", extended));
    if (trimmed > 0)
        lines.push_back(fmt::format("Trim overlap: trimmed {} clips' tails to next clip's start", trimmed));
    lines.push_back(fmt::format("Fade matching: {} fade-ins, {} fade-outs (clips: {}, fades: {})", fadeIns, fadeOuts,
                                clips, fades));
    return lines;
}

// A track without a format counts as mono. The view may point into the track's own text, so it
// should not be kept longer than the track.
std::string_view ownFormat(const ZelTrack& track) {
    return track.formatRaw ? *track.formatRaw : std::string_view("mono");
}

}  // namespace quorvel::rpp::write
