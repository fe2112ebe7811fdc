/*
 * Checks how a REAPER project's routing becomes outputs, buses, sends and hardware outputs of a
 * Pro Tools session. Each test writes a small project as text, with semicolons between its lines,
 * maps it through MappedProject and compares the resulting tracks, or the report entries that name
 * what was dropped. Receives name their source track by its zero-based place in the project, so
 * adding or moving a track in a text shifts the numbers in the AUXRECV lines. The tests share the
 * two folder strings below and no mutable state, so they can run in any order.
 */
#include "mapped_project.hpp"

namespace quorvel::rpp::map {
namespace {

using namespace testing;

// Goes into the track that becomes the folder: the tracks after it are its children until one of
// them closes it.
const std::string opens = "ISBUS 1 1;";
// Goes into the last child, not after it. The -1 closes one level, so two nested folders need two
// such tracks, and a larger negative number closes several at once.
const std::string closes = "ISBUS 2 -1;";

TEST(Routing, EveryTrackGetsTheOutputThatReaperPlaysItOn) {
    // Each expected string is a track's name, ">" and its output, with nothing after ">" when it
    // has none. In the first case A's huge negative depth closes both G and F, so the unnamed
    // fourth track plays on the master and is called after its place, "Track 4". In the fifth, One
    // has no main send and a single plain receive at X, so X Bus becomes its output. Two is
    // received by both X and Y and so has no single output; the receive from track 99 matches no
    // track and changes nothing.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {trackText("F", opens + itemText("a.wav")) + trackText("G", opens) +
             trackText("A", "ISBUS 2 -9223372036854775808") + trackText(""),
         {"MASTER>CR", "F_Audio>MASTER Bus", "F>MASTER Bus", "G>F Bus", "A>G Bus", "Track 4>MASTER Bus"}},
        {trackText("F", opens) + trackText("M", opens + midiItemText()) + trackText("A", closes) +
             trackText("N", closes + midiItemText()) + trackText("B"),
         {"MASTER>CR", "F>MASTER Bus", "M>F Bus", "A>F Bus", "N>F Bus", "B>MASTER Bus"}},
        {trackText("V", opens + itemText("v.mov")) + trackText("A", closes), {"MASTER>CR", "V>", "A>MASTER Bus"}},
        {trackText("MASTER", opens) + trackText("A", closes), {"MASTER>CR", "MASTER.1>MASTER Bus", "A>MASTER.1 Bus"}},
        {trackText("One", "MAINSEND 0") + trackText("Two", "MAINSEND 0") +
             trackText("X", "AUXRECV 0 0 1 0;AUXRECV 1 0 1 0") + trackText("Y", "AUXRECV 1 0 1 0;AUXRECV 99 0 1 0"),
         {"MASTER>CR", "One>X Bus", "Two>", "X>MASTER Bus", "Y>MASTER Bus"}},
        // A send that changes the signal has no output to stand for it: silent, quieter, before the fader, panned.
        {trackText("Silent", "MAINSEND 0") + trackText("Quiet", "MAINSEND 0") + trackText("Pre", "MAINSEND 0") +
             trackText("Left", "MAINSEND 0") + trackText("X", "AUXRECV 0 0 0 0") + trackText("Y", "AUXRECV 1 0 0.5 0") +
             trackText("Z", "AUXRECV 2 3 1 0") + trackText("W", "AUXRECV 3 0 1 -0.5"),
         {"MASTER>CR", "Silent>", "Quiet>", "Pre>", "Left>", "X>MASTER Bus", "Y>MASTER Bus", "Z>MASTER Bus",
          "W>MASTER Bus"}},
        {trackText("F", opens + "NCHAN 6") + trackText("Rear", "MAINSEND 1 4") +
             trackText("Over", closes + "MAINSEND 1 5") + trackText("S"),
         {"MASTER>CR", "F>MASTER Bus", "Rear>F Bus.Ls+Rs", "Over>F Bus", "S>MASTER Bus.stereo"}},
        {"MASTERHWOUT 0 0 1 0 0 0 0;" + trackText("Vox") + trackText("Vox", "MAINSEND 0;HWOUT 2 0 1 0 0 0 0") +
             trackText("", "MAINSEND 0;HWOUT 1028 0 1 0 0 0 1024"),
         {"MASTER>MASTER Out", "Vox>MASTER Bus", "Vox.1>Vox", "Track 3>HW 5"}},
    };
    // The project text is printed with a failure, as it is the only thing that tells the cases
    // apart.
    for (const auto& [text, outputs] : cases) EXPECT_EQ(MappedProject(text).outputs(), outputs) << text;
}

