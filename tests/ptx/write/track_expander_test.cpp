/*
 * Builds sessions from lists of track specs and checks what each track becomes in the image. Some
 * tests compare only names and kinds after reading back, through expectTracksReadBack; others take
 * the entries out of the image's lists, through itemsOf or by block path, and check indices, sizes
 * or exact bytes. The lists refer to each other by position, so a change to the order or number of
 * entries in one can break tests that look at another.
 */
#include "model/channel_format.hpp"
#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/image/registry.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using namespace test;
using namespace ::testing;
using enum ZelTrackKind::Case;

void expectTracksReadBack(const std::vector<PTXTrackSpec>& tracks) {
    const auto facts = [](const auto& track, const ZelTrackKind& kind) {
        return fmt::format("{} {}", track.name, kind.rawText());
    };
    const auto read = buildChecked(sessionOf(tracks)).readBack().tracks;
    // A folder is told by its own flag on the read track, not by its kind, so the flag is turned
    // back into the kind that the spec gave. The lists are compared in order, so a swapped pair of
    // tracks fails as well.
    EXPECT_EQ(
        mapped(read,
               [&](const ZelTrack& track) { return facts(track, track.isRoutingFolder ? routingFolder : track.kind); }),
        mapped(tracks, [&](const PTXTrackSpec& track) { return facts(track, track.type); }));
}

std::vector<Block> itemsOf(const Bytes& image, ContentType list, ContentType item) {
    return requireBlock(image, list).items(item).all();
}

TEST(TrackExpander, EveryOrderOfKindsReadsBack) {
    const ZelTrackKind kinds[] = {audio, aux, routingFolder, midi, video};
    std::vector<std::vector<PTXTrackSpec>> sessions(1);
    // The list grows while it is walked, from one empty session to every sequence of up to three
    // kinds: 1 + 5 + 25 + 125 = 156 sessions. Hence the index and the fresh size() in each round.
    for (size_t i = 0; i < sessions.size(); ++i) {
        // A copy, because emplace_back below may reallocate the list and leave a reference
        // dangling.
        const auto tracks = sessions[i];
        expectTracksReadBack(tracks);
        if (tracks.size() == 3) continue;
        for (const ZelTrackKind& kind : kinds) {
            sessions.emplace_back(tracks).push_back(trackSpec("T" + std::to_string(tracks.size()), kind));
        }
    }
}

TEST(TrackExpander, NamesAndCountsThatLookLikeBlocksDoNoHarm) {
    // The letter 'Z' is the byte 0x5A, which is also the first count, 90, and the low byte of the
    // second, 346.
    for (const size_t count : {0x5A, 0x15A}) {
        std::vector<PTXTrackSpec> tracks;
        for (const char* name : {"Z", "JAZZ", "Zoom 100%", "Zone 120&130"})
            tracks.push_back(trackSpec(name, audio, "stereo"));
        // A length of 90 is 0x5A once more, so that name has the same value in its length as in
        // its letters.
        for (const size_t length : {42, 90, 199}) tracks.push_back(trackSpec(std::string(length, 'Z')));
        while (tracks.size() < count) tracks.push_back(trackSpec(std::to_string(tracks.size())));
        expectTracksReadBack(tracks);
    }
}

TEST(TrackExpander, EveryPlaylistOfEveryFormatHasItsOwnChannels) {
    // Two tracks without a channel format come first, so the channel indices below must start from
    // 0 in spite of them.
    std::vector<PTXTrackSpec> tracks{trackSpec("VCA", vca), trackSpec("Aux", aux)};
    for (const auto& [name, channels] : channelFormats()) {
        tracks.push_back(trackSpec(std::string(name), audio, std::string(name)));
        tracks.back().playlists = {{fmt::format("{} alt", name), {}}};
    }
    const Built built = buildChecked(sessionOf(tracks));
    const auto channels = itemsOf(built.image, ContentType::channelPlaylists, ContentType::channelPlaylist);
    // Runs on across all playlists, so that no two of them may share a channel entry.
    size_t next = 0;
    for (const Block& entry : itemsOf(built.image, ContentType::playlistList, ContentType::playlistEntry)) {
        const std::string_view name = entry.text(0)->text;
        // The format is the name up to its first space: '5.1 alt' gives '5.1', and a name without
        // a space is taken whole. A format name with a space in it would break this.
        const int64_t count = channelCount(name.substr(0, name.find(' ')));
        for (int64_t i = 0; i < count; ++i, ++next) {
            // The channel indices are 4 bytes each and end 6 bytes before the end of the payload.
            // For a stereo playlist they lie at size - 14 and size - 10.
            EXPECT_EQ(readLE<uint32_t>(entry.payload, entry.payload.size() - 6 - 4 * (count - i)), next) << name;
            EXPECT_EQ(channels.at(next).text(0)->text, name);
        }
    }
    // No channel entry may be left over that no playlist refers to.
    EXPECT_EQ(next, channels.size());

    const auto read = built.readBack().tracks;
    ASSERT_EQ(read.size(), tracks.size());
    // Starts past the VCA and Aux tracks, which have no alternate playlist to compare.
    for (size_t i = 2; i < tracks.size(); ++i) {
        EXPECT_EQ(read[i].format, tracks[i].format);
        EXPECT_THAT(read[i].extras->playlistOrder, Optional(ElementsAre(tracks[i].name, tracks[i].playlists[0].name)));
    }
}

