/*
 * Checks the tracks against the limits of a session and gives each the identifiers and numbers
 * that other blocks use for it. planTracks makes a single pass in which a track takes the counters
 * as they stand and then advances them by what it uses. A number thus tells how much the tracks
 * before it have taken, and the order of the tracks decides them all.
 */
#include "ptx/write/tracks/track_plan.hpp"

#include <fmt/core.h>

#include "model/channel_format.hpp"
#include "platform/random.hpp"
#include "ptx/format/block_builder.hpp"
#include "support/error.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t maxVideoTracks = 63;
// The registry names the entries of all the tracks in one item, whose length field counts their offsets' bytes in
// 16 bits, four to a track.
constexpr int64_t maxChannels = UINT16_MAX;

/// The identifiers of the first tracks; those of the others count on from the last.
constexpr uint64_t firstIdentifiers[] = {0x1C9DC3B7'E5A95A92, 0x0FE5564C'E5B2BB60, 0x8F51B986'E5B4FFDD,
                                         0x8F51B98B'E5B4FFEE, 0x8F51B990'E5B4FFF8};

/// What a track's identifier and that of its playlist differ by.
constexpr uint64_t playlistIdentifierStep = uint64_t{1} << 32;

// Index 6 lies two past the last row, so it gets 0x8F51B990'E5B4FFF8 + 2, which ends in FFFA.
uint64_t templateTrackIdentifier(size_t index) {
    const size_t row = std::min(index, std::size(firstIdentifiers) - 1);
    return firstIdentifiers[row] + (index - row);
}

}  // namespace

// A count equal to the limit passes. The text of what goes into the message behind the limit, so
// it should be a plural.
void checkLimit(int64_t count, int64_t limit, std::string_view what) {
    if (count > limit) throw Error(fmt::format("A Pro Tools session holds at most {} {}, not {}", limit, what, count));
}

// Works by exclusion, so a new kind counts as audio, and uses up channels and a playlist index,
// unless it is ruled out here.
bool isPlainAudio(const ZelTrackKind& kind) {
    using enum ZelTrackKind::Case;
    return kind != video && kind != aux && kind != routingFolder && !kind.holdsMIDI();
}

void checkTrackLimits(const std::vector<PTXTrackSpec>& tracks) {
    checkLimit(std::ssize(tracks), mostSessionTracks, "tracks");
    int64_t videoTracks = 0;
    int64_t channels = 0;
    for (const PTXTrackSpec& track : tracks) {
        videoTracks += track.type == ZelTrackKind::video;
        if (isPlainAudio(track.type)) channels += channelCount(track.format);
    }
    checkLimit(videoTracks, maxVideoTracks, "video tracks");
    checkLimit(channels, maxChannels, "audio channels");
}

std::vector<PlannedTrack> planTracks(const std::vector<PTXTrackSpec>& tracks) {
    checkTrackLimits(tracks);
    std::vector<PlannedTrack> plan;
    int64_t videoTracks = 0;
    int64_t midiTracks = 0;
    int64_t midiTimelines = 0;
    int64_t audioTracks = 0;
    int64_t channels = 0;
    for (const PTXTrackSpec& track : tracks) {
        const bool isVideo = track.type == ZelTrackKind::video;
        // Taken from the place among all tracks. A video track uses up a number as well, though
        // only its playlist identifier is made from it.
        const uint64_t number = templateTrackIdentifier(plan.size());
        // The plan's size is read before the new entry is added, so the index starts at 0. For a
        // video track followed by an audio track, the latter gets index 1 and nonVideoOrdinal 1 -
        // 1 = 0.
        plan.push_back({.spec = track,
                        .identifier = isVideo ? randomBytes<sizeof(Identifier)>() : stored<uint64_t>(number),
                        .playlistIdentifier = stored<uint64_t>(number + playlistIdentifierStep),
                        .index = std::ssize(plan),
                        .nonVideoOrdinal = std::ssize(plan) - videoTracks,
                        .videoOrdinal = videoTracks,
                        .midiOrdinal = midiTracks,
                        .midiTimeline = midiTimelines,
                        .audioOrdinal = audioTracks,
                        .firstChannel = channels});
        videoTracks += isVideo;
        if (track.type.holdsMIDI()) {
            ++midiTracks;
            // A track with two MIDI playlists at timeline 0 takes 0 to 2, and the next one starts
            // at 3.
            midiTimelines += 1 + std::ssize(track.commonExtras->midiPlaylists);
        }
        if (isPlainAudio(track.type)) {
            ++audioTracks;
            channels += channelCount(track.format);
        }
    }
    return plan;
}

}  // namespace quorvel::ptx::write
