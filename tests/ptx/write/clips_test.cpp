/*
 * Builds sessions from short specs, decodes the finished images and compares them with readable
 * text. Nearly every test goes through buildChecked, which also checks the image's structure and
 * keeps the log for the warnings. The describe functions follow the stored indices from a
 * placement to its region or fade entry, so an expected line covers order, position, source and
 * trimming at once. Other tests compare single entries byte for byte, or read the image back with
 * the importer. Positions count samples on audio tracks and frames on video tracks, unless a clip
 * has ticks.
 */
#include <cmath>

#include "platform/atomic_file.hpp"
#include "ptx/format/clip_layout.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/read/lanes.hpp"
#include "ptx/write/built_session.hpp"
#include "ptx/write/clips/clip_gain.hpp"
#include "ptx/write/clips/fade_settings.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using namespace test;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Texts = std::vector<std::string>;

// Nothing is expected to exist at this path, so the channel count comes from the hint. The
// extension is added to any name: "shot.mov" lies at "/media/shot.mov.wav".
ZelPoolFile missingFile(const std::string& name, int64_t channels = 1) {
    return {.path = "/media/" + name + ".wav", .name = name, .channelsHint = channels};
}

// The file numbers in the expected texts are places in the given list, and "T" is the track named
// in the warnings.
PTXSessionSpec sessionWith(const std::string& format, std::vector<PTXClipSpec> clips, std::vector<ZelPoolFile> files) {
    auto spec = sessionOf({trackSpec("T", ZelTrackKind::audio, format)});
    spec.tracks[0].clips = std::move(clips);
    spec.poolFiles = std::move(files);
    return spec;
}

/// "name file:channel offset+length"
std::string describeRegion(const Block& region) {
    // The optionals are read unchecked, as the image has already passed the structure check.
    const Block entry = *region.childAt(0);
    const auto name = *entry.text(0);
    // Each width is the high half of its byte, so 0x50 means five bytes. The length begins where
    // the offset ends, so a wrong offset width would spoil both values.
    const size_t offsetWidth = *entry.read(regionEntry::offsetWidth.from(name.end)) >> 4;
    const size_t lengthWidth = *entry.read(regionEntry::lengthWidth.from(name.end)) >> 4;
    const size_t values = name.end + regionEntry::values;
    // The source follows the nested entry in the outer block, and so is read from the entry's end.
    // A region without a stored channel counts as channel 0.
    return fmt::format("{} {}:{} {}+{}", name.text, *region.read(regionSource::index.from(entry.span())),
                       region.read(regionSource::channel.from(entry.span())).value_or(0),
                       *readUIntLE(entry.payload, values, offsetWidth),
                       *readUIntLE(entry.payload, values + offsetWidth, lengthWidth));
}

/// "fade" and, for a crossfade that starts before its position, "-" and how far.
std::string describeFade(const Block& entry) {
    const uint8_t widths = *entry.read(fadeEntry::widths);
    // The low half of the byte is the offset's width and the high half the length's. With 0x33 the
    // kind stands six bytes behind the start of the values, with 0x20 two.
    const size_t offsetWidth = widths & 0xF;
    const size_t kindAt = fadeEntry::values + offsetWidth + (widths >> 4);
    const bool isCrossfade = entry.payload[kindAt] == static_cast<uint8_t>(FadeKindCode::crossfade);
    // A width of 0 means that no offset is stored. It has to be caught here, as there are no bytes
    // to read.
    const uint64_t offset = offsetWidth == 0 ? 0 : *readUIntLE(entry.payload, fadeEntry::values, offsetWidth);
    return isCrossfade && offset > 0 ? fmt::format("fade-{}", offset) : "fade";
}

/// What each playlist of a list holds: "region @position" or "fade @position", separated by commas.
Texts describePlaylists(const Bytes& image, ContentType list = ContentType::channelPlaylists,
                        ContentType regionList = ContentType::audioRegions) {
    // Placements store plain indices into these two lists, so both are gathered whole and in
    // stored order before any playlist is read.
    const auto regions = requireBlock(image, regionList).items().all();
    const auto fadeEntries = requireBlock(image, ContentType::fades).items().all();
    Texts playlists;
    for (const Block& playlist : requireBlock(image, list).items()) {
        if (playlist.type == ContentType::playlistsEnd) continue;
        Texts entries;
        // The holders begin behind the playlist's name, whose length varies, and the count that
        // follows it.
        for (const Block& holder : playlist.children(playlist.text(0)->end + listCount.end())) {
            const Block placed = *holder.childAt(0);
            // The flag lies behind the placement in its holder and decides which list the index
            // refers to. Taking the wrong list would describe an unrelated entry, or throw from
            // at().
            const bool isFade = readLE<uint8_t>(holder.payload, placed.span()) == 1;
            const Block& entry = (isFade ? fadeEntries : regions).at(*placed.read(placement::regionIndex));
            const std::string what = isFade ? describeFade(entry) : describeRegion(entry);
            entries.push_back(
                fmt::format("{} @{}", what, *placed.read(storedPosition::value.from(placement::position))));
        }
        playlists.push_back(joined(entries, ", "));
    }
    return playlists;
}