// Mono tracks pan into REAPER's master, which is stereo unless the project says it is wider.
TEST(Routing, TheMasterIsAsWideAsReaperSaysHoweverNarrowItsTracks) {
    const std::string monoTracks = trackText("Dialog", "PANMODE 3") + trackText("Foley", "PANMODE 3");
    // With a six-channel master the mono tracks play on the stereo part of its bus instead of the
    // whole bus, so the expected output changes along with the master's format.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {monoTracks, "stereo", "MASTER Bus"},
        {"MASTER_NCH 6 6;" + monoTracks, "5.1", "MASTER Bus.Stereo"},
    };
    for (const auto& [text, format, output] : cases) {
        const MappedProject project(text);
        EXPECT_EQ(project.track("MASTER").format, format) << text;
        EXPECT_EQ(project.track("Dialog").format, "mono") << text;
        EXPECT_EQ(project.track("Dialog").commonExtras->output, output) << text;
    }
}

TEST(Routing, AnInstrumentIsMixedAndRoutedAndAMIDITrackSendsNothing) {
    // The chains differ only in the plugin string, so whether a track counts as an instrument
    // rests on that text: "VSTi:" and "VST3i:" make one, while "VST:" is an effect.
    const auto chain = [](const std::string& plugin) {
        return "<FXCHAIN;<VST \"" + plugin + "\" plugin.dll 0 \"\" 1919251321;AAAA;>;>;";
    };
    // One note: 90 3c 60 starts key 60 at velocity 96, and 80 3c 00 ends it 480 ticks later.
    const std::string midi = midiItemText("E 0 90 3c 60;E 480 80 3c 00");
    // Counted from 0, Drums is track 2 and Seq track 3. Kick therefore receives from both, Snare
    // from Drums alone, and Arp from track 0, Synth.
    const MappedProject project(
        trackText("Synth", "VOLPAN 0.5 0.25 -1 -1 1;" + chain("VSTi: ReaSynth (Cockos)") + midi) +
        trackText("Notes", chain("VST: ReaEQ (Cockos)") + midi) +
        trackText("Drums", "MAINSEND 0;" + chain("VST3i: Drum Kit (Maker) (8 out)") + midi) +
        trackText("Seq", "MAINSEND 0;" + midi) + trackText("Kick", "AUXRECV 2 0 1 0;AUXRECV 3 0 1 0") +
        trackText("Snare", "AUXRECV 2 0 0.5 0") + trackText("Arp", "AUXRECV 0 0 1 0;" + midi));
    EXPECT_THAT(project.outputs(), ElementsAre("MASTER>CR", "Synth>MASTER Bus", "Notes>", "Drums>", "Seq>",
                                               "Kick>MASTER Bus", "Snare>MASTER Bus", "Arp>"));

    const ZelTrack& synth = project.track("Synth");
    EXPECT_EQ(synth.kind, ZelTrackKind::instrument);
    // A gain of 0.5 is 20 * log10(0.5), about -6.02 dB, hence the tolerance. The pan of 0.25 in
    // the same line becomes 25 below.
    EXPECT_NEAR(synth.extras->volume.value().at(0).dB, -6.0, 0.05);
    EXPECT_EQ(synth.commonExtras->panStaticL, 25);
    EXPECT_THAT(synth.extras->inserts, SizeIs(1));
    EXPECT_THAT(synth.commonExtras->midiClips, SizeIs(1));

    // An effect in the chain does not make the track an instrument. It stays a MIDI track that
    // keeps its clip and has no output.
    const ZelTrack& notes = project.track("Notes");
    EXPECT_EQ(notes.kind, ZelTrackKind::midi);
    EXPECT_THAT(notes.commonExtras->midiClips, SizeIs(1));

    // Heard through its sends only, as REAPER plays it.
    EXPECT_THAT(mapped(project.track("Drums").extras->sends, [](const ZelSend& send) { return send.bus; }),
                ElementsAre("Kick Bus", "Snare Bus"));
    EXPECT_THAT(project.track("Seq").extras->sends, IsEmpty());
    // The first entry is Seq's send to Kick, the second Arp's receive from Synth. A MIDI track can
    // be neither end of an audio send, which is why Synth is left without sends too.
    EXPECT_THAT(project.entries("Sends"), ElementsAre(HasSubstr("'Kick Bus' dropped — a Pro Tools MIDI track"),
                                                      HasSubstr("1 receive dropped — a Pro Tools MIDI track")));
    EXPECT_THAT(project.track("Synth").extras->sends, IsEmpty());
    EXPECT_EQ(project.track("Arp").commonExtras->input, std::nullopt);
}

