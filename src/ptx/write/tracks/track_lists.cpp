/*
 * Turns the track plan into the lists by which the session names its tracks. The grow functions
 * build their bytes in plan order and plan them as splices over the counts of the empty session.
 * hideInTrackList instead patches the image itself, stepping through the records and entries that
 * growTrackListBlock laid out, so it needs those edits applied and the tracks in the same order.
 */
#include "ptx/write/tracks/track_lists.hpp"

#include <fmt/core.h>

#include "ptx/format/codes.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "support/error.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// An aux track and a routing folder share one code; a flag byte in makeTrackListEntry tells them
// apart. A kind without a case here is written as audio.
TrackKindCode kindCode(const ZelTrackKind& kind) {
    switch (kind.which()) {
        case ZelTrackKind::video: return TrackKindCode::video;
        case ZelTrackKind::midi: return TrackKindCode::midi;
        case ZelTrackKind::instrument: return TrackKindCode::instrument;
        case ZelTrackKind::aux:
        case ZelTrackKind::routingFolder: return TrackKindCode::aux;
        default: return TrackKindCode::audio;
    }
}

// A format that has no code is written as 0 instead of being refused.
uint8_t trackFormatCode(const PlannedTrack& track) {
    return track.isVideo() ? videoFormatCode : formatCode(track.spec.format).value_or(0);
}

/// What a track's record and its entries open with.
Bytes trackHead(const PlannedTrack& track, TrackKindCode kind) {
    // The closing number counts from 1 among the tracks that are not video, and is 0 for a video
    // track: audio, video, audio get 1, 0 and 2.
    return concat(u16(static_cast<uint16_t>(kind)), text(track.spec.name), u8(trackFormatCode(track)), zeros(5),
                  marked(track.identifier), u16(track.isVideo() ? 0 : track.nonVideoOrdinal + 1));
}

Bytes trackRecord(const PlannedTrack& track) {
    const TrackKindCode kind = kindCode(track.spec.type);
    // The short record gives aux tracks and routing folders the audio code, while their entries
    // keep the aux code.
    return concat(trackHead(track, kind == TrackKindCode::aux ? TrackKindCode::audio : kind), u8(0));
}

Bytes makeTrackListEntry(const PlannedTrack& track) {
    const ZelTrackKind& kind = track.spec.type;
    const auto extendedFormat = u16(track.isVideo() ? videoFormatCode : extendedFormatCode(track.spec.format));
    return block(ContentType::trackEntry, 10, trackHead(track, kindCode(kind)), zeros(8), marked(track.identifier),
                 extendedFormat, block(ContentType{0x4420}, 1, u16(0)), u8(kind == ZelTrackKind::routingFolder), u8(0),
                 extendedFormat, raw(1, 1), u8(kind.holdsMIDI()), raw(0, 0, 0xFE, 0xFF));
}

Bytes trackIdentityEntry(const PlannedTrack& track, bool isLast) {
    return block(ContentType::trackIdentity, 1, zeros(3), u8(static_cast<uint16_t>(kindCode(track.spec.type))),
                 text(track.spec.name), u32(0), marked(track.identifier), zeros(11), u8(isLast), u32(0));
}

}  // namespace

// One splice replaces both counts. For two tracks the result is 2, two records, two entries, 2,
// two entries: the first run of entries has no count directly before it, and hideInTrackList
// relies on this order.
void growTrackListBlock(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Bytes records;
    Bytes entries;
    for (const PlannedTrack& track : tracks) {
        append(records, trackRecord(track));
        append(entries, makeTrackListEntry(track));
    }
    const auto count = u32(std::ssize(tracks));
    // In the empty session, the counts of the two runs stand side by side.
    edits.splice(list, trackListCount.offset, 2 * count.size(), concat(count, records, entries, count, entries));
}

void growTrackIdentityList(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Bytes entries = concat(u32(std::ssize(tracks)));
    // The last track is told by its address, so the loop must go by reference. With no tracks the
    // body does not run and back() is not called.
    for (const PlannedTrack& track : tracks) append(entries, trackIdentityEntry(track, &track == &tracks.back()));
    edits.splice(list, trackIdentityCount.offset, listCount.end(), std::move(entries));
}

void growTrackGroups(ImageEdits& edits, const Block& groups, TrackPlan tracks) {
    const auto both = groups.items(ContentType::trackGroup).all();
    if (both.size() != 2) throw Error(fmt::format("Invalid template: Expected 2 sub-blocks, found {}", both.size()));
    Bytes members = concat(u32(std::ssize(tracks)));
    for (const PlannedTrack& track : tracks) appendParts(members, u16(track.index));
    // Both groups get the same members. Their count stands behind the group's name, whose length
    // varies, so its offset is worked out from the end of the name.
    for (const Block& group : both) {
        edits.splice(group, groupMemberCount.from(group.text(0).value().end).offset, listCount.end(), members);
    }
}

void setTrackSettingsFlag(Bytes& image) {
    const Block filter = requireChild(requireBlock(image, ContentType::trackList), {ContentType::trackListFilters})
                             .items()
                             .first()
                             .value();
    // Only a flag that reads 0 is patched; another value stays as it is.
    if (filter.read(trackListFilterFlag) == 0) patch(image, filter, trackListFilterFlag, 1);
}

void hideInTrackList(Bytes& image, std::span<const PTXTrackSpec> tracks) {
    const Block list = requireBlock(image, ContentType::trackList);
    // The first record starts right behind the first count. Records are not blocks, so each step
    // to the next goes from the end of the name by a fixed distance, for shown tracks too.
    size_t at = trackListCount.end();
    for (const PTXTrackSpec& track : tracks) {
        const size_t nameEnd = list.text(at + trackEntry::name).value().end;
        if (track.hidden) patch(image, list, trackEntry::number.from(nameEnd), 0);
        at = nameEnd + trackRecordEnd;
    }
    // The first run starts where the records end. The step between the runs skips the second
    // count.
    for (int run = 0; run < 2; ++run, at += listCount.end()) {
        for (const PTXTrackSpec& track : tracks) {
            const Block entry = list.childAt(at).value();
            // The position moves on before a shown track is skipped, or the next track would be
            // matched with this entry.
            at = list.endOf(entry);
            if (!track.hidden) continue;
            const size_t nameEnd = entry.text(trackEntry::name).value().end;
            patch(image, entry, trackEntry::number.from(nameEnd), 0);
            patch(image, entry, trackEntry::shown.from(nameEnd), 0);
        }
    }
}

}  // namespace quorvel::ptx::write
