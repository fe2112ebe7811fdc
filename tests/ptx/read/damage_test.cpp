/*
 * Gives the importer sessions that are cut short, overwritten or changed in chosen fields, and
 * checks that it refuses them with an import error or reads the rest and names what was lost. Many
 * tests take the unscrambled image of a corpus session, write into a copy of it and import that
 * copy, from memory or through a temporary file. For a file the copy must be scrambled again or
 * have its seed set to 0. The finders of overruns and structure faults also run on small images
 * built block by block. Some tests set the result beside that of readers written apart.
 */
#include <random>
#include <set>

#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/clip_layout.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/lists.hpp"
#include "ptx/format/registry.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/read/import.hpp"
#include "ptx/read/source_search.hpp"
#include "ptx/read/stats.hpp"
#include "ptx/read/track_state.hpp"
#include "ptx/read/values.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"

namespace quorvel::ptx::read {
namespace {

TEST(Damage, WhatIsNoWholeSessionIsRefused) {
    SKIP_WITHOUT_CORPUS();
    // A file that opens but is no session fails as an import, while a path that cannot be opened
    // fails as a file. Callers can tell the two apart by the type of the error.
    EXPECT_THROW(importPTXSession(test::corpusPath("wav/cues.wav")), PTXImportError);
    EXPECT_THROW(importPTXSession(test::corpusPath("ptx/none.ptx")), FileError);

    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const Bytes image = toBytes(PTXParser::open(path).data());
        // The cuts go from an empty image to one that lacks only its last byte, and even that one
        // is refused.
        for (const size_t length : {size_t{0}, size_t{20}, size_t{31}, image.size() / 2, image.size() - 1}) {
            const PTXParser parser(toBytes(clampedSlice(image, 0, length)));
            EXPECT_THROW(importPTXSession(parser), PTXImportError) << path << " cut to " << length;
            // Listing the file names must not throw on the same images, not even on one without a
            // byte.
            EXPECT_NO_THROW(listReferencedFileNames(parser));
        }
    }
}

// An older format opens with the same signature, and its header names another scrambling; none of its blocks reads.
TEST(Damage, ASessionOfAnOlderFormatIsRefusedAsOne) {
    SKIP_WITHOUT_CORPUS();
    const Bytes whole = toBytes(PTXParser::open(test::corpusPath("ptx/v2019.6-fades.ptx")).data());
    struct Case {
        uint8_t scheme;
        bool isWhole;
        std::string refusal;  ///< Empty when the session reads.
    };
    // Two rows name scheme 1 and differ only in the image: the half one is refused as an older
    // format, the whole one reads. So the scheme may choose the words of a refusal, but must not
    // be the reason for one.
    const Case cases[] = {
        {1, false,
         "The file is a session of an older Pro Tools format (.ptf or .pts), which is not read; open it in "
         "Pro Tools and save it as a .ptx session."},
        {format::fileHeader::ptxScramblingScheme, false, "The Pro Tools session is cut short or damaged."},
        // A header that names another scrambling over blocks that read whole loses nothing by being read.
        {1, true, ""},
    };
    for (const Case& each : cases) {
        Bytes image = each.isWhole ? whole : toBytes(clampedSlice(whole, 0, whole.size() / 2));
        writeField(image, format::fileHeader::scramblingScheme, each.scheme);
        const PTXParser parser(image);
        if (each.refusal.empty()) {
            // The braces turn the byte into an int; a stream would print a uint8_t as a character.
            EXPECT_NO_THROW(importPTXSession(parser)) << int{each.scheme};
            continue;
        }
        // Caught by hand, as the whole text of the refusal is compared and not only its type. The
        // failure line behind the import is reached only when nothing was thrown.
        try {
            importPTXSession(parser);
            ADD_FAILURE() << "read: " << each.refusal;
        } catch (const PTXImportError& error) {
            EXPECT_EQ(error.what(), each.refusal);
        }
    }
}

TEST(Damage, ChangedBytesGiveASessionOrAnImportError) {
    SKIP_WITHOUT_CORPUS();
    // The seed is fixed and the generator gives the same numbers on every platform, so a round
    // that fails comes back in the next run.
    std::mt19937 random(1);
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const Bytes whole = toBytes(PTXParser::open(path).data());
        int64_t sessions = 0;
        for (int round = 0; round < 30; ++round) {
            Bytes image = whole;
            // Even steps write 0xFF and odd ones a random byte. The places are drawn from the
            // whole image, header included, and may repeat, so a round changes at most 100 bytes.
            for (int i = 0; i < 100; ++i)
                image[random() % image.size()] = static_cast<uint8_t>(i % 2 ? random() : 0xFF);
            try {
                // The statistics are computed as well, since a session that was read can still
                // hold values that trip the code working on it. An exception from either step
                // other than an import error is a failure.
                computePTXStats(importPTXSession(PTXParser(std::move(image))));
                ++sessions;
            } catch (const PTXImportError& error) {
                EXPECT_STRNE(error.what(), "") << path << " round " << round;
            } catch (const std::exception& other) {
                ADD_FAILURE() << path << " round " << round
                              << ": neither a session nor an import error: " << other.what();
            }
        }
        // A few changed bytes cost what they lie in, not the whole session.
        EXPECT_GT(sessions, 0) << path;
    }
}

