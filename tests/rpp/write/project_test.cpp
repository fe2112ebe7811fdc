/*
 * Builds small sessions in memory, has them written as the text of a REAPER project, and compares
 * the result with literal expectations. Many tests hand a session, or a composer set up by hand,
 * to Written and then look at its text, at the lines that begin with given words, or at the log of
 * that run. Others call one building block directly, such as the text writer, the clip groups or
 * the cutting of envelopes. Times rest on 48000 samples a second and 960000 ticks a quarter note,
 * so sample 24000 is written as 0.5 s. Where GUIDs are compared, a seeded random source has to be
 * alive while the project is composed, since the same seed must draw the same GUIDs again.
 */
#include <atomic>
#include <thread>

#include "platform/random.hpp"
#include "rpp/read/project.hpp"
#include "rpp/write/clip_groups.hpp"
#include "rpp/write/element.hpp"
#include "rpp/write/envelopes.hpp"
#include "rpp/write/panner_state.hpp"
#include "sessions.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

// A token is quoted when it is empty, holds a space or tab, or begins with a quote; a quote
// further in, as in a"b, needs nothing. The quote is the first of ", ' and ` that the text does
// not hold. With all three in the text, the backtick is taken and those inside become apostrophes.
TEST(ProjectText, QuotesOnlyWhatNeedsItAndKeepsATokenOnOneLine) {
    // Line breaks become spaces before the quoting is chosen, so a text with a break ends up
    // quoted. A carriage return with its line feed gives one space, and U+2028 and U+0085 count as
    // breaks too. The en dash shares its first two UTF-8 bytes with U+2028 and has to stay, so a
    // match on part of the sequence would fail here.
    const std::pair<const char*, const char*> cases[] = {{"", "\"\""},
                                                         {"a\"b", "a\"b"},
                                                         {"a\tb", "\"a\tb\""},
                                                         {"12\" Kick", "'12\" Kick'"},
                                                         {"\"a", "'\"a'"},
                                                         {"a \"'`", "`a \"''`"},
                                                         {"a\n>\r\nb", "\"a > b\""},
                                                         {"a\u2028b", "\"a b\""},
                                                         {"'a\nb", "\"'a b\""},
                                                         {"a\u2013b\u0085", "\"a\u2013b \""},
                                                         {"\u00e9t\u00e9", "\u00e9t\u00e9"}};
    for (const auto& [text, token] : cases) EXPECT_EQ(quoteToken(text), token);
}

TEST(ProjectText, NestsChunksAndWritesNumbers) {
    // Adding to an outer element closes the chunks still open inside it: the line N, added to A,
    // comes after the closing lines of C and B. Serializing closes what is left.
    RPPText text;
    const RPPElement root = RPPElement(text).addChild("A", "x y");
    // A raw line is indented like any other but not quoted. Its line break still becomes a space,
    // as a second line would be read as content of its own.
    root.addChild("B").addChild("C").addRawLine("|a\nb");
    // Integers are written as they are, doubles with six significant digits and no trailing zeros:
    // 2.0 gives 2 and 1234567.0 gives 1.23457e+06. Negative zero keeps its sign.
    root.add("N", -5, 1.5, 2.0, -3.0, -0.0, 1234567.0, 0.00001);
    EXPECT_EQ(std::move(text).serialize(),
              "<A \"x y\"\n  <B\n    <C\n      |a b\n    >\n  >\n  N -5 1.5 2 -3 -0 1.23457e+06 1e-05\n>\n");
}

// The counts are taken as the lines are written, in pieces; they are those of the text read back line by line, whatever
// opens a chunk or closes one, raw lines among them.
TEST(ProjectText, CountsItsItemsAndLanesAsItWritesThem) {
    std::string handed;
    // The small piece size makes the text leave in many pieces, with breaks at awkward places. The
    // sink gets what is handed over while writing, and serialize returns the rest, so the two have
    // to be joined in that order to have the whole text.
    RPPText text([&](std::string_view piece) { handed += piece; }, 16);
    const RPPElement root = RPPElement(text).addChild("REAPER_PROJECT");
    root.addChild("TEMPOENVEX").add("PT", 0, 120);
    const RPPElement track = root.addChild("TRACK");
    // A value that looks like the start of an item: its line begins with NAME, so it must not
    // count.
    track.add("NAME", "<ITEM");
    track.addChild("VOLENV2").add("PT", 0, 1);
    track.addChild("PANENV2");
    track.addChild("MUTEENV").add("PTX", 1);
    const RPPElement item = track.addChild("ITEM");
    item.add("POSITION", 0);
    item.addChild("VOLENV").add("PT", 0, 1);
    item.addChild("SOURCE", "WAVE").add("FILE", "a.wav");
    const RPPElement plugin = track.addChild("FXCHAIN").addChild("VST");
    // Counts as an item despite its leading spaces and its coming in raw. With the two added as
    // chunks that makes the three expected below.
    plugin.addRawLine("  <ITEM");
    plugin.addRawLine(">");
    // No raw line closes this chunk, so for a reader of the text the closing line of the VST chunk
    // does. From here on the nesting that is read lies one level deeper than the nesting of the
    // elements, and both counts must still agree.
    plugin.addRawLine("<PARMENV 1");
    plugin.addRawLine("PT 0 0.5");
    track.addChild("ITEM");
    root.addChild("AUXENV").add("PT", 0, 1);
    WrittenCounts counts;
    handed += std::move(text).serialize(&counts);
    WrittenCounts readBack;
    for (const std::string_view line : split(handed, '\n')) readBack.line(line);
    EXPECT_EQ(counts.items, 3);
    // Seven chunks here are envelopes and five of them hold a PT line, yet three count as lanes.
    // Neither the name of a chunk nor a point in it is enough by itself.
    EXPECT_EQ(counts.automationLanes, 3);
    EXPECT_EQ(readBack.items, counts.items);
    EXPECT_EQ(readBack.automationLanes, counts.automationLanes);
}

