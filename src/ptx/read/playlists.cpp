/*
 * Hands each track the playlists that its strip block refers to, the active one first. Playlists
 * are gathered into three pools, for audio, MIDI and video, and the tracks then claim from the
 * pool of their kind, by index or, failing that, by name. Audio playlists take their channel
 * blocks from a shared list in the same way, and named blocks left there are grouped into further
 * playlists. The format of an audio track follows from the channels of its first playlist.
 */
#include "ptx/read/playlists.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "model/channel_format.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// The indexes of the playlists that a strip lists as its own.
struct PlaylistReferences {
    // Stands for no playlist: a claim that ends with -1 returns nothing.
    int64_t active = -1;
    std::vector<int64_t> all;
};

// Reads the active index, four bytes at `activeAt`, and the list at `listAt`, whose count is as
// wide as `Count`. If either cannot be read, neither is used.
template <typename Count>
PlaylistReferences readReferences(const Block& strip, size_t activeAt, size_t listAt) {
    const auto active = strip.read(Field<uint32_t>{activeAt});
    auto list = readNumbers<Count, uint32_t>(strip, listAt);
    if (!active || !list) return {};
    return {*active, std::move(list->values)};
}

// For strips where the list directly follows the active index.
template <typename Count>
PlaylistReferences readReferences(const Block& strip, size_t at) {
    return readReferences<Count>(strip, at, at + sizeof(uint32_t));
}

/// An instrument's list is known only by where it ends: one byte before the view block.
PlaylistReferences readInstrumentReferences(const Block& strip, const Block& view) {
    constexpr size_t mostPlaylists = 1000;
    // The active index, the count and the one byte that separates the list from the view.
    constexpr size_t fixedBytes = sizeof(uint32_t) + sizeof(uint16_t) + 1;
    const size_t end = strip.startOf(view);
    for (size_t count = 1; count <= mostPlaylists && fixedBytes + count * sizeof(uint32_t) <= end; ++count) {
        // Each count puts the start elsewhere: with the view at 100 and three playlists, the
        // active index is at 81, the count at 85 and the list from 87 to 98. The loop condition
        // keeps this from going below zero.
        const size_t at = end - fixedBytes - count * sizeof(uint32_t);
        if (strip.read(Field<uint16_t>{at + sizeof(uint32_t)}) != count) continue;
        auto references = readReferences<uint16_t>(strip, at);
        // Other bytes can happen to equal the count tried, so a match holds only if the active
        // index is also in the list.
        if (isOneOf(references.active, references.all)) return references;
    }
    return {};
}

// Each kind of strip has its references behind a different child block, with a count of two or
// four bytes. A strip without that child gives empty references, which leaves the claim to go by
// name.
PlaylistReferences readReferences(const Block& strip) {
    if (strip.type == ContentType::audioStrip) {
        if (const auto prefix = strip.child(ContentType::outputWidths)) {
            return readReferences<uint16_t>(strip, strip.endOf(*prefix) + 1);
        }
        if (const auto body = strip.child(ContentType::stripBody))
            return readReferences<uint16_t>(strip, strip.endOf(*body));
    } else if (strip.type == ContentType::midiStrip) {
        if (const auto head = strip.child(ContentType::stripHead))
            return readReferences<uint32_t>(strip, strip.endOf(*head));
    } else if (strip.type == ContentType::instrumentStrip) {
        if (const auto view = strip.child(ContentType::midiView)) return readInstrumentReferences(strip, *view);
    } else if (strip.type == ContentType::videoStrip) {
        const auto name = strip.child(ContentType::nameRecord);
        const auto view = strip.child(ContentType::videoView);
        // Here the active index and the list stand apart, behind two different children.
        if (name && view) return readReferences<uint32_t>(strip, strip.endOf(*name), strip.endOf(*view));
    }
    return {};
}

/// The playlists of one kind, each of which goes to the first track that claims it.
class PlaylistPool {
public:
    explicit PlaylistPool(std::vector<PTXPlaylist> playlists) {
        for (PTXPlaylist& playlist : playlists) {
            // The name is read before the playlist is moved away. Of several playlists with one
            // name, the first keeps the entry.
            indexByName_.try_emplace(playlist.name, std::ssize(unclaimed_));
            unclaimed_.emplace_back(std::move(playlist));
        }
    }