// A value that no session holds, and that cannot be brought to one that it does, is damage like any other, and is
// refused as the reader refuses damage.
TEST(Damage, ValuesThatNoSessionHoldsAreRefusedAsDamage) {
    SKIP_WITHOUT_CORPUS();
    using namespace format;
    // A meter map may be there and count no entries, which would leave the cases below no entry to
    // write into, so both are asked.
    const auto hasMeters = [](const PTXParser& session) {
        const auto meters = session.find(ContentType::meterMap);
        return meters && readOrZero(*meters, mapEntryCount) > 0;
    };
    const std::vector<std::string> sessions = test::corpusFiles("ptx", "ptx");
    // The first session with a meter entry serves for all the cases. The list of paths has a name
    // of its own because the iterator found here points into it.
    const auto withMeters =
        std::ranges::find_if(sessions, [&](const auto& path) { return hasMeters(PTXParser::open(path)); });
    ASSERT_NE(withMeters, sessions.end());
    const PTXParser parser = PTXParser::open(*withMeters);
    const auto settings = parser.find(ContentType::sessionFormat);
    const auto meters = parser.find(ContentType::meterMap);
    const size_t rate = settings->payloadOffset() + sessionFormat::sampleRate.offset;
    // The first entry of the map starts right behind the count, and the numerator and denominator
    // of the cases are offsets from there.
    const size_t meter = meters->payloadOffset() + mapEntryCount.end();
    struct Case {
        size_t at;
        uint32_t value;
        std::string refusal;  ///< Empty when the session reads.
    };
    // The rows stand on both sides of the limits: 8000 and 384000 read, 7999 and 384001 do not.
    // UINT32_MAX has to be reported as 4294967295 and not as -1. The meter fields are written as
    // 32 bits, yet 0xFFFF passes as a numerator and 70000 is refused.
    const Case cases[] = {
        {rate, 8'000, ""},
        {rate, 384'000, ""},
        {rate, 7'999, "The session's sample rate (7999) is not valid"},
        {rate, 384'001, "The session's sample rate (384001) is not valid"},
        {rate, 12'288'246, "The session's sample rate (12288246) is not valid"},
        {rate, UINT32_MAX, "The session's sample rate (4294967295) is not valid"},
        {meter + meterEntry::numerator.offset, 0xFFFF, ""},
        {meter + meterEntry::numerator.offset, 70'000,
         "The meter numerator (70000) is outside the range that the file format can hold"},
        {meter + meterEntry::denominator.offset, 1U << 31U,
         "The meter denominator (2147483648) is outside the range that the file format can hold"},
    };
    for (const Case& each : cases) {
        // Each case writes its one value into a copy of its own. The parser takes the copy from
        // memory as it is, so nothing has to be scrambled here.
        Bytes image = toBytes(parser.data());
        writeLE<uint32_t>(image, each.at, each.value);
        if (each.refusal.empty()) {
            EXPECT_NO_THROW(importPTXSession(PTXParser(std::move(image)))) << each.value;
            continue;
        }
        try {
            importPTXSession(PTXParser(std::move(image)));
            ADD_FAILURE() << "read: " << each.refusal;
        } catch (const PTXImportError& error) {
            EXPECT_EQ(error.what(), each.refusal);
        }
    }
}

// A clip gain list whose count stops short of the entries that regions name loses those clips' gain, and says so.
TEST(Damage, ClipsWhoseGainTheListDoesNotHoldAreNamed) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    size_t named = 0;
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        // Keeps only the lines about clip gain, as other things that an import leaves behind do
        // not matter here.
        const auto lines = [](const std::string& session) {
            std::vector<std::string> found = importPTXSessionTelling(session).leftBehind;
            std::erase_if(found,
                          [](const std::string& line) { return line.find("clip gain beyond") == std::string::npos; });
            return found;
        };
        // The session as it stands must give no such line, or the one found after the change would
        // prove nothing.
        EXPECT_THAT(lines(path), ::testing::IsEmpty()) << path;
        const PTXParser parser = PTXParser::open(path);
        const auto list = parser.find(format::ContentType::clipGain);
        // Without a list, or with one that already counts 0, there is no gain to take away.
        if (!list || list->read(format::listCount).value_or(0) == 0) continue;
        Bytes image = toBytes(parser.data());
        // Only the count goes to 0. The entries stay where they are, so the sizes of the blocks
        // still agree and the regions still name entries that the list no longer admits to.
        writeLE<uint32_t>(image, list->payloadOffset() + format::listCount.offset, 0);
        // A session file is stored scrambled and the parser's data is not. Written as it is, the
        // image would be garbled when it is opened from the file.
        format::toggleScrambling(image);
        writeFileAtomically(folder / "damaged.ptx", image);
        const auto damaged = lines(folder / "damaged.ptx");
        // A list may hold gains that no clip of the session needs, and then nothing is lost. The
        // count after the loop makes sure that at least one session did show the line.
        if (damaged.empty()) continue;
        EXPECT_THAT(damaged, ::testing::ElementsAre(
                                 ::testing::EndsWith("beyond the 0 that its list holds; their clips play at 0 dB")))
            << path;
        ++named;
    }
    EXPECT_GT(named, 0);
}

// The tracks are read side by side; what their damage shows is told as if they were read one after another: every
// clip that plays no audio is counted, and the first five are named in the order of the tracks.
TEST(Damage, ClipsThatPlayNoAudioOnManyTracksAreNamedInTheOrderOfTheTracks) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    size_t acrossTracks = 0;
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        // The expected line is put together from the whole session, before the damage, since the
        // clips are gone afterwards.
        const ZelFlatSession whole = importPTXSession(path);
        std::vector<std::string> named;
        std::set<std::string> namedTracks;
        size_t clips = 0;
        for (const ZelTrack& track : whole.tracks) {
            if (track.kind != ZelTrackKind::audio) continue;
            for (const ZelNestedClip& clip : track.clips) {
                // Every clip on an audio track is counted, but only the first five are named, as
                // in the line that is expected. Eight clips give five names and "and 3 more".
                if (++clips > 5) continue;
                // The place is told in seconds: a start of 72000 at a sample rate of 48000 reads
                // "at 1.500 s".
                named.push_back(fmt::format("'{}' on '{}' at {:.3f} s", clip.name.value_or(""), track.name,
                                            static_cast<double>(clip.start) / static_cast<double>(whole.sampleRate)));
                namedTracks.insert(track.name.str());
            }
        }
        if (clips == 0) continue;

        const PTXParser parser = PTXParser::open(path);
        Bytes image = toBytes(parser.data());
        for (const format::Block& region :
             parser.items(format::ContentType::audioRegions, format::ContentType::audioRegion)) {
            const auto entry = region.opening();
            if (!entry) continue;
            // The region's source stands right behind the entry that opens its payload, and that
            // entry varies in length, so its end has to be asked for. Index 1000 then points past
            // the files of the session, and no clip of the region has audio to play.
            const size_t source = region.payloadOffset() + region.endOf(*entry);
            writeLE<uint32_t>(image, source + format::regionSource::index.offset, 1000);
        }
        format::toggleScrambling(image);
        writeFileAtomically(folder / "damaged.ptx", image);
        const ImportedSession read = importPTXSessionTelling(folder / "damaged.ptx");
        const std::string more = clips > 5 ? fmt::format(" and {} more", clips - 5) : "";
        // Only the end of the line is compared, from the number of clips on. What stands before it
        // is left open.
        EXPECT_THAT(read.unreadBlocks,
                    ::testing::Contains(::testing::EndsWith(fmt::format(
                        "{} play no audio, as they have no length or no file of the session's, and are left out: {}{}.",
                        counted(clips, "clip"), joined(named, ", "), more))))
            << path;
        // No audio clip may be left, since all the regions were changed. Tracks of other kinds are
        // not looked at.
        for (const ZelTrack& track : read.session.tracks) {
            if (track.kind == ZelTrackKind::audio) {
                EXPECT_THAT(track.clips, ::testing::IsEmpty()) << path;
            }
        }
        // The order across tracks shows only where the first five clips lie on more than one
        // track, so at least one such session is asked for below.
        if (namedTracks.size() > 1) ++acrossTracks;
    }
    EXPECT_GT(acrossTracks, 0);
}