TEST(ProjectText, ChannelSuffixes) {
    // The suffix is found before a WAV extension or at the very end, and the extension may be in
    // capitals. A lower-case l is part of the name, and so is a suffix before another extension
    // such as mp3.
    const std::pair<const char*, const char*> cases[] = {
        {"Vox.Rs.WAV", "Vox.WAV"}, {"Vox.wav.L", "Vox.wav"}, {"Vox.l.wav", "Vox.l.wav"}, {"Vox.L.mp3", "Vox.L.mp3"}};
    for (const auto& [name, base] : cases) EXPECT_EQ(splitMonoBaseName(name), base);
}

TEST(Project, Header) {
    // The second marker is placed by ticks, through the tempo map: 3840000 ticks are four quarters
    // at 120, which take 2 s, and the remaining 960000 are one quarter at 60, which takes 1 s, so
    // it lands at 3 s. The first is placed by its sample, 24000, at 0.5 s.
    const ZelSession session{.frameRate = ZelFrameRate{30000, 1001, true},
                             .panDepthDB = 0,
                             .buses = {{.name = "Stem", .format = "5.1"}},
                             .tempoMap = {{0, 120}, {3840000, 60}},
                             .meterMap = {{0, 1, 3, 4}},
                             .markers = {{"A b", 24000, RGB{1, 0, 0}, 7}, {.name = "B", .tickPosition = 4800000}},
                             .startTcSeconds = 3600};
    // Two numbers here are packed. The meter of a tempo point is the denominator times 65536 plus
    // the numerator, so 3/4 gives 4 * 65536 + 3 = 262147. The marker's colour is 0x1000000, which
    // says that there is one, plus red in the third byte: 16777216 + 65536 = 16842752. A track's
    // PEAKCOL has red in the lowest byte instead.
    EXPECT_EQ(Written(session).text,
              "<REAPER_PROJECT 0.1 7.0 1372525904\nSAMPLERATE 48000 0 0\nTEMPO 120 3 4\nTIMEMODE 5 3 0 30 1 -1 0 0\n"
              "PROJOFFS 3600 0 0\nAUTOXFADE 1\nENVATTACH 1\nPANLAW 1\nMASTER_NCH 6 6\n"
              "RULERHEIGHT 97 97\nRULERLANE 1 4 \"\" 0 2\nRULERLANE 2 8 \"\" 0 0\n"
              "MARKER 7 0.5 \"A b\" 0 16842752 1 B\nMARKER 0 3 B 0 0 1 B\n"
              "<TEMPOENVEX\nACT 1 -1\nVIS 1 0 1\nLANEHEIGHT 0 0\nARM 1\nDEFSHAPE 1 -1 -1\n"
              "PT 0 120 1 262147\nPT 2 60 1\n>\n>\n");
}

// REAPER holds a range of the timeline as a region: its line, and a second of its number, unnamed, at its end.
TEST(Project, ARangeMarkerBecomesARegion) {
    // An end makes a region only when it lies after the start; at the start or before it, the
    // marker stays a point. The last marker has both a sample and a tick: the tick places its
    // start, at 2 s and not at the 4 s of its sample, while its end stays at sample 240000, 5 s.
    const ZelSession session{
        .tempoMap = {{0, 120}, {3840000, 60}},
        .markers = {{.name = "Range", .position = 24000, .number = 3, .end = 72000},
                    {.name = "Point", .position = 48000, .number = 4},
                    {.name = "No length", .position = 96000, .number = 5, .end = 96000},
                    {.name = "Backwards", .position = 96000, .number = 6, .end = 48000},
                    {.name = "Bar 3", .position = 192000, .tickPosition = 3840000, .end = 240000}}};
    // The number after the name is 1 for a region and 0 for a point. The line that ends a region
    // repeats its number, so MARKER 3 stands at 0.5 s and again at 1.5 s.
    EXPECT_THAT(Written(session).lines({"MARKER"}),
                ElementsAre("MARKER 3 0.5 Range 1 0 1 B", "MARKER 3 1.5 \"\" 1", "MARKER 4 1 Point 0 0 1 B",
                            "MARKER 5 2 \"No length\" 0 0 1 B", "MARKER 6 2 Backwards 0 0 1 B",
                            "MARKER 0 2 \"Bar 3\" 1 0 1 B", "MARKER 0 5 \"\" 1"));
}

// Bar 1 may lie anywhere; REAPER counts bars from the start of the project and starts one at each time signature.
TEST(Project, TempoAndMeterChangesLandAtTheirTimeWhereverBarOneLies) {
    struct Case {
        int64_t tickOriginSample;
        std::vector<std::string> points;
        const char* barNumbers;  ///< What the report says of them; empty when REAPER numbers them as the session does.
    };
    // The meter changes after 16 quarters, four bars of 4/4, so the stored bar 5 follows from bar
    // 1. At 120 the change comes 8 s after bar 1: at 8 s, at 8.25 s, and at 7 s when bar 1 lies 1
    // s before the start. The last number of a point is its meter, 262148 for 4/4 and 262147 for
    // 3/4.
    const Case cases[] = {
        {0, {"PT 0 120 1 262148", "PT 8 120 1 262147"}, ""},
        // At 0.25 s: REAPER counts a bar before it, so its bar numbers run one higher.
        {12000,
         {"PT 0.25 120 1 262148", "PT 8.25 120 1 262147"},
         "so they run 1 higher in REAPER: bar 1 at 0.250 s is REAPER's bar 2; bar 5 at 8.250 s is REAPER's bar 6"},
        // Half a bar before the start: the grid starts with the next bar line, bar 2.
        {-48000, {"PT 1 120 1 262148", "PT 7 120 1 262147"}, ""},
    };
    for (const auto& [origin, points, barNumbers] : cases) {
        const ZelSession session{.tempoMap = {{0, 120}},
                                 .meterMap = {{0, 1, 4, 4}, {16 * ticksPerQuarterNote, 5, 3, 4}},
                                 .tickOriginSample = origin};
        const Written written(session);
        EXPECT_EQ(written.lines({"PT"}), points) << origin;
        // With no difference to report, the warning must be missing altogether, so its category is
        // looked for and not its wording.
        if (*barNumbers == 0) {
            EXPECT_THAT(written.log, Not(HasSubstr("Bar numbers"))) << origin;
        } else {
            EXPECT_THAT(written.log, HasSubstr(barNumbers)) << origin;
        }
    }
}

