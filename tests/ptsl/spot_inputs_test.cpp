/*
 * Tests the steps that turn track and item chunks into a session spec for spotting: wrapping
 * chunks into a project text, quoting names, cutting automation lanes to the clips, stripping a
 * spec down, and mapping chunks at a given rate. Lane points are compared with all three members,
 * so the expected values also tell a lane's own points from those made at clip edges. The last
 * test covers a check on a single item chunk.
 */
#include <gmock/gmock.h>

#include "platform/files.hpp"
#include "ptsl/spot/spot_inputs.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptsl::spot::RPPToSpotSpec {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The rate must match the 48000 that trackOf passes to projectText, because trackOf cuts the text
// by this string's length.
const std::string header = "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n";

// Returns just the track part of a project with one track. The last two characters, the project's
// closing ">" and its newline, are cut off, while the newline before them stays as the end of the
// track's text.
std::string trackOf(const SpotTrackInput& input) {
    const std::string text = projectText({input}, 48000);
    EXPECT_TRUE(text.starts_with(header));
    EXPECT_TRUE(text.ends_with("\n>\n"));
    return text.substr(header.size(), text.size() - header.size() - 2);
}

TEST(ProjectText, TrackChunksAreRenamedAndLoseTheirOwnItems) {
    // The nested ITEM block goes as a unit, with its SOURCE and closing marks, and so does the
    // ISBUS line. NAME is replaced where it stood. The track's text moves in by two spaces and the
    // item's by four.
    const SpotTrackInput renamed{.targetName = "Dialog",
                                 .trackChunk =
                                     "<TRACK {GUID}\n  NAME old\n  ISBUS 1 1\n  <ITEM\n    <SOURCE WAVE\n"
                                     "      FILE a.wav\n    >\n  >\n  VOLPAN 1 0\n>",
                                 .itemChunks = {"<ITEM\nPOSITION 1\n>"}};
    EXPECT_EQ(trackOf(renamed),
              "  <TRACK {GUID}\n    NAME \"Dialog\"\n    VOLPAN 1 0\n\n    <ITEM\n    POSITION 1\n    >\n  >\n");

    // Without a NAME line in the chunk, one goes in right after the opening line, and the chunk's
    // own NCHAN stays.
    const SpotTrackInput unnamed{.targetName = "Say \"hi\"", .trackChunk = "<TRACK\nNCHAN 6\n>"};
    EXPECT_EQ(trackOf(unnamed), "  <TRACK\n      NAME 'Say \"hi\"'\n  NCHAN 6\n\n  >\n");

    // No chunk, text that is not a TRACK block and a block that never closes all lead to the same
    // plain track. NCHAN then comes from nchanHint, and the line break in the name becomes a space
    // so that NAME stays on one line.
    for (const std::optional<std::string>& chunk : {std::optional<std::string>(), std::optional<std::string>("NAME x"),
                                                    std::optional<std::string>("<TRACK\nNAME x\n<ITEM\nPOSITION 9")}) {
        const SpotTrackInput bare{
            .targetName = "A\nB", .trackChunk = chunk, .itemChunks = {"<ITEM\n>\n"}, .nchanHint = 6};
        EXPECT_EQ(trackOf(bare), "  <TRACK\n    NAME \"A B\"\n    NCHAN 6\n    <ITEM\n    >\n  >\n")
            << chunk.value_or("no chunk");
    }
}

TEST(Quoted, PicksAQuoteTheNameDoesNotHold) {
    // Double quotes are the first choice, and backticks serve when the name holds both other
    // kinds. With all three in the name no quote is free, so its own backtick turns into a single
    // quote.
    EXPECT_EQ(quoted("Dialog"), "\"Dialog\"");
    EXPECT_EQ(quoted("it's \"x\""), "`it's \"x\"`");
    EXPECT_EQ(quoted("a`b\"c'd"), "`a'b\"c'd`");
}