// A track's active switch is the byte before its insert slots; a strip without that byte leaves the track playing.
TEST(Damage, AStripWithoutItsActiveSwitchLeavesItsTrackActive) {
    using format::block;
    using format::ContentType;
    const auto stateOf = [](const Bytes& bytes) { return readTrackState({.strip = format::blockAt(bytes, 0)}).active; };
    // Builds a strip whose body holds the given bytes right before the insert slots. Called
    // without an argument it gives a strip that lacks the switch.
    const auto strip = [](auto... before) {
        return block(ContentType::audioStrip, 1,
                     block(ContentType::stripBody, 1, before..., block(ContentType::insertSlots, 1, format::u32(0))));
    };
    // A switch that is not there has to count as on, like a 1, and must not be taken for a 0.
    EXPECT_TRUE(stateOf(strip()));
    EXPECT_TRUE(stateOf(strip(format::u8(1))));
    EXPECT_FALSE(stateOf(strip(format::u8(0))));
}

TEST(Damage, ABlockWhoseSizeRunsPastItsParentIsNamedWithItsParent) {
    using format::block;
    using format::BlockOverrun;
    using format::ContentType;
    using format::u32;
    constexpr ContentType list{0x1004};
    constexpr ContentType member{0x1003};
    const Bytes header(format::fileHeader::length, 0);
    const auto image = [&](uint32_t secondSize, ContentType second) {
        Bytes bytes =
            format::concat(header, block(list, 2, u32(2), block(member, 7, u32(1)), block(second, 7, u32(2))));
        // The way to the second member's size: the file header, the list's own header of 9 bytes,
        // its count of 4, and the first member of 13, which is a header of 9 and a payload of 4.
        writeLE<uint32_t>(bytes, header.size() + 9 + 4 + 13 + format::blockHeader::size.offset, secondSize);
        return bytes;
    };
    const size_t secondAt = header.size() + 9 + 4 + 13;
    // 6 is the true size of the member: two bytes of its 9-byte header count in, and then the four
    // of its payload. A block thus ends 7 bytes plus its size behind its start, here 13.
    EXPECT_THAT(format::findBlockOverruns(image(6, member), header.size(), 0), ::testing::IsEmpty());
    // The expected overrun tells the block's offset and type, the parent's type and offset, the
    // size that the block states, and the 6 that the parent has room for.
    EXPECT_THAT(format::findBlockOverruns(image(0xFFFFFFFF, member), header.size(), 0),
                ::testing::ElementsAre(BlockOverrun{secondAt, member, list, header.size(), 0xFFFFFFFF, 6}));
    // A few bytes past a list are what this program's own sessions have; a kind seen nowhere whole is plain bytes.
    EXPECT_THAT(format::findBlockOverruns(image(9, member), header.size(), 7), ::testing::IsEmpty());
    EXPECT_THAT(format::findBlockOverruns(image(0xFFFFFFFF, ContentType{0x2000}), header.size(), 0),
                ::testing::IsEmpty());
}

TEST(Damage, ADamagedBlockIsNamedAmongThousandsOfKinds) {
    using format::ContentType;
    constexpr uint16_t firstCode = 0x100;
    constexpr uint16_t kinds = 1500;
    Bytes image(format::fileHeader::length, 0);
    // Lays 1500 whole blocks end to end at the top level, each with a content type of its own.
    for (uint16_t code = firstCode; code < firstCode + kinds; ++code) {
        const Bytes whole = format::block(ContentType{code}, 3, format::u32(code));
        image.insert(image.end(), whole.begin(), whole.end());
    }
    const size_t damagedAt = image.size();
    const Bytes damaged = format::block(ContentType{firstCode}, 3, format::u32(0));
    image.insert(image.end(), damaged.begin(), damaged.end());
    // The damaged block repeats the very first kind and claims 1000 bytes at the end of the image.
    // A block is named only when its kind also stands whole somewhere, so the finder must still
    // know the first kind after all the others.
    writeLE<uint32_t>(image, damagedAt + format::blockHeader::size.offset, 1000);

    const auto found = format::findBlockOverruns(image, format::fileHeader::length, 0);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].offset, damagedAt);
    EXPECT_EQ(found[0].type, ContentType{firstCode});
    // The block lies at the top level, so there is no parent to name.
    EXPECT_EQ(found[0].parent, std::nullopt);
    // Of another version, no block of that kind stands whole.
    writeLE<uint16_t>(image, damagedAt + format::blockHeader::blockType.offset, 4);
    EXPECT_THAT(format::findBlockOverruns(image, format::fileHeader::length, 0), ::testing::IsEmpty());
}

