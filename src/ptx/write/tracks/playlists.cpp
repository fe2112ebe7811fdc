/*
 * Writes the playlists of tracks: records for single channels, entries that tie a name, format and
 * identifier to channel numbers, and references for tracks with several playlists. The growing
 * functions fill lists from the track plan, while `writeAudioPlaylists` reads an image that
 * already has its tracks and adds further playlists behind the existing ones. Everything is linked
 * by index: entries name channels, and strips and references name entries. The running counts must
 * therefore stay in step with what is appended.
 */
#include "ptx/write/tracks/playlists.hpp"

#include <algorithm>

#include "model/channel_format.hpp"
#include "platform/random.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/strips/strip_lookup.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A playlist's channels and its three format codes, which differ only when there are height channels.
struct PlaylistLayout {
    int64_t channels;
    int64_t bedChannels;
    uint8_t code;
    uint8_t baseCode;
    uint8_t playlistCode;
};

PlaylistLayout playlistLayout(std::string_view format) {
    const int64_t channels = channelCount(format);
    const HeightFormat* heights = findHeightFormat(format);
    // Without height channels the bed is the whole format, so the second index list of an entry
    // comes out with a count of 0.
    if (!heights) {
        const uint8_t code = formatCode(format).value_or(0);
        return {channels, channels, code, code, code};
    }
    constexpr uint8_t immersiveCode = 10;
    // For example, 12 channels of which 4 are height channels leave a bed of 8.
    return {channels, channels - heights->heightChannels, immersiveCode, heights->playlistBedCode, heights->pFlag};
}

Bytes channelIndexes(int64_t first, int64_t count) {
    Bytes list = concat(u32(count));
    // These indexes take 16 bits, while `allChannels` in the entry holds the same numbers in 32,
    // so this list sets the limit on channel numbers.
    for (int64_t i = 0; i < count; ++i) appendParts(list, u16(first + i, "number of playlist channels"));
    return list;
}

void appendPlaylistEntry(Bytes& out, std::string_view name, std::string_view format, const Identifier& identifier,
                         int64_t firstChannel) {
    const PlaylistLayout layout = playlistLayout(format);
    // With 12 channels, a bed of 8 and `firstChannel` 20, the first index list names 20 to 27, the
    // second 28 to 31, and this one 20 to 31.
    Bytes allChannels;
    for (int64_t i = 0; i < layout.channels; ++i) appendParts(allChannels, u32(firstChannel + i));
    appendBlock(out, ContentType::playlistEntry, 9, text(name), u8(layout.code),
                channelIndexes(firstChannel, layout.bedChannels), u32(0), marked(identifier), u16(layout.baseCode),
                u8(layout.playlistCode),
                channelIndexes(firstChannel + layout.bedChannels, layout.channels - layout.bedChannels), allChannels,
                u8(layout.playlistCode), zeros(5));
}

/// Returns the number of channels.
int64_t appendChannelPlaylists(Bytes& out, std::string_view name, std::string_view format) {
    // Each channel gets a record of its own, so the caller has to advance its count by the result,
    // not by one, or the next playlist would start at the wrong channel.
    const int64_t channels = channelCount(format);
    for (int64_t i = 0; i < channels; ++i) {
        appendBlock(out, ContentType::channelPlaylist, 3, text(name), u32(0), u8(timebaseCode::samples), u8(0));
    }
    return channels;
}

/// Plans to add the playlists from `first` on to those that an audio strip lists.
void attachPlaylists(ImageEdits& edits, const Block& strip, int64_t first, int64_t added) {
    const auto count = audioStripPlaylistCount.from(strip.endOf(stripBody(strip)));
    const int64_t present = strip.read(count).value();
    Bytes indexes;
    for (int64_t i = 0; i < added; ++i) appendParts(indexes, u32(first + i));
    edits.splice(strip, count.offset, sizeof(uint16_t), concat(u16(present + added, "number of playlists")));
    // With 1 playlist present and 2 added, the count becomes 3 and the new indexes go in 4 bytes
    // behind it, after the existing one.
    edits.insert(strip, count.end() + present * sizeof(uint32_t), std::move(indexes));
}

}  // namespace

