/*
 * Adds planned tracks to a session image. A table pairs block types with the functions that plan
 * their growth; `addTracks` looks up each of these blocks in the unchanged image, gathers the
 * edits and applies them together. With three or more tracks, two further steps then work directly
 * on the grown image.
 */
#include "ptx/write/tracks/track_expander.hpp"

#include "ptx/write/strips/strip_generator.hpp"
#include "ptx/write/tracks/playlists.hpp"
#include "ptx/write/tracks/track_lists.hpp"
#include "ptx/write/tracks/window_rows.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write::PTXTrackExpander {

using namespace format;

namespace {

Bytes channelStrip(const PlannedTrack& track) {
    // Video and MIDI tracks replace the number and playlist index below. Track numbers count from
    // 1 and ordinals from 0, so the first non-video track gets number 1.
    StripSpec strip{.kind = track.spec.type,
                    .format = track.spec.format,
                    .name = track.spec.name,
                    .identifier = track.identifier,
                    .trackIndex = track.index,
                    .trackNumber = track.nonVideoOrdinal + 1,
                    .playlistIndex = track.audioOrdinal,
                    .hasOutput = !track.spec.commonExtras->output.value_or("").empty()};
    if (track.isVideo()) {
        strip.trackNumber = track.index + 1;
        strip.playlistIndex = track.videoOrdinal;
    } else if (track.spec.type.holdsMIDI()) {
        strip.trackNumber = track.midiOrdinal + 1;
        strip.playlistIndex = track.midiTimeline;
    }
    return makeChannelStrip(strip);
}

void injectTemplateTracks(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Bytes strips = concat(u32(std::ssize(tracks)));
    for (const PlannedTrack& track : tracks) append(strips, channelStrip(track));
    // The splice covers the old count, so the strips land right behind the new count and ahead of
    // whatever follows it.
    edits.splice(list, 0, listCount.end(), std::move(strips));
}

/// A top-level block that holds something for each track, and what plans its growth.
struct Grower {
    ContentType type;
    void (*grow)(ImageEdits&, const Block&, TrackPlan);
};

// Each block listed here is required in the image, even when the planned tracks add nothing to it.
constexpr Grower growers[] = {
    {ContentType::channelPlaylists, growChannelEntryBlock},
    {ContentType::playlistList, growAudioPlaylistBlock},
    {ContentType::videoPlaylistList, growVideoPlaylistBlock},
    {ContentType::trackIdentities, growTrackIdentityList},
    {ContentType::trackList, growTrackListBlock},
    {ContentType::channelStripList, injectTemplateTracks},
    {ContentType::trackGroups, growTrackGroups},
    {ContentType::windowLayout, growWindowRows},
};

/// The log gives a block's size field, but the whole length of a list that is only a count.
size_t loggedSize(const Block& block) {
    return block.payload.size() == listCount.end() ? block.span() : block.span() - blockHeader::size.end();
}

}  // namespace

void addTracks(Bytes& image, TrackPlan tracks) {
    const size_t registrySpan = requireBlock(image, ContentType::registry).span();
    ImageEdits edits;
    for (const auto& [type, grow] : growers) {
        const Block block = requireBlock(image, type);
        logLine("    expand 0x{:X}: {} bytes", static_cast<uint16_t>(type), loggedSize(block));
        grow(edits, block, tracks);
    }
    logLine("    Phase 3b: reassemble ({} insertions)", edits.insertionCount());
    // Blocks found in the loop describe the image before this point; later steps have to look
    // theirs up again.
    edits.applyTo(image);
    logLine("    Phase 3b done: {} bytes", requireBlock(image, ContentType::registry).offset + registrySpan);
    // One or two tracks skip both steps. They take the grown image, so they cannot be planned
    // among the edits above.
    if (tracks.size() >= 3) {
        logLine("    Phase 4: 3T+ patches");
        patchThreePlusTracks(image);
        logLine("    Phase 5: reorder 2587");
        reorderWindowRows(image, tracks);
    }
    logLine("    addTracks complete: {} bytes", image.size());
}

}  // namespace quorvel::ptx::write::PTXTrackExpander