TEST(Damage, ListsThatBreakOffAndBlocksThatDoNotTileAreFound) {
    using format::block;
    using format::ContentType;
    using format::StructureFault;
    using format::StructureFaultKind;
    using format::u32;
    const Bytes header(format::fileHeader::length, 0);
    const Bytes fade = block(ContentType::fadeSettingsEntry, 2, u32(0));
    // A list that holds a clip of the one region that stands behind the channel.
    const Bytes placements =
        block(ContentType::clipPlacementList, 2,
              block(ContentType::clipPlacement, 2, Bytes(format::placement::isGroup.end(), 0)), Bytes{0});
    const Bytes region =
        block(ContentType::audioRegions, 2, u32(1),
              block(ContentType::audioRegion, 2,
                    block(ContentType::regionEntry, 2, u32(0), Bytes(format::regionEntry::values, 0))));
    // A channel list of one playlist. The playlist holds its name as a length of 1 and the letter,
    // then the count of its entries, the entries themselves and one more byte. The count is given
    // apart from the entries so that the two can disagree.
    const auto channel = [&](uint32_t count, const Bytes& entry) {
        return block(ContentType::channelPlaylists, 2, u32(1),
                     block(ContentType::channelPlaylist, 2, u32(1), Bytes{'a'}, u32(count), entry, Bytes{1}));
    };
    const size_t first = header.size();
    const size_t channelAt = first + 9 + 4;
    // From the channel to its first entry: a header of 9 bytes, 5 for the name with its length,
    // and 4 for the count. The faults in the table are expected at these offsets.
    const size_t entryAt = channelAt + 9 + 5 + 4;
    struct Case {
        std::string name;
        Bytes blocks;
        std::vector<StructureFault> found;
    };
    // A fault about a count gives the number stated and the number found, so a list that counts
    // three and holds two gives 3 and 2. An entry of another kind is not counted, which gives 2
    // and 1 for the list with a strange second entry.
    const Case cases[] = {
        {"a list that holds what it counts", block(ContentType::fades, 2, u32(2), fade, fade), {}},
        {"a list that counts one more",
         block(ContentType::fades, 2, u32(3), fade, fade),
         {{StructureFaultKind::countDisagrees, first, ContentType::fades, 3, 2}}},
        {"a list with an entry of another kind",
         block(ContentType::fades, 2, u32(2), fade, block(ContentType::audioRegion, 2, u32(0))),
         {{StructureFaultKind::countDisagrees, first, ContentType::fades, 2, 1}}},
        {"a block that is no list", block(ContentType::sessionFormat, 2, u32(7), fade), {}},
        {"a channel's playlist that holds its entries", format::concat(channel(1, placements), region), {}},
        {"a channel's playlist whose entry is of another kind",
         channel(1, block(ContentType::videoPlacement, 2, u32(0))),
         {{StructureFaultKind::entryMissing, channelAt, ContentType::channelPlaylist, 1, 0, entryAt}}},
        {"a channel's playlist that counts one more",
         format::concat(channel(2, placements), region),
         {{StructureFaultKind::entryMissing, channelAt, ContentType::channelPlaylist, 2, 1,
           entryAt + placements.size()}}},
        {"a top-level block that ends a byte late",
         format::concat(block(ContentType::sessionFormat, 2, u32(7)), fade),
         {{StructureFaultKind::noBlock, first + 14, ContentType::sessionFormat, 0, 0, first}}},
        {"a few zero bytes between top-level blocks",
         format::concat(block(ContentType::sessionFormat, 2, u32(7)), Bytes(7, 0), fade),
         {}},
    };
    for (const Case& each : cases) {
        Bytes image = format::concat(header, each.blocks);
        // 2 + 4 is the true size of this block, so one more takes in the first byte of the fade
        // behind it. The walk then looks for the next block at first + 14 instead of first + 13
        // and finds none there.
        if (each.name == "a top-level block that ends a byte late") {
            writeLE<uint32_t>(image, first + format::blockHeader::size.offset, 2 + 4 + 1);
        }
        // The last argument is the gap that is let pass between blocks; the row with seven zero
        // bytes uses it to the full.
        EXPECT_EQ(format::findStructureFaults(image, first, 7), each.found) << each.name;
    }

    // A clip, clip group or fade names an entry of the regions, the groups or the fades by its place there.
    const auto placed = [&](uint32_t index, uint8_t isFade, uint8_t isGroup = 0) {
        Bytes payload(format::placement::isGroup.end(), 0);
        writeLE<uint32_t>(payload, format::placement::regionIndex.offset, index);
        payload[format::placement::isGroup.offset] = isGroup;
        // The byte behind the placement says whether it is a fade, and so whether the index counts
        // into the fades or into the regions or groups.
        return block(ContentType::clipPlacementList, 2, block(ContentType::clipPlacement, 2, payload), Bytes{isFade});
    };
    // The image holds a single fade and neither regions nor groups. So fade 0 is found, while fade
    // 1, region 0 and group 3 are faults, and each of them states the index that was named.
    const auto kindsFound = [&](uint32_t index, uint8_t isFade, uint8_t isGroup = 0) {
        const Bytes image = format::concat(header, block(ContentType::fades, 2, u32(1), fade),
                                           channel(1, placed(index, isFade, isGroup)));
        std::vector<std::pair<StructureFaultKind, size_t>> kinds;
        for (const StructureFault& fault : format::findStructureFaults(image, first, 7)) {
            kinds.emplace_back(fault.kind, fault.stated);
        }
        return kinds;
    };
    using Found = std::vector<std::pair<StructureFaultKind, size_t>>;
    EXPECT_EQ(kindsFound(0, 1), Found{});
    EXPECT_EQ(kindsFound(1, 1), (Found{{StructureFaultKind::noFade, 1}}));
    EXPECT_EQ(kindsFound(0, 0), (Found{{StructureFaultKind::noRegion, 0}}));
    EXPECT_EQ(kindsFound(3, 0, 1), (Found{{StructureFaultKind::noGroup, 3}}));
}

/// A corpus session with one block changed, as a file that both readers take.
struct ChangedSession {
    std::string_view session;
    std::string change;  ///< "size+1", "size0", "type", "count+1" or, for the registry, "offset+1" of its first
                         ///< entry or "track+1", the member number of its first entry through the track list.
    format::ContentType list;
    std::optional<format::ContentType> item;   ///< The block changed is the fifth of these in `list`, or `list`.
    std::optional<format::ContentType> inner;  ///< Or the first of these in that item.
};

/// Where the registry's first entry through a member of the track list states the member's number.
size_t firstTrackNumber(ByteView image, const format::Block& registry) {
    // Walks the registry entry by entry: a depth, that many path elements of 11 bytes, a count of
    // items, and the items. The counts are taken at their word, so the registry must still be
    // unchanged when this runs.
    size_t at = registry.payloadOffset() + format::listCount.end();
    const auto u32At = [&](size_t offset) { return size_t{*readLE<uint32_t>(image, offset)}; };
    while (at < registry.end()) {
        const size_t depth = u32At(at);
        const size_t path = at + 4;
        // A path element opens with a 16-bit type and closes with a 32-bit number. Wanted is a
        // path of two elements, from the track list to a track entry, and in it the number of the
        // first element. An entry whose number is 0 is passed over.
        if (depth == 2 && *readLE<uint16_t>(image, path) == static_cast<uint16_t>(format::ContentType::trackList) &&
            *readLE<uint16_t>(image, path + 11) == static_cast<uint16_t>(format::ContentType::trackEntry) &&
            u32At(path + 7) != 0) {
            return path + 7;
        }
        at = path + depth * 11;
        const size_t items = u32At(at);
        at += 4;
        // An item has 5 bytes, the last two of which count values of 4 bytes each, and 6 bytes
        // behind those. A count of 2 makes it 5 + 8 + 6 = 19 bytes long.
        for (size_t item = 0; item < items; ++item) at += 5 + size_t{*readLE<uint16_t>(image, at + 3)} * 4 + 6;
    }
    ADD_FAILURE() << "no entry through the track list";
    return 0;
}