TEST(TrackExpander, LaysOutTheEntriesOfATrack) {
    const Bytes image = buildChecked(sessionOf({trackSpec("A")})).image;
    const auto hexOf = [&](ContentType list, ContentType item) {
        return hexText(itemsOf(image, list, item).at(0).payload);
    };
    // The payload is compared whole with constant bytes, so the build has to give the same bytes
    // on every run.
    EXPECT_EQ(hexOf(ContentType::playlistList, ContentType::playlistEntry),
              "01000000410001000000000000000000"
              "2a000000925aa9e5b8c39d1c"
              "0000000000000000000000000000000000");
    EXPECT_EQ(hexOf(ContentType::trackList, ContentType::trackEntry),
              "00000100000041000000000000"
              "2a000000925aa9e5b7c39d1c"
              "01000000000000000000"
              "2a000000925aa9e5b7c39d1c"
              "00005a01000400000020440000000000000101000000feff");
}

TEST(TrackExpander, OrdersTheWindowRows) {
    using Rows = std::vector<std::pair<int, size_t>>;
    // Each expected pair is the first payload byte of a row and the size of its block. The order
    // is part of the check and is not ascending: five audio tracks give 0, 2, 3, 1, 4.
    const std::pair<std::vector<ZelTrackKind>, Rows> cases[] = {
        {{audio, aux, audio}, {{0, 267}, {2, 267}, {1, 267}}},
        {{audio, audio, audio, audio, audio}, {{0, 267}, {2, 267}, {3, 267}, {1, 267}, {4, 267}}},
        {{audio, video, instrument}, {{1, 267}, {2, 269}, {0, 198}}},
    };
    for (const auto& [kinds, expected] : cases) {
        // All tracks have the same name, so a difference in row size, such as 267 against 269,
        // does not come from the name.
        const Bytes image =
            buildChecked(sessionOf(mapped(kinds, [](auto kind) { return trackSpec("T", kind); }))).image;
        const Block table =
            requireChild(requireBlock(image, ContentType::windowLayout),
                         {ContentType::windowConfiguration, ContentType::windowState, ContentType::trackRows});
        Rows rows;
        for (const Block& row : table.children(ContentType::trackRow)) rows.emplace_back(row.payload[0], row.span());
        EXPECT_EQ(rows, expected);
    }
}

TEST(TrackExpander, RegistersEachStripWhateverComesFirst) {
    using Shape = std::tuple<size_t, uint32_t, size_t>;
    const auto stripEntries = [](std::vector<PTXTrackSpec> tracks) {
        const Bytes image = buildChecked(sessionOf(std::move(tracks))).image;
        std::vector<Shape> shapes;
        for (const auto& [path, items] : PTXRegistry::parseEntries(requireBlock(image, ContentType::registry))) {
            // The registry also has entries for other lists, which are left out. The shape kept is
            // the depth of the path, the index in its first step and the number of items.
            if (path[0].type == ContentType::channelStripList)
                shapes.emplace_back(path.size(), path[0].index, items.size());
        }
        return shapes;
    };
    // A strip is known by its place in the list, counted from 1; video and MIDI strips have no slots to name.
    EXPECT_THAT(stripEntries({trackSpec("M", midi), trackSpec("A"), trackSpec("X", aux)}),
                ElementsAre(Shape{1, 0, 4}, Shape{4, 2, 1}, Shape{4, 3, 1}));
    // The video strip has no entry but still counts as a place, so the track after it is 3 and not
    // 2.
    EXPECT_THAT(stripEntries({trackSpec("A"), trackSpec("V", video), trackSpec("B")}),
                ElementsAre(Shape{1, 0, 4}, Shape{4, 1, 1}, Shape{4, 3, 1}));
}

TEST(TrackExpander, RefusesMoreThanASessionHolds) {
    EXPECT_THROW(buildChecked(sessionOf(std::vector(64, trackSpec("V", video)))), Error);
    // At 16 channels a track, 4096 tracks make 65536 channels, one more than 16 bits can count.
    EXPECT_THROW(buildChecked(sessionOf(std::vector(4096, trackSpec("A", audio, "9.1.6")))), Error);
}

}  // namespace
}  // namespace quorvel::ptx::write