/// The full path of each file of a pool.
Texts poolPaths(const Bytes& image, ContentType pool) {
    const Block list = *requireBlock(image, pool).items().first();
    std::vector<ByteView> records;
    // Records vary in length with their names, so the next one is found from the end of the
    // current name. Each view runs on to the end of the payload, not just to the end of its
    // record.
    for (size_t at = listCount.end(); records.size() < *list.read(listCount);) {
        records.push_back(list.payload.subspan(at));
        at = list.text(at + pathRecord::name)->end + pathRecord::trailerLength;
    }
    Texts paths;
    for (const ByteView& file : records) {
        if (file.front() != static_cast<uint8_t>(PathRecordKind::file)) continue;
        std::string path;
        // Climbs from the file to its volume and puts each name in front of the last. Parents are
        // indices among all records, and the walk ends where the parent is not in the list.
        for (const ByteView* at = &file; at; at = elementAt(records, *readField(*at, pathRecord::parent))) {
            path.insert(0, fmt::format("/{}", readText(*at, pathRecord::name)->text));
        }
        paths.push_back(path);
    }
    return paths;
}

TEST(WrittenClips, EachTrackChannelPlaysTheRightChannelOfItsSource) {
    // A count of 0 takes the file as it is, and a mono file then plays on both sides of a stereo
    // track. With a count of 1 from channel 3, both sides play channel 3. Two channels on a
    // three-channel track leave its last playlist empty.
    const struct {
        const char* format;
        int64_t fileChannels, first, count;
        Texts expected;
    } cases[] = {
        {"stereo", 2, 0, 0, {"c.L 0:0 5+10 @0", "c.R 0:1 5+10 @0"}},
        {"stereo", 1, 0, 0, {"c.L 0:0 5+10 @0", "c.R 0:0 5+10 @0"}},
        {"stereo", 6, 3, 1, {"c.L 0:3 5+10 @0", "c.R 0:3 5+10 @0"}},
        {"mono", 12, 11, 1, {"c 0:11 5+10 @0"}},
        {"3.0", 6, 3, 2, {"c.L 0:3 5+10 @0", "c.C 0:4 5+10 @0", ""}},
        {"4.0", 4, 0, 0, {"c.1 0:0 5+10 @0", "c.2 0:1 5+10 @0", "c.3 0:2 5+10 @0", "c.4 0:3 5+10 @0"}},
    };
    for (const auto& [format, fileChannels, first, count, expected] : cases) {
        // The clip lies at 0 to 10 and plays from sample 5 of its source, hence "5+10 @0"
        // throughout.
        const PTXClipSpec clip{"a", 0, 10, 5, "c", {}, {}, {}, {}, false, false, first, count};
        auto spec = sessionWith(format, {clip}, {missingFile("a", fileChannels)});
        spec.tracks[0].playlists = {{"Other", {clip}}};
        // The second playlist holds the same clip. Its lines must equal the first ones, names
        // included, so the regions are used again and not numbered anew.
        Texts both = expected;
        appendAll(both, expected);
        EXPECT_EQ(describePlaylists(buildChecked(spec).image), both) << format << " from " << fileChannels;
    }
}

// A clip whose first channel lies past its file's, as a damaged or hand-edited .zel file may give, plays the file's
// last channel, and says so; one within its file says nothing.
TEST(WrittenClips, AClipOfAChannelThatItsFileDoesNotHaveIsNamed) {
    // Both clips end up on channel 1, the last of a two-channel file, so the placements are alike
    // and the log alone tells them apart.
    for (const auto& [first, named] : {std::pair{int64_t{5}, true}, std::pair{int64_t{1}, false}}) {
        const PTXClipSpec clip{"a", 0, 10, 5, "c", {}, {}, {}, {}, false, false, first, 1};
        const auto built = buildChecked(sessionWith("stereo", {clip}, {missingFile("a", 2)}));
        EXPECT_THAT(describePlaylists(built.image), ElementsAre("c.L 0:1 5+10 @0", "c.R 0:1 5+10 @0"));
        EXPECT_EQ(built.log.find("track 'T': 1 clip names a channel that its file does not have, and plays its last "
                                 "channel instead: 'c'") != std::string::npos,
                  named)
            << first;
    }
}

TEST(WrittenClips, AWholeFileUsesThePoolsRegionsAndOtherClipsAreNamedApart) {
    const auto built = buildChecked(
        sessionWith("4.0", {{"a", 0, 100}, {"a", 200, 210, 0, "T"}, {"a", 5'000'000'000, 5'000'000'010, 0, "T"}},
                    {missingFile("a", 4)}));
    // The clip without a name goes by the pool's "a.R", and the two that take the track's name are
    // numbered and end in the track's channel. The last position needs more than 32 bits.
    EXPECT_EQ(describePlaylists(built.image).at(1),
              "a.R 0:1 0+100 @0, T-01.2 0:1 0+10 @200, T-02.2 0:1 0+10 @5000000000");
    // Three clips on four channels would make 12. The whole-file clip uses regions that the pool
    // already has, so 8 are left.
    EXPECT_THAT(built.log, HasSubstr("  Unified: clips=8 fades=0 gains=0\n"));
}