Bytes changedImage(const ChangedSession& changed) {
    using format::blockHeader::size;
    const PTXParser parser = PTXParser::open(test::corpusPath(changed.session));
    Bytes image = toBytes(parser.data());
    std::optional<format::Block> target = parser.find(changed.list);
    if (target && changed.item) {
        const std::vector<format::Block> items = target->items(*changed.item).all();
        // With fewer than five items the last one is taken: of three, the one at index 2.
        target = items.empty() ? std::nullopt : std::optional(items[std::min<size_t>(4, items.size() - 1)]);
    }
    if (target && changed.inner) target = target->child(*changed.inner);
    EXPECT_TRUE(target) << changed.session << " " << changed.change;
    if (!target) return image;
    // The block was found in the parser's data, and its offset holds for the copy as well, since
    // each change overwrites bytes and moves none.
    const size_t at = target->offset;
    if (changed.change == "size+1")
        writeLE<uint32_t>(image, at + size.offset, *readLE<uint32_t>(image, at + size.offset) + 1);
    if (changed.change == "size0") writeLE<uint32_t>(image, at + size.offset, 0);
    // Flipping the lowest bit gives the neighbouring type, so 0x104F becomes 0x104E, and the size
    // and payload stay as they were.
    if (changed.change == "type") image[at + format::blockHeader::contentType.offset] ^= 1U;
    if (changed.change == "count+1") {
        // A channel's playlist states its count behind its name.
        const bool isChannel = target->type == format::ContentType::channelPlaylist;
        // The end of the name is where the count starts. A name of 6 letters behind its 4-byte
        // length puts it 10 bytes into the payload; in the other lists the count comes first.
        const size_t count = target->payloadOffset() + (isChannel ? target->text(0).value().end : 0);
        writeLE<uint32_t>(image, count, *readLE<uint32_t>(image, count) + 1);
    }
    if (changed.change == "offset+1") {
        // The first entry's path of u32 depth elements of 11 bytes, its u32 item count, then the item's five bytes.
        const size_t entry = target->payloadOffset() + format::listCount.end();
        // For a path of depth 2 this comes to 4 + 22 + 4 + 5 = 35 bytes into the entry.
        const size_t first = entry + 4 + *readLE<uint32_t>(image, entry) * 11 + 4 + 5;
        writeLE<uint32_t>(image, first, *readLE<uint32_t>(image, first) + 1);
    }
    if (changed.change == "track+1") {
        const size_t number = firstTrackNumber(image, *target);
        writeLE<uint32_t>(image, number, *readLE<uint32_t>(image, number) + 1);
    }
    image[format::fileHeader::seed.offset] = 0;  // Unscrambled, as a seed of 0 leaves it.
    return image;
}

TEST(Damage, ABlockChangedInPlaceIsNamedWhereTheOutsideCheckNamesIt) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    using format::ContentType;
    const ChangedSession changes[] = {
        {"ptx/v2021.3-film.ptx", "size+1", ContentType::audioRegions, ContentType::audioRegion, {}},
        {"ptx/v2021.3-film.ptx", "size0", ContentType::fades, ContentType::fadeSettingsEntry, {}},
        {"ptx/v2021.3-film.ptx", "type", ContentType::playlistList, ContentType::playlistEntry, {}},
        {"ptx/v2021.3-film.ptx", "size0", ContentType::channelStripList, {}, {}},
        {"ptx/v2021.3-film.ptx", "count+1", ContentType::pathDefinitions, {}, {}},
        {"ptx/v2021.3-film.ptx", "type", ContentType::channelPlaylists, ContentType::channelPlaylist,
         ContentType::clipPlacementList},
        {"ptx/v2024.10-drums.ptx", "type", ContentType::audioRegions, ContentType::audioRegion, {}},
        {"ptx/v2021.3-film.ptx", "size+1", ContentType::markerList, {}, {}},
        {"ptx/v2019.6-fades.ptx", "size0", ContentType::channelPlaylists, ContentType::channelPlaylist,
         ContentType::clipPlacementList},
        {"ptx/v2020.9-song.ptx", "count+1", ContentType::channelPlaylists, ContentType::channelPlaylist, {}},
        {"ptx/v2020.9-song.ptx", "type", ContentType::audioPool, ContentType::audioFileIdentity, {}},
        // The readers do without the registry, and read all the rest as it is.
        {"ptx/v2020.9-song.ptx", "count+1", ContentType::registry, {}, {}},
        {"ptx/v2021.3-film.ptx", "offset+1", ContentType::registry, {}, {}},
        {"ptx/v2024.10-drums.ptx", "type", ContentType::registry, {}, {}},
        {"ptx/v2019.6-groups.ptx", "track+1", ContentType::registry, {}, {}},
    };
    const TemporaryDirectory folder;
    // The sessions as they stand must give no line at all, or a line on a changed one could have
    // been there before the change.
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        EXPECT_THAT(importPTXSessionTelling(path).unreadBlocks, ::testing::IsEmpty()) << path;
    }
    for (const ChangedSession& changed : changes) {
        // Names the case in a failure by session, change and the type of the innermost block that
        // the case picks out.
        const std::string name =
            fmt::format("{} {} {:04X}", changed.session, changed.change,
                        static_cast<uint16_t>(changed.inner.value_or(changed.item.value_or(changed.list))));
        const std::string path = folder / "changed.ptx";
        writeFileAtomically(path, changedImage(changed));
        // The outside check has to find the fault too, which shows that the change really damaged
        // the session and that our line is no false alarm.
        EXPECT_THAT(test::ptxInspectFaults(path), ::testing::Not(::testing::IsEmpty())) << name;
        const ImportedSession read = importPTXSessionTelling(path);
        // Asserted, because the first line is looked at next and an empty list has none.
        ASSERT_THAT(read.unreadBlocks, ::testing::Not(::testing::IsEmpty())) << name;
        EXPECT_THAT(read.unreadBlocks.front(), ::testing::StartsWith("The session is damaged: ")) << name;
        if (changed.list == ContentType::registry) {
            // The whole session is imported from its unscrambled bytes in memory, just like the
            // changed one, so the two results differ only in what the change did to them.
            const auto whole = PTXParser(PTXParser::open(test::corpusPath(changed.session)).data());
            EXPECT_EQ(ZelSerialization::encode(importPTXSession(PTXParser(changedImage(changed)))),
                      ZelSerialization::encode(importPTXSession(whole)))
                << name;
        }
    }
}

