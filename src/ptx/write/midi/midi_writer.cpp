/*
 * Writes the MIDI of the planned tracks into an image: their clips, their mute lanes and the index
 * of the first MIDI track. Timelines are encoded first, because that also collects the regions and
 * data, and because strips refer to timelines by their number in that order. Changes that can
 * alter lengths are gathered as edits against the unchanged image and applied once at the end, so
 * that blocks found earlier stay valid until then.
 */
#include "ptx/write/midi/midi_writer.hpp"

#include <algorithm>

#include "platform/environment.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/midi/clip_encoder.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "ptx/write/tracks/playlists.hpp"

namespace quorvel::ptx::write::PTXMIDIWriter {

using namespace format;

namespace {

/// The second half of an identifier, which counts.
constexpr Field<uint32_t> identifierSerial{4};
constexpr Identifier playlistIdentifiers{0xAE, 0xC0, 0x60, 0xE6};
// Differs from `playlistIdentifiers` in the first byte, so equal serials still give different
// identifiers.
constexpr Identifier referenceIdentifiers{0xAF, 0xC0, 0x60, 0xE6};

Identifier advanced(Identifier identifier, size_t steps) {
    // Adds to the second half only: a serial of 0 advanced by 3 becomes 3. The cast wraps at 32
    // bits, so nothing carries into the first half.
    writeField(identifier, identifierSerial, static_cast<uint32_t>(*readField(identifier, identifierSerial) + steps));
    return identifier;
}

bool isMIDI(const PlannedTrack& track) { return track.spec.type.holdsMIDI(); }

/// The members of the two lists that name timelines.
struct Timelines {
    Members blocks;
    Members references;  ///< One for each timeline of a track that has playlists.
};

// A track's main timeline is followed directly by its playlists, which `attachTimelines` relies on
// when it counts up from `midiTimeline`. `playlists` runs on across tracks, so that each playlist
// gets a serial of its own.
Timelines encodeTimelines(MIDIClipEncoder& encoder, TrackPlan tracks) {
    Timelines timelines;
    size_t playlists = 0;
    for (const PlannedTrack& track : tracks) {
        if (!isMIDI(track)) continue;
        const PTXTrackSpec& spec = track.spec;
        timelines.blocks.add(
            encoder.makeTimelineBlock(spec.name, track.playlistIdentifier, spec.commonExtras->midiClips));
        if (spec.commonExtras->midiPlaylists.empty()) continue;
        for (const auto& [name, clips] : spec.commonExtras->midiPlaylists) {
            timelines.blocks.add(encoder.makeTimelineBlock(name, advanced(playlistIdentifiers, ++playlists), clips));
        }
        // Ordinal 0 is the main timeline, hence the `<=`: two playlists give the references 0, 1
        // and 2.
        for (int64_t ordinal = 0; ordinal <= std::ssize(spec.commonExtras->midiPlaylists); ++ordinal) {
            appendPlaylistRef(timelines.references, ordinal,
                              advanced(referenceIdentifiers, timelines.references.count + 1));
        }
    }
    return timelines;
}

Bytes listOf(ContentType type, const Members& members) { return block(type, 1, u32(members.count), members.bytes); }

/// A new strip lists its track's main timeline alone: a MIDI strip behind its head, an instrument strip with a u16
/// count in front of its view, behind the timeline that plays.
void attachTimelines(ImageEdits& edits, const Block& strip, const PlannedTrack& track) {
    const int64_t count = std::ssize(track.spec.commonExtras->midiPlaylists) + 1;
    Bytes list;
    for (int64_t i = 0; i < count; ++i) appendPart(list, u32(track.midiTimeline + i));
    if (strip.type == ContentType::instrumentStrip) {
        constexpr size_t behindList = 1;
        const size_t end = strip.startOf(requireChild(strip, {ContentType::midiView})) - behindList;
        // The bytes to replace are the u16 count and the single u32 entry, found backwards from
        // the view. Three timelines turn these 6 bytes into 2 + 3 * 4 = 14.
        const size_t at = end - sizeof(uint32_t) - sizeof(uint16_t);
        edits.splice(strip, at, end - at, concat(u16(count, "number of playlists"), list));
    } else {
        // The count is a u32 here, so 8 bytes make way for the new list: the old count and its one
        // entry.
        edits.splice(strip, midiStripTimelineCount.from(strip.endOf(stripHead(strip))).offset, 2 * sizeof(uint32_t),
                     concat(u32(count), list));
    }
}

std::vector<Block> stripsOf(ByteView image) { return requireBlock(image, ContentType::channelStripList).items().all(); }

}  // namespace

void writeMIDIClips(Bytes& image, TrackPlan tracks, int64_t sessionStart) {
    MIDIClipEncoder encoder(sessionStart);
    const Timelines timelines = encodeTimelines(encoder, tracks);
    // Each MIDI track adds at least its main timeline, even without clips, so 0 means that there
    // is no such track, and the image stays as it is.
    if (timelines.blocks.count == 0) return;

    ImageEdits edits;
    // Each top-level block starts where the one before it ends, so a list is replaced by the list alone.
    const auto replace = [&](ContentType type, Bytes list) {
        edits.replace(requireBlock(image, type), std::move(list));
    };
    replace(ContentType::midiData, encoder.makeMIDIData());
    replace(ContentType::midiRegions, encoder.makeRegionList());
    replace(ContentType::midiTimelines, listOf(ContentType::midiTimelines, timelines.blocks));
    // When no track has playlists, the list of references already in the image is kept.
    if (timelines.references.count > 0) {
        replace(ContentType::midiPlaylistRefs, listOf(ContentType::midiPlaylistRefs, timelines.references));
    }
    // With this variable set, the timelines are still written, but the strips keep the lists they
    // had.
    if (!environmentVariable("SKIP_ATTACH")) {
        const auto strips = stripsOf(image);
        for (const PlannedTrack& track : tracks) {
            // `at` throws if the image has no strip at the track's index, so the strips have to be
            // in the image before clips are written.
            if (isMIDI(track)) attachTimelines(edits, strips.at(track.index), track);
        }
    }
    edits.applyTo(image);
}

void wireMIDITracks(Bytes& image, TrackPlan tracks, const TempoTimeline& timeline) {
    const auto strips = stripsOf(image);
    ImageEdits edits;
    for (const PlannedTrack& track : tracks) {
        // An instrument's mute is that of its fader.
        const bool hasMuteLane = track.spec.type == ZelTrackKind::midi && track.spec.mute && !track.spec.mute->empty();
        if (!hasMuteLane) continue;
        // Replaces the lane that the strip already has; a track without mute automation keeps that
        // lane as it is.
        edits.replace(
            requireChild(midiControls(strips.at(track.index)), {ContentType::lane}),
            tickLaneBlock(*track.spec.mute, timeline, {laneOwner(track.spec) + " mute", LaneReading::stepOn}));
    }
    edits.applyTo(image);
}

void setFirstMIDITrackIndex(Bytes& image, TrackPlan tracks) {
    const auto first = std::ranges::find_if(tracks, isMIDI);
    // Without a MIDI track, the index in the image is left alone.
    if (first == tracks.end()) return;
    const Block window = requireBlock(image, ContentType::midiEventList);
    const size_t filter = window.startOf(requireChild(window, {ContentType::midiEventListFilter}));
    // The index is the u32 directly in front of the filter block, so it is found backwards from
    // there. It is overwritten in place, which needs no `ImageEdits`.
    patch(image, window, filter - sizeof(uint32_t), u32(first->index));
}

}  // namespace quorvel::ptx::write::PTXMIDIWriter
