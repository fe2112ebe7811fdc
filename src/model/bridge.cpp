/*
 * Turns a hub session into the spec that the Pro Tools writer takes, by nested conversion: session
 * to tracks, tracks to playlists, sends and clips, clips to fades and gain. Both entry points
 * first fill in everything but the tracks, then add the tracks, then file the plug-in slot bodies
 * under the name of their track, with those of the master under "MASTER". One entry point copies
 * from a session that it leaves alone; the other empties the tracks as it goes. Absent optionals
 * either stay absent or get a default here, so the choice between `toOptional` and `value_or` on a
 * field decides whether the writer can still see the absence.
 */
#include "model/bridge.hpp"

#include <utility>

#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "timing/samples.hpp"
#include "timing/timecode.hpp"

namespace quorvel {
namespace {

// One overload for each kind of automation point, chosen by `makeSpecLane` through the lane's
// point type. All end as the same triple of position, value and shape; mute has no shape and
// becomes 1 or 0.
SpecPoint makeSpecPoint(const VolumePoint& point) { return {point.pos, rawGainTenths(point.dB), point.shape}; }
SpecPoint makeSpecPoint(const MutePoint& point) { return {point.pos, point.muted ? 1 : 0, 0}; }
SpecPoint makeSpecPoint(const PanPoint& point) { return {point.pos, point.pan, point.shape}; }
SpecPoint makeSpecPoint(const SurroundPoint& point) { return {point.pos, point.value, point.shape}; }

template <typename Point>
SpecLane makeSpecLane(const Lane<Point>& lane) {
    // An absent lane stays absent, while a lane that exists without points becomes an empty list,
    // so the two remain distinct.
    if (!lane) return std::nullopt;
    return mapped(*lane, [](const Point& point) { return makeSpecPoint(point); });
}

std::optional<PalettePair> makeSpecColor(const std::optional<RGB>& color) {
    if (!color) return std::nullopt;
    return paletteIndex(*color);
}

PTXSurroundPanSpec makePTXSurroundPanSpec(const ZelSurroundPan& panner) {
    PTXSurroundPanSpec spec;
    // The source lane is taken as `auto` so that each lane reaches the `makeSpecPoint` of its own
    // point type.
    forEachSurroundLane([](std::string_view, SpecLane& to, const auto& from) { to = makeSpecLane(from); }, spec,
                        panner);
    return spec;
}

PTXFadeSpec makePTXFadeSpec(const ZelFade& fade) {
    // Any direction other than out or crossfade, unknown text included, ends as a fade-in.
    PTXFadeType type = PTXFadeType::in;
    const std::string_view direction = fade.direction;
    if (direction == fadeDirection::out) type = PTXFadeType::out;
    if (direction == fadeDirection::crossfade) type = PTXFadeType::crossfade;
    // The start is passed on for crossfades alone. A crossfade for which `fadeBend` gives nothing
    // falls back to its own curvature.
    return {.type = type,
            .length = fade.duration,
            .curve = fade.curveSlope.value_or(PTXFadeCurve::standard),
            .shape = saturatingRound(fade.shape),
            // Only a crossfade bends by its curvature in a session.
            .curvature = type == PTXFadeType::crossfade ? fadeBend(fade).value_or(fade.curvature) : fade.curvature,
            .start = type == PTXFadeType::crossfade ? std::optional(fade.start) : std::nullopt};
}

std::optional<PTXClipGain> makePTXClipGain(const ZelNestedClip& clip) {
    // Breakpoints, even an empty list of them, take precedence over the single gain. Both stay in
    // dB here, unlike the volume lanes, which go through `rawGainTenths`.
    if (!clip.gainBreakpoints) return clip.gainDB;
    return mapped(*clip.gainBreakpoints, [](const VolumePoint& point) {
        return PTXClipGainPoint{point.pos, point.dB};
    });
}

PTXClipSpec makePTXClipSpec(const ZelNestedClip& clip) {
    // An absent channel start or count becomes 0 and an absent lane list becomes empty, so the
    // writer can't tell these from explicit ones. Tick position and loop data keep their absence.
    return {.sourceFile = clip.sourceFile.value_or(""),
            .start = clip.start,
            .end = clip.end,
            .sourceIn = clip.sourceIn,
            .name = clip.name,
            .tickPosition = clip.extras->tickPosition.toOptional(),
            .fades = mapped(clip.fades, makePTXFadeSpec),
            .gain = makePTXClipGain(clip),
            .color = makeSpecColor(clip.color),
            .muted = clip.muted,
            .loop = clip.loop,
            .chanSourceStart = clip.chanSourceStart.value_or(0),
            .chanSourceCount = clip.extras->chanSourceCount.value_or(0),
            .chanSourceOfLane = clip.extras->chanSourceOfLane.value_or(std::vector<int64_t>()),
            .loopSection = clip.extras->loopSection.toOptional(),
            .loopPhase = clip.extras->loopPhase.toOptional()};
}

PTXPlaylistSpec makePTXPlaylistSpec(const ZelPlaylist& playlist) {
    return {playlist.name, mapped(playlist.clips, makePTXClipSpec)};
}

PTXSendSpec makePTXSendSpec(const ZelSend& send) {
    return {.bus = send.bus,
            .preFader = send.preFader,
            .active = send.active,
            .muted = send.muted,
            .mute = makeSpecLane(send.mute),
            .volume = makeSpecLane(send.volume),
            .pan = makeSpecLane(send.pan),
            .panR = makeSpecLane(send.panR),
            .surround = send.surround ? std::optional(makePTXSurroundPanSpec(*send.surround)) : std::nullopt};
}

/// The spec of `track`, whose common part is `common`: a copy of it, or what was moved out of it.
PTXTrackSpec makePTXTrackSpecOf(ZelTrackCommon&& common, const ZelTrack& track) {
    // `common` may be a part of `track` itself, moved from here on. The lines below may therefore
    // read only what lies outside it: kind, clips and extras.
    PTXTrackSpec spec{std::move(common)};
    spec.type = track.kind;
    spec.color = makeSpecColor(track.extras->color);
    spec.volume = makeSpecLane(track.extras->volume);
    spec.mute = makeSpecLane(track.extras->mute);
    spec.pan = makeSpecLane(track.extras->pan);
    spec.panR = makeSpecLane(track.extras->panR);
    spec.playlists = mapped(track.extras->playlists, makePTXPlaylistSpec);
    spec.clips = mapped(track.clips, makePTXClipSpec);
    // Only the first panner of the list reaches the spec.
    if (!track.extras->surroundPan.empty())
        spec.surroundPan = makePTXSurroundPanSpec(track.extras->surroundPan.front());
    for (const ZelSend& send : track.extras->sends) {
        // A send whose slot yields no letter is left out, and of two sends with one letter the
        // later stays.
        if (const auto letter = sendSlotLetter(send.slot.value_or(-1))) spec.sends[*letter] = makePTXSendSpec(send);
    }
    return spec;
}

// The temporary is a copy of the common part alone, so the track is left whole.
PTXTrackSpec makePTXTrackSpec(const ZelTrack& track) { return makePTXTrackSpecOf(ZelTrackCommon(track), track); }

PTXBusSpec makePTXBusSpec(const ZelBus& bus) {
    return {bus.name, bus.format, makeSpecColor(bus.color).value_or(noBusColor), bus.subPaths};
}

void storeSlotBodies(PTXSessionSpec& spec, std::string_view owner, const std::vector<ZelInsert>& inserts) {
    std::vector<PTXSlotBody> bodies;
    for (const ZelInsert& insert : inserts) {
        if (insert.ptSlotBody) bodies.push_back({insert.slot, *insert.ptSlotBody});
    }
    // An owner without slot bodies gets no entry at all. An entry already there under the same
    // name is replaced, not extended.
    if (!bodies.empty()) spec.slotBodies[std::string(owner)] = std::move(bodies);
}

/// All but the tracks and the plug-in slots.
PTXSessionSpec makeSessionSpecWithoutTracks(const ZelPooledSession& session) {
    // The rate's name and the session start below both come from this one value, so they agree
    // even when the default stands in for an absent or invalid rate.
    const ZelFrameRate rate = session.frameRate && session.frameRate->isValid() ? *session.frameRate : ZelFrameRate{};

    PTXSessionSpec spec;
    spec.sampleRate = session.sampleRate;
    // Where the session gives no bit depth, the default that the spec was built with stays; pan
    // depth and the empty tempo and meter maps below work alike.
    spec.bitDepth = session.bitDepth.value_or(spec.bitDepth);
    spec.frameRate = rate.rateName();
    spec.panDepth = session.panDepthDB.value_or(spec.panDepth);
    spec.interleaved = session.interleaved;
    spec.sessionStart =
        saturatingRound(framesOfSeconds(session.startTcSeconds.value_or(0), rate.nominalFramesPerSecond()));
    spec.sessionLength = sessionLengthTimecode(session.lengthSeconds);
    spec.mainTimeScale = session.mainTimeScale;
    spec.showComments = session.showComments;

    spec.buses = mapped(session.buses, makePTXBusSpec);
    spec.hardwareBuses = session.hardwareBuses;
    // Assigning through the base reference replaces the hints alone and leaves the fields set
    // above as they are.
    static_cast<ZelPTWriterHints&>(spec) = session.ptHints;

    spec.poolFiles = session.poolFiles;
    if (!session.tempoMap.empty()) spec.tempoMap = session.tempoMap;
    if (!session.meterMap.empty()) spec.meterMap = session.meterMap;
    spec.tickOriginSample = session.tickOriginSample;
    spec.markers = session.markers;
    return spec;
}

}  // namespace

PTXSessionSpec makePTXSessionSpec(const ZelPooledSession& session) {
    PTXSessionSpec spec = makeSessionSpecWithoutTracks(session);
    spec.tracks = mapped(session.tracks, makePTXTrackSpec);
    for (const ZelTrack& track : session.tracks) storeSlotBodies(spec, track.name, track.extras->inserts);
    storeSlotBodies(spec, "MASTER", session.masterInserts);
    return spec;
}

PTXSessionSpec makePTXSessionSpec(ZelPooledSession&& session) {
    // A named rvalue reference is an lvalue, so this reads the session by const reference and
    // moves nothing out of it.
    PTXSessionSpec spec = makeSessionSpecWithoutTracks(session);
    spec.tracks.reserve(session.tracks.size());
    for (ZelTrack& track : session.tracks) {
        // The track leaves the session for a local that dies at the end of this pass, so its clips
        // are freed before the next track is converted.
        ZelTrack made = std::exchange(track, {});
        // The common part, the name among it, moves into the spec; the rest is read from what is left.
        auto& common = static_cast<ZelTrackCommon&>(made);
        const PTXTrackSpec& trackSpec = spec.tracks.emplace_back(makePTXTrackSpecOf(std::move(common), made));
        // The name is read from the spec because that of `made` has been moved away.
        storeSlotBodies(spec, trackSpec.name, made.extras->inserts);
    }
    release(session.tracks);
    storeSlotBodies(spec, "MASTER", session.masterInserts);
    return spec;
}

}  // namespace quorvel