// Bar 1 as far before the start as a session can say: the distance to the start saturates, and the count of bars
// that REAPER's grid starts with does not overflow.
TEST(Project, BarOneAsFarBeforeTheStartAsASessionCanSayStartsTheGrid) {
    const ZelSession session{
        .tempoMap = {{0, 120}}, .meterMap = {{0, 1, 4, 4}}, .tickOriginSample = std::numeric_limits<int64_t>::min()};
    const Written written(session);
    EXPECT_THAT(written.lines({"PT"}), ElementsAre("PT 0 120 1 262148"));
    // Matched up to the bar number and no further: the test settles that the numbers run lower,
    // not by how much.
    EXPECT_THAT(written.log, HasSubstr("lower in REAPER: bar "));
}

// A meter change off the grid of the one before it starts a bar in both; one whose stored number does not follow is
// named.
TEST(Project, ABarThatREAPERNumbersOtherwiseIsNamed) {
    // Quarter 4 lies one quarter into the second 3/4 bar, which it cuts short, so bar 3 starts
    // there in both. Quarter 7 is one whole bar later and is REAPER's bar 4, while the session
    // stores 9. The first quarter takes 0.5 s at 120 and each later one 1 s at 60, which puts the
    // changes at 3.5 s and 6.5 s.
    const ZelSession session{
        .tempoMap = {{0, 120}, {ticksPerQuarterNote, 60}},
        .meterMap = {{0, 1, 3, 4}, {4 * ticksPerQuarterNote, 3, 3, 4}, {7 * ticksPerQuarterNote, 9, 3, 4}}};
    const Written written(session);
    EXPECT_THAT(written.lines({"PT"}),
                ElementsAre("PT 0 120 1 262147", "PT 0.5 60 1", "PT 3.5 60 1 262147", "PT 6.5 60 1 262147"));
    EXPECT_THAT(written.log, HasSubstr("differ in REAPER: bar 9 at 6.500 s is REAPER's bar 4"));
}

TEST(Project, AMeterChangeBeyondAnyCountOfBarsIsWritten) {
    // At this tempo one quarter takes 60 / 1e-130 s, about 6e131 s, a time that no int64_t can
    // hold. The second meter must still get its point, so the number of points is checked and not
    // their text.
    const ZelSession session{.tempoMap = {{0, 1e-130}}, .meterMap = {{0, 1, 4, 4}, {ticksPerQuarterNote, 2, 3, 4}}};
    EXPECT_THAT(Written(session).lines({"PT"}), ::testing::SizeIs(2));
}

// A preflight foresees the warning that the run logs, from the run's own plan, and keeps the log of the process as it
// is: the plan logs nothing, and what another thread logs meanwhile is not held back.
TEST(Project, APreflightForeseesTheBarNumbersAndKeepsTheLogAsItIs) {
    // Gives the run a second thing to log, the dropped track. The preflight gets the same toggles
    // and has to keep quiet about it in the log.
    ZelTrack hidden = makeTrack("Hidden");
    hidden.hidden = true;
    const ZelFlatSession session{
        ZelSession{.tracks = {makeTrack("A"), hidden},
                   .tempoMap = {{0, 120}, {ticksPerQuarterNote, 60}},
                   .meterMap = {{0, 1, 3, 4}, {4 * ticksPerQuarterNote, 3, 3, 4}, {7 * ticksPerQuarterNote, 9, 3, 4}}}};
    const TrackDataOptions toggles{.skipHiddenTracks = true};
    const Written written(session, {.trackData = toggles});
    // Cuts the warning out of the run's log: the 9 characters of "WARNING: " are skipped and the
    // text goes to the end of the line. It still begins with its category, as the text of a
    // foreseen warning does.
    const size_t at = written.log.find("WARNING: Bar numbers: ");
    ASSERT_NE(at, std::string::npos);
    const std::string warned = written.log.substr(at + 9, written.log.find('\n', at) - at - 9);
    // Shows that the run does log the skipped track. Without this, the silent log further down
    // would prove less.
    ASSERT_THAT(written.log, HasSubstr("Skip toggles: dropped 1 track"));

    // Opened after the run, so that the run's own lines are not in it and the size compared at the
    // end is that of the other thread's lines.
    const LogCapture log;
    std::atomic<bool> isDone = false;
    // A plain integer that the other thread counts up; it may be read here only once that thread
    // is joined.
    size_t sent = 0;
    std::thread other([&] {
        for (; !isDone; ++sent) logText("from another thread");
    });
    for (int i = 0; i < 50; ++i) {
        const std::vector<ForeseenWarning> foreseen = foreseenWarnings(session, toggles, RoutingMode::direct);
        EXPECT_TRUE(std::ranges::any_of(foreseen, [&](const ForeseenWarning& warning) {
            return warning.category == "Bar numbers" && warning.text == warned;
        }));
    }
    // Has to come before the join, as the other thread logs until it sees this.
    isDone = true;
    other.join();
    const std::string text = log.text();
    // One size checks both promises: a line logged by the preflight would make the text longer,
    // and a line held back from the other thread would make it shorter.
    EXPECT_EQ(text.size(), sent * std::string_view("from another thread\n").size());
}