TEST(WrittenClips, SourcesAreFoundByPoolFileNotByRegionName) {
    // "Drums.L" is a file here and could also be the name of the first file's left region, but the
    // file must win. Plain "a" fits both a.wav and a.aif and is therefore placed nowhere.
    std::vector<ZelPoolFile> files{
        missingFile("Drums", 2), missingFile("Drums.L"), {"/media/a.wav"}, {"/media/a.aif"}, missingFile("shot.mov")};
    // Five files come before these, so "f299" is number 304, which no longer fits in one byte.
    for (int i = 0; i < 300; ++i) files.push_back(missingFile(fmt::format("f{}", i), 2));
    const std::pair<const char*, const char*> cases[] = {
        {"Drums.L", "c 1:0 0+9 @0"},  {"Drums.wav", "c 0:0 0+9 @0"}, {"a.aif", "c 3:0 0+9 @0"},
        {"shot.mov", "c 4:0 0+9 @0"}, {"f299", "c 304:0 0+9 @0"},    {"a", ""},
    };
    for (const auto& [source, expected] : cases) {
        const auto built = buildChecked(sessionWith("mono", {{source, 0, 9, 0, "c"}}, files));
        EXPECT_THAT(describePlaylists(built.image), ElementsAre(expected)) << source;
    }
}

// A clip of the left side of a split-mono pair that takes two channels plays the right side on the right.
TEST(WrittenClips, TheSidesOfASplitMonoPairAreFoundByName) {
    // The first clip asks for two channels from a file that has one, which is what brings in
    // "Vox.R". The second clip does not ask, so "Vox.L" plays on both sides.
    const PTXClipSpec pair{"Vox.L.wav", 0, 10, 5, "c", {}, {}, {}, {}, false, false, 0, 2};
    const PTXClipSpec left{"Vox.L.wav", 20, 30, 5, "d"};
    const auto files = {missingFile("Vox.L"), missingFile("Vox.R")};
    EXPECT_THAT(describePlaylists(buildChecked(sessionWith("stereo", {pair, left}, files)).image),
                ElementsAre("c.L 0:0 5+10 @0, d.L 0:0 5+10 @20", "c.R 1:0 5+10 @0, d.R 0:0 5+10 @20"));
    // Without the other side, the left one plays on both.
    EXPECT_THAT(describePlaylists(buildChecked(sessionWith("stereo", {pair}, {missingFile("Vox.L")})).image),
                ElementsAre("c.L 0:0 5+10 @0", "c.R 0:0 5+10 @0"));
}

TEST(WrittenClips, FadesSurroundTheirClipOnEveryChannelThatItReaches) {
    using enum PTXFadeType;
    // The clips overlap from 180 to 200 and are cut at 190. The first keeps 90 samples. The second
    // loses 10 and starts at 1 + 10 = 11 in its source. The crossfade of 20 begins 10 before the
    // cut, and the fade out stands at its clip's end, 300.
    PTXClipSpec first{"a", 100, 200, 1, "x", {}, {{crossfade, 20}, {in, 10}}};
    first.chanSourceCount = 1;
    const PTXClipSpec second{"a", 180, 300, 1, "y", {}, {{out, 10}}};
    const PTXClipSpec lost{"gone.wav", 400, 500, 0, "z", {}, {{in, 10}}};
    // The clips are passed in out of order, and come out by position. The one whose file is not in
    // the pool is dropped along with its fade.
    const auto built = buildChecked(sessionWith("stereo", {second, lost, first}, {missingFile("a")}));
    EXPECT_EQ(describePlaylists(built.image).at(1),
              "fade @100, x.R 0:0 1+90 @100, fade-10 @190, y.R 0:0 11+110 @190, fade @300");
    EXPECT_THAT(built.log, HasSubstr("WARNING: clip 'gone' not found in pool\n"));

    const auto fadeCounterOf = [](const Bytes& image) {
        return requireBlock(image, ContentType::editTools).read(fadeCounter);
    };
    // The counter does not count fades: three of them or a single one give 3, and none gives 2.
    EXPECT_EQ(fadeCounterOf(built.image), 3u);
    EXPECT_EQ(fadeCounterOf(buildChecked(sessionWith("stereo", {second}, {missingFile("a")})).image), 3u);
    EXPECT_EQ(fadeCounterOf(buildChecked(sessionWith("stereo", {lost}, {missingFile("a")})).image), 2u);
}

