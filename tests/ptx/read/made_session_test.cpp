// What no real session at hand has is tested on small ones that are put together here.

#include "platform/atomic_file.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/container.hpp"
#include "ptx/read/allowance.hpp"
#include "ptx/read/import.hpp"
#include "ptx/read/pool.hpp"
#include "ptx/read/source_search.hpp"
#include "ptx/read/stats.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

using testing::ElementsAre;
using Type = ContentType;
using Blocks = std::vector<Bytes>;

// Shared by the track entry and the name record of a strip, which is how a strip finds its track
// even when the names differ.
constexpr Identifier trackID{1, 2, 3, 4, 5, 6, 7, 8};

// The count is taken from the items, so a list made here cannot disagree with its contents.
Bytes list(Type type, const Blocks& items) { return block(type, 1, u32(std::ssize(items)), items); }

// The signature and 14 zero bytes stand for the file header. An empty registry closes the image
// behind the blocks under test.
PTXParser parserOf(const Blocks& blocks) {
    Bytes image = concat(asBytes(fileHeader::signature), zeros(14), blocks, block(Type::registry, 1, u32(0)));
    return PTXParser(std::move(image));
}

// Kinds are 0 for a volume, 1 for a folder and 2 for a file. The parent is the place of another
// record in the same list, or -1 at the top.
Bytes pathRecord(int kind, int parent, std::string_view name) {
    return concat(u8(kind), i32(parent), text(name), zeros(4));
}

Bytes pool(const Blocks& records) { return block(Type::audioPool, 3, u32(1), list(Type::pathList, records)); }

// The high half of 0x50 and of 0x30 gives the widths of the two values that follow, 5 bytes of
// offset and 3 of length. They must change together with u40 and u24. A gain index of -1 means no
// gain.
Bytes region(Type type, std::string_view name, int64_t offset, int64_t length, int gainIndex = -1,
             const Blocks& spans = {}) {
    return block(type, 1,
                 block(Type::regionEntry, 1, text(name), raw(0, 0x50, 0x30, 0, 0), u40(offset), u24(length), zeros(12),
                       u32(std::ssize(spans)), spans, zeros(17), i32(gainIndex)),
                 u32(0), u32(0));
}

// Offsets inside a group count from tickOrigin. The gain index 0 picks the -6 dB entry of
// importWith, so what plays through a group can be told from what lies directly on the track.
Bytes groupRegion(int64_t offset, int64_t length, int channel, int spanCount = 1) {
    const Bytes span =
        block(Type::clipSpan, 1, zeros(37), u32(channel), zeros(8), i64(tickOrigin), i64(tickOrigin + 9000));
    return region(Type::groupRegion, "Group", tickOrigin + offset, length, 0, Blocks(spanCount, span));
}

enum Kind { clip, group, fade };

// The index points into a list that depends on the kind: a group is flagged inside the placement,
// a fade in the byte behind it.
Bytes placed(Kind kind, int index, int64_t position) {
    return block(Type::clipPlacementList, 1,
                 block(Type::clipPlacement, 1, zeros(2), u32(index), u8(0), i64(position), raw(3, 0xFE, 0xFF),
                       u8(kind == group)),
                 u8(kind == fade));
}

Bytes channel(const Blocks& items, std::string_view name = "") {
    return block(Type::channelPlaylist, 1, text(name), u32(std::ssize(items)), items, u8(1));
}

Bytes playlist(std::string_view name, int channelIndex) {
    return block(Type::playlistEntry, 1, text(name), u8(0), u32(1), u16(channelIndex));
}

/// A session with the track "Vox", a region "A" of 1000 samples from sample 100 of a.wav, and a gain of -6 dB.
ZelSession importWith(Blocks blocks, uint8_t layout = 7) {
    // The defaults go behind the caller's blocks. Tests that pass a playlist list, a region list
    // or a pool of their own rely on the first block of a type being the one that is read.
    appendAll(blocks,
              {block(Type::sessionFormat, 1, raw(0, 24), u32(48000)),
               block(Type::trackList, 1, zeros(4),
                     block(Type::trackEntry, layout, u16(0), text("Vox"), zeros(6), marked(trackID))),
               list(Type::playlistList, {playlist("Vox", 0)}), pool({pathRecord(2, -1, "a.wav")}),
               list(Type::audioRegions, {region(Type::audioRegion, "A", 100, 1000)}),
               list(Type::clipGain, {concat(raw(1, 0x46, 1, 0), u32(22), u16(0), u32(1), zeros(12), f32(-6))})});
    return importPTXSession(parserOf(blocks));
}

