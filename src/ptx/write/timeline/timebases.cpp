/*
 * Patches time base and time scale codes directly into an image that already holds its tracks.
 * Tick-based tracks are marked in the view of their strip and, for plain audio, in each of their
 * channel playlists as well. Strips and channels are looked up once before the loop, so the
 * patches must not change the length of the image, or the later offsets would be wrong.
 */
#include "ptx/write/timeline/timebases.hpp"

#include <algorithm>

#include "model/channel_format.hpp"
#include "ptx/format/clip_layout.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/strips/strip_lookup.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// Where a channel playlist's timebase stands: behind its entries, however many there are.
Field<uint8_t> timebaseOf(const Block& channel) {
    const size_t behindCount = channelPlaylistCount.from(channel.text(0).value().end).end();
    // Without entries the timebase stands right behind the count; otherwise the loop leaves `at`
    // behind the last entry.
    size_t at = behindCount;
    for (const Block& entry : channel.children(behindCount)) at = channel.endOf(entry);
    return channelPlaylistTimebase.from(at);
}

}  // namespace

void applyTickTimebase(Bytes& image, TrackPlan tracks) {
    if (std::ranges::none_of(tracks, [](const PlannedTrack& track) { return track.spec.isTickBased; })) return;
    const auto strips = requireBlock(image, ContentType::channelStripList).items().all();
    const auto channels = requireBlock(image, ContentType::channelPlaylists).items(ContentType::channelPlaylist).all();
    for (const PlannedTrack& track : tracks) {
        const Block& strip = strips.at(track.index);
        if (!track.spec.isTickBased || !carriesAudio(strip)) continue;
        const Block view = stripView(strip);
        patch(image, view, timebaseOffset(view), u8(timebaseCode::ticks));
        // Only plain audio tracks are given channel playlists, so for other tracks `firstChannel`
        // must not be used to index that list.
        if (!isPlainAudio(track.spec.type)) continue;
        for (int64_t i = 0; i < channelCount(track.spec.format); ++i) {
            const Block& channel = channels.at(track.firstChannel + i);
            patch(image, channel, timebaseOf(channel), timebaseCode::ticks);
        }
    }
}

void writeMainTimeScale(Bytes& image, int64_t scale) {
    const auto code = clampedTo<uint8_t>(scale);
    const Block midiEditorTools = requireChild(requireBlock(image, ContentType::midiEditorWindow),
                                               {ContentType::midiEditorState, ContentType::editTools});
    patch(image, requireBlock(image, ContentType::mainTimeScale), mainTimeScaleCode, code);
    patch(image, requireBlock(image, ContentType::timeValues), rollScale, code);
    patch(image, midiEditorTools, counterScale, code);
    // One flag for each scale: scale 1 gives 0, 1, 0, and a value outside 0 to 2 clears all three.
    patch(image, requireBlock(image, ContentType::rulerView), timeRulersShown, raw(scale == 0, scale == 1, scale == 2));
}

}  // namespace quorvel::ptx::write
