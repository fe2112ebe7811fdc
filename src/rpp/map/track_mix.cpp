/*
 * Carries a REAPER track's mixer settings over to a session track: format, solo, visibility,
 * timebase, volume, pan, mute and inserts. `makeTrack` comes first, as the pan depends on the
 * track's kind and the reports on its name; `mapTrackMix` then fills in the rest. Automation is
 * preferred to a knob's value, and a knob in its neutral place writes nothing. `remapSplitPan`
 * redoes the pan for a split whose format differs from the layout's. What Pro Tools cannot hold
 * goes to the report.
 */
#include "rpp/map/track_mix.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "rpp/map/automation.hpp"
#include "rpp/map/colors.hpp"
#include "rpp/map/inserts.hpp"
#include "support/collections.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// The timebases 1 and 2 keep an item on its beat.
bool isMusical(std::optional<int64_t> timebase) { return timebase && (*timebase == 1 || *timebase == 2); }

// Spreads one pan and a width over two faders. The left side follows the envelope with the width
// negated, the right side with the width as it is. The static values come from the knobs even when
// the lanes are automated.
void mapWidenedPan(const RPPTrack& source, const std::vector<RPPEnvPoint>& envelope, const TimeBase& time,
                   ZelTrack& track) {
    const auto [left, right] = widenedPan(source.pan, source.width);
    track.commonExtras.edit().panStaticL = left;
    track.commonExtras.edit().panStaticR = right;
    const bool automated = !envelope.empty();
    track.extras.edit().pan = automated ? widenedPanPoints(envelope, time, -source.width) : constantPan(left);
    track.extras.edit().panR = automated ? widenedPanPoints(envelope, time, source.width) : constantPan(right);
}

/// Which envelope plays where Pro Tools has one: before the effects and after them are the same on a track without
/// effects, when the other envelope and the knob leave the signal as it is. The report names one that cannot be kept.
const std::vector<RPPEnvPoint>& envelopeAfterEffects(Mapping& mapping, const RPPTrack& source,
                                                     const SharedText& trackName,
                                                     const std::vector<RPPEnvPoint>& afterEffects,
                                                     const std::vector<RPPEnvPoint>& beforeEffects, bool knobIsNeutral,
                                                     std::string_view kind) {
    // The result refers to one of the two envelopes passed in, so both must outlive its use.
    if (beforeEffects.empty()) return afterEffects;
    // All three conditions are needed: an effect would hear the difference, and a second envelope
    // or a moved knob would act on top of this one.
    if (source.fx.empty() && afterEffects.empty() && knobIsNeutral) return beforeEffects;
    mapping.report.addWarning(
        "Pre-FX automation", {trackName},
        fmt::format("Pre-FX {} envelope ({} points) dropped — Pro Tools has no {} before the inserts", kind,
                    beforeEffects.size(), kind));
    // The dropped envelope is not put in place of an empty one; the caller then falls back on the
    // knob.
    return afterEffects;
}

/// Whether the pan of a stereo track is REAPER's balance.
bool isBalancedStereo(const RPPTrack& source, const ZelTrack& track) {
    // Only these kinds are treated as having a balance here; any other gets no balance warning.
    const bool pans = track.kind == ZelTrackKind::audio || track.kind == ZelTrackKind::aux ||
                      track.kind == ZelTrackKind::routingFolder || track.kind == ZelTrackKind::instrument;
    return pans && track.format == "stereo" && source.panMode != panModes::stereoPan &&
           source.panMode != panModes::dualPan;
}

// The tolerance absorbs rounding in the project's text, so 0.0005 still counts as the centre.
bool isCentred(const RPPEnvPoint& point) { return std::abs(point.value) <= 0.001; }

/// REAPER's balance turns one channel of a stereo track down and leaves the other where it is; Pro Tools has no
/// balance, so the track's pan places both channels together and neither is turned down.
void warnOfBalance(Mapping& mapping, const RPPTrack& source, const std::vector<RPPEnvPoint>& envelope,
                   const ZelTrack& track) {
    if (!isBalancedStereo(source, track)) return;
    if (!envelope.empty()) {
        // Automation that stays in the centre turns neither channel down, so there is nothing to
        // report.
        if (std::ranges::all_of(envelope, isCentred)) return;
        return mapping.report.addWarning(
            "Stereo balance", {track.name},
            "Balance automation of a stereo track: REAPER turns one channel down where it moves; Pro Tools has no "
            "balance, so both channels follow the automation as one pan and neither is turned down. Set the track to "
            "dual pan in Reaper if both must sound alike.");
    }
    if (std::abs(source.pan) <= 0.001) return;
    // A balance to the left turns the right channel down: at -0.5 the report names the right one
    // for both the drop and the full level.
    const bool left = source.pan < 0;
    mapping.report.addWarning(
        "Stereo balance", {track.name},
        fmt::format("Balance {:+.0f}% of a stereo track: REAPER turns the {} channel down; Pro Tools has no balance, "
                    "so both channels are panned to {:+d} and the {} one plays at full level there. Set the track to "
                    "dual pan in Reaper if both must sound alike.",
                    source.pan * 100, left ? "right" : "left", panPercent(std::clamp(source.pan, -1.0, 1.0)),
                    left ? "right" : "left"));
}