// Covers the first track alone. Every clip must have its gain set: an empty optional differs from
// 0 too, and value() would then throw.
std::vector<std::string> clipTexts(const ZelSession& session) {
    return mapped(session.tracks.at(0).clips, [](const ZelNestedClip& each) {
        std::string result = fmt::format("{}-{} from {}", each.start, each.end, each.sourceIn);
        if (each.gainDB != 0) result += fmt::format(" at {} dB", each.gainDB.value());
        if (each.playlistName) result += " on " + *each.playlistName;
        for (const ZelFade& itsFade : each.fades) result += fmt::format(", {} {}", itsFade.direction, itsFade.start);
        return result;
    });
}

Bytes groupChannels(const Blocks& channels) {
    return block(Type::groupPlaylists, 1, list(Type::channelPlaylists, channels));
}

// The byte 0x10 says that one byte of length follows and no offset, so the fade is 50 samples
// long.
const Bytes fadeIn = block(Type::fadeSettingsEntry, 2, zeros(5), raw(0x10, 0, 0, 50, 3, 1), zeros(10));

// The tracks of a session are read side by side, spending from one allowance.
TEST(Allowance, ThreadsSpendFromOneAtOnceAndASpendPastItSpendsNothing) {
    // An image with almost nothing in it must still allow the 16,000,000 units that the threads
    // spend here, 8 times 20,000 times 100.
    const PTXParser parser = parserOf({});
    Allowance allowance(parser);
    constexpr size_t threads = 8;
    constexpr size_t spends = 20000;
    // An update lost between two threads would leave the total short, which the exact comparison
    // below shows.
    parallelFor(threads, [&](size_t) {
        for (size_t i = 0; i < spends; ++i) allowance.spend(100);
    });
    EXPECT_EQ(allowance.spent(), threads * spends * 100);
    // The refused amount must not stay on the account, or one oversized request would use up what
    // the other threads may still spend.
    EXPECT_THROW(allowance.spend(size_t{1} << 40U), PTXImportError);
    EXPECT_EQ(allowance.spent(), threads * spends * 100);

    // What is spent in batches is charged by the batch, and all of it once settled.
    AllowanceBatches batches(allowance);
    // A small amount waits in the batch, so the shared total stays as it was until settle. The
    // huge one further down is refused at once, without a settle.
    batches.spend(100);
    EXPECT_EQ(allowance.spent(), threads * spends * 100);
    batches.settle();
    EXPECT_EQ(allowance.spent(), threads * spends * 100 + 100);
    EXPECT_THROW(batches.spend(size_t{1} << 40U), PTXImportError);
}

TEST(MadeSession, AGroupGivesItsOwnMembersCutToItsWindow) {
    // The first group's window opens 300 samples into the group and lies at 10000. Its first
    // member has lost 300 samples, so it plays 10000 to 10700 from 100 + 300 = 400. The member at
    // 2000 lands on 10000 + 2000 - 300 = 11700 and is cut at 12000 by the track's next clip. The
    // member at 8000 lies past the window's end at 5300. The second group uses the empty channel
    // and adds nothing.
    const ZelSession session = importWith(
        {list(Type::channelPlaylists,
              {channel({placed(group, 0, 10000), placed(clip, 0, 12000), placed(group, 1, 20000)})}),
         list(Type::groupRegions, {groupRegion(300, 5000, 0), groupRegion(0, 5000, 1)}), list(Type::fades, {fadeIn}),
         groupChannels({channel({placed(clip, 0, tickOrigin), placed(fade, 0, tickOrigin + 2000),
                                 placed(clip, 0, tickOrigin + 2000), placed(clip, 0, tickOrigin + 8000)}),
                        channel({})})});
    EXPECT_THAT(clipTexts(session),
                ElementsAre("10000-10700 from 400 at -6 dB", "11700-12000 from 100 at -6 dB, fade_in 11700",
                            "12000-13000 from 100"));
}

TEST(MadeSession, GroupsThatHoldThemselvesEndInAnError) {
    // Each of the group's 20 spans names the channel in which the same group is placed, so
    // following them never comes to an end by itself. The import has to stop with its own error.
    EXPECT_THROW(importWith({list(Type::channelPlaylists, {channel({placed(group, 0, 0)})}),
                             list(Type::groupRegions, {groupRegion(0, 5000, 0, 20)}),
                             groupChannels({channel({placed(group, 0, tickOrigin)}, std::string(50000, 'x'))})}),
                 PTXImportError);
}