// A block whose size grows over the one behind it, up to that one's first child or past the whole of it, leaves the
// walk from block to block whole and passes over it: at the top level, the list of playlists behind the block before
// it; in the track list, the second track entry behind the first. The registry still records it, and it is named.
TEST(Damage, ABlockThatTheBlockBeforeItGrowsOverIsNamed) {
    SKIP_WITHOUT_CORPUS();
    using format::Block;
    using format::ContentType;
    const TemporaryDirectory folder;
    size_t grown = 0;
    const auto expectNamed = [&](const PTXParser& parser, const Block& before, const Block& behind,
                                 const std::string& where) {
        // The block before grows once up to the first child of the one behind and once over all of
        // it. If the first child stands 13 bytes in and the block is 40 long, it grows by 13 and
        // then by 40. Either way it ends where another block may start, so the walk goes on
        // without a stumble. A block without children is covered up to the end of its 9-byte
        // header.
        const auto children = behind.children().all();
        for (const size_t by :
             {children.empty() ? size_t{9} : children.front().offset - behind.offset, behind.end() - behind.offset}) {
            Bytes image = toBytes(parser.data());
            const size_t field = before.offset + format::blockHeader::size.offset;
            writeLE<uint32_t>(image, field, *readLE<uint32_t>(image, field) + by);
            image[format::fileHeader::seed.offset] = 0;  // Unscrambled, as a seed of 0 leaves it.
            writeFileAtomically(folder / "grown.ptx", image);
            const std::string named = fmt::format(
                "block 0x{:04X} at byte {}, which its registry records {}, lies "
                "inside block 0x{:04X} at byte {}, whose size runs over it",
                static_cast<uint16_t>(behind.type), behind.offset, where, static_cast<uint16_t>(before.type),
                before.offset);
            // The line is looked for among all the lines, as the blocks that were swallowed may
            // give others.
            EXPECT_THAT(importPTXSessionTelling(folder / "grown.ptx").unreadBlocks,
                        ::testing::Contains(::testing::HasSubstr(named)))
                << parser.data().size() << " grown by " << by;
            ++grown;
        }
    };
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const PTXParser parser = PTXParser::open(path);
        const std::vector<Block> blocks = format::topLevelBlocks(parser.data()).all();
        const auto list = std::ranges::find(blocks, ContentType::playlistList, &Block::type);
        // A list at the very start has no block before it that could grow, and the end means that
        // the session has no such list.
        if (list != blocks.begin() && list != blocks.end())
            expectNamed(parser, *std::prev(list), *list, "at the top level");
        const auto tracks = parser.find(ContentType::trackList);
        const std::vector<Block> entries =
            tracks ? tracks->children(ContentType::trackEntry).all() : std::vector<Block>{};
        // The second entry must follow the first without a gap, or the growth worked out from its
        // offsets would stop short of it.
        if (entries.size() > 1 && entries[1].offset == entries[0].end()) {
            expectNamed(parser, entries[0], entries[1], fmt::format("in block 0x2519 at byte {}", tracks->offset));
        }
    }
    // Makes sure that at least one session had a pair of blocks to try this on.
    EXPECT_GT(grown, 0U);
}

TEST(Damage, RealSessionsHaveNoOverrunUntilABlockClaimsTooMuch) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const PTXParser whole = PTXParser::open(path);
        EXPECT_THAT(whole.overruns(), ::testing::IsEmpty()) << path;
        // The first block inside the track list, made to claim four gigabytes.
        const auto tracks = whole.find(format::ContentType::trackList);
        ASSERT_TRUE(tracks) << path;
        const auto first = tracks->items().first();
        ASSERT_TRUE(first) << path;
        Bytes image = toBytes(whole.data());
        writeLE<uint32_t>(image, first->offset + format::blockHeader::size.offset, 0xFFFFFFFF);
        const std::vector<format::BlockOverrun> found = PTXParser(std::move(image)).overruns();
        // One wrong size gives one overrun. The blocks inside the changed one and those behind it,
        // which it now claims as its own, must not be named along with it.
        ASSERT_EQ(found.size(), 1) << path;
        EXPECT_EQ(found[0].offset, first->offset) << path;
        EXPECT_EQ(found[0].parent, format::ContentType::trackList) << path;
    }
}

}  // namespace
}  // namespace quorvel::ptx::read