TEST(Routing, AChannelOffsetSelectsTheSameSpeakersOnTheBus) {
    // An offset of 2 skips L and R, so A plays on channels 3 and 4 of the folder, which REAPER
    // orders as C and LFE. The sub-path lists them as 1 and 5 because Pro Tools orders 5.1 as L,
    // C, R, Ls, Rs, LFE, counted here from 0.
    const MappedProject project(trackText("F", opens + "NCHAN 6") + trackText("A", "MAINSEND 1 2;WIDTH 0.5"));
    EXPECT_THAT(project.session.buses.at(1).subPaths,
                ElementsAre(ZelSubPath{"F Bus.C+LFE", "stereo", {1, 5}, {}, true}));
    // Half width at centre pan puts the left side halfway out, at -50 instead of -100.
    EXPECT_EQ(project.track("A").commonExtras->panStaticL, -50);
}

TEST(Routing, AnAuxKeepsItsReceivesAndASiblingItsClips) {
    // X both receives from A and holds an item, which one session track cannot do: an aux has no
    // clips. The clip moves to X_Audio, which has no input, while X keeps the bus input and is
    // stereo despite its PANMODE.
    const MappedProject project(trackText("A") + trackText("X", "PANMODE 3;AUXRECV 0 0 1 0;" + itemText("a.wav")));
    const ZelTrack& aux = project.track("X");
    const ZelTrack& sibling = project.track("X_Audio");
    EXPECT_THAT(std::tie(aux.kind, aux.format, aux.commonExtras->input, aux.clips),
                FieldsAre(ZelTrackKind::aux, "stereo", "X Bus", IsEmpty()));
    EXPECT_THAT(std::tie(sibling.kind, sibling.commonExtras->input, sibling.clips),
                FieldsAre(ZelTrackKind::audio, std::nullopt, SizeIs(1)));
    // The new sibling stands directly before its aux and is listed in the same folder, so it is
    // mixed where X is.
    EXPECT_THAT(project.track("MASTER").commonExtras->children, ElementsAre("A", "X_Audio", "X"));
    EXPECT_THAT(project.entries("Aux with clips"), SizeIs(1));
}