TEST(ClipGroups, AGroupKeepsItsClipsInOrderAsItGrowsAndIsCopiedOrMoved) {
    const ZelNestedClip source = makeClip("a.wav");
    // The groups hold the addresses of these clips, so the vector gets its full size at once and
    // is not changed afterwards.
    const std::vector<FadedClip> clips(3, FadedClip(source));
    // Checked at one, two and three members, since a group may hold few members in another way
    // than many. The comparison is by address, so a copy has to point to the same clips in the
    // same order.
    GroupMembers members;
    std::vector<const FadedClip*> expected;
    for (const FadedClip& clip : clips) {
        members.push_back(&clip);
        expected.push_back(&clip);
        const GroupMembers copy = members;
        // What it held before, a list of its own, is given back.
        GroupMembers assigned(std::vector<const FadedClip*>{&clips[2], &clips[1]});
        // Assigns from a temporary, which is a move, onto a group that already holds two other
        // clips; these must be gone afterwards.
        assigned = GroupMembers(copy);
        for (const GroupMembers* group : std::initializer_list<const GroupMembers*>{&members, &copy, &assigned}) {
            EXPECT_EQ(std::vector(group->begin(), group->end()), expected);
            EXPECT_EQ(group->front(), expected.front());
            EXPECT_EQ(group->back(), expected.back());
        }
    }
}

TEST(Project, AudioTrackWithLanesFadesAndClipGain) {
    ZelTrack track = makeTrack("Vox");
    // Two playlists make two lanes. The clip is on the second, so its YPOS is 0.5 0.5 2: it starts
    // halfway down, is half the track high, and lies on the lane with the flag 2.
    track.extras.edit().playlistOrder = {"Vox", "Alt"};
    track.extras.edit().pan = {{0, -50}};
    track.extras.edit().color = RGB{1, 0, 0};
    track.commonExtras.edit().notes = "a\n";
    track.clips = {makeClip("v.wav", 1)};
    ZelNestedClip& clip = track.clips.front();
    // The item starts 0.5 s into its file. The gain points are counted in samples of the file, so
    // the one at 24000 falls on the start of the item, PT 0, and the one at 48000 at PT 0.5, where
    // silence is written as gain 0.
    clip.sourceIn = 24000;
    clip.playlistName = "Alt";
    clip.gainBreakpoints = {{24000, 0}, {48000, silenceDB}};
    // A fade is placed on the timeline instead. It starts at sample 48000, where the clip starts,
    // so it is a fade-in, and 12000 samples make it 0.25 s long.
    clip.fades = {{.start = 48000, .duration = 12000, .shape = 5}};
    // The notes end in a line break, which gives a last, empty line "|" below "|a".
    EXPECT_THAT(
        Written(ZelSession{.tracks = {track}}).text,
        HasSubstr("<TRACK\nNAME Vox\nBEAT 0\nPANMODE 3\nPANLAWFLAGS 3\nVOLPAN 1 -0.5 -1 -1 1\nMUTESOLO 0 0 0\n"
                  "NCHAN 2\nTRACKID\nAUTOMODE 1\nFREEMODE 2\nFIXEDLANES 8 0 1 0 0\nLANESOLO 1 0 0 0 0 0 0 0\n"
                  "LANENAME Vox Alt\nITEMLANES 2\n<ITEM\nPOSITION 1\nLENGTH 1\nSOFFS 0.5\nLOOP 0\n"
                  "NAME v.wav\nVOLPAN 1 0 1 -1 1\nFADEIN 0 0.25 0 1 0 3 1\n<SOURCE WAVE\nFILE Media/v.wav\n>\n"
                  "<VOLENV\nACT 1 -1\nVIS 1 1 1\nLANEHEIGHT 0 0\nARM 1\nDEFSHAPE 0 -1 -1\nPT 0 1 0\nPT 0.5 0 0\n>\n"
                  "YPOS 0.5 0.5 2\n>\nPEAKCOL 16777217\n>\n<EXTENSIONS\n<S&M_TRACKNOTES\n|a\n|\n>\n>\n>\n"));
}

// A project without lanes plays every item of a track at once, so it keeps only what the session plays: the first
// playlist, which a clip names, leaves unnamed or names otherwise than any other.
// Each side of a stereo track rests on its own speaker unless the session pans it, as with the pan not carried.
TEST(Project, AStereoTrackWithoutAPanPlaysEachSideOnItsOwnSpeaker) {
    struct Case {
        const char* format;
        Lane<PanPoint> left, right;
        bool carriesPan;
        std::string volpan;
    };
    const Lane<PanPoint> none;
    const Lane<PanPoint> narrow = {{{0, -50}}};
    const Lane<PanPoint> wide = {{{0, 100}}};
    // On a stereo track the last two numbers of VOLPAN are the places of its sides, -1 and 1
    // without a pan: a pan of -50 on the left gives -0.5 there, and the right stays at 1 unless it
    // has its own. On a mono track the pan is the second number, and the last two stay as they
    // are.
    const Case cases[] = {
        {"stereo", none, none, true, "VOLPAN 1 0 -1 -1 1"},     {"stereo", narrow, wide, false, "VOLPAN 1 0 -1 -1 1"},
        {"stereo", narrow, wide, true, "VOLPAN 1 0 -1 -0.5 1"}, {"stereo", narrow, none, true, "VOLPAN 1 0 -1 -0.5 1"},
        {"mono", none, none, true, "VOLPAN 1 0 -1 -1 1"},       {"mono", narrow, none, false, "VOLPAN 1 0 -1 -1 1"},
        {"mono", narrow, none, true, "VOLPAN 1 -0.5 -1 -1 1"},
    };
    for (const auto& [format, left, right, carriesPan, volpan] : cases) {
        ZelTrack track = makeTrack("A", ptTrackType::audio, format);
        track.extras.edit().pan = left;
        track.extras.edit().panR = right;
        TrackDataOptions toggles;
        // With this off the pan must leave no trace, so the sides go back to -1 and 1 and a mono
        // track to 0.
        toggles.mainPanAutomation = carriesPan;
        EXPECT_THAT(Written(ZelSession{.tracks = {track}}, {.trackData = toggles}).lines({"VOLPAN"}),
                    ElementsAre(volpan))
            << format << " " << carriesPan << " " << volpan;
    }
}