namespace quorvel::ptx::read {
namespace {

/// What a reader written apart makes of a damaged session.
enum class Outside {
    readsAsWhole,    ///< `ptx-inspect` calls it sound, and `ptx-facts` reads the clips and fades of the whole session.
    readsOtherwise,  ///< `ptx-inspect` calls it sound, and `ptx-facts` reads other clips or fades than the whole one.
    namesIt,         ///< `ptx-inspect` names the fault.
};

/// One change made inside a block of a corpus session's unscrambled image.
struct BlockDamage {
    std::string name;
    std::string_view session;
    // Finds its blocks through the parser of the whole session and writes into the image, which is
    // a copy of that parser's data, so the offsets of one hold in the other.
    std::function<void(const PTXParser&, Bytes&)> change;
    std::string line;  ///< What our line for it says.
    Outside outside;
    std::string inspected = {};  ///< What `ptx-inspect` says, for `Outside::namesIt`.
};

/// The placement list of the first channel's playlist that holds a clip, or a fade.
format::Block firstPlacementList(const PTXParser& parser, bool isFade) {
    for (const format::Block& channel :
         parser.items(format::ContentType::channelPlaylists, format::ContentType::channelPlaylist)) {
        for (const format::Block& list : format::placementLists(channel)) {
            const auto placed = list.opening();
            // The byte behind the placement is 1 for a fade. Where it cannot be read the list
            // counts as one of a clip, since an empty optional does not equal 1.
            if (placed && (list.read(Field<uint8_t>{list.endOf(*placed)}) == 1) == isFade) return list;
        }
    }
    ADD_FAILURE() << "no placement list";
    return {};
}

// The list was chosen for opening with a whole placement, so there is one to take unless the
// search itself failed.
format::Block firstPlacement(const PTXParser& parser, bool isFade) {
    return firstPlacementList(parser, isFade).opening().value();
}

/// The entry of a list that the first clip, or the first fade, names.
format::Block namedEntry(const PTXParser& parser, bool isFade) {
    const auto list = isFade ? std::pair{format::ContentType::fades, format::ContentType::fadeSettingsEntry}
                             : std::pair{format::ContentType::audioRegions, format::ContentType::audioRegion};
    // The same field of a placement counts into the fades for a fade and into the audio regions
    // for a clip, so the list to look in has to follow isFade.
    const auto index = firstPlacement(parser, isFade).read(format::placement::regionIndex).value();
    return parser.items(list.first, list.second).at(index);
}

/// The clips and fades that `ptx-facts` reads, by track.
Json outsideClipsAndFades(const std::string& path) {
    const Json facts = test::outsideFacts(path);
    Json found = Json::array();
    for (const Json& track : facts["timeline"]["tracks"]) {
        // Only the name, clips and fades of a track are kept, so two sessions compare equal here
        // even where the other facts about them differ.
        found.push_back({track["name"], track["clips"], track["fades"]});
    }
    return found;
}

/// The session with the change made inside its descrambled image, scrambled again as it was.
std::string changedCopy(const BlockDamage& damage, const TemporaryDirectory& folder) {
    const PTXParser parser = PTXParser::open(test::corpusPath(damage.session));
    Bytes image = toBytes(parser.data());
    damage.change(parser, image);
    format::toggleScrambling(image);
    // Every call writes to the same name in the folder, so a copy has to be read before the next
    // one is made.
    const std::string path = folder / "damaged.ptx";
    writeFileAtomically(path, image);
    return path;
}

// Each block that the readers read, pass over or find cut short is read as the reader written apart reads it, or
// named, and no clip that plays nothing is written without a line.
TEST(Damage, ABlockDamagedInsideIsReadAsTheOutsideReaderReadsItOrNamed) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    using format::blockHeader::blockType;
    using format::blockHeader::contentType;
    using format::blockHeader::size;
    // Header fields count from the start of the block and payload fields from payloadOffset. The
    // rows below use both, and mixing them up would change other bytes than the row says.
    const auto atHeader = [](const format::Block& block, size_t field) { return block.offset + field; };
    // A strange version or content type over an intact payload costs nothing: the block is read by
    // its place and named. A payload that cannot be used costs the clips or fades that depend on
    // it, and the line says which.
    const BlockDamage damages[] = {
        {"a clip placement of version 64", "ptx/v2019.6-fades.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             image[atHeader(firstPlacement(parser, false), blockType.offset)] = 64;
         },
         "it was read by its place, as the clip placement", Outside::readsAsWhole},
        {"a fade placement of content type 0", "ptx/v2019.6-fades.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             writeLE<uint16_t>(image, atHeader(firstPlacement(parser, true), contentType.offset), 0);
         },
         "content type 0x0000; it was read by its place", Outside::readsAsWhole},
        {"a clip placement of another content type", "ptx/v2021.3-film.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             image[atHeader(firstPlacement(parser, false), contentType.offset)] ^= 1U;
         },
         "content type 0x104E; it was read by its place", Outside::readsAsWhole},
        {"a placement list of version 124", "ptx/v12.8-midi.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             image[atHeader(firstPlacementList(parser, false), blockType.offset)] = 124;
         },
         "states version 124; it was read by its place, as the entry", Outside::readsAsWhole},
        {"a region entry of version 255", "ptx/v2019.6-fades.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             image[atHeader(namedEntry(parser, false).opening().value(), blockType.offset)] = 255;
         },
         "states version 255 and content type 0x2628; it was read by its place, as the region entry",
         Outside::readsAsWhole},
        {"a fade entry whose widths no entry has", "ptx/v2019.6-fades.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             image[namedEntry(parser, true).payloadOffset() + format::fadeEntry::widths.offset] = 0xFF;
         },
         "does not read as a fade (its kind or its length), so 1 fade that names it was not read",
         Outside::readsOtherwise},
        {"a clip moved away from its fade", "ptx/v2019.6-fades.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             // The position is stored with its lowest byte first, so a 2 in its fourth byte counts
             // for 2 * 2^24 = 33554432. That carries the clip off while its fade stays behind.
             image[firstPlacement(parser, false).payloadOffset() + format::placement::position + 3] = 2;
         },
         "1 fade lies at the edge of no clip of its channel, and is left out", Outside::readsOtherwise},
        {"a region whose file the pool does not hold", "ptx/v2024.10-drums.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             const format::Block region = namedEntry(parser, false);
             const size_t source = region.payloadOffset() + region.endOf(region.opening().value());
             writeLE<uint32_t>(image, source + format::regionSource::index.offset, 1000);
         },
         "play no audio, as they have no length or no file of the session's, and are left out",
         Outside::readsOtherwise},
        {"a placement that names a region beyond the list", "ptx/v10.3-one-clip.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             // The index of this placement stands 2 bytes into its payload. 24 is far beyond the
             // single region of the session.
             writeLE<uint32_t>(image, firstPlacement(parser, false).payloadOffset() + 2, 24);
         },
         "names region 24, and the session holds 1, so that clip was not read", Outside::namesIt,
         "names region 24, which does not exist"},
        {"a clip placement cut short", "ptx/v2020.9-song.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             // The size takes in two bytes of the header, so a size of 2 leaves a block that has a
             // header and no payload at all.
             writeLE<uint32_t>(image, atHeader(firstPlacement(parser, false), size.offset), 2);
         },
         "does not open with a whole clip placement, so the clip or fade in it was not read", Outside::namesIt,
         "is cut short"},
        {"a channel playlist of size 2", "ptx/v10.3-one-clip.ptx",
         [&](const PTXParser& parser, Bytes& image) {
             const auto channels =
                 parser.items(format::ContentType::channelPlaylists, format::ContentType::channelPlaylist);
             writeLE<uint32_t>(image, atHeader(channels.at(0), size.offset), 2);
         },
         "is cut short before its name and the count of its entries", Outside::namesIt, "is cut short"},
    };
    const TemporaryDirectory folder;
    for (const BlockDamage& damage : damages) {
        const std::string path = changedCopy(damage, folder);
        const ImportedSession read = importPTXSessionTelling(path);
        EXPECT_THAT(read.unreadBlocks, ::testing::Contains(::testing::HasSubstr(damage.line))) << damage.name;
        // The line has to stand in both lists: what was not read as it should be, and what the
        // import as a whole left behind.
        EXPECT_THAT(read.leftBehind, ::testing::Contains(::testing::HasSubstr(damage.line))) << damage.name;
        for (const ZelTrack& track : read.session.tracks) {
            for (const ZelNestedClip& clip : track.clips) {
                // MIDI clips play notes and have no audio file, so the two checks below do not
                // apply to them.
                if (clip.extras->midiNotes) continue;
                EXPECT_GT(clip.end, clip.start) << damage.name << ": " << clip.name.value_or("");
                EXPECT_FALSE(clip.sourceFile.value_or("").empty()) << damage.name << ": " << clip.name.value_or("");
            }
        }
        const std::vector<std::string> inspected = test::ptxInspectFaults(path);
        if (damage.outside == Outside::namesIt) {
            EXPECT_THAT(inspected, ::testing::Contains(::testing::HasSubstr(damage.inspected))) << damage.name;
            // Once the fault is named, what the outside reader makes of the clips is of no
            // concern.
            continue;
        }
        EXPECT_THAT(inspected, ::testing::IsEmpty()) << damage.name;
        const std::string whole = test::corpusPath(damage.session);
        // The outside reader is compared with itself, on the damaged and on the whole session, so
        // differences in how the two readers describe a clip play no part.
        const bool outsideReadsWhole = outsideClipsAndFades(path) == outsideClipsAndFades(whole);
        // Checked both ways: a row fails when the outside reader loses something against its
        // expectation, and also when it unexpectedly loses nothing.
        EXPECT_EQ(outsideReadsWhole, damage.outside == Outside::readsAsWhole) << damage.name;
        // Where the outside reader loses nothing, ours may not either, so the whole encoded
        // session has to be the same and not only its clips and fades.
        if (damage.outside == Outside::readsAsWhole) {
            EXPECT_EQ(ZelSerialization::encode(read.session), ZelSerialization::encode(importPTXSession(whole)))
                << damage.name;
        }
    }
}