TEST(Sends, CarryTheirSettingsAndReportWhatIsLost) {
    // The envelope blocks belong to the AUXRECV line before them, so they must stay between the
    // first receive and the second. The 2 that ends the second receive is its source channel
    // offset, reported below as "from 3 on".
    std::string receives =
        "AUXRECV 0 1 0.5 0;<AUXPANENV;PT 0 -1;PT 2 1;>;<AUXMUTEENV;PT 0 0;>;AUXRECV 0 0 1 0.25 0 0 0 2;";
    // Brings X to eleven receives from A, one more than the ten sends that a track can hold.
    for (int i = 0; i < 9; ++i) receives += "AUXRECV 0 0 1 0;";
    const MappedProject project(trackText("A") + trackText("X", receives) + trackText("F", opens + "AUXRECV 0 0 1 0"));
    const auto& sends = project.track("A").extras->sends;
    ASSERT_THAT(sends, SizeIs(10));
    // Send mode 1 taps before the effects, so both preFX and preFader are set. A mute envelope
    // value of 0 means muted. The pan envelope runs with its sign reversed, from hard right (100,
    // 100) at 0 s to hard left (-100, -100) at 2 s. At 1 s, sample 48000, it crosses the centre,
    // where the sides lie at -100 and 100. That point has to be added, since each side moves
    // during only one half of the ramp.
    EXPECT_EQ(sends[0], (ZelSend{.slot = 0,
                                 .bus = "X Bus",
                                 .preFader = true,
                                 .muted = true,
                                 .volume = {{{0, -6}}},
                                 .pan = {{{0, 100}, {48000, -100}, {96000, -100}}},
                                 .panR = {{{0, 100}, {48000, 100}, {96000, -100}}},
                                 .preFX = true}));
    // A pan of 0.25 to the right moves only the left side: -100 + 200 * 0.25 = -50.
    EXPECT_THAT(sends[1].pan, Optional(ElementsAre(PanPoint{0, -50})));
    EXPECT_THAT(project.entries("Sends"),
                ElementsAre(HasSubstr("from 3 on"), HasSubstr("More than 10 sends"), HasSubstr("folder 'F'")));
}

// REAPER keys a side-chained effect with what lands past the channels a track plays on; that is never heard.
TEST(Sends, ThatLandPastTheChannelsATrackPlaysAreDroppedAndNamed) {
    struct Case {
        std::string receiver;  ///< Lines of X before its receives.
        int64_t channels;      ///< The destination channel word of each receive.
        bool isHeard;
        std::string entry;
    };
    // The low part of the word is the zero-based first channel, and 1024 marks a single channel:
    // 1026 is channel 3 alone, 1025 channel 2 alone. With NCHAN 6, an offset of 2 starts inside
    // the six channels played and is heard, while an offset of 6 starts at channel 7, past all of
    // them.
    const Case cases[] = {
        {"", 0, true, ""},
        {"", 2, false,
         "'X Bus' dropped — it feeds channels 3/4 of 'X', which plays on only channels 1/2 (a side-chain"},
        {"", 1026, false, "it feeds channel 3 of 'X', which plays on only channels 1/2"},
        // A track that is mono in the session plays both of REAPER's channels.
        {"", 1025, true, ""},
        {"NCHAN 6;", 6144 + 2, true, ""},
        {"NCHAN 6;", 6144 + 6, false, "it feeds channels 7-12 of 'X', which plays on only channels 1-6"},
    };
    for (const auto& [receiver, channels, isHeard, entry] : cases) {
        const std::string receive = " 0 1 0 0 0 0 0 " + std::to_string(channels) + ";";
        // A also plays on the master, so its feed to X remains a send. Off has no other way out,
        // so the same feed becomes its output. A dropped feed must vanish from both forms.
        const MappedProject project(trackText("A") + trackText("Off", "MAINSEND 0") +
                                    trackText("X", receiver + "AUXRECV 0" + receive + "AUXRECV 1" + receive));
        const auto buses = mapped(project.track("A").extras->sends, [](const ZelSend& send) { return send.bus; });
        EXPECT_EQ(buses, isHeard ? std::vector<std::string>{"X Bus"} : std::vector<std::string>{}) << channels;
        EXPECT_EQ(project.track("Off").commonExtras->output,
                  isHeard ? std::optional<std::string>("X Bus") : std::nullopt)
            << channels;
        // Two entries are expected because the feeds of A and Off are each named. When the feed is
        // heard there are no entries, and Each holds trivially.
        EXPECT_THAT(project.entries("Sends"), AllOf(SizeIs(isHeard ? 0 : 2), Each(HasSubstr(entry)))) << channels;
    }
}

