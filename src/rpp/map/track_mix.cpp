#include "rpp/map/track_mix.hpp"

#include <algorithm>

#include "rpp/map/automation.hpp"
#include "rpp/map/colors.hpp"
#include "rpp/map/inserts.hpp"
#include "support/collections.hpp"

namespace quorvel::rpp::map {
namespace {

/// The timebases 1 and 2 keep an item on its beat.
bool isMusical(std::optional<int64_t> timebase) { return timebase && (*timebase == 1 || *timebase == 2); }

void mapWidenedPan(const RPPTrack& source, const TimeBase& time, ZelTrack& track) {
    const auto [left, right] = widenedPan(source.pan, source.width);
    track.panStaticL = left;
    track.panStaticR = right;
    const bool automated = !source.panEnvelope.empty();
    track.pan = automated ? widenedPanPoints(source.panEnvelope, time, -source.width) : constantPan(left);
    track.panR = automated ? widenedPanPoints(source.panEnvelope, time, source.width) : constantPan(right);
}

void mapPan(Mapping& mapping, const RPPTrack& source, ZelTrack& track) {
    if (source.hasWidthEnvelope) {
        mapping.report.addWarning(
            "Width automation", {track.name},
            "Stereo-width automation has no Pro Tools equivalent and is dropped — only the static width converts (into "
            "the two pan faders). Bake the width moves in Reaper if they must be heard.");
    }
    if (source.panMode == panModes::stereoPan && track.format == "stereo" && std::abs(source.width - 1) > 0.01) {
        mapWidenedPan(source, mapping.time, track);
    } else if (!source.panEnvelope.empty()) {
        track.pan = panPoints(source.panEnvelope, mapping.time);
        if (!source.dualPanRightEnvelope.empty()) track.panR = panPoints(source.dualPanRightEnvelope, mapping.time);
    } else if (source.panMode == panModes::dualPan && track.format == "stereo" &&
               (std::abs(source.dualPanLeft + 1) > 0.001 || std::abs(source.dualPanRight - 1) > 0.001)) {
        // Each side of a dual-panned track keeps its own place.
        track.panStaticL = panPercent(std::clamp(source.dualPanLeft, -1.0, 1.0));
        track.panStaticR = panPercent(std::clamp(source.dualPanRight, -1.0, 1.0));
        track.pan = constantPan(*track.panStaticL);
        track.panR = constantPan(*track.panStaticR);
    } else if (std::abs(source.pan) > 0.001) {
        track.panStaticL = track.panStaticR = panPercent(source.pan);
        track.pan = constantPan(*track.panStaticL);
    }
}

}  // namespace

ZelTrack makeTrack(const Mapping& mapping, const RPPTrack& source, const std::string& name, ZelTrackKind kind) {
    return {.name = name,
            .kind = std::move(kind),
            .color = trackColor(source.peakColor),
            .notes = valueOr(mapping.project.trackNotes, source.guid)};
}

void mapMute(const RPPTrack& source, std::vector<MutePoint> envelope, ZelTrack& track) {
    track.active = !source.notedAsInactive;
    const bool isMuted = source.notedAsInactive ? source.mutedWhileInactive : source.muteSolo.mute != 0;
    if (!envelope.empty()) {
        track.mute = std::move(envelope);
    } else if (isMuted) {
        track.mute = {MutePoint{.muted = true}};
    }
}

void mapTrackMix(Mapping& mapping, const RPPTrack& source, const TrackLayout& layout, ZelTrack& track) {
    track.format = layout.format;
    track.solo = source.muteSolo.solo != 0;
    track.soloSafe = source.muteSolo.soloDefeat != 0;
    track.hidden = !source.showInMixer && !source.showInTrackList;
    track.isTickBased = isMusical(source.beat) || std::ranges::any_of(source.items, isMusical, &RPPItem::beat);

    if (!source.volumeEnvelope.empty()) {
        track.volume = volumePoints(source.volumeEnvelope, mapping.time);
    } else if (const double dB = faderDecibels(source.volume); dB != 0) {
        track.volume = {VolumePoint{.dB = dB}};
    }
    if (!layout.hasPannerInputs) mapPan(mapping, source, track);
    mapMute(source, mutePoints(source.muteEnvelope, mapping.time), track);
    track.inserts = trackInserts(source.fx, mapping.time);
}

}  // namespace quorvel::rpp::map