// Gives each point a last member of 1, the mark of a point the lane itself holds. Points that
// restrictLane adds at clip edges carry 0.
std::vector<SpecPoint> lane(std::initializer_list<std::pair<int64_t, int64_t>> points) {
    std::vector<SpecPoint> lane;
    for (const auto& [pos, raw] : points) lane.push_back({pos, raw, 1});
    return lane;
}

TEST(RestrictLane, KeepsTheLaneInsideEachClip) {
    const SpecLane volume = lane({{0, 0}, {100, 100}, {200, -100}});
    // At 150 the lane is halfway from 100 down to -100, hence 0. The second, identical clip adds
    // no further edges.
    EXPECT_EQ(restrictLane(volume, {{50, 150}, {150, 150}}, false),
              (std::vector<SpecPoint>{{50, 50, 0}, {100, 100, 1}, {150, 0, 0}}));
    // With overlapping clips each edge still gets a point, even 75, which lies inside the second
    // clip. Past the last point the value holds, so 250 reads -100.
    EXPECT_EQ(
        restrictLane(volume, {{25, 75}, {50, 250}}, false),
        (std::vector<SpecPoint>{{25, 25, 0}, {50, 50, 0}, {75, 75, 0}, {100, 100, 1}, {200, -100, 1}, {250, -100, 0}}));
    EXPECT_EQ(laneValue(lane({{0, 0}, {4, 3}}), 2, false), 2) << "1.5 rounds away from zero";
    // -904 + 7 * -175 / 10 is -1026.5, which rounds to -1027, so the exact half must not get lost
    // on the way.
    EXPECT_EQ(laneValue(lane({{3, -904}, {13, -1079}}), 10, false), -1027) << "7/10 of -175 is a half exactly";

    // A clip that starts exactly on a step takes that step's state.
    const SpecLane mute = lane({{0, 0}, {100, 1}, {200, 0}});
    EXPECT_EQ(restrictLane(mute, {{100, 150}}, true), (std::vector<SpecPoint>{{100, 1, 0}, {150, 1, 0}}));
    EXPECT_EQ(restrictLane(mute, {{50, 150}}, true), (std::vector<SpecPoint>{{50, 0, 0}, {100, 1, 1}, {150, 1, 0}}));
    EXPECT_EQ(restrictLane(lane({{0, 0}, {0, 1}, {100, 0}}), {{0, 50}}, true),
              (std::vector<SpecPoint>{{0, 1, 0}, {50, 1, 0}}))
        << "a step on the first position counts too";

    // An absent lane stays absent and an empty clip list leaves the lane whole, but a clip of no
    // length yields an empty lane.
    EXPECT_EQ(restrictLane(std::nullopt, {{0, 1}}, false), std::nullopt);
    EXPECT_EQ(restrictLane(volume, {}, false), volume);
    EXPECT_EQ(restrictLane(volume, {{5, 5}}, false), std::vector<SpecPoint>());
}