// REAPER's source channel -1 sends none of the track's audio, only its MIDI if any: nothing of it is heard there.
TEST(Sends, ThatTakeNoAudioAreDroppedAndNamed) {
    struct Case {
        int64_t channels;  ///< The source channel word of each receive.
        bool isHeard;
    };
    const Case cases[] = {{0, true}, {2, true}, {1024, true}, {-1, false}};
    for (const auto& [channels, isHeard] : cases) {
        const std::string receive = " 0 1 0 0 0 0 " + std::to_string(channels) + " 0;";
        // Both feeds Y twice: once through a plain receive that is always heard, and once through
        // the receive under test.
        const MappedProject project(trackText("A") + trackText("Off", "MAINSEND 0") + trackText("Both", "MAINSEND 0") +
                                    trackText("X", "AUXRECV 0" + receive + "AUXRECV 1" + receive) +
                                    trackText("Y", "AUXRECV 2 0 1 0;AUXRECV 2" + receive));
        const auto buses = [&](const std::string& name) {
            return mapped(project.track(name).extras->sends, [](const ZelSend& send) { return send.bus; });
        };
        const auto heard = [&](std::vector<std::string> buses) { return isHeard ? buses : std::vector<std::string>{}; };
        EXPECT_EQ(buses("A"), heard({"X Bus"})) << channels;
        EXPECT_EQ(project.track("Off").commonExtras->output,
                  isHeard ? std::optional<std::string>("X Bus") : std::nullopt)
            << channels;
        // A receive that takes no audio leaves the other one the track's only way out, which becomes its output.
        EXPECT_EQ(buses("Both"), heard({"Y Bus", "Y Bus"})) << channels;
        EXPECT_EQ(project.track("Both").commonExtras->output,
                  isHeard ? std::nullopt : std::optional<std::string>("Y Bus"))
            << channels;
        // With -1, one receive each of A, Off and Both is dropped, which makes three entries.
        EXPECT_THAT(project.entries("Sends"), Contains(HasSubstr("none of the track's audio")).Times(isHeard ? 0 : 3))
            << channels;
    }
}

TEST(HardwareOutputs, BecomeBusesWithoutCostingATrackItsOtherFeeds) {
    // The destination offset of 4 is output 5, counted from 1, and the six source channels of 3072
    // fill outputs 5 to 10 as 5.1. The second feed of A has four channels and is skipped with an
    // entry. CR also feeds X, and that send must survive beside its hardware output.
    const std::string text = trackText("A", "HWOUT 1028 0 0.5 0 0 0 3072;HWOUT 1024 0 1 0 0 0 2048") +
                             trackText("CR", "MAINSEND 0;HWOUT 0 0 1 0 0 0 0") + trackText("X", "AUXRECV 1 0 1 0");
    const MappedProject on(text);
    // The second bus is "CR 2" because the plain name CR belongs to the control room path that the
    // master plays on by default.
    EXPECT_THAT(on.session.hardwareBuses, ElementsAre(ZelHardwareBus{"A", "5.1", {5, 6, 7, 8, 9, 10}, "A"},
                                                      ZelHardwareBus{"CR 2", "stereo", {1, 2}, "CR 2"}));
    EXPECT_THAT(on.track("A").commonExtras->extraOutputs, ElementsAre("A"));
    EXPECT_THAT(on.track("CR").extras->sends, SizeIs(1));
    EXPECT_THAT(on.entries("Hardware feed level"), ElementsAre(HasSubstr("level -6.0 dB dropped")));
    EXPECT_THAT(on.entries("HW output skipped"), ElementsAre(HasSubstr("4-channel")));

    const MappedProject off(text, {.hardwareOutputBuses = false});
    EXPECT_THAT(off.session.hardwareBuses, IsEmpty());
    // With the option off the same feeds become ordinary buses under the same names, so nothing
    // else that refers to them changes.
    EXPECT_THAT(mapped(off.session.buses, [](const ZelBus& bus) { return bus.name; }),
                ElementsAre("A", "CR 2", "MASTER Bus", "X Bus"));
    // Without a control room, what played on it plays on the master bus, but the master does not feed itself.
    EXPECT_THAT(off.outputs(), ElementsAre("MASTER>", "A>MASTER Bus", "CR>CR 2", "X>MASTER Bus"));
}