TEST(MadeSession, AFadeStaysOnItsPlaylist) {
    // The record calls the track "stale" but carries its identity. The names expected below are
    // built on "Vox", so the identity decides.
    const Bytes name = block(Type::nameRecord, 1, text("stale"), zeros(7), marked(trackID));
    const Bytes strip = block(Type::audioStrip, 1, block(Type::stripBody, 1, block(Type::stripHead, 1, name)), u32(1),
                              u16(2), u32(0), u32(1));
    // Both playlists hold the same region at the same position, and the fade lies on the first
    // alone. Matching fades by position or region would put it on both. The playlist without a
    // name comes out as "Vox.1", behind the named one.
    const ZelSession session = importWith(
        {list(Type::channelStripList, {strip}), list(Type::playlistList, {playlist("", 0), playlist("Vox", 1)}),
         list(Type::channelPlaylists,
              {channel({placed(fade, 0, 0), placed(clip, 0, 0)}), channel({placed(clip, 0, 0)})}),
         list(Type::fades, {fadeIn})});
    EXPECT_THAT(clipTexts(session), ElementsAre("0-1000 from 100 on Vox", "0-1000 from 100 on Vox.1, fade_in 0"));
}

TEST(MadeSession, TheOlderLayoutNestsListsAndNamesChannelsByTheirClips) {
    // Layout 2 gives no channel names, so the track and its width come from the region name
    // "Vox-02.L" and the two channels. The clip at 500 is nested and listed first, yet it is
    // sorted behind the one at 0 and cuts it to 0-500. The second channel's clip follows those of
    // the first, although it starts at 7.
    const ZelSession session = importWith(
        {list(Type::playlistList, {}), list(Type::audioRegions, {region(Type::audioRegion, "Vox-02.L", 0, 1000)}),
         list(Type::channelPlaylists,
              {channel({block(Type::placementGroup, 1, placed(clip, 0, 500)), placed(clip, 0, 0)}),
               channel({placed(clip, 0, 7)})})},
        2);
    EXPECT_EQ(session.tracks.at(0).format, "stereo");
    EXPECT_THAT(clipTexts(session), ElementsAre("0-500 from 0", "500-1500 from 0", "7-1007 from 0"));
}

TEST(MadeSession, ADropFrameStartIsShownAsItsTimecode) {
    // An hour of 29.97 drop has 108,000 - 108 = 107,892 frames. The further 1800 end the first
    // minute, and since the next one skips the numbers 00 and 01, it starts at ;02.
    const ZelSession session = importWith({block(Type::timecodeSettings, 1, u8(5), zeros(8), u32(107892 + 1800))});
    EXPECT_EQ(computePTXStats(session).frameRate, "29.97 fps drop");
    EXPECT_EQ(computePTXStats(session).sessionStartTC, "01:01:00;02");
}

TEST(Pool, RecordedPathsLeadUpToTheirVolume) {
    // The file lies in record 0, whose own parents come later in the list. With firstParent 2 the
    // parents count every record: 4 is "Film", 3 "Projects" and 2 the volume. With 1 the file's
    // record is not counted, so the same folders are 3, 2 and 1. Both ways of counting must give
    // one path.
    const auto records = [](std::string_view volume, int firstParent) {
        return Blocks{pathRecord(1, firstParent + 2, "Audio Files"), pathRecord(2, 0, "Take 1.wav"),
                      pathRecord(0, -1, volume), pathRecord(1, firstParent, "Projects"),
                      pathRecord(1, firstParent + 1, "Film")};
    };
    // "Macintosh HD" is the root and drops out of the path, while another volume goes under
    // /Volumes. A folder that is its own parent must give no path instead of an endless walk.
    const std::pair<Blocks, std::optional<std::string>> cases[] = {
        {records("Macintosh HD", 2), "/Projects/Film/Audio Files/Take 1.wav"},
        {records("E", 2), "/Volumes/E/Projects/Film/Audio Files/Take 1.wav"},
        {records("E", 1), "/Volumes/E/Projects/Film/Audio Files/Take 1.wav"},
        {{pathRecord(1, 0, "Its own parent"), pathRecord(2, 0, "Take 1.wav")}, std::nullopt},
    };
    for (const auto& [stored, path] : cases) EXPECT_EQ(readAudioFiles(parserOf({pool(stored)})).at(0).path, path);
}

TEST(Pool, TheLastEntryForAFileGivesItsLengthAndChannels) {
    // The record number counts folders and volumes too, so "a.wav" is 1 and "b.wav" 2.
    const auto entry = [](int record, int channels, int64_t frames) {
        return block(Type::audioFileIdentity, 1, u32(record), zeros(13), u8(channels), u8(24), u40(frames), zeros(20));
    };
    const Blocks records{pathRecord(0, -1, "Macintosh HD"), pathRecord(2, 0, "a.wav"), pathRecord(2, 0, "b.wav")};
    // The folder's record and one beyond the list name no file.
    const Bytes stored = block(Type::audioPool, 3, u32(1), list(Type::pathList, records), entry(2, 2, 50),
                               entry(0, 6, 10), entry(1, 1, 100), entry(2, 0, 70), entry(9, 8, 20));
    // For "b.wav" the later entry replaces the earlier one as a whole: its channel count of 0
    // reads as unknown and does not fall back to the 2 given before.
    const auto files = readAudioFiles(parserOf({stored}));
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].name, "a.wav");
    EXPECT_EQ(files[0].frames, 100);
    EXPECT_EQ(files[0].channels, 1);
    EXPECT_EQ(files[1].name, "b.wav");
    EXPECT_EQ(files[1].frames, 70);
    EXPECT_EQ(files[1].channels, std::nullopt);
}