TEST(WrittenClips, TickPositionsCarryOverToFades) {
    // The clip starts at tick 1,920,000, and positions are stored on top of 1,000,000,000,000. At
    // 40 ticks a sample, its 48,000 samples take another 1,920,000, so the fade out stands at
    // 3,840,000. A fade placed in samples would not move with the tempo as its clip does.
    const PTXClipSpec clip{"a", 48000, 96000, 1, "x", 1'920'000, {{PTXFadeType::in, 9}, {PTXFadeType::out, 9}}};
    EXPECT_THAT(describePlaylists(buildChecked(sessionWith("mono", {clip}, {missingFile("a")})).image),
                ElementsAre("fade @1000001920000, x 0:0 1+48000 @1000001920000, fade @1000003840000"));
}

// Bar 1 half a second in: a clip at the session's start stands a beat before it.
TEST(WrittenClips, AClipBeforeBarOneKeepsItsNegativeTicks) {
    // 24,000 samples before bar 1 are 960,000 ticks, so the clip is stored below the origin and
    // its end lies 960,000 above it. Negative ticks are valid and give no warning, unlike a
    // negative sample position.
    PTXSessionSpec spec =
        sessionWith("mono", {{"a", 0, 48000, 1, "x", -960'000, {{PTXFadeType::out, 9}}}}, {missingFile("a")});
    spec.tickOriginSample = 24000;
    const auto built = buildChecked(spec);
    EXPECT_THAT(describePlaylists(built.image), ElementsAre("x 0:0 1+48000 @999999040000, fade @1000000960000"));
    EXPECT_THAT(built.log, Not(HasSubstr("negative")));
}

// A crossfade lies across the cut between its clips, which never overlap.
TEST(WrittenClips, ACrossfadeListedOnBothClipsThatItJoinsIsWrittenOnce) {
    const auto crossfade = [](int64_t length) { return PTXFadeSpec{PTXFadeType::crossfade, length}; };
    // The fade at 200 is listed on x and y, and the one at 300 on y and z, yet each is written
    // once, with half its length before the cut. The last clip has no neighbour for its crossfade,
    // which lies inside the clip's end instead: 600 - 20 = 580.
    const std::vector<PTXClipSpec> clips{{"a", 100, 200, 0, "x", {}, {crossfade(8)}},
                                         {"a", 200, 300, 50, "y", {}, {crossfade(8), crossfade(20)}},
                                         {"a", 300, 400, 90, "z", {}, {crossfade(20)}},
                                         {"a", 500, 600, 90, "w", {}, {crossfade(20)}}};
    EXPECT_THAT(describePlaylists(buildChecked(sessionWith("mono", clips, {missingFile("a")})).image),
                ElementsAre("x 0:0 0+100 @100, fade-4 @200, y 0:0 50+100 @200, fade-10 @300, z 0:0 90+100 @300, "
                            "w 0:0 90+100 @500, fade @580"));
}

// Clips that touch keep their cut, and a crossfade its start; clips that overlap are cut in the middle of it.
TEST(WrittenClips, ACrossfadeKeepsTheCutOrMakesOneInTheOverlap) {
    // An empty start leaves the place to the writer, which centres the crossfade on the cut.
    const auto crossfade = [](int64_t length, std::optional<int64_t> start) {
        return PTXFadeSpec{.type = PTXFadeType::crossfade, .length = length, .start = start};
    };
    struct Case {
        std::vector<PTXClipSpec> clips;
        const char* placed;
    };
    // In the third case the overlaps 190-210 and 290-300 are cut at 200 and 295. The middle clip
    // then lasts 95 samples, and the last one starts 5 later in its source, at 95. In the fourth,
    // 190 plus half of 20 is 200, so the fade belongs to the first meeting and not to the one at
    // 210. In the fifth, a fade of 9 on a clip of 5 would begin at 396 and is held at the clip's
    // start, 400.
    const Case cases[] = {
        // A crossfade read from a session, on both clips, starting 3 samples before the cut.
        {{{"a", 100, 200, 0, "x", {}, {crossfade(10, 197)}}, {"a", 200, 300, 50, "y", {}, {crossfade(10, 197)}}},
         "x 0:0 0+100 @100, fade-3 @200, y 0:0 50+100 @200"},
        // An overlap of 20 from REAPER, with the crossfade on the earlier clip.
        {{{"a", 100, 210, 0, "x", {}, {crossfade(20, 190)}}, {"a", 190, 300, 40, "y"}},
         "x 0:0 0+100 @100, fade-10 @200, y 0:0 50+100 @200"},
        // The same crossfade on the later clip, which also overlaps the next one.
        {{{"a", 100, 210, 0, "x"},
          {"a", 190, 300, 40, "y", {}, {crossfade(20, 190)}},
          {"a", 290, 400, 90, "z", {}, {crossfade(10, 290), {PTXFadeType::out, 5}}}},
         "x 0:0 0+100 @100, fade-10 @200, y 0:0 50+95 @200, fade-5 @295, z 0:0 95+105 @295, fade @400"},
        // A clip that touches both neighbours has the crossfade at the meeting that it is centred on.
        {{{"a", 100, 200, 0, "x"}, {"a", 200, 210, 50, "y", {}, {crossfade(20, 190)}}, {"a", 210, 300, 90, "z"}},
         "x 0:0 0+100 @100, fade-10 @200, y 0:0 50+10 @200, z 0:0 90+90 @210"},
        // A start that does not fit is left for the middle; a crossfade longer than a clip ends where it starts.
        {{{"a", 100, 200, 0, "x", {}, {crossfade(10, 0)}},
          {"a", 200, 300, 50, "y"},
          {"a", 400, 405, 0, "w", {}, {crossfade(9, {})}}},
         "x 0:0 0+100 @100, fade-5 @200, y 0:0 50+100 @200, fade @400, w 0:0 0+5 @400"},
    };
    for (const auto& [clips, placed] : cases) {
        EXPECT_THAT(describePlaylists(buildChecked(sessionWith("mono", clips, {missingFile("a")})).image),
                    ElementsAre(placed));
    }
}

TEST(WrittenClips, ValuesOutOfRangeAreClampedOrRefused) {
    // The clip moves to 0 with its length of 10 kept, and the negative source start is raised to 0
    // as well.
    const auto built = buildChecked(sessionWith("mono", {{"a", -5, 5, -1, "x"}}, {missingFile("a")}));
    EXPECT_THAT(describePlaylists(built.image), ElementsAre("x 0:0 0+10 @0"));
    EXPECT_THAT(built.log, HasSubstr("WARNING: clip 'x' on 'T' has the negative position -5"));
    // A position this large cannot be brought into range without changing the session, so the
    // build ends with an error.
    EXPECT_THROW(buildChecked(sessionWith("mono", {{"a", INT64_MAX - 1, INT64_MAX}}, {missingFile("a")})), Error);
    // A file, or an absent one whose clips ask for them, of more channels than an entry holds is entered offline
    // under its name, and its clips keep it.
    const TemporaryDirectory folder;
    // The 300 channels are read from a real header, while the other case has just a hint. Both
    // must meet the same limit, and the largest hint must not overflow on the way.
    writeSilentWav(folder / "wide.wav", 300, 10);
    const std::pair<ZelPoolFile, std::string> wideFiles[] = {
        {missingFile("a", INT64_MAX), "'a.wav' has 9223372036854775807 channels"},
        {{.path = folder / "wide.wav", .name = "a"}, "'wide.wav' has 300 channels"},
    };
    for (const auto& [file, warning] : wideFiles) {
        const auto wide = buildChecked(sessionWith("mono", {{"a", 0, 10, 0, "x"}}, {file}));
        EXPECT_THAT(describePlaylists(wide.image), ElementsAre("x 0:0 0+10 @0")) << warning;
        EXPECT_THAT(wide.log, HasSubstr("WARNING: " + warning +
                                        ", more than the 255 that a session can enter of one "
                                        "file: it is entered offline under its name"));
    }
}

TEST(WrittenClips, FadeEntriesHoldTheirWholeLength) {
    using enum PTXFadeType;
    using enum PTXFadeCurve;
    // Values are stored low byte first, in as few bytes as the case allows: 0x1234 is 3412 in two
    // bytes, while 0x12345 needs three, 452301. A plain fade in takes three even for 0x1234. A
    // fade out stores its length twice, first as the offset, since it is placed at its clip's end
    // and begins that far before it. Crossfades change from two bytes to three between 0xFFFF and
    // 0x10000. A curve value of 40000 is held at 32767, stored as ff7f.
    const std::pair<PTXFadeSpec, const char*> cases[] = {
        {{in, 0x1234, standard, 5}, "30 0000 341200 0300 00000000 020200 02feff"},
        {{in, 0x1234, sCurve, 40000}, "20 0000 3412 0301 00000000 01ff7f 01ff7f"},
        {{in, 0x12345, sCurve, 1}, "30 0000 452301 0301 00000000 010100 010100"},
        {{out, 0x1234, equalGain, -1}, "33 0000 341200 341200 0202 00000000000000000000 020100"},
        {{out, 0x1000000, sCurve, 20000}, "44 0000 00000001 00000001 0201 00000000000000000000 01210e 01"},
        {{crossfade, 0xFFFF, standard, 0, 0.5}, "20 0000 ffff 0101 00000000000000000000 00fe1f 0000000000 0020"},
        {{crossfade, 0xFFFF, sCurve}, "20 0000 ffff 0101 00000000000000000000 0001feff 00000000 0100"},
        {{crossfade, 0x10000, equalGain, 0, 2},
         "33 0000 000000 000001 0102 00000000000000000000 00ff7f 0000000000 ff7f"},
        {{crossfade, 0x10000, sCurve}, "33 0000 000000 000001 0101 00000000000000000000 010000 0000000000 0100"},
    };
    for (const auto& [fade, hex] : cases) {
        // The hex covers the middle of the entry. The zero bytes around it are added here, so a
        // field written into them fails the test too.
        EXPECT_EQ(hexText(makeFadeSettingsEntry(fade)),
                  hexText(block(ContentType::fadeSettingsEntry, 2, zeros(5), *bytesFromHex(hex), zeros(7))));
    }
}

TEST(WrittenClips, GainEnvelopesAreSortedAndStartAtZero) {
    using Points = std::vector<PTXClipGainPoint>;
    // The first number is a size that grows by 8 with each further point, from 22 for one to 38
    // for three. An envelope without points equals a constant gain of 0 dB. Points given out of
    // order are sorted, and one of 0 dB at position 0 goes before them. Silence is stored as -144
    // dB.
    const std::pair<PTXClipGain, const char*> cases[] = {
        {-6.0, "16000000 0000 01000000 0400 0000 00000000 00000000 0000c0c0"},
        {Points{}, "16000000 0000 01000000 0400 0000 00000000 00000000 00000000"},
        {Points{{9, silenceDB}, {7, 2}},
         "26000000 0000 03000000 0400 0200 00000000 00000000 00000000 07000000 00000040 09000000 000010c3"},
    };
    for (const auto& [gain, hex] : cases) {
        EXPECT_EQ(hexText(makeClipGainEntry(gain, "a")), "01460100" + hexText(*bytesFromHex(hex)));
    }
}

TEST(WrittenClips, AGainEnvelopeKeepsWhatAnEntryHoldsAndItsShape) {
    constexpr int64_t count = 70000;
    std::vector<PTXClipGainPoint> given;
    // The sine gives the curve a shape, and the 0.05 added to every second point keeps neighbours
    // off one straight line. Thinning must therefore drop points that matter slightly, while
    // staying within the 0.1 allowed below.
    for (int64_t i = 0; i < count; ++i) given.push_back({i * 10, 6 * std::sin(i / 700.0) + i % 2 * 0.05});
    std::vector<PTXClipGainPoint> envelope = given;
    // One past the largest 32-bit position. The point is dropped with a warning of its own and
    // must not wrap round to the start.
    envelope.push_back({int64_t{1} << 32, -20});

    const LogCapture log;
    const Bytes entry = makeClipGainEntry(envelope, "Take 1");
    const auto points = read::readLanePoints<float>(entry);
    // An entry takes 65,536 points, so 70,000 - 65,536 = 4464 are dropped. The last point has to
    // stay, or the end of the curve would be lost.
    ASSERT_EQ(points.size(), 65536u);
    EXPECT_EQ(points.back().pos, given.back().sourceSamplePos);
    using Written = read::LanePoint<float>;
    const auto writtenAt = [&](int64_t at) {
        return laneValueAt<Written, int64_t>(points, at, &Written::pos, &Written::value, LaneReading::linear);
    };
    const auto givenAt = [&](int64_t at) {
        return laneValueAt<PTXClipGainPoint, int64_t>(given, at, &PTXClipGainPoint::sourceSamplePos,
                                                      &PTXClipGainPoint::db, LaneReading::linear);
    };
    // Points lie 10 samples apart, so steps of 5 also test halfway between them, where the value
    // is interpolated.
    for (int64_t at = 0; at < count * 10; at += 5) ASSERT_NEAR(writtenAt(at), givenAt(at), 0.1) << at;
    EXPECT_THAT(log.text(),
                testing::AllOf(HasSubstr("WARNING: clip 'Take 1' gain: 1 points later than 4294967295 samples"),
                               HasSubstr("WARNING: clip 'Take 1' gain: 4464 of 70000 automation points were dropped")));
}

TEST(WrittenClips, ReadBackWithTheirGainFadesAndMute) {
    using enum PTXFadeType;
    // A fade of 70,000 samples does not fit in 16 bits. It has to survive the way out and back, as
    // do the mute and the constant gain.
    PTXClipSpec faded{"a", 1000, 101'000, 50, "faded", {}, {{in, 70000, PTXFadeCurve::sCurve}, {out, 300}}, -6.0};
    faded.muted = true;
    const std::vector<PTXClipGainPoint> ramp{{0, -3}, {400, 2}};
    const PTXClipSpec ramped{"b", 200'000, 200'500, 0, "ramped", {}, {}, ramp};
    auto spec = sessionWith("mono", {faded, ramped}, {missingFile("a"), missingFile("b")});
    // The same clip lies on the track and on its second playlist, so it must come back twice, and
    // the playlist's name shows which copy is which.
    spec.tracks[0].playlists = {{"Other", {ramped}}};

    const ZelTrack track = buildChecked(spec).readBack().tracks.at(0);
    const auto describe = [](const ZelNestedClip& clip) {
        std::string text = fmt::format("{} {}-{} from {}{}", *clip.sourceFile, clip.start, clip.end, clip.sourceIn,
                                       clip.muted ? " muted" : "");
        if (clip.gainDB) text += fmt::format(" {} dB", *clip.gainDB);
        for (const auto& point : clip.gainBreakpoints.value_or(std::vector<VolumePoint>{})) {
            text += fmt::format(" {}:{}", point.pos, point.dB);
        }
        for (const ZelFade& fade : clip.fades) text += fmt::format(" {} {}", fade.direction, fade.duration);
        return text;
    };
    // An absent file keeps its whole name.
    const std::string rampedText = "b.wav 200000-200500 from 0 0 dB 0:-3 400:2";
    ASSERT_THAT(
        mapped(track.clips, describe),
        ElementsAre("a.wav 1000-101000 from 50 muted -6 dB fade_in 70000 fade_out 300", rampedText, rampedText));
    EXPECT_EQ(track.clips.back().playlistName, "Other");
}

TEST(WrittenPool, FilesAreListedWhereTheyLieAndOnlyOurOwnAreStamped) {
    const TemporaryDirectory folder;
    const Texts paths{writeWav(folder / "A/1.wav"), writeWav(folder / "B/1.wav"), writeWav(folder / "A/3.wav")};
    // Kept to show at the end that a file which is merely linked has not changed by a single byte.
    const Bytes linkedBytes = readFile(paths[0]);
    const auto listed = [&](size_t index) { return "/Macintosh HD" + paths[index]; };
    // Two files are both called "1.wav" and differ by folder. The last one lies on another volume,
    // whose name takes the place of "Macintosh HD" in the listed path.
    auto spec = sessionWith("mono", {}, {{paths[0], "1"}, {paths[1], "2"}, {paths[2]}, {"/Volumes/D/P/x.wav"}});

    const auto linked = buildChecked(spec);
    // Files of one folder are listed together, so the third comes before the second. With a file
    // of our own among them, further down, the given order is kept.
    EXPECT_THAT(poolPaths(linked.image, ContentType::audioPool),
                ElementsAre(listed(0), listed(2), listed(1), "/D/P/x.wav"));
    EXPECT_THAT(linked.log, HasSubstr("  Link mode: repointing audio pool → 3 folders\n"));

    spec.poolFiles[1].isOurOwnFile = true;
    const auto mixed = buildChecked(spec);
    EXPECT_THAT(poolPaths(mixed.image, ContentType::audioPool),
                ElementsAre(listed(0), listed(1), listed(2), "/D/P/x.wav"));
    const auto entries = requireBlock(mixed.image, ContentType::audioPool).items(ContentType::audioFileIdentity).all();
    // The linked file has no identity mark. Our own one is entered with its real length, and the
    // identity in its entry also stands in the audio file, which is how the two can be matched
    // later.
    EXPECT_EQ(entries.at(0).read(poolFileEntry::identityMark), 0);
    EXPECT_EQ(entries.at(1).read(poolFileEntry::frames), 4800);
    EXPECT_TRUE(
        findBytes(readFile(paths[1]), entries.at(1).payload.subspan(poolFileEntry::identity, sizeof(Identifier))));
    EXPECT_EQ(readFile(paths[0]), linkedBytes);
}

TEST(WrittenPool, OurOwnFilesKeepTheirOrderAndEachItsOwnStampAndFailuresAreReportedInTurn) {
    constexpr size_t fileCount = 24;
    // Two bad files, apart from each other, show that the warnings follow the order of the list
    // whichever file is finished first.
    constexpr size_t unreadable[] = {5, 14};
    const TemporaryDirectory folder;
    std::vector<ZelPoolFile> files;
    for (size_t index = 0; index < fileCount; ++index) {
        const std::string path = folder / fmt::format("{}.wav", index);
        if (isOneOf(index, unreadable)) {
            writeFileAtomically(path, "not audio");
        } else {
            // Every file has its own length, so an entry that got another file's data is noticed.
            writeWav(path,
                     {.channelValues = {static_cast<int32_t>(index)}, .frames = 100 + static_cast<int64_t>(index)});
        }
        files.push_back({.path = path, .isOurOwnFile = true});
    }
    const auto built = buildChecked(sessionWith("mono", {}, files));

    const auto entries = requireBlock(built.image, ContentType::audioPool).items(ContentType::audioFileIdentity).all();
    ASSERT_EQ(entries.size(), fileCount - std::size(unreadable));
    // The entries skip the two files left out, so they are counted separately from the files: file
    // 6 is entry 5.
    for (size_t index = 0, entry = 0; index < fileCount; ++index) {
        if (isOneOf(index, unreadable)) continue;
        const Block& stamped = entries.at(entry++);
        EXPECT_EQ(stamped.read(poolFileEntry::frames), 100 + index);
        EXPECT_TRUE(findBytes(readFile(files[index].path),
                              stamped.payload.subspan(poolFileEntry::identity, sizeof(Identifier))))
            << index;
    }
    const size_t first = built.log.find(fmt::format("'{}' is left out", files[unreadable[0]].path));
    const size_t second = built.log.find(fmt::format("'{}' is left out", files[unreadable[1]].path));
    EXPECT_LT(first, second);
    // A text that is not found gives the largest possible value, which the comparison above would
    // accept as second. This check closes that gap.
    EXPECT_NE(second, std::string::npos);
}

TEST(WrittenPool, TheClipsOfAnUnreadableFileDoNotPlayItsNamesake) {
    const TemporaryDirectory folder;
    // The first path is a folder, so there is no audio to read, and the second file is also called
    // "a.wav". Dropping the first entry would let the clip slip onto the second and play other
    // audio.
    const auto built =
        buildChecked(sessionWith("mono", {{"a.wav", 0, 9}}, {{folder.path(), "a.wav"}, missingFile("a")}));
    // The clip stays on its own file's entry, the first, which is offline as an absent file's is.
    EXPECT_THAT(describePlaylists(built.image), ElementsAre("a.wav 0:0 0+9 @0"));
    EXPECT_THAT(built.log, AllOf(HasSubstr("Adding 2 files to pool"), Not(HasSubstr("left out of the pool"))));
}

TEST(WrittenVideo, EachTrackKeepsItsOwnClipsFilesAndPlaylists) {
    // At 48,000 samples and 24 frames a second one frame is 2000 samples. Video regions and
    // positions are stored in frames, so the clip from 50 to 70,050 frames is written as 70000
    // @50.
    constexpr int64_t frame = 2000;
    auto spec = sessionOf({trackSpec("V", ZelTrackKind::video), trackSpec("Picture", ZelTrackKind::video)});
    spec.poolFiles = {{"/a/one.mov", {}, 500}, {"/b/two.mov", {}, 200000}};
    // The clip asks for "one.mp4" and gets "one.mov": the name without its extension is enough
    // here.
    spec.tracks[0].playlists = {{"Cut", {{"one.mp4", 0, frame}}}};
    spec.tracks[1].clips = {{"two.mov", 50 * frame, 70050 * frame, 100000 * frame},
                            {"one.mov", frame, 3 * frame, 0, "x"}};
    const auto built = buildChecked(spec);
    EXPECT_THAT(poolPaths(built.image, ContentType::videoPool),
                ElementsAre("/Macintosh HD/a/one.mov", "/Macintosh HD/b/two.mov"));
    // The tracks' own playlists come first, the empty one included, and the second playlist
    // follows them. The clips of a list are in order of position, not in the order given.
    EXPECT_THAT(describePlaylists(built.image, ContentType::videoPlaylistList, ContentType::videoRegions),
                ElementsAre("", "x 0:0 0+2 @1, two-02 1:0 100000+70000 @50", "one-01 0:0 0+1 @0"));

    const auto clips = built.readBack().videoClips;
    const auto placed = mapped(clips, [](const ZelVideoClip& clip) { return clip.trackName + " " + clip.sourceFile; });
    // The clip from the second playlist comes back under its track as well. The order of the clips
    // is left open.
    EXPECT_THAT(placed, testing::UnorderedElementsAre("V one.mov", "Picture one.mov", "Picture two.mov"));
}

// A clip that lies on frames, as every video clip does, stays on them however far into the session it lies.
TEST(WrittenVideo, AClipOnFramesStaysOnThemAtEveryFrameRate) {
    constexpr int64_t hours = 6;
    for (const std::string rateName :
         {"23.976", "24", "25", "29.97", "29.97drop", "30", "48", "50", "59.94", "59.94drop", "60"}) {
        const ZelFrameRate rate = ZelFrameRate::fromRateName(rateName).value();
        const int64_t framesAnHour = 3600 * saturatingRound(rate.nominalFramesPerSecond());
        // The added 1, 7 and 3 keep the values off whole hours and half hours, where rounding
        // errors could cancel out.
        const struct {
            int64_t start, sourceIn, length;
        } frames{hours * framesAnHour + 1, (hours - 1) * framesAnHour + 7, framesAnHour / 2 + 3};
        for (const int64_t sampleRate : {44100, 48000, 96000}) {
            // A frame often is not a whole number of samples: at 29.97 fps and 48,000 Hz it is
            // 1601.6. The spec takes whole samples, so each value is rounded here, and the writer
            // has to find the frame that was meant.
            const auto samples = [&](int64_t count) {
                return saturatingRound(samplesOfFrames(static_cast<double>(count), static_cast<double>(sampleRate),
                                                       rate.framesPerSecond()));
            };
            auto spec = sessionOf({trackSpec("Picture", ZelTrackKind::video)});
            std::tie(spec.sampleRate, spec.frameRate) = std::tie(sampleRate, rateName);
            spec.poolFiles = {{"/a/movie.mov", {}, (hours + 1) * framesAnHour}};
            // Start, length and source start are rounded one by one. The end is their sum and may
            // lie a sample off the nearest frame, which must not make the clip a frame longer or
            // shorter.
            const int64_t start = samples(frames.start);
            spec.tracks[0].clips = {{"movie.mov", start, start + samples(frames.length), samples(frames.sourceIn)}};
            const auto clips = buildChecked(spec).readBack().videoClips;
            ASSERT_EQ(clips.size(), 1u) << rateName;
            EXPECT_EQ(std::tuple(clips[0].timelineStartFrames, clips[0].sourceInFrames, clips[0].durationFrames),
                      std::tuple(frames.start, frames.sourceIn, frames.length))
                << rateName << " fps at " << sampleRate << " Hz";
        }
    }
}

}  // namespace
}  // namespace quorvel::ptx::write