// No output has a fader, so what a feed does to its signal is named, whether it is the track's output or beside it.
TEST(HardwareOutputs, NameWhatTheirFeedsDoThatAnOutputCannot) {
    struct Case {
        std::string feed;  ///< The values of the HWOUT line after its destination.
        std::string dropped;
    };
    // The values are send mode, gain, pan, mute and two more left at 0. Each case after the first
    // changes one of them, so each expected text can come from only one setting.
    const Case cases[] = {
        {"0 1 0 0 0 0", ""},
        {"0 0.5 0 0 0 0", "level -6.0 dB dropped"},
        {"0 1 0.5 0 0 0", "pan dropped"},
        {"0 1 0 1 0 0", "mute dropped"},
        {"3 1 0 0 0 0", "pre-fader tap dropped"},
    };
    for (const auto& [feed, dropped] : cases) {
        // The same feed is tried in the three places it can land: as the master's output, beside a
        // track's main output, and as a track's only output. The entries below come in that order.
        const MappedProject project("MASTERHWOUT 0 " + feed + ";" + trackText("Beside", "HWOUT 2 " + feed) +
                                    trackText("Only", "MAINSEND 0;HWOUT 4 " + feed));
        // Whatever the feed does to the signal, the route itself is kept; only the setting is
        // lost.
        EXPECT_THAT(project.track("Beside").commonExtras->extraOutputs, ElementsAre("Beside")) << feed;
        EXPECT_EQ(project.track("Only").commonExtras->output, "Only") << feed;
        EXPECT_EQ(project.track("MASTER").commonExtras->output, "MASTER Out") << feed;
        const auto entries = project.entries("Hardware feed level");
        if (dropped.empty()) {
            EXPECT_THAT(entries, IsEmpty()) << feed;
        } else {
            EXPECT_THAT(entries, ElementsAre(AllOf(HasSubstr("'MASTER Out' becomes the track's"), HasSubstr(dropped)),
                                             AllOf(HasSubstr("multi-assign output"), HasSubstr(dropped)),
                                             AllOf(HasSubstr("the track's Pro Tools output"), HasSubstr(dropped))))
                << feed;
        }
    }
    // The master plays on one output, its first.
    const MappedProject twice("MASTERHWOUT 0 0 1 0 0 0 0;MASTERHWOUT 2 0 1 0 0 0 0;" + trackText("A"));
    EXPECT_THAT(twice.entries("Master output"),
                Contains(HasSubstr("1 further hardware output of the Reaper master not carried")));
}

TEST(HiddenTracks, LeaveTheirFoldersWhichStay) {
    const std::string hidden = "SHOWINMIX 0 0 0 0;";
    // F is hidden too, but it still holds the visible track B, so it stays as a folder and only A
    // is left out. That leaves F and B, the two tracks that the report counts.
    const MappedProject project(trackText("F", hidden + opens) + trackText("A", hidden) + trackText("B", closes),
                                {.skipHiddenTracks = true});
    EXPECT_THAT(project.track("F").commonExtras->children, ElementsAre("B"));
    EXPECT_EQ(project.report.trackCount, 2);
}

}  // namespace
}  // namespace quorvel::rpp::map