// A MIDI or video region whose data or file the session does not hold gives a clip that plays nothing: it is left out,
// as the reader written apart leaves it out, and named.
TEST(Damage, AMIDIOrVideoClipOfDataTheSessionDoesNotHoldIsLeftOutAndNamed) {
    SKIP_WITHOUT_CORPUS();
    using format::ContentType;
    const struct Case {
        std::string_view session;
        ContentType regions;
        ContentType region;
        std::string line;
    } cases[] = {
        {"ptx/v12.8-midi.ptx", ContentType::midiRegions, ContentType::midiRegion,
         "name MIDI data that the session does not hold, and are left out: "},
        {"ptx/v2018.10-spotting.ptx", ContentType::videoRegions, ContentType::videoRegion,
         "name a file that the session does not hold, and are left out: "},
    };
    const TemporaryDirectory folder;
    for (const Case& test : cases) {
        const std::string whole = test::corpusPath(test.session);
        const ZelFlatSession read = importPTXSession(whole);
        // A clip counts as MIDI when it has a list of notes, even an empty one.
        const auto midiClips = [](const ZelFlatSession& session) {
            size_t count = 0;
            for (const ZelTrack& track : session.tracks) {
                count += static_cast<size_t>(std::ranges::count_if(
                    track.clips, [](const ZelNestedClip& clip) { return clip.extras->midiNotes.has_value(); }));
            }
            return count;
        };
        const size_t clips = test.region == ContentType::midiRegion ? midiClips(read) : read.videoClips.size();
        // There must be clips to lose, or finding none after the damage would prove nothing.
        ASSERT_GT(clips, 0u) << test.session;
        // changedCopy only looks at the session and the change, so the line and the outcome of the
        // row stay at their defaults.
        const BlockDamage damage{std::string(test.session), test.session, [&](const PTXParser& parser, Bytes& image) {
                                     for (const format::Block& region : parser.items(test.regions, test.region)) {
                                         const size_t source = region.payloadOffset() + region.endOf(*region.opening());
                                         // As with audio regions, the source stands behind the
                                         // opening entry, and index 1000 points past everything
                                         // that the session holds of that kind.
                                         writeLE<uint32_t>(image, source + format::regionSource::index.offset, 1000);
                                     }
                                 }};
        const std::string path = changedCopy(damage, folder);
        const ImportedSession damaged = importPTXSessionTelling(path);
        EXPECT_THAT(damaged.leftBehind, ::testing::Contains(::testing::HasSubstr(test.line))) << test.session;
        const size_t left =
            test.region == ContentType::midiRegion ? midiClips(damaged.session) : damaged.session.videoClips.size();
        EXPECT_EQ(left, 0u) << test.session;
        // The reader written apart reads no MIDI clip there, and video clips of no file.
        if (test::haveOutsideReaders()) {
            const Json facts = test::outsideFacts(path)["timeline"];
            EXPECT_TRUE(facts["midiClips"].empty()) << test.session;
            for (const Json& clip : facts["videoClips"]) EXPECT_EQ(clip["sourceFile"], "") << test.session;
        }
    }
}

// A clip of the older layout is placed by kinds 1 to 3, and kinds 0 and 4 place nothing; a kind that no placement has
// is damage, and its clip is read by its place, as the reader written apart reads it, and named.
TEST(Damage, AnOlderClipOfAKindThatNoPlacementHasIsReadByItsPlaceAndNamed) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    constexpr std::string_view session = "ptx/v10.3-one-clip.ptx";
    const struct Case {
        uint8_t kind;
        size_t clips;  ///< That our reader reads, where the reader written apart reads the one of the whole session.
        bool named;
    } cases[] = {{1, 1, false}, {2, 1, false}, {3, 1, false},   {0, 0, false},
                 {4, 0, false}, {5, 1, true},  {0x7F, 1, true}, {0xFF, 1, true}};
    const TemporaryDirectory folder;
    const std::string whole = test::corpusPath(session);
    // Encoded once, as the measure for each kind whose clip is read.
    const std::string wholeSession = ZelSerialization::encode(importPTXSession(whole));
    for (const Case& test : cases) {
        const BlockDamage damage{
            "", session, [&](const PTXParser& parser, Bytes& image) {
                // Only the byte of the kind changes; position, region and length stay those of the
                // whole session.
                image[firstPlacement(parser, false).payloadOffset() + format::placement::kind.offset] = test.kind;
            }};
        const std::string path = changedCopy(damage, folder);
        const ImportedSession read = importPTXSessionTelling(path);
        size_t clips = 0;
        for (const ZelTrack& track : read.session.tracks) clips += track.clips.size();
        EXPECT_EQ(clips, test.clips) << int{test.kind};
        size_t outside = 0;
        const Json facts = test::outsideFacts(path);
        for (const Json& track : facts["timeline"]["tracks"]) outside += track["clips"].size();
        // The reader written apart takes the clip whatever its kind, so it counts one even for
        // kinds 0 and 4, where ours reads none.
        EXPECT_EQ(outside, 1U) << int{test.kind};
        const auto line = ::testing::HasSubstr(fmt::format(
            "1 clip placement of block 0x104F states a kind that no placement has (kind {} at byte", test.kind));
        // Matches turns the matcher into a plain bool, so one check covers both sides: the line
        // must be there for kinds 5, 127 and 255 and must be absent for 0 to 4.
        EXPECT_EQ(::testing::Matches(::testing::Contains(line))(read.unreadBlocks), test.named) << int{test.kind};
        EXPECT_EQ(::testing::Matches(::testing::Contains(line))(read.leftBehind), test.named) << int{test.kind};
        // Where the clip is read, its kind must leave no trace in the result: kinds 2 and 255 give
        // the very session that the whole file gives.
        if (test.clips == 1) {
            EXPECT_EQ(ZelSerialization::encode(read.session), wholeSession) << int{test.kind};
        }
        EXPECT_THAT(test::ptxInspectFaults(path), ::testing::IsEmpty()) << int{test.kind};
    }
}

}  // namespace
}  // namespace quorvel::ptx::read