TEST(PrepareForSpot, KeepsOnlyWhatAnImportCarries) {
    PTXSessionSpec spec;
    spec.buses = {{.name = "5.1 Bus"}, {.name = "Verb"}};
    spec.crFormat = "5.1";
    spec.emitBusSubPaths = true;
    PTXTrackSpec& panned = spec.tracks.emplace_back();
    panned.name = "Panned";
    panned.commonExtras.edit().output = "5.1 Bus";
    // This track has a surroundPan and keeps its output and the bus behind it. The next one has
    // none, and both its output and the Verb bus are gone afterwards.
    panned.surroundPan.emplace();
    panned.type = ZelTrackKind::aux;
    panned.isTickBased = true;
    panned.clips = {{.start = 100, .end = 200, .tickPosition = 960000}};
    panned.pan = lane({{0, -100}});
    panned.mute = lane({{0, 1}});
    PTXTrackSpec& plain = spec.tracks.emplace_back();
    plain.commonExtras.edit().output = "Verb";
    plain.commonExtras.edit().input = "In 1";
    plain.sends["A"] = {};
    plain.commonExtras.edit().children = {"x"};
    spec.tracks.emplace_back().type = ZelTrackKind::routingFolder;

    prepareForSpot(spec);
    // The routing folder is dropped whole, so three tracks become two. A wrong count ends the test
    // here, before the indexing below could run past the vector.
    ASSERT_EQ(spec.tracks.size(), 2u);
    EXPECT_THAT(spec.buses, ElementsAre(::testing::Field(&PTXBusSpec::name, "5.1 Bus")));
    EXPECT_FALSE(spec.crFormat);
    EXPECT_FALSE(spec.emitBusSubPaths);
    EXPECT_EQ(spec.tracks[0].commonExtras->output, "5.1 Bus");
    EXPECT_EQ(spec.tracks[0].type, ZelTrackKind::audio);
    EXPECT_FALSE(spec.tracks[0].isTickBased);
    EXPECT_FALSE(spec.tracks[0].clips[0].tickPosition);
    // Lanes keep the bridge's values: -100 is left, 1 is muted.
    EXPECT_EQ(spec.tracks[0].pan, (std::vector<SpecPoint>{{100, -100, 0}, {200, -100, 0}}));
    EXPECT_EQ(spec.tracks[0].mute, (std::vector<SpecPoint>{{100, 1, 0}, {200, 1, 0}}));
    EXPECT_FALSE(spec.tracks[1].commonExtras->output);
    EXPECT_FALSE(spec.tracks[1].commonExtras->input);
    EXPECT_TRUE(spec.tracks[1].sends.empty());
    EXPECT_TRUE(spec.tracks[1].commonExtras->children.empty());
}

TEST(MakeThinSpec, MapsAtTheGivenRateWithTheProjectsFolder) {
    // All files at one other rate would otherwise win over the project's 44100 Hz.
    const TemporaryDirectory folder;
    test::writeWav(folder / "take.wav", {.channelValues = {1, 2}, .frames = 48000 * 3});
    // FILE holds a bare name, which has to be resolved against the folder passed to makeThinSpec.
    const std::string item = "<ITEM\nPOSITION 1\nLENGTH 2\n<SOURCE WAVE\nFILE \"take.wav\"\n>\n>";
    RPPPreflightReport report;
    const PTXSessionSpec spec =
        makeThinSpec({{.targetName = "Dialog", .itemChunks = {item}}}, 44100, report, folder.path());
    EXPECT_EQ(spec.sampleRate, 44100);
    ASSERT_EQ(spec.tracks.size(), 1u);
    EXPECT_EQ(spec.tracks[0].name, "Dialog");
    ASSERT_EQ(spec.tracks[0].clips.size(), 1u);
    // Seconds times the given rate: the start at 1 s is 44100, and 2 s of length put the end at
    // 132300.
    EXPECT_EQ(spec.tracks[0].clips[0].start, 44100);
    EXPECT_EQ(spec.tracks[0].clips[0].end, 3 * 44100);
    EXPECT_EQ(spec.poolFiles.at(0).path, folder / "take.wav");
    EXPECT_EQ(spec.tracks[0].format, "stereo") << "the file's channels were read where it lies";
}

}  // namespace
}  // namespace quorvel::ptsl::spot::RPPToSpotSpec

namespace quorvel::ptsl::spot::SpotMode {
namespace {

TEST(IsVideoItem, LooksAtTheFileExtension) {
    // The upper-case extension has to match too, and an item without a FILE line is not video.
    EXPECT_TRUE(isVideoItem("<ITEM\n  <SOURCE VIDEO\n    FILE \"/m/Picture.MOV\"\n  >\n>"));
    EXPECT_FALSE(isVideoItem("<ITEM\n  <SOURCE WAVE\n    FILE \"/m/take.wav\"\n  >\n>"));
    EXPECT_FALSE(isVideoItem("<ITEM\nPOSITION 1\n>"));
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
