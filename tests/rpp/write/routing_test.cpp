/*
 * Turns small Pro Tools sessions into REAPER project text and checks which tracks become folders,
 * which receive from others, which main sends go off and which hardware outputs are written. Each
 * test builds a session from the helpers below, adjusts its buses, sends or flags, and only then
 * constructs a Written, whose filtered lines and log are compared with expected text. Track order
 * matters twice: folder nesting is read from the sequence of NAME and ISBUS lines, and the first
 * number of an AUXRECV is the sending track's zero-based position in the written project. Two of
 * the tests also hold the warnings foreseen before writing against the logged ones.
 */
#include "sessions.hpp"
#include "testing/texts.hpp"

namespace quorvel::rpp::write {
namespace {

// Builds a track with an output bus and an input bus, either of which may be absent. An explicit
// type wins; otherwise a track with an input becomes an aux and one without becomes audio. The
// input has to be tested for this before it is moved into the track.
ZelTrack routed(std::string name, std::optional<std::string> output, std::optional<std::string> input = {},
                const char* type = nullptr) {
    ZelTrack track = makeTrack(std::move(name), type ? type : input ? ptTrackType::aux : ptTrackType::audio);
    track.commonExtras.edit().output = std::move(output);
    track.commonExtras.edit().input = std::move(input);
    return track;
}

// Takes the track by value, so a case can wrap a freshly built track inline. The flag matters only
// where the writer is told to skip hidden tracks.
ZelTrack hidden(ZelTrack track) {
    track.hidden = true;
    return track;
}

// Children are given by name and are separate entries in the session's track list. With the type
// ptTrackType::folder the folder gets no track of its own in the layouts below, and its children
// move up to the folder around it; the default aux type is written as a real folder.
ZelTrack folderOf(std::string name, std::vector<SharedText> children, const char* type = ptTrackType::aux) {
    ZelTrack track = makeTrack(std::move(name), type);
    track.commonExtras.edit().children = std::move(children);
    return track;
}

ZelSession sessionOf(std::vector<ZelTrack> tracks) {
    // Buses X and Y have no ids or parents here, so tests about sub-paths or hardware replace or
    // extend the list. The routing flag makes a missing output count as a fact about the track;
    // without it, the writer leaves main sends on.
    return {.buses = {{"X"}, {"Y"}}, .tracks = std::move(tracks), .hasRoutingData = true};
}

// Covers nesting by bus and by session folder, including loops, hidden members and duplicate
// names. In the first case A takes X and so holds B, which takes Y and holds a and m; m, the last
// of them, closes both folders with -2, and z stays outside.
TEST(Folders, EveryTrackIsWrittenOnceAndEveryFolderIsClosed) {
    const struct {
        RoutingMode mode;
        std::vector<ZelTrack> tracks;
        // ISBUS belongs to the NAME before it: "1 1" opens a folder and "2 -n" closes n folders
        // after that track. The openings and closings of a layout must balance, or later tracks
        // would fall into the wrong folder.
        const char* layout;
    } cases[] = {
        {RoutingMode::direct,
         {routed("a", "Y"), routed("B", "X", "Y"), routed("A", {}, "X"), routed("m", "Y", {}, ptTrackType::midi),
          routed("z", {})},
         "NAME A,ISBUS 1 1,NAME B,ISBUS 1 1,NAME a,NAME m,ISBUS 2 -2,NAME z"},
        {RoutingMode::direct, {routed("a", "X"), hidden(routed("A", {}, "X"))}, "NAME a"},
        {RoutingMode::direct, {routed("A", {}, "X"), hidden(routed("a", "X")), routed("z", {})}, "NAME A,NAME z"},
        {RoutingMode::direct, {routed("a", "X"), routed("A", "X", "X")}, "NAME A,ISBUS 1 1,NAME a,ISBUS 2 -1"},
        {RoutingMode::direct, {routed("A", "Y", "X"), routed("B", "X", "Y")}, "NAME A,ISBUS 1 1,NAME B,ISBUS 2 -1"},
        {RoutingMode::direct,
         {routed("t", {}), routed("s", "X"), routed("R", {}, "X"), routed("Q", {}, "X")},
         "NAME t,NAME R,NAME Q,NAME s"},
        {RoutingMode::sendReceive,
         {folderOf("F", {"G", "h"}), folderOf("G", {"v"}, ptTrackType::folder), makeTrack("v", ptTrackType::video),
          hidden(makeTrack("h")), makeTrack("z")},
         "NAME F,ISBUS 1 1,NAME v,ISBUS 2 -1,NAME z"},
        {RoutingMode::sendReceive, {folderOf("F", {"G"}), folderOf("G", {"F"})}, "NAME F,ISBUS 1 1,NAME G,ISBUS 2 -1"},
        // Of two tracks of one name, the folder holds the first.
        {RoutingMode::sendReceive,
         {folderOf("F", {"a", "c"}), makeTrack("b"), makeTrack("a"), makeTrack("c"), makeTrack("a")},
         "NAME F,ISBUS 1 1,NAME b,NAME a,NAME c,ISBUS 2 -1,NAME a"},
        // A track that plays into no bus stays in its session folder, through one that is not written.
        {RoutingMode::direct,
         {folderOf("F", {"G"}), folderOf("G", {"s"}, ptTrackType::folder), routed("t", {}), routed("s", {})},
         "NAME F,ISBUS 1 1,NAME s,ISBUS 2 -1,NAME t"},
    };
    // The loops, such as A taking X and playing Y while B does the reverse, must still end with
    // both tracks written: the first track becomes the folder and the other its child. Where R and
    // Q both take X, neither can be the folder for s, so the layout stays flat.
    for (const auto& [mode, tracks, layout] : cases) {
        // Skipping hidden tracks is what makes the hidden members count: when h, the last child of
        // F, is dropped, the closing line has to move to v.
        const Written written(sessionOf(tracks), {.routingMode = mode, .trackData = {.skipHiddenTracks = true}});
        EXPECT_EQ(joined(written.lines({"NAME", "ISBUS"}), ","), layout);
    }
}

// The tracks inside a muted or inactive folder are silent there, and would be heard without it: the folder is left
// out only with them.
TEST(Folders, ASilentFolderIsLeftOutOnlyWithTheTracksThatPlayThroughIt) {
    // One mute point is enough for the writer to treat the whole track as muted.
    const auto muted = [](ZelTrack track) {
        track.extras.edit().mute = {{MutePoint{.muted = true}}};
        return track;
    };
    const auto inactive = [](ZelTrack track) {
        track.active = false;
        return track;
    };
    const struct {
        std::vector<ZelTrack> tracks;
        const char* layout;
        // Part of the log message expected when a silent folder stays, or null when no folder may
        // be reported as kept.
        const char* kept;
    } cases[] = {
        {{muted(folderOf("F", {"a"})), makeTrack("a"), makeTrack("z")},
         "NAME F,ISBUS 1 1,NAME a,ISBUS 2 -1,NAME z",
         "kept the folder 'F', which is muted"},
        {{inactive(folderOf("F", {"a"})), makeTrack("a")},
         "NAME F,ISBUS 1 1,NAME a,ISBUS 2 -1",
         "kept the folder 'F', which is inactive"},
        {{muted(folderOf("F", {"G"})), muted(folderOf("G", {"a"})), makeTrack("a")},
         "NAME F,ISBUS 1 1,NAME G,ISBUS 1 1,NAME a,ISBUS 2 -2",
         "kept the folder 'G', which is muted"},
        {{muted(folderOf("F", {"a", "b"})), muted(makeTrack("a")), inactive(makeTrack("b")), makeTrack("z")},
         "NAME z",
         nullptr},
        {{muted(folderOf("F", {"h"})), hidden(makeTrack("h")), makeTrack("z")}, "NAME z", nullptr},
        {{muted(folderOf("F", {"a"}, ptTrackType::folder)), makeTrack("a")}, "NAME a", nullptr},
    };
    // With F and G both muted around an audible a, both folders stay and a closes them with -2. A
    // folder goes when its children are themselves muted, inactive or hidden. One of type
    // ptTrackType::folder is not written anyway, so its child stands alone and nothing is
    // reported.
    for (const auto& [tracks, layout, kept] : cases) {
        // All three skip options are on, so a child can drop out for any of the reasons and take
        // its silent folder with it.
        const Written written(
            sessionOf(tracks),
            {.routingMode = RoutingMode::sendReceive,
             .trackData = {.skipHiddenTracks = true, .skipInactiveTracks = true, .skipMutedTracks = true}});
        EXPECT_EQ(joined(written.lines({"NAME", "ISBUS"}), ","), layout);
        if (kept) {
            EXPECT_THAT(written.log, HasSubstr(kept));
        } else {
            // Tests the words common to the kept messages, so that no folder of any name is
            // reported.
            EXPECT_THAT(written.log, Not(HasSubstr("kept the folder")));
        }
    }
}

TEST(Receives, ABusWithTwoReceiversBecomesReceivesAndANote) {
    // X has two takers, and a track can lie in only one folder, so R and Q each get a receive
    // instead.
    const Written written(sessionOf({routed("R", {}, "X"), routed("Q", {}, "X"), routed("a", "X")}));
    EXPECT_THAT(
        written.lines({"NAME", "AUXRECV", "MAINSEND", "|Bus"}),
        ElementsAre("NAME R", "AUXRECV 2 0 1 0 0 0 0 0 0 -1 0 -1", "NAME Q", "AUXRECV 2 0 1 0 0 0 0 0 0 -1 0 -1",
                    "NAME a", "MAINSEND 0 0", "|Bus \"X\": R, Q receive from a via Send/Receive (multi-receiver bus)"));
}

TEST(Receives, AnAudioTrackWithoutAnOutputPlaysOnlyThroughItsSends) {
    // The three tracks differ in output: R is an aux without one, a is audio without one, and b
    // plays a physical output. Only a is expected to lose its main send.
    ZelSession session = sessionOf({routed("R", {}, "X"), routed("a", {}), routed("b", "Main")});
    session.tracks[1].extras.edit().sends = {{.bus = "X"}};
    session.buses.push_back({.name = "Main", .isPhysicalOutput = true});
    // The result may not depend on the routing mode, since the send from a is a receive in R
    // either way and b goes to the master in both.
    for (const RoutingMode mode : {RoutingMode::direct, RoutingMode::sendReceive}) {
        EXPECT_THAT(Written(session, {.routingMode = mode}).lines({"NAME", "MAINSEND"}),
                    ElementsAre("NAME R", "NAME a", "MAINSEND 0 0", "NAME b"));
    }
    // Without routing data a missing output proves nothing about the track, so no main send may be
    // turned off.
    session.hasRoutingData = false;
    EXPECT_THAT(Written(session).lines({"MAINSEND"}), IsEmpty());
}

// A folder that plays into nothing sends nothing to the folder that holds it; the folder at the top is the one whose
// output the user binds.
TEST(Receives, AnAuxWithoutAnOutputInsideAFolderPlaysNothing) {
    ZelTrack top = routed("Top", {}, "X");
    top.commonExtras.edit().children = {"Inner"};
    ZelTrack inner = routed("Inner", {}, "Y");
    inner.commonExtras.edit().children = {"a"};
    // Run with and without the routing folder flag, because the rule depends on the position of
    // the aux and not on which kind of folder it is. Top keeps its main send, Inner inside it
    // loses its own, and a is still heard by Inner as its child.
    for (const bool isRoutingFolder : {false, true}) {
        top.isRoutingFolder = inner.isRoutingFolder = isRoutingFolder;
        EXPECT_THAT(Written(sessionOf({top, inner, routed("a", "Y")})).lines({"NAME", "MAINSEND"}),
                    ElementsAre("NAME Top", "NAME Inner", "MAINSEND 0 0", "NAME a"));
    }
}

// A track that plays into a bus that no track takes as input and no output plays is heard by no one in Pro Tools,
// where REAPER would play it to the master through its main send. Its main send is off and the report names it; a
// track that reaches that bus only through another track is silent with that track, and named too.
TEST(Receives, ATrackOnABusThatNothingHearsHasItsMainSendOffAndIsNamed) {
    // Dead plays into Y directly and Half into its sub-path Y.L. Heard reaches the physical Out
    // through Aux. Feeder reaches only Stem, which itself ends on Y, so Feeder is silent at one
    // remove.
    ZelSession session = sessionOf({routed("Dead", "Y"), routed("Half", "Y.L"), routed("Heard", "X"),
                                    routed("Aux", "Out", "X"), routed("Stem", "Y", "Z"), routed("Feeder", "Z")});
    // Y.L points to Y by parentBusId, so the warning for Half is expected to name the parent Y and
    // not the sub-path.
    session.buses = {{.name = "X"},
                     {.name = "Y", .id = 1, .deviceSlots = {1, 2}},
                     {.name = "Y.L", .format = "mono", .parentBusId = 1, .deviceSlots = {1}},
                     {.name = "Z"},
                     {.name = "Out", .isPhysicalOutput = true}};
    const auto named = [](const std::string& track, const std::string& bus) {
        return HasSubstr(
            fmt::format("'{}' plays into '{}', which no track takes as input and no output plays: it is "
                        "silent in Pro Tools, so its main send is off",
                        track, bus));
    };
    // In direct mode Heard and Feeder sit in the folders of Aux and Stem and need their main sends
    // to reach them. In send/receive mode they arrive through receives, so their main sends are
    // off although Heard is audible.
    const struct {
        RoutingMode mode;
        const char* lines;
    } cases[] = {{RoutingMode::direct,
                  "NAME Dead,MAINSEND 0 0,NAME Half,MAINSEND 0 0,NAME Aux,ISBUS 1 1,NAME Heard,ISBUS 2 -1,NAME Stem,"
                  "MAINSEND 0 0,ISBUS 1 1,NAME Feeder,ISBUS 2 -1"},
                 {RoutingMode::sendReceive,
                  "NAME Dead,MAINSEND 0 0,NAME Half,MAINSEND 0 0,NAME Heard,MAINSEND 0 0,NAME Aux,NAME Stem,MAINSEND 0 "
                  "0,NAME Feeder,MAINSEND 0 0"}};
    for (const auto& [mode, lines] : cases) {
        const Written written(session, {.routingMode = mode});
        EXPECT_EQ(joined(written.lines({"NAME", "ISBUS", "MAINSEND"}), ","), lines);
        // Feeder gets its own wording, since its bus does have a taker and only the end of the
        // chain is dead. Heard and Aux must not be named at all, which guards against reporting a
        // main send that is off merely because receives replace it.
        EXPECT_THAT(written.log,
                    testing::AllOf(named("Dead", "Y"), named("Half", "Y"), named("Stem", "Y"),
                                   HasSubstr("'Feeder' plays into 'Z', which reaches nothing that plays: every way "
                                             "from it ends on 'Y', which no track takes as input and no output plays. "
                                             "It is silent in Pro Tools, and in REAPER"),
                                   Not(HasSubstr("'Heard' plays into")), Not(HasSubstr("'Aux' plays into"))));
    }
}

// Pro Tools plays an audio track that records a bus without that bus, while its input is not monitored; REAPER plays
// the bus through the receives or the folder that stand for it, and the report says so.
TEST(Receives, AnAudioTrackThatRecordsABusIsNamed) {
    // The audio type has to be explicit, because an input alone would make routed build an aux,
    // which is the case that must stay without a warning.
    const auto print = [] { return routed("Print", "Y", "X", ptTrackType::audio); };
    const struct {
        std::vector<ZelTrack> tracks;
        const char* layout;
        // The end of the expected warning, which differs by how the bus is rebuilt: a folder when
        // Print is its only taker, receives when Aux takes it too. Null means that nothing may be
        // reported.
        const char* words;
    } cases[] = {
        {{print(), routed("a", "X")}, "NAME Print,ISBUS 1 1,NAME a,ISBUS 2 -1", "the tracks in its folder"},
        {{print(), routed("Aux", "Y", "X"), routed("a", "X")},
         "NAME Print,AUXRECV,NAME Aux,AUXRECV,NAME a",
         "its receives from that bus"},
        {{routed("Aux", "Y", "X"), routed("a", "X")}, "NAME Aux,ISBUS 1 1,NAME a,ISBUS 2 -1", nullptr},
    };
    for (const auto& [tracks, layout, words] : cases) {
        const Written written(sessionOf(tracks));
        std::vector<std::string> lines = written.lines({"NAME", "ISBUS", "AUXRECV"});
        // Cuts receives down to their seven-letter keyword, since only their place in the layout
        // matters here; the other lines are kept whole.
        for (std::string& line : lines) line = line.substr(0, line.starts_with("AUXRECV") ? 7 : line.size());
        EXPECT_EQ(joined(lines, ","), layout);
        if (words) {
            EXPECT_THAT(written.log, HasSubstr(fmt::format("'Print' records 'X': Pro Tools plays only its clips while "
                                                           "its input is not monitored, REAPER plays {}",
                                                           words)));
        } else {
            EXPECT_THAT(written.log, Not(HasSubstr(" records ")));
        }
    }
}

TEST(Receives, OutputsAndSends) {
    ZelSession session = sessionOf({routed("a", "X"), routed("R", {}, "X"), routed("Q", {}, "Y")});
    // The widths show up in the receives: the 5.1 bus gives 3072 as source channels where the mono
    // one gives 1024.
    session.buses[0].format = "5.1";
    session.buses[1].format = "mono";
    // The first send is pre-fader, muted, at silence and panned to -50, which become mode 3, mute
    // 1, volume 0 and pan -0.5. The second is inactive and is written as a muted receive instead
    // of being dropped, so its settings survive.
    session.tracks[0].extras.edit().sends = {
        {.bus = "Y", .preFader = true, .muted = true, .volume = {{{0, silenceDB}}}, .pan = {{{0, -50}}}},
        {.bus = "Y", .active = false, .pan = {{{0, 100}, {48000, 50}}}, .panR = {{{0, 0}, {48000, 100}}}}};
    // The moving pan becomes an envelope that agrees with the mean of both sides, sign reversed:
    // 100 and 0 give -0.5, then 50 and 100 give -0.75. Position 48000 becomes time 1.
    EXPECT_THAT(Written(session, {.routingMode = RoutingMode::sendReceive}).lines({"AUXRECV", "MAINSEND", "PT"}),
                ElementsAre("MAINSEND 0 0", "AUXRECV 0 0 1 0 0 0 0 3072 0 -1 0 -1",
                            "AUXRECV 0 3 0 -0.5 1 0 0 1024 1024 -1 0 -1", "AUXRECV 0 0 1 0 1 0 0 1024 1024 -1 0 -1",
                            "PT 0 -0.5 0 0 0 0 0", "PT 1 -0.75 0 0 0 0 0"));
}

// A REAPER receive takes a send into one track: the first that takes its bus, or a bus that its sub-path is a part of,
// other than the sending track itself, which REAPER has no receive from. The others that the session plays it into
// are named, once for the bus.
TEST(Receives, ASendPlaysIntoTheFirstOtherTrackThatTakesItsBusAndTheOthersAreNamed) {
    // The sub-path X.L has to behave like X itself, although R and Q take only the whole bus.
    for (const char* bus : {"X", "X.L"}) {
        ZelSession session = sessionOf({routed("R", {}, "X"), routed("Q", {}, "X"), routed("a", "Y")});
        session.buses = {{.name = "X", .id = 1}, {.name = "X.L", .format = "mono", .parentBusId = 1}, {.name = "Y"}};
        // R takes the bus itself and cannot receive from itself, so its send must land in Q, as
        // the receive from track 0.
        session.tracks[0].extras.edit().sends = {{.bus = bus}};
        // Two sends from one track to one bus must stay two receives in R, in order, with -6 dB
        // written as about 0.501. They also check that the warning is not repeated per send.
        session.tracks[2].extras.edit().sends = {{.bus = bus, .volume = {{{0, -6}}}}, {.bus = bus}};
        for (const RoutingMode mode : {RoutingMode::direct, RoutingMode::sendReceive}) {
            const Written written(session, {.routingMode = mode});
            // The space after "AUXRECV 2 0 1 " ends the volume field, so a value that merely
            // starts with 1 would not match.
            EXPECT_THAT(
                written.lines({"NAME", "AUXRECV"}),
                ElementsAre("NAME R", testing::StartsWith("AUXRECV 2 0 0.501"), testing::StartsWith("AUXRECV 2 0 1 "),
                            "NAME Q", testing::StartsWith("AUXRECV 0 0 1 "), "NAME a"))
                << bus;
            const std::string named =
                fmt::format("Bus '{}': the sends to it play only into 'R' in the REAPER project, not into 'Q'", bus);
            const auto naming = [&](const std::string& line) { return line.find(named) != std::string::npos; };
            // Counts whole log lines, because a substring match would also pass if the warning
            // came once for each send.
            EXPECT_EQ(std::ranges::count_if(test::linesOf(written.log), naming), 1) << bus << "\n" << written.log;
            // A preflight foresees the line without logging it.
            const LogCapture foresight;
            const auto foreseen = mapped(foreseenWarnings(ZelFlatSession{session}, {}, mode),
                                         [](const ForeseenWarning& warning) { return warning.text; });
            // The foreseen warnings are returned as values; anything in this capture would mean
            // that the preflight had logged as well.
            EXPECT_THAT(foresight.text(), testing::IsEmpty()) << bus;
            EXPECT_THAT(foreseen, testing::Contains(HasSubstr(named))) << bus;
        }
    }
}

TEST(Receives, ASubPathBecomesAChannelOffsetInTheFolder) {
    ZelSession session = sessionOf({routed("Stem", {}, "X"), routed("a", "Y")});
    // Y names X as its parent by id and covers two of its six slots, so a belongs in the folder of
    // Stem even though no track takes Y.
    session.buses = {{.name = "X", .format = "5.1", .id = 1, .deviceSlots = {1, 2, 3, 4, 5, 6}},
                     {.name = "Y", .parentBusId = 1, .deviceSlots = {4, 5}}};
    // The main send stays on, because it is the way into the folder, and its second number carries
    // the channel at which the sub-path enters.
    EXPECT_THAT(Written(session).lines({"MAINSEND", "ISBUS"}), ElementsAre("ISBUS 1 1", "MAINSEND 1 4", "ISBUS 2 -1"));
}

TEST(Hardware, MainOutputHostsAndSends) {
    ZelSession session =
        sessionOf({routed("Mix", "Main"), routed("a", "Cue"), routed("Fader", "Cue", {}, ptTrackType::master),
                   routed("b", "Odd"), routed("c", "Main")});
    // The third path has a gap between 5 and 7, so it cannot be written as one stereo pair.
    session.hardwarePaths = {{"", {1, 2}}, {"", {3, 4}}, {"", {5, 7}}};
    for (const char* name : {"Main", "Cue", "Odd"}) {
        // Buses X and Y come first, so subtracting 2 gives Main, Cue and Odd the indexes 0, 1 and
        // 2, matching the hardware paths above. This must be computed before the push, which
        // changes the size.
        const int64_t index = std::ssize(session.buses) - 2;
        session.buses.push_back({.name = name, .id = index, .isPhysicalOutput = true, .hwPathIndex = index});
    }
    session.tracks[0].isRoutingFolder = true;
    session.tracks[4].extras.edit().sends = {{.bus = "Cue", .preFader = true}};
    // Mix, a routing folder on the main output, gets no track, while Fader hosts a and carries
    // Cue. Channels count from zero, so Cue's 3 and 4 start at 2. Odd splits into two mono
    // outputs, 1024 + 4 and 1024 + 6, fed by 1024 + 0 and 1024 + 1. The pre-fader send of c gives
    // mode 3.
    EXPECT_THAT(Written(session).lines({"MASTERHWOUT", "NAME", "MAINSEND", "HWOUT", "ISBUS"}),
                testing::ElementsAreArray(
                    {"MASTERHWOUT 0 0 1 0 0 0 0 -1:U -1", "NAME Fader", "MAINSEND 0 0", "HWOUT 2 0 1 0 0 0 0 -1:U -1",
                     "ISBUS 1 1", "NAME a", "ISBUS 2 -1", "NAME b", "MAINSEND 0 0", "HWOUT 1028 0 1 0 0 0 1024 -1:U -1",
                     "HWOUT 1030 0 1 0 0 0 1025 -1:U -1", "NAME c", "HWOUT 2 3 1 0 0 0 0 -1:U -1"}));
}

// A track of the project plays on one hardware output beside its main send; each feed of the session that it cannot
// play there is named.
TEST(Hardware, FeedsThatATrackCannotPlayAreNamed) {
    struct Case {
        std::optional<std::string> output;
        std::vector<std::string> sends;
        // Whether the buses carry a hardware binding name. With one, even a single send to Cue
        // beside Main is expected to be left out.
        bool bound;
        std::string left;  ///< The outputs that the warning names, if any.
    };
    // Unbound, Main uses the main send and one other output still fits, so Cue alone passes but
    // Cue with Odd leaves one over. An output of Odd already takes that place, so the send to Cue
    // is named.
    const Case cases[] = {
        {"Main", {"Cue"}, false, ""},
        {"Main", {"Cue", "Odd"}, false, "output 'Cue'"},
        {"Odd", {"Cue"}, false, "output 'Cue'"},
        {"Main", {"Cue"}, true, "output 'Cue'"},
        {"Main", {"Cue", "Odd"}, true, "outputs 'Cue', 'Odd'"},
    };
    for (const auto& [output, sends, bound, left] : cases) {
        ZelSession session = sessionOf({routed("Mix", "Main"), routed("a", output)});
        session.hardwarePaths = {{"", {1, 2}}, {"", {3, 4}}, {"", {5, 6}}};
        for (const char* name : {"Main", "Cue", "Odd"}) {
            const int64_t index = std::ssize(session.buses) - 2;
            // Index 0 marks Main as the default monitor, so the main send stands for it and only
            // Cue and Odd compete for the track's own hardware output.
            session.buses.push_back({.name = name,
                                     .id = index,
                                     .isPhysicalOutput = true,
                                     .isDefaultMonitor = index == 0,
                                     .hwPathIndex = index,
                                     .hwBindingName = bound ? std::optional<std::string>(name) : std::nullopt});
        }
        for (const std::string& bus : sends) session.tracks[1].extras.edit().sends.push_back({.bus = bus});
        const std::string log = Written(session).log;
        // A preflight foresees the line without logging it.
        const LogCapture foresight;
        const auto foreseen = mapped(foreseenWarnings(ZelFlatSession{session}, {}, RoutingMode::direct),
                                     [](const ForeseenWarning& warning) { return warning.text; });
        EXPECT_THAT(foresight.text(), IsEmpty());
        if (left.empty()) {
            // Matches both "hardware output" and "hardware outputs", so neither form of the
            // warning can slip through; unrelated warnings are allowed.
            EXPECT_THAT(log, Not(HasSubstr("hardware output"))) << sends.size() << bound;
            EXPECT_THAT(foreseen, Not(testing::Contains(HasSubstr("hardware output")))) << sends.size() << bound;
        } else {
            // The expected text in left starts with "output" or "outputs", so singular and plural
            // both fit into this sentence.
            const std::string line = "'a': what it plays to the hardware " + left + " is not carried";
            EXPECT_THAT(log, HasSubstr(line)) << sends.size() << bound;
            // Stricter than the log check: this must be the only warning foreseen for the session.
            EXPECT_THAT(foreseen, ElementsAre(HasSubstr(line))) << sends.size() << bound;
        }
    }
}

}  // namespace
}  // namespace quorvel::rpp::write