// The cases below exclude each other and the first that fits wins, so their order matters: widened
// stereo, dual-pan envelopes, a centred balance, other pan automation, dual-pan knobs, then the
// plain knob. A track that fits none gets no pan.
void mapPan(Mapping& mapping, const RPPTrack& source, ZelTrack& track) {
    // Only reports the loss; the static width is still used below.
    if (source.hasWidthEnvelope) {
        mapping.report.addWarning(
            "Width automation", {track.name},
            "Stereo-width automation has no Pro Tools equivalent and is dropped — only the static width converts (into "
            "the two pan faders). Bake the width moves in Reaper if they must be heard.");
    }
    // The pan is neutral only with the knob centred, the width at 1 and no envelope for the right
    // side, since each of these would alter what the earlier envelope does.
    const std::vector<RPPEnvPoint>& panEnvelope = envelopeAfterEffects(
        mapping, source, track.name, source.panEnvelope, source.preFXPanEnvelope,
        std::abs(source.pan) <= 0.001 && std::abs(source.width - 1) <= 0.01 && source.dualPanRightEnvelope.empty(),
        "pan");
    // Needs the envelope chosen above, since automation and a static balance are reported in
    // different words.
    warnOfBalance(mapping, source, panEnvelope, track);
    const bool isDualPan = source.panMode == panModes::dualPan && track.format == "stereo";
    // A width within 0.01 of 1 is full stereo and needs no pair of computed faders. At 0.5 the two
    // sides move closer together and do.
    if (source.panMode == panModes::stereoPan && track.format == "stereo" && std::abs(source.width - 1) > 0.01) {
        mapWidenedPan(source, panEnvelope, mapping.time, track);
    } else if (isDualPan && (!source.dualPanLeftEnvelope.empty() || !source.dualPanRightEnvelope.empty())) {
        // Each side follows its own envelope, and one without stays where its knob is.
        const auto side = [&](const std::vector<RPPEnvPoint>& envelope, double knob) {
            // The knob is clamped to the range from -1 to 1 before it becomes a percentage.
            return envelope.empty() ? constantPan(panPercent(std::clamp(knob, -1.0, 1.0)))
                                    : panPoints(envelope, mapping.time);
        };
        track.extras.edit().pan = side(source.dualPanLeftEnvelope, source.dualPanLeft);
        track.extras.edit().panR = side(source.dualPanRightEnvelope, source.dualPanRight);
    } else if (!panEnvelope.empty() && isBalancedStereo(source, track) && std::ranges::all_of(panEnvelope, isCentred)) {
        // A balance that stays in the centre leaves each channel on its side, as no envelope does; a pan lane
        // would place both channels in the middle.
    } else if (!panEnvelope.empty()) {
        // One lane serves the track; the right side gets its own only where it has an envelope.
        track.extras.edit().pan = panPoints(panEnvelope, mapping.time);
        if (!source.dualPanRightEnvelope.empty())
            track.extras.edit().panR = panPoints(source.dualPanRightEnvelope, mapping.time);
    } else if (source.panMode == panModes::dualPan && track.format == "stereo" &&
               (std::abs(source.dualPanLeft + 1) > 0.001 || std::abs(source.dualPanRight - 1) > 0.001)) {
        // Each side of a dual-panned track keeps its own place.
        track.commonExtras.edit().panStaticL = panPercent(std::clamp(source.dualPanLeft, -1.0, 1.0));
        // Knobs at -1 and 1 do not get here, as hard left and hard right need no entry. With -1
        // and 0.5 both sides are written, including the one that has not moved.
        track.commonExtras.edit().panStaticR = panPercent(std::clamp(source.dualPanRight, -1.0, 1.0));
        track.extras.edit().pan = constantPan(*track.commonExtras->panStaticL);
        track.extras.edit().panR = constantPan(*track.commonExtras->panStaticR);
    } else if (std::abs(source.pan) > 0.001) {
        // Both static faders take the same value, but only one constant lane is written.
        track.commonExtras.edit().panStaticL = track.commonExtras.edit().panStaticR = panPercent(source.pan);
        track.extras.edit().pan = constantPan(*track.commonExtras->panStaticL);
    }
}

}  // namespace