TEST(Project, WithoutPlaylistsATrackKeepsOnlyThePlaylistItPlays) {
    ZelTrack track = makeTrack("Vox");
    track.extras.edit().playlistOrder = {"Vox", "Alt"};
    // Covers the ways a clip can name its playlist: the first one, another one, none, and one that
    // the order does not list. For the empty text the name is left unset, not set to an empty
    // string.
    for (const char* playlist : {"Vox", "Alt", "", "Gone"}) {
        track.clips.push_back(makeClip(fmt::format("{}.wav", playlist), 0));
        if (*playlist != '\0') track.clips.back().playlistName = playlist;
    }
    ZelTrack picture = makeTrack("Picture", ptTrackType::video);
    picture.extras.edit().playlistOrder = {"Picture", "Alt"};
    ZelSession session{.tracks = {track, picture}};
    for (const char* playlist : {"Picture", "Alt"}) {
        session.videoClips.push_back({.trackName = "Picture",
                                      .sourceFile = fmt::format("{}.mov", playlist),
                                      .durationSamples = 48000,
                                      .playlistName = playlist});
    }
    const Written all(session);
    EXPECT_THAT(all.lines({"NAME"}), ElementsAre("NAME Vox", "NAME Vox.wav", "NAME Alt.wav", "NAME .wav",
                                                 "NAME Gone.wav", "NAME Picture", "NAME Picture.mov", "NAME Alt.mov"));
    EXPECT_THAT(all.log, Not(HasSubstr("Playlists off")));

    // Playlists are kept unless this is switched off. The clip on Alt then goes, and with it the
    // lane lines; the unnamed clip and the one on Gone stay, because no other listed playlist
    // claims them.
    const Written played(session, {.trackData = {.playlists = false}});
    EXPECT_THAT(played.lines({"NAME"}), ElementsAre("NAME Vox", "NAME Vox.wav", "NAME .wav", "NAME Gone.wav",
                                                    "NAME Picture", "NAME Picture.mov"));
    EXPECT_THAT(played.lines({"LANENAME", "YPOS"}), IsEmpty());
    EXPECT_THAT(played.log, HasSubstr("Playlists off: dropped the other playlists of 2 tracks"));
}

// REAPER reads a file through the kind of source that the project names.
TEST(Project, EachFileIsReadThroughTheSourceOfItsKind) {
    ZelTrack track = makeTrack("Vox");
    for (const char* file : {"a.wav", "b.MP3", "c.flac", "d.ogg", "e.opus", "f.wv", "Audio 1_01"}) {
        // The number of clips so far serves as the start in seconds, so each clip gets a place of
        // its own. The capitals in b.MP3 must not matter, and a name without an extension is read
        // as WAVE.
        track.clips.push_back(makeClip(file, std::ssize(track.clips)));
    }
    EXPECT_THAT(Written(ZelSession{.tracks = {track}}).lines({"<SOURCE"}),
                ElementsAre("<SOURCE WAVE", "<SOURCE MP3", "<SOURCE FLAC", "<SOURCE VORBIS", "<SOURCE OPUS",
                            "<SOURCE WAVPACK", "<SOURCE WAVE"));
}

TEST(Project, MIDIEventsKeepTheirOrderAndNoNoteHangs) {
    // The second note is out of range in three ways: pitch 200 becomes 127 (7f), velocity 0
    // becomes 1, because MIDI reads a note-on with velocity 0 as a note-off, and its 10 ticks,
    // less than one tick of the item, become one. The controller of type 5 gives no event.
    ZelTrack track = makeTrack("Keys", ptTrackType::instrument);
    track.clips = {{.end = 48000,
                    .extras = ZelClipExtras{
                        .midiNotes = {{{0, 60, 960000, 100}, {960000, 200, 10, 0}}},
                        .midiControllers = {{{midiControllerType::pitchBend, 0, 0, {{0, 0}}}, {5, 0, 0, {{0, 1}}}}},
                        .midiLengthTicks = 1920000}}};
    // Each E line counts its ticks from the line before, at 960 a quarter, a thousandth of the
    // session's. The first note's end comes before the next note's start at the same tick. Pitch
    // bend 0 is the centre, 8192, written as 00 40. The closing line brings the sum to the item's
    // length: 960 + 1 + 959 = 1920.
    EXPECT_THAT(Written(ZelSession{.tracks = {track}}).lines({"E"}),
                ElementsAre("E 0 90 3c 64", "E 0 e0 00 40", "E 960 80 3c 00", "E 0 90 7f 01", "E 1 80 7f 00",
                            "E 959 b0 7b 00"));

    // A drum note stays on the channel of the drums.
    track.clips[0].extras.edit().midiNotes = {{{0, 36, 960000, 100, 9}}};
    // Channel 9, counted from 0, goes into the low digit of the status byte: 99, b9 and 89. The
    // closing event stays on channel 0.
    track.clips[0].extras.edit().midiControllers = {{{midiControllerType::controlChange, 7, 9, {{0, 90}}}}};
    EXPECT_THAT(Written(ZelSession{.tracks = {track}}).lines({"E"}),
                ElementsAre("E 0 99 24 64", "E 0 b9 07 5a", "E 960 89 24 00", "E 960 b0 7b 00"));
}

TEST(Project, AnInstrumentKeepsItsMixAndSaysThatItHasNoPlugIn) {
    ZelTrack track = makeTrack("Keys", ptTrackType::instrument, "stereo");
    // A single point is the level of the whole track and becomes the fader, not an envelope: -6 dB
    // is a gain of 10^(-6/20) = 0.501187. The single mute point likewise becomes the first number
    // of MUTESOLO.
    track.extras.edit().volume = {{VolumePoint{.dB = -6}}};
    track.extras.edit().mute = {{MutePoint{.muted = true}}};
    track.clips = {
        {.end = 48000, .extras = ZelClipExtras{.midiNotes = {{{0, 60, 960000, 100}}}, .midiLengthTicks = 1920000}}};
    const Written written(ZelSession{.tracks = {track}});
    EXPECT_THAT(written.text, HasSubstr("NAME Keys\nBEAT 0\nPANMODE 6\nPANLAWFLAGS 3\nVOLPAN 0.501187"));
    EXPECT_THAT(written.text, HasSubstr("MUTESOLO 1 0 0\n"));
    EXPECT_THAT(written.lines({"E"}), ElementsAre("E 0 90 3c 64", "E 960 80 3c 00", "E 960 b0 7b 00"));
    EXPECT_THAT(written.log, HasSubstr("'Keys': instrument track without a plug-in that REAPER can load"));
}