    std::vector<PTXPlaylist> claim(const PTXTrack& track) {
        const auto references = track.strip ? readReferences(*track.strip) : PlaylistReferences{};
        const int64_t active = activeIndex(track, references);
        if (!at(active)) return {};

        // The active playlist leaves the pool before the loop below, which therefore passes over
        // its index in the list.
        std::vector<PTXPlaylist> playlists{take(active)};
        UniqueNames names;
        // The track's name is claimed first, so that a later playlist of the same name is the one
        // to get another.
        playlists.front().name = names.claim(track.name);
        // A list without the track's own playlist was never filled in.
        if (!isOneOf(active, references.all)) return playlists;
        for (const int64_t index : references.all) {
            // Skips an index beyond the pool, one that an earlier track has claimed and one that
            // the list repeats.
            if (!at(index)) continue;
            PTXPlaylist& playlist = playlists.emplace_back(take(index));
            playlist.name = names.claim(playlist.name.empty() ? track.name : playlist.name);
        }
        return playlists;
    }

private:
    const PTXPlaylist* at(int64_t index) const {
        const auto* slot = elementAt(unclaimed_, index);
        return slot && *slot ? &**slot : nullptr;
    }

    // Call only where `at(index)` is not null. The slot stays, empty, so that the indexes of the
    // other playlists still hold.
    PTXPlaylist take(int64_t index) { return *std::exchange(unclaimed_[static_cast<size_t>(index)], std::nullopt); }

    /// The active playlist has the track's name, or none.
    int64_t activeIndex(const PTXTrack& track, const PlaylistReferences& references) const {
        // The tries run from strongest to weakest: the active index if its playlist has the stored
        // name, a listed playlist with that name, a nameless active one, and last the first in the
        // whole pool with that name. That last one may be claimed already, and then the track gets
        // nothing.
        const auto isNamed = [&](int64_t index, std::string_view name) { return at(index) && at(index)->name == name; };
        if (isNamed(references.active, track.storedName)) return references.active;
        for (const int64_t index : references.all) {
            if (isNamed(index, track.storedName)) return index;
        }
        return isNamed(references.active, "") ? references.active : valueOr(indexByName_, track.storedName, -1);
    }

    std::vector<std::optional<PTXPlaylist>> unclaimed_;
    std::unordered_map<std::string, int64_t> indexByName_;
};

std::string nameOf(const Block& playlist) { return readName(playlist, 0).value_or(Name{}).text; }

/// MIDI and video playlists hold their placements themselves.
std::vector<PTXPlaylist> readPlainPlaylists(const PTXParser& parser, ContentType list, ContentType item) {
    return mapped(parser.items(list, item), [](const Block& block) { return PTXPlaylist{nameOf(block), {block}}; });
}

/// The channel blocks that no playlist has taken yet.
using FreeChannels = std::vector<std::optional<Block>>;

PTXPlaylist readAudioPlaylist(const Block& entry, FreeChannels& channels) {
    constexpr size_t narrowestBed = 5;
    constexpr size_t mostHeights = 6;

    const auto name = readName(entry, 0);
    auto bed = name ? readChannels(entry, name->end + playlistEntry::bedChannels) : std::nullopt;
    // An entry that cannot be read still yields an empty playlist, as dropping it would shift the
    // indexes of those behind it.
    if (!bed) return {};

    PTXPlaylist playlist{name->text};
    auto heights = readChannels(entry, bed->end + playlistEntry::bedToHeights);
    // Heights count only over a bed of at least five channels and when there are at most six;
    // otherwise the bed stands alone. Their number is noted before the values are moved behind the
    // bed's.
    if (heights && bed->values.size() >= narrowestBed && heights->values.size() <= mostHeights) {
        playlist.heightChannels = heights->values.size();
        appendAll(bed->values, std::move(heights->values));
    }
    for (const int64_t index : bed->values) {
        auto* channel = elementAt(channels, index);
        // A channel that is not there keeps its place, so that those behind it do not move.
        playlist.channels.push_back(channel ? std::exchange(*channel, std::nullopt).value_or(Block{}) : Block{});
    }
    return playlist;
}

/// What a channel block without a name is called in the older layout: as the region of its first clip.
std::string nameFromFirstClip(const Block& channel, const std::vector<PTXRegion>& regions) {
    for (const Block& list : playlistItems(channel, ContentType::clipPlacementList)) {
        const auto first = list.opening();
        if (!first) continue;
        // The first list that holds a placement decides, even if its region is missing and the
        // name stays empty.
        const PTXRegion* region = elementAt(regions, readOrZero(*first, placement::regionIndex));
        return region ? std::string(trackNameFromRegionName(region->name)) : "";
    }
    return {};
}