// Sets only what does not depend on the layout; the format stays open until `mapTrackMix`. Notes
// are looked up by the track's GUID and left out when it has none.
ZelTrack makeTrack(const Mapping& mapping, const RPPTrack& source, const SharedText& name, ZelTrackKind kind) {
    ZelTrack track{.kind = std::move(kind)};
    track.name = name;
    track.extras.edit().color = trackColor(source.peakColor);
    if (const auto* notes = findValue(mapping.project.trackNotes, source.guid))
        track.commonExtras.edit().notes = *notes;
    return track;
}

void remapSplitPan(Mapping& mapping, const RPPTrack& source, const TrackLayout& layout, ZelTrack& split) {
    // A panner has taken over the panning, and a split of the layout's own format already has the
    // right pan.
    if (layout.hasPannerInputs || split.format == layout.format) return;
    // `mapPan` writes only the fields of the case it takes. Without the resets, a mono split of a
    // stereo track could keep the right-hand lane or static value of the stereo pan.
    split.extras.edit().pan.reset();
    split.extras.edit().panR.reset();
    split.commonExtras.edit().panStaticL.reset();
    split.commonExtras.edit().panStaticR.reset();
    mapPan(mapping, source, split);
}

void mapMute(const RPPTrack& source, std::vector<MutePoint> envelope, ZelTrack& track) {
    track.active = !source.notedAsInactive;
    // An inactive track's mute comes from the note made of it, because its own mute flag is not
    // read in that state.
    const bool isMuted = source.notedAsInactive ? source.mutedWhileInactive : source.muteSolo.mute != 0;
    // An envelope replaces the static mute altogether, even when the button is pressed.
    if (!envelope.empty()) {
        track.extras.edit().mute = std::move(envelope);
    } else if (isMuted) {
        track.extras.edit().mute = {MutePoint{.muted = true}};
    }
}

void mapTrackMix(Mapping& mapping, const RPPTrack& source, const TrackLayout& layout, ZelTrack& track) {
    // Must come before the pan, whose cases depend on the track's format.
    track.format = layout.format;
    track.solo = source.muteSolo.solo != 0;
    track.soloSafe = source.muteSolo.soloDefeat != 0;
    // One flag covers both views, so a track shown in either the mixer or the track list stays
    // visible.
    track.hidden = !source.showInMixer && !source.showInTrackList;
    // A single item on a musical timebase is enough to make the whole track tick-based. An item
    // without a timebase does not count.
    track.isTickBased = isMusical(source.beat) || std::ranges::any_of(source.items, isMusical, &RPPItem::beat);

    // Gain of 1 is 0 dB and thus neutral. A NaN volume fails this test, so it never counts as
    // neutral.
    const std::vector<RPPEnvPoint>& volumeEnvelope =
        envelopeAfterEffects(mapping, source, track.name, source.volumeEnvelope, source.preFXVolumeEnvelope,
                             std::abs(source.volume - 1) <= 0.001, "volume");
    // Kept apart from the test for 0 dB, because a NaN compares as unequal to 0 and would pass it.
    const bool volumeReads = !std::isnan(source.volume);
    if (!volumeReads) {
        mapping.report.addWarning("Track volume", {track.name},
                                  "VOLPAN's volume is not a number — the fader is left at 0 dB.");
    }
    if (!volumeEnvelope.empty()) {
        // A volume envelope is used even when the static volume is not a number.
        track.extras.edit().volume = volumePoints(volumeEnvelope, mapping.time);
    } else if (const double dB = faderDecibels(source.volume); volumeReads && dB != 0) {
        // A fader at 0 dB writes no point.
        track.extras.edit().volume = {VolumePoint{.dB = dB}};
    }
    // With panner inputs the surround panner does the panning, and the track's own pan is left
    // out.
    if (!layout.hasPannerInputs) mapPan(mapping, source, track);
    mapMute(source, mutePoints(source.muteEnvelope, mapping.time), track);
    track.extras.edit().inserts = trackInserts(source.fx, mapping.time);
}

}  // namespace quorvel::rpp::map