// REAPER has no VCA track, so the one that the session leads its tracks with is left out and named, in the run and
// before it.
TEST(Project, AVCATrackIsNamedWithWhatItLeadsThatIsNotCarried) {
    for (const char* type : {ptTrackType::vca, ptTrackType::aux, ptTrackType::audio}) {
        ZelTrack track = makeTrack("Lead", type, "stereo");
        track.extras.edit().volume = {{VolumePoint{.dB = -10}}};
        const ZelSession session{.sampleRate = 48000, .tracks = {track}};
        const Written written(session);
        // The same session goes through the run and the preflight, and both have to give the same
        // line, so that a user reads before the run what its log will say.
        const auto foreseen = mapped(foreseenWarnings(ZelFlatSession{session}, {}, RoutingMode::direct),
                                     [](const ForeseenWarning& warning) { return warning.text; });
        const std::string line = "'Lead': a VCA track is not carried into the REAPER project, nor the level and mute";
        if (type == ptTrackType::vca) {
            EXPECT_THAT(written.log, HasSubstr(line)) << type;
            EXPECT_THAT(foreseen, testing::Contains(HasSubstr(line))) << type;
        } else {
            // Aux and audio tracks with the same level are the counter-check: the warning must
            // depend on the type of the track, not on its having a level.
            EXPECT_THAT(written.log, Not(HasSubstr("VCA"))) << type;
            EXPECT_THAT(foreseen, Not(testing::Contains(HasSubstr("VCA")))) << type;
        }
    }
}

TEST(Project, VideoTrackPlaysItsClipsOnTheirLanes) {
    ZelTrack track = makeTrack("Picture", ptTrackType::video);
    track.extras.edit().playlistOrder = {"Picture", "Alt"};
    // 48000, 4800 and 96000 samples become POSITION 1, SOFFS 0.1 and LENGTH 2. The file is named
    // by its place in the project's "Video Files" folder and not by its absolute path, and is
    // quoted for the space in it. The track has level 0 and its main send off, so it adds no sound
    // to the mix.
    const ZelSession session{.tracks = {track},
                             .videoClips = {{.trackName = "Picture",
                                             .sourceFile = "p.mov",
                                             .timelineStartSamples = 48000,
                                             .sourceInSamples = 4800,
                                             .durationSamples = 96000,
                                             .playlistName = "Alt",
                                             .absolutePath = "/nowhere/p.mov"}}};
    EXPECT_THAT(Written(session).text,
                HasSubstr("<TRACK\nNAME Picture\nVOLPAN 0 0 -1 -1 1\nMUTESOLO 0 0 0\nNCHAN 2\nTRACKID\nMAINSEND 0 0\n"
                          "FREEMODE 2\nFIXEDLANES 8 0 1 0 0\nLANESOLO 1 0 0 0 0 0 0 0\nLANENAME Picture Alt\n"
                          "ITEMLANES 2\n<ITEM\nPOSITION 1\nLENGTH 2\nLOOP 0\nNAME p.mov\nVOLPAN 1 0 1 -1\nSOFFS 0.1\n"
                          "CHANMODE 0\nGUID\n<SOURCE VIDEO\nFILE \"Video Files/p.mov\"\n>\nYPOS 0.5 0.5 2\n>\n>\n"));
}

TEST(Project, SpottingShiftsEverythingAndCutsEnvelopesToTheClips) {
    ZelFlatSession session{{.tracks = {makeTrack("A"), makeTrack("Other"), makeTrack("M", ptTrackType::midi),
                                       makeTrack("V", ptTrackType::video)},
                            .videoClips = {{.trackName = "V", .sourceFile = "p.mov", .timelineStartSamples = 48000}}}};
    // The clip late.wav starts at 2 s, exactly where the range ends. The end does not belong to
    // the range, so the clip is left out.
    session.tracks[0].clips = {makeClip("a.wav", 1), makeClip("late.wav", 2)};
    session.tracks[0].extras.edit().volume = {{0, silenceDB}, {72000, 0}};
    session.tracks[0].extras.edit().mute = {{0, false}, {48000, true}};
    session.tracks[2].clips = {makeClip("", 1)};
    RppComposer composer(session, {});
    composer.spotTrackNames = {"A", "M", "V"};
    // One second of the timeline, from 1 s to 2 s, is put at 10 s, so each written time is the old
    // one plus 9. The volume point at sample 72000, 1.5 s, comes to 10.5 s, and points are added
    // at 10 s and 11 s to hold the values at the ends. The mute is already on where the range
    // begins, so its lane is 0, muted, at both ends.
    composer.spotRange = {48000, 96000};
    composer.spotAtCursorSeconds = 10;
    EXPECT_THAT(
        Written(composer).lines({"POSITION", "PT", "FILE"}),
        ElementsAre("POSITION 10", "FILE Media/a.wav", "PT 10 0 0 0 0 0 0", "PT 10.5 1 0 0 0 0 0", "PT 11 1 0 0 0 0 0",
                    "PT 10 0 1", "PT 11 0 1", "POSITION 10", "POSITION 10", "FILE \"Video Files/p.mov\""));
}