TEST(Pool, NamesKeepTheirOrderAndAreScannedForOnlyWhenTheListIsUnreadable) {
    Blocks records{pathRecord(2, -1, "b.aiff"), pathRecord(2, -1, "a.wav"), pathRecord(2, -1, "no\nname.wav")};
    EXPECT_THAT(listReferencedFileNames(parserOf({pool(records)})), ElementsAre("b.aiff", "a.wav", "no\nname.wav"));

    // One record of an unknown kind makes the whole list unreadable, and names are then looked for
    // in the raw bytes. One function returns them sorted, the other as stored, and the name with a
    // line break is found by neither.
    records.insert(records.begin(), pathRecord(9, -1, "unknown"));
    const PTXParser damaged = parserOf({pool(records)});
    EXPECT_THAT(listReferencedFileNames(damaged), ElementsAre("a.wav", "b.aiff"));
    EXPECT_THAT(guessPoolFileNames(damaged, std::nullopt), ElementsAre("b.aiff", "a.wav"));
}

TEST(Pool, TheOlderLayoutKnowsNamesByTheirExtension) {
    // The four letters behind each name are a file type written backwards, "FFIA" for AIFF. They
    // must not run into the name, and an extension in capitals counts as well.
    const Bytes names = block(Type::pathList, 1, zeros(4), raw(9), text("Kick.aiff"), asBytes("FFIA"), text("Tom.aif"),
                              asBytes("FFIA"), text("Take 1.WAV"), asBytes("EVAW"));
    const PTXParser parser =
        parserOf({block(Type::trackList, 1, block(Type::trackEntry, 2)), block(Type::audioPool, 3, u32(3), names)});
    EXPECT_THAT(guessPoolFileNames(parser, std::nullopt), ElementsAre("Kick.aiff", "Tom.aif", "Take 1.WAV"));
}

TEST(Pool, AnIdentityFindsARenamedFileButPrefersTheFileOfThatName) {
    const TemporaryDirectory folder;
    const auto write = [&](std::string_view name, uint8_t id) {
        // The RIFF size 28 is 4 for "WAVE", 8 for the chunk's header and 16 for its body, in which
        // the identity follows the mark.
        writeFileAtomically(folder / name, concat(asBytes("RIFF"), u32(28), asBytes("WAVEumid"), u32(16), zeros(7),
                                                  raw('*'), filled(8, id)));
    };
    // Both sides of the pair carry one identity, so it cannot tell them apart and the recorded
    // name has to.
    write("a.L.wav", 1);
    write("a.R.wav", 1);
    write("renamed.wav", 2);
    const auto entry = [](int record, uint8_t id) {
        return block(Type::audioFileIdentity, 1, u32(record), zeros(32), filled(8, id));
    };
    const Bytes records = list(Type::pathList, {pathRecord(1, -1, "One"), pathRecord(2, 0, "a.R.wav"),
                                                pathRecord(1, -1, "Two"), pathRecord(2, 2, "b.wav")});
    const PTXParser parser = parserOf({block(Type::audioPool, 3, u32(2), records, entry(1, 1), entry(3, 2))});
    // The files are records 1 and 3 of the list, but the keys are 1 and 2: they number the files
    // alone, from one.
    EXPECT_EQ(matchAudioFiles(parser, folder.path()),
              (std::map<int64_t, std::string>{{1, "a.R.wav"}, {2, "renamed.wav"}}));
}

TEST(Pool, TwoFilesOfOneNameStayApart) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "x/a.wav");
    test::writeWav(folder / "y/a.wav");
    // The temporary folder's whole path is a single record, without its leading slash, since the
    // volume above it supplies that. Records 2 and 3 are the folders "x" and "y", which alone tell
    // the two files apart. The second gets a name of its own, so neither path overwrites the
    // other.
    const ZelSession session = importWith(
        {pool({pathRecord(0, -1, "Macintosh HD"), pathRecord(1, 0, folder.path().substr(1)), pathRecord(1, 1, "x"),
               pathRecord(1, 1, "y"), pathRecord(2, 2, "a.wav"), pathRecord(2, 3, "a.wav")})});
    EXPECT_EQ(session.audioAbsPaths,
              (std::map<std::string, std::string>{{"a.wav", folder / "x/a.wav"}, {"a_2.wav", folder / "y/a.wav"}}));
}

}  // namespace
}  // namespace quorvel::ptx::read