/// The listed playlists, and behind them one for each name among the channel blocks that none of them lists.
std::vector<PTXPlaylist> readAudioPlaylists(const PTXParser& parser, const std::vector<PTXRegion>& regions) {
    FreeChannels channels = mapped(parser.items(ContentType::channelPlaylists, ContentType::channelPlaylist),
                                   [](const Block& block) { return std::optional(block); });
    // This must run before the loop below, which treats every channel still in its slot as
    // unlisted.
    auto playlists = mapped(parser.items(ContentType::playlistList, ContentType::playlistEntry),
                            [&](const Block& entry) { return readAudioPlaylist(entry, channels); });

    std::unordered_map<std::string, size_t> unlisted;
    for (const auto& channel : channels) {
        if (!channel) continue;
        std::string name = nameOf(*channel);
        if (name.empty() && parser.isOlderLayout()) name = nameFromFirstClip(*channel, regions);
        if (name.empty()) continue;
        // The size is the index that a new playlist is about to get. With five playlists so far,
        // two unlisted blocks named "Gtr" become the two channels of playlist 5. A listed playlist
        // of the same name is not extended.
        const auto [place, isNew] = unlisted.try_emplace(name, playlists.size());
        if (isNew) playlists.push_back({name});
        playlists[place->second].channels.push_back(*channel);
    }
    return playlists;
}

}  // namespace

std::vector<TrackPlaylists> readPlaylists(const PTXParser& parser, const std::vector<PTXTrack>& tracks,
                                          const std::vector<PTXRegion>& audioRegions) {
    PlaylistPool audio(readAudioPlaylists(parser, audioRegions));
    PlaylistPool midi(readPlainPlaylists(parser, ContentType::midiTimelines, ContentType::midiTimeline));
    PlaylistPool video(readPlainPlaylists(parser, ContentType::videoPlaylistList, ContentType::videoPlaylistEntry));
    // The order of the tracks decides who gets a playlist that two of them refer to. The results
    // point into `tracks`, which must outlive them unchanged.
    return mapped(tracks, [&](const PTXTrack& track) -> TrackPlaylists {
        if (track.kind == TrackKindCode::audio) return {&track, audio.claim(track)};
        if (track.kind == TrackKindCode::video) return {&track, video.claim(track)};
        if (track.holdsMIDI()) return {&track, midi.claim(track)};
        return {&track};
    });
}

std::string detectChannelFormat(const TrackPlaylists& owner) {
    const std::string& listed = owner.track->format;
    if (owner.track->kind != TrackKindCode::audio || owner.playlists.empty()) return listed;

    const PTXPlaylist& playlist = owner.playlists.front();
    const int64_t channels = std::ssize(playlist.channels);
    if (playlist.heightChannels > 0) {
        const size_t bed = playlist.channels.size() - playlist.heightChannels;
        // An even bed is taken to include one LFE: twelve channels with four heights leave a bed
        // of eight, hence "7.1.4", while a bed of five gives "5.0" in front of the heights. An
        // unknown result falls through to the total count.
        const size_t lfe = bed % 2 == 0 ? 1 : 0;
        std::string format = fmt::format("{}.{}.{}", bed - lfe, lfe, playlist.heightChannels);
        if (isKnownFormat(format)) return format;
    }
    // The listed format wins when its count fits, since the search below can only return the first
    // format of that size.
    if (channelCount(listed) == channels) return listed;
    const auto formats = channelFormats();
    const auto found = std::ranges::find(formats, channels, &ChannelFormat::channels);
    return found == formats.end() ? listed : std::string(found->name);
}

std::string_view trackNameFromRegionName(std::string_view name) {
    // The channels up to 5.1, and the LFE also spelt "Lfe".
    const auto isChannel = [](std::string_view suffix) {
        return isOneOf(suffix, channelNames(channelCount("5.1"))) || suffix == "Lfe";
    };
    // The channel goes first, because the number stands in front of it: "Gtr-02.L" becomes
    // "Gtr-02" and then "Gtr". Other endings behind a dot stay.
    if (const size_t dot = name.rfind('.'); dot != name.npos && isChannel(name.substr(dot + 1))) {
        name = name.substr(0, dot);
    }
    const size_t hyphen = name.rfind('-');
    const std::string_view number = hyphen == name.npos ? "" : name.substr(hyphen + 1);
    // Without the check for empty, `all_of` would accept "Gtr-" too. Only the last number goes, so
    // "Gtr-01-02" gives "Gtr-01". The result is a view into the caller's text.
    return !number.empty() && std::ranges::all_of(number, isDigit) ? name.substr(0, hyphen) : name;
}

}  // namespace quorvel::ptx::read