TEST(Envelopes, AreCutToRangesWithAPointOnEachEnd) {
    // Given out of order on purpose. With ranges the points come back sorted; without ranges they
    // come back just as they were given, which the last case checks.
    const EnvelopePoints ramp{{100, 1}, {0, 0}};
    const std::tuple<std::vector<SampleRange>, bool, EnvelopePoints> cases[] = {
        {{{25, 75}}, false, {{25, 0.25}, {75, 0.75}}},
        {{{25, 75}}, true, {{25, 0}, {75, 0}}},
        {{{50, 50}}, false, {}},
        {{{200, 300}, {-10, 10}}, false, {{-10, 0}, {0, 0}, {10, 0.1}, {200, 1}, {300, 1}}},
        {{}, false, ramp}};
    // Without hold, a value at an end is interpolated, 0.25 at 25; with it, the value of the point
    // before is kept, 0. Outside the ramp the nearest point's value goes on, so 200 and 300 have 1
    // and -10 has 0. A range of no length gives nothing, and ranges out of order are sorted.
    for (const auto& [ranges, hold, expected] : cases) EXPECT_EQ(pointsWithinRanges(ramp, ranges, hold), expected);
}

TEST(Project, CeilingLowersVolumeEnvelopes) {
    ZelSession session{.tracks = {makeTrack("A")}};
    // The loudest point is 2 dB over the ceiling, so the envelope is lowered by 2 dB and that
    // point becomes gain 1. Silence stays at gain 0.
    session.tracks[0].extras.edit().volume = {{0, 2}, {48000, silenceDB}};
    const Written written(session, {.volumeMode = {0.0}});
    EXPECT_THAT(written.lines({"PT"}), ElementsAre("PT 0 1 0 0 0 0 0", "PT 1 0 0 0 0 0 0"));
    EXPECT_THAT(written.log, HasSubstr("max 2.0 dB → 0.0 dB (offset -2.0 dB)"));
}

TEST(Project, SurroundPannerReplacesThePanAndPluginsKeepTheirTag) {
    ZelSession session{
        .buses = {{.name = "Stem", .format = "5.1"}}, .tracks = {makeTrack("12\" Kick")}, .hasRoutingData = true};
    ZelTrack& track = session.tracks[0];
    track.commonExtras.edit().output = "Stem";
    // Two points would make this a pan envelope. The panner takes its place, so no <PANENV2 may be
    // among the lines asked for below.
    track.extras.edit().pan = {{0, 0}, {1, 1}};
    ZelSurroundPan& panner = track.extras.edit().surroundPan.emplace_back();
    panner.frontPan = {{0, 100}};
    // This value gets no envelope in what follows: a 5.1 bus has no height speakers for it to
    // move.
    panner.heightL = {{0, 40}};
    panner.lfe = {{0, 0}};
    // Listed against the order of their slots. The chain puts slot 1, the VST, before slot 2, the
    // JS effect, with the panner ahead of both, and each host line comes back behind its own kind
    // of tag.
    track.extras.edit().inserts = {{.slot = 2, .hostLine = "JS gain \"\"", .hostBody = "0"},
                                   {.slot = 1, .hostLine = "\"VST: EQ\"", .hostBody = "AA"}};
    EXPECT_THAT(Written(session).lines(
                    {"PANMODE", "VOLPAN", "NCHAN", "<PANENV2", "MAINSEND_NCH", "<PARMENV", "PT", "<JS", "<VST"}),
                ElementsAre("VOLPAN 1 0 1 -1 1", "NCHAN 6", "MAINSEND_NCH 6", HasSubstr("ReaSurroundPan"),
                            "<PARMENV 7:_in_1_X 1.0 0.0 0.5", "PT 0 1 0 0 0 0 0", "<PARMENV 10:_in_1_LFE 0.0 1.0 0.5",
                            "PT 0 0.25 0 0 0 0 0", "<VST \"VST: EQ\"", "<JS gain \"\""));
    EXPECT_EQ(surroundPannerState("5.1", true).size(), 8);
    EXPECT_EQ(surroundPannerState("7.1.2", false).size(), 12);
}

// A track has as many channels as its format, rounded up to an even count, whether it feeds a bus or not: one with
// fewer plays only the first channels of its items.
TEST(Project, EveryFormatGetsTheChannelsOfItsItems) {
    // The digits of a format add up to its channels: 7.1.2 has 7 + 1 + 2 = 10, and 7.0 has 7,
    // which is rounded up to 8.
    const std::vector<std::pair<const char*, int64_t>> cases{{"mono", 2},  {"3.0", 4},    {"5.1", 6},    {"7.0", 8},
                                                             {"5.1.2", 8}, {"7.1.2", 10}, {"7.1.4", 12}, {"9.1.6", 16}};
    for (const bool routes : {true, false}) {
        ZelSession session{.hasRoutingData = true};
        for (const auto& [format, channels] : cases)
            session.tracks.push_back(makeTrack(format, ptTrackType::audio, format));
        TrackDataOptions toggles;
        toggles.mainRoutingAssignments = routes;
        const std::vector<std::string> written = Written(session, {.trackData = toggles}).lines({"NCHAN"});
        EXPECT_THAT(written, testing::ElementsAreArray(
                                 mapped(cases, [](const auto& row) { return fmt::format("NCHAN {}", row.second); })))
            << "routes " << routes;
    }
}

// What came from a REAPER project goes back in its chain, the main output's too; what came from a Pro Tools session is
// named in a warning.
TEST(Project, PluginsOfTheMainOutputHaveTheirChainAndThoseOfASessionAreNamed) {
    ZelSession session{.tracks = {makeTrack("Vox")}, .hasRoutingData = true};
    // A host line is what makes a plug-in one that can be written back. EQ3 7-Band here and Ozone
    // on the main output have none, so they appear in a warning and not in a chain.
    session.tracks[0].extras.edit().inserts = {{.name = "EQ3 7-Band"},
                                               {.slot = 1, .hostLine = "JS gain \"\"", .hostBody = "0"}};
    session.masterInserts = {{.name = "Limiter", .hostLine = "\"VST: Limiter\"", .hostBody = "AA"}, {.name = "Ozone"}};
    const Written written(session);
    EXPECT_THAT(written.lines({"<MASTERFXLIST", "<FXCHAIN", "<VST", "<JS"}),
                ElementsAre("<MASTERFXLIST", "<VST \"VST: Limiter\"", "<FXCHAIN", "<JS gain \"\""));
    EXPECT_THAT(written.log, HasSubstr("'Vox': 1 plug-in not carried — REAPER cannot load those of a Pro Tools "
                                       "session: EQ3 7-Band"));
    EXPECT_THAT(written.log, HasSubstr("The main output: 1 plug-in not carried — REAPER cannot load those of a "
                                       "Pro Tools session: Ozone"));
    // Reads the text back, so that the chain of the main output is known to stand where the reader
    // looks for it.
    EXPECT_THAT(parse(written.text).masterFX, testing::SizeIs(1));
}

