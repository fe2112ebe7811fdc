/*
 * Writes the video playlists with their placements and ties them to the strips of their tracks.
 * videoPlaylistBlocks lists the tracks' own playlists first and then the alternates track by
 * track; writeVideoPlaylists hands out indexes by the same rule, so the two must change together.
 * The edits are planned against the image as it stands and applied at once, which keeps the strips
 * found at the start usable until then.
 */
#include "ptx/write/video/video_playlists.hpp"

#include <algorithm>

#include "platform/random.hpp"
#include "ptx/write/clips/placement.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "ptx/write/tracks/playlists.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A new video strip ends with a count of 1, the index of its playlist, and its selection flag in a u16.
constexpr size_t newStripListLength = 2 * sizeof(uint32_t);
constexpr size_t selectionLength = sizeof(uint16_t);

Members placementsOf(const std::vector<PTXClipSpec>& specs, const VideoClips& clips) {
    std::vector<VideoClipRef> placed;
    for (const PTXClipSpec& spec : specs) {
        // Clips are found by the address of their spec, so this must be the same session spec that
        // writeVideoPool was given. A clip that got no region there has no entry and is skipped.
        if (const VideoClipRef* clip = findValue(clips, &spec)) placed.push_back(*clip);
    }
    // Placements go in order of time; clips that start on the same frame keep the order of the
    // spec.
    std::ranges::stable_sort(placed, {}, &VideoClipRef::startFrame);

    Members placements;
    for (const VideoClipRef& clip : placed) {
        Bytes placement;
        appendPlacement(placement, {clip.regionIndex, clip.startFrame, PositionUnit::frames, clip.color});
        placements.add(block(ContentType::videoPlacement, 1, placement));
    }
    return placements;
}

std::vector<Bytes> videoPlaylistBlocks(const std::vector<TrackStrip>& tracks, const VideoClips& clips) {
    std::vector<Bytes> playlists;
    playlists.reserve(tracks.size());
    for (const auto& [track, strip] : tracks) {
        playlists.push_back(videoPlaylistBlock(track.name, placementsOf(track.clips, clips)));
    }
    for (const auto& [track, strip] : tracks) {
        for (const PTXPlaylistSpec& playlist : track.playlists) {
            playlists.push_back(videoPlaylistBlock(playlist.name, placementsOf(playlist.clips, clips)));
        }
    }
    return playlists;
}

/// Plans to list each track's playlists in its strip, and all of them in the session's references.
void writeVideoPlaylists(ImageEdits& edits, ByteView image, const std::vector<TrackStrip>& tracks) {
    Members references;
    int64_t own = 0;
    // The alternates are numbered behind the own playlists of all the tracks. If the first track
    // has two alternates and the second has one, they get 0, 2, 3 and 1, 4.
    int64_t nextAlternate = std::ssize(tracks);
    for (const auto& [track, strip] : tracks) {
        const int64_t count = narrow<uint8_t>(1 + track.playlists.size(), "number of playlists of a video track");
        Bytes list = concat(u32(count));
        for (int64_t place = 0; place < count; ++place) {
            const int64_t playlist = place == 0 ? own++ : nextAlternate++;
            appendPart(list, u32(playlist));
            appendPlaylistRef(references, playlist, randomBytes<sizeof(Identifier)>());
        }
        // In a strip of 100 bytes the old list takes bytes 90 to 97, and the selection flag in the
        // last two stays behind the new one.
        const size_t listStart = strip.payload.size() - selectionLength - newStripListLength;
        edits.splice(strip, listStart, newStripListLength, std::move(list));
    }
    appendMembers(edits, requireBlock(image, ContentType::videoPlaylistRefs), std::move(references));
}

}  // namespace

void writeVideoTracks(Bytes& image, const PTXSessionSpec& spec, const VideoClips& clips) {
    std::vector<TrackStrip> tracks;
    for (const TrackStrip& each : trackStrips(image, spec)) {
        if (each.track.type == ZelTrackKind::video) tracks.push_back(each);
    }
    const auto playlists = videoPlaylistBlocks(tracks, clips);
    // Each track contributes one playlist of its own, so a longer list means that there are
    // alternates.
    const bool hasAlternates = playlists.size() > tracks.size();
    if (clips.empty() && !hasAlternates) return;

    ImageEdits edits;
    edits.replace(requireBlock(image, ContentType::videoPlaylistList),
                  block(ContentType::videoPlaylistList, 1, u32(std::ssize(playlists)), playlists));
    // Without alternates, the strips already list their single playlist and need no edit.
    if (hasAlternates) writeVideoPlaylists(edits, image, tracks);
    edits.applyTo(image);
    logLine("  Video: {} tracks, {} clips written", playlists.size(), clips.size());
}

}  // namespace quorvel::ptx::write