void appendPlaylistRef(Members& refs, int64_t playlist, const Identifier& identifier) {
    // Raises the count itself and writes the result, so references are numbered from 1 and callers
    // must not count them again.
    appendBlock(refs.bytes, ContentType::audioPlaylistRef, 2, u32(++refs.count), u32(0), u32(1), u32(playlist), u32(0),
                marked(identifier));
}

Bytes videoPlaylistBlock(std::string_view name, const Members& placements) {
    constexpr size_t shortestName = 3;
    // Only a playlist without placements is padded: a name of one byte gets 2 zeros, one of three
    // bytes none. `std::min` keeps the unsigned subtraction from wrapping for longer names.
    const size_t padding = placements.count > 0 ? 0 : shortestName - std::min(name.size(), shortestName);
    return block(ContentType::videoPlaylistEntry, 1, text(name), zeros(padding), u32(placements.count),
                 placements.bytes);
}

void growChannelEntryBlock(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Members channels;
    for (const PlannedTrack& track : tracks) {
        if (!isPlainAudio(track.spec.type)) continue;
        channels.count += appendChannelPlaylists(channels.bytes, track.spec.name, track.spec.format);
    }
    appendMembers(edits, list, std::move(channels), ContentType::playlistsEnd);
}

void growAudioPlaylistBlock(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Members entries;
    for (const PlannedTrack& track : tracks) {
        if (!isPlainAudio(track.spec.type)) continue;
        appendPlaylistEntry(entries.bytes, track.spec.name, track.spec.format, track.playlistIdentifier,
                            track.firstChannel);
        ++entries.count;
    }
    appendMembers(edits, list, std::move(entries), ContentType::playlistListEnd);
}

void growVideoPlaylistBlock(ImageEdits& edits, const Block& list, TrackPlan tracks) {
    Members entries;
    for (const PlannedTrack& track : tracks) {
        if (track.isVideo()) entries.add(videoPlaylistBlock(track.spec.name, {}));
    }
    appendMembers(edits, list, std::move(entries));
}

void writeAudioPlaylists(Bytes& image, TrackPlan tracks) {
    const Block channelList = requireBlock(image, ContentType::channelPlaylists);
    const Block entryList = requireBlock(image, ContentType::playlistList);
    const auto strips = requireBlock(image, ContentType::channelStripList).items().all();
    ImageEdits edits;
    Members channels;
    Members entries;
    Members refs;
    for (const PlannedTrack& track : tracks) {
        const PTXTrackSpec& spec = track.spec;
        if (!isPlainAudio(spec.type) || spec.playlists.empty()) continue;
        // The next free index counts the entries in the image and those gathered so far, which are
        // not in it yet: 4 and 2 give 6.
        int64_t index = entryList.read(listCount).value() + entries.count;
        attachPlaylists(edits, strips.at(track.index), index, std::ssize(spec.playlists));
        // The track's own playlist is referred to first, with an empty identifier, and the added
        // ones follow in their order.
        appendPlaylistRef(refs, track.audioOrdinal, {});
        for (const PTXPlaylistSpec& playlist : spec.playlists) {
            appendPlaylistEntry(entries.bytes, playlist.name, spec.format, randomBytes<sizeof(Identifier)>(),
                                channelList.read(listCount).value() + channels.count);
            ++entries.count;
            // Has to come after the entry above, which takes the count before these channels as
            // its first channel.
            channels.count += appendChannelPlaylists(channels.bytes, playlist.name, spec.format);
            appendPlaylistRef(refs, index++, {randomBytes<1>().front()});
        }
    }
    appendMembers(edits, channelList, std::move(channels), ContentType::playlistsEnd);
    appendMembers(edits, entryList, std::move(entries), ContentType::playlistListEnd);
    appendMembers(edits, requireBlock(image, ContentType::audioPlaylistRefs), std::move(refs));
    // Applied once at the end, so the blocks and counts read above stay valid throughout the loop.
    edits.applyTo(image);
}

}  // namespace quorvel::ptx::write