// Tracks are written side by side, in runs of a few, and taken into the project in order. Whichever thread wrote a
// track and when, the project is the one written one track after another: the tracks and their warnings in order, and
// the GUIDs drawn from the top of the text to the bottom, as one generator gives them; so too around a track too long
// to be written apart, which is written in turn.
TEST(Project, TracksWrittenSideBySideComeInOrderWithTheirWarningsAndGUIDs) {
    constexpr size_t trackCount = 120;
    constexpr size_t longTrack = 50;
    constexpr int64_t trackClips = 100;  // A run of three tracks.
    constexpr int64_t longTrackClips = 10000;
    ZelSession session{.hasRoutingData = true};
    std::vector<std::string> names;
    for (size_t i = 0; i < trackCount; ++i) {
        names.push_back(fmt::format("T{:03}", i));
        ZelTrack track = makeTrack(names.back());
        // The plug-in without a host line gives each track one warning, and the other gives it a
        // GUID besides the track's own. The notes hold the track's name, so each can later be
        // matched with its track.
        track.extras.edit().inserts = {{.name = "EQ"}, {.slot = 1, .hostLine = "JS gain \"\"", .hostBody = "0"}};
        track.commonExtras.edit().notes = names.back();
        track.clips = {makeClip("a.wav", 1)};
        track.clips.front().fades = {{.start = 48000, .duration = 12000}};
        // Starts at 2 because the clip with the fade is already at second 1, so a track ends up
        // with exactly trackClips items, or longTrackClips for the long one.
        for (int64_t second = 2; second <= (i == longTrack ? longTrackClips : trackClips); ++second)
            track.clips.push_back(makeClip("a.wav", second));
        session.tracks.push_back(std::move(track));
    }
    const ZelFlatSession flat{std::move(session)};
    constexpr uint32_t seed = 7;

    std::string streamed;
    std::string log;
    RppComposer::Written written;
    {
        const ScopedRandomSource random(seed);
        const LogCapture capture;
        RppComposer composer(flat, {});
        // With a sink, text leaves while the project is being composed, and the result holds just
        // what remains; the whole project is the two joined, as is done below. This is the way on
        // which a track in the wrong order could slip out early.
        composer.textSink = [&](std::string_view piece) { streamed += piece; };
        written = composer.compose();
        log = capture.text();
    }
    streamed += written.text;
    {
        const ScopedRandomSource random(seed);
        const LogCapture capture;
        // The same seed without a sink has to give the same text and the same log, so neither the
        // threads' timing nor the way the text is handed over may change the result.
        EXPECT_EQ(RppComposer(flat, {}).convert(), streamed);
        EXPECT_EQ(capture.text(), log);
    }
    // 119 tracks of 100 items and one of 10000 make 21900, and one fade a track makes 120.
    EXPECT_EQ(written.itemCount, (trackCount - 1) * trackClips + longTrackClips);
    EXPECT_EQ(written.fadeCount, trackCount);

    // These views point into the streamed text, so that string must not change from here on.
    std::vector<std::string_view> trackNames;
    std::vector<std::string_view> guids;  // Each as it first comes.
    std::map<std::string_view, std::string_view> guidByTrack;
    std::vector<std::pair<std::string_view, std::string_view>> notes;
    std::string_view lastGUID;
    for (const std::string_view line : split(streamed, '\n')) {
        const std::string_view trimmedLine = trimmed(line);
        if (const size_t at = line.find('{'); at != std::string_view::npos) {
            // A GUID is 36 characters long and has a brace on each side. The latest one seen is
            // kept, because the lines that follow belong to it: the track's own GUID comes just
            // before its name.
            lastGUID = line.substr(at, 38);
            if (std::ranges::find(guids, lastGUID) == guids.end()) guids.push_back(lastGUID);
        }
        // Exactly four spaces mark the name of a track; the names of items are indented further
        // and must not be taken for one.
        if (trimmedLine.starts_with("NAME ") && line.starts_with("    NAME")) {
            trackNames.emplace_back(trimmedLine.substr(5));
            guidByTrack[trackNames.back()] = lastGUID;
        }
        if (trimmedLine.starts_with('|') && trimmedLine.size() > 1) notes.emplace_back(trimmedLine.substr(1), lastGUID);
    }
    EXPECT_THAT(trackNames, testing::ElementsAreArray(names));
    ASSERT_EQ(notes.size(), trackCount);
    // Notes written for one track but given another's GUID would show up here, even with both in
    // the right order.
    for (const auto& [name, guid] : notes) EXPECT_EQ(guid, guidByTrack.at(name)) << name;
    // A track's own GUID and that of its plug-in.
    ASSERT_EQ(guids.size(), 2 * trackCount);
    {
        // Starts the generator again from the same seed. The GUIDs have to come in the order of
        // their first appearance in the text, so none may be drawn early by a thread that happens
        // to run ahead, or drawn and thrown away.
        const ScopedRandomSource random(seed);
        for (const std::string_view guid : guids) ASSERT_EQ(guid, makeGUID());
    }

    std::vector<std::string> warned;
    for (const std::string_view line : split(log, '\n')) {
        if (line.ends_with("1 plug-in not carried — REAPER cannot load those of a Pro Tools session: EQ")) {
            // The track's name follows the first quote of the line, and the three-digit numbering
            // makes it four characters long, as in T007.
            warned.emplace_back(line.substr(line.find('\'') + 1, 4));
        }
    }
    EXPECT_EQ(warned, names);
}

}  // namespace
}  // namespace quorvel::rpp::write
