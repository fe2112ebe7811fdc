#include "mapped_project.hpp"
#include "support/base64.hpp"

namespace quorvel::rpp::map {
namespace {

using namespace testing;

TEST(Mix, EnvelopesBecomeLanes) {
    const MappedProject project(trackText("A",
                                          "PANMODE 5;WIDTH 0.5;AUXRECV 9 0 1 0;<PANENV2;PT 0 0;PT 1 1;>;"
                                          "<VOLENV2;PT -1 1;PT 0 0 2;PT 1 nan;PT 2 10;PT 86401 1;>;"
                                          "<MUTEENV;PT 0 1;PT 1 0.5;>") +
                                trackText("B", "VOLPAN 0.5 -0.255") +
                                trackText("Dual", "PANMODE 6;VOLPAN 1 0 -1 -1 -0.5") +
                                trackText("Spread", "PANMODE 6;VOLPAN 1 0 -1 -1 1"));
    const ZelTrack& automated = project.track("A");
    EXPECT_THAT(*automated.extras->volume, ElementsAre(VolumePoint{0, -144, 2}, VolumePoint{96000, 12}));
    EXPECT_THAT(*automated.extras->pan, ElementsAre(PanPoint{0, -50}, PanPoint{24000, -100}, PanPoint{48000, -100}));
    EXPECT_THAT(*automated.extras->panR, ElementsAre(PanPoint{0, 50}, PanPoint{48000, -50}));
    EXPECT_THAT(*automated.extras->mute, ElementsAre(MutePoint{0, false}, MutePoint{48000, true}));
    EXPECT_THAT(*project.track("B").extras->volume, ElementsAre(VolumePoint{0, -6}));
    EXPECT_THAT(*project.track("B").extras->pan, ElementsAre(PanPoint{0, -25}));
    const ZelTrack& dual = project.track("Dual");
    EXPECT_THAT(
        std::tie(dual.commonExtras->panStaticL, dual.commonExtras->panStaticR, *dual.extras->pan, *dual.extras->panR),
        FieldsAre(-100, -50, ElementsAre(PanPoint{0, -100}), ElementsAre(PanPoint{0, -50})));
    EXPECT_FALSE(project.track("Spread").extras->pan || project.track("Spread").commonExtras->panStaticL);
}

/// A lane's points as (position, value).
template <typename Point, typename Value>
std::vector<std::pair<int64_t, double>> pointsOf(const Lane<Point>& lane, Value Point::*value) {
    if (!lane) return {};
    return mapped(*lane, [&](const Point& point) { return std::pair(point.pos, static_cast<double>(point.*value)); });
}

// REAPER holds the value of a square point until the next point, where a lane goes on in a line: every lane made of an
// envelope steps where the envelope does, a sample after the held value, and a mute lane steps at its points anyway.
TEST(Mix, ASquarePointHoldsItsValueUntilTheNextOnEveryLane) {
    using Points = std::vector<std::pair<int64_t, double>>;
    const std::string steps = "PT 0 1 1;PT 1 0.5;PT 2 1 1;>";
    const MappedProject project(
        "MASTER_NCH 2;<MASTERVOLENV2;" + steps + ";" + trackText("Volume", "<VOLENV2;" + steps) +
        trackText("Last", "<VOLENV2;PT 0 1;PT 1 0.5 1;>") +
        trackText("Wide", "PANMODE 5;WIDTH 0.5;AUXRECV 9 0 1 0;<PANENV2;PT 0 0 1;PT 1 1;>") +
        trackText("Mute", "<MUTEENV;PT 0 1 1;PT 1 0 1;>") + trackText("Take", itemText("a.wav", "<VOLENV;" + steps)) +
        trackText("Bus", "AUXRECV 0 0 1 0 0 0 0 0 0;<AUXVOLENV;" + steps + ";<AUXPANENV;PT 0 -0.5 1;PT 1 0.5;>"));
    const Points held = {{0, 0}, {47999, 0}, {48000, -6}, {96000, 0}};
    const std::tuple<const char*, Points, Points> cases[] = {
        {"a track's volume", pointsOf(project.track("Volume").extras->volume, &VolumePoint::dB), held},
        {"the master's volume", pointsOf(project.track("MASTER").extras->volume, &VolumePoint::dB), held},
        {"a square point at the end",
         pointsOf(project.track("Last").extras->volume, &VolumePoint::dB),
         {{0, 0}, {48000, -6}}},
        {"a widened pan's left side",
         pointsOf(project.track("Wide").extras->pan, &PanPoint::pan),
         {{0, -50}, {47999, -50}, {48000, -100}}},
        {"a mute lane", pointsOf(project.track("Mute").extras->mute, &MutePoint::muted), {{0, 0}, {48000, 1}}},
        {"a send's volume", pointsOf(project.track("Volume").extras->sends.at(0).volume, &VolumePoint::dB), held},
        {"a send's balance, right side",
         pointsOf(project.track("Volume").extras->sends.at(0).panR, &PanPoint::pan),
         {{0, 100}, {47999, 100}, {48000, 0}}},
    };
    for (const auto& [what, points, expected] : cases) EXPECT_EQ(points, expected) << what;

    const auto& gain = *project.track("Take").clips.at(0).gainBreakpoints;
    EXPECT_THAT(gain, ElementsAre(FieldsAre(0, 0, 0), FieldsAre(47999, 0, 0),
                                  FieldsAre(48000, DoubleNear(-6.02, 0.01), 0), FieldsAre(96000, 0, 0)));
}

// Pro Tools has no automation before the inserts, nor a MIDI folder or a track's polarity switch: what it can hold is
// kept, the rest is named.
TEST(Mix, WhatPlaysBeforeTheEffectsOrInAMIDIFolderIsKeptOrNamed) {
    const std::string fx = "<FXCHAIN;<VST \"VST: ReaEQ (Cockos)\" reaeq.dll 0 \"\" 1919247729;AAAA;>;>;";
    const std::string prePan = "<PANENV;ACT 1 -1;PT 0 0;PT 1 0.5;>;";
    const MappedProject project("MASTER_VOLUME 0.5 -0.25 -1 -1 1;" +
                                trackText("Plain", "PANMODE 3;" + prePan + "<VOLENV;PT 0 0.5;PT 1 1;>") +
                                trackText("Effects", "PANMODE 3;" + prePan + fx) +
                                trackText("Both", "PANMODE 3;" + prePan + "<PANENV2;PT 0 1;>") +
                                trackText("Off", "PANMODE 3;<PANENV;ACT 0 -1;PT 0 1;PT 1 0;>") +
                                trackText("Keys", "ISBUS 1 1;" + midiItemText()) + trackText("Child", "ISBUS 2 -1") +
                                trackText("Flipped", "IPHASE 1") + trackText("Upright", "IPHASE 0"));
    EXPECT_THAT(*project.track("Plain").extras->pan, ElementsAre(PanPoint{0, 0}, PanPoint{48000, -50}));
    EXPECT_THAT(*project.track("Plain").extras->volume, ElementsAre(VolumePoint{0, -6}, VolumePoint{48000, 0}));
    EXPECT_FALSE(project.track("Effects").extras->pan);
    EXPECT_THAT(*project.track("Both").extras->pan, ElementsAre(PanPoint{0, -100}));
    EXPECT_FALSE(project.track("Off").extras->pan);
    EXPECT_THAT(project.entries("Pre-FX automation"), ElementsAre(HasSubstr("'Effects'"), HasSubstr("'Both'")));
    EXPECT_THAT(project.entries("Folder"), ElementsAre(AllOf(HasSubstr("'Keys'"), HasSubstr("fader and mute"))));
    EXPECT_EQ(project.track("Child").commonExtras->output, "MASTER Bus");
    EXPECT_THAT(project.entries("Phase invert"), ElementsAre(HasSubstr("'Flipped'")));

    const ZelTrack& master = project.track("MASTER");
    EXPECT_THAT(std::tie(*master.extras->pan, *master.extras->panR),
                FieldsAre(ElementsAre(PanPoint{0, -100}), ElementsAre(PanPoint{0, 50})));
}

// The folder that stands for the master has lanes for its volume alone: each other envelope that is switched on and
// holds points is named, and that of the play rate, which changes the speed of the whole project, says so.
TEST(Mix, TheMastersEnvelopesThatTheSessionCannotHoldAreNamed) {
    const std::tuple<std::string, std::vector<std::string>> cases[] = {
        {"<MASTERPANENV2;ACT 1 -1;PT 0 0.5;>", {"master's Pan automation dropped"}},
        {"<MASTERWIDTHENV2;PT 0 0.5;>;<MASTERPANENV;PT 1 1;>", {"Width, Pan (Pre-FX) automation"}},
        {"<MASTERPLAYSPEEDENV;ACT 1 -1;PT 0 1;PT 2 0.5;>", {"Playrate automation", "plays at normal speed"}},
        {"<MASTERVOLENV;PT 0 0.5;>", {"Volume (Pre-FX) automation"}},
        {"<MASTERPLAYSPEEDENV;ACT 0 -1;PT 0 1;PT 2 0.5;>", {}},
        {"<MASTERPANENV2;ACT 1 -1;>;<MASTERVOLENV2;PT 0 0.5;>", {}},
    };
    for (const auto& [lines, words] : cases) {
        const MappedProject project("MASTER_NCH 2;" + lines + ";" + trackText("A", itemText("a.wav")));
        const auto entries = project.entries("Master automation");
        if (words.empty()) {
            EXPECT_THAT(entries, IsEmpty()) << lines;
            continue;
        }
        ASSERT_THAT(entries, SizeIs(1)) << lines;
        for (const std::string& word : words) EXPECT_THAT(entries.front(), HasSubstr(word)) << lines;
    }
}

// REAPER's balance turns one channel of a stereo track down, which Pro Tools cannot: the report names each such track.
// A mono track pans as REAPER does, and stereo or dual pan place both channels as Pro Tools does.
TEST(Mix, AStereoTrackOffItsBalanceIsNamed) {
    const std::tuple<std::string, std::vector<std::string>> cases[] = {
        {"NCHAN 2;VOLPAN 1 -1", {"Balance -100%", "right channel down", "panned to -100"}},
        {"VOLPAN 1 0.5", {"Balance +50%", "left channel down", "panned to +50"}},
        {"VOLPAN 1 -1;PANMODE 3", {}},  // With no file to measure, the mode of a mono pan makes the track mono.
        {"NCHAN 2;VOLPAN 1 -1;" + itemText("v.mxf"), {}},  // A video track has no pan.
        {"VOLPAN 1 0", {}},
        {"VOLPAN 1 -0.0005", {}},
        {"PANMODE 5;VOLPAN 1 -1", {}},
        {"PANMODE 6;VOLPAN 1 0 -1 -1 -1", {}},
        {"VOLPAN 1 -1;<PANENV2;PT 0 0;PT 1 0.5;>", {"Balance automation", "follow the automation as one pan"}},
        {"VOLPAN 1 -1;<PANENV2;PT 0 0;PT 1 0;>", {}},
    };
    for (const auto& [lines, words] : cases) {
        const MappedProject project(trackText("A", lines));
        const auto entries = project.entries("Stereo balance");
        if (words.empty()) {
            EXPECT_THAT(entries, IsEmpty()) << lines;
            continue;
        }
        ASSERT_EQ(entries.size(), 1U) << lines;
        EXPECT_THAT(entries.front(), HasSubstr("'A'")) << lines;
        for (const std::string& word : words) EXPECT_THAT(entries.front(), HasSubstr(word)) << lines;
    }
}

// REAPER flags a colour that the user chose; the number of its own colour has no flag.
TEST(Mix, OnlyAChosenColourBecomesAPaletteColour) {
    const std::tuple<std::string, bool> cases[] = {{"16576", false}, {"16777216", false}, {"21004543", true}};
    for (const auto& [number, hasColour] : cases) {
        const MappedProject project(trackText("A", "PEAKCOL " + number + ";" + itemText("a.wav", "COLOR " + number)));
        EXPECT_EQ(project.track("A").extras->color.has_value(), hasColour) << number;
        EXPECT_EQ(project.track("A").clips.at(0).color.has_value(), hasColour) << number;
    }
}

TEST(Mix, PluginsKeepTheirSlotAndState) {
    const MappedProject project(trackText(
        "A", "<FXCHAIN;<VST ReaSurround;>;<VST \"VST: EQ (X)\" eq 1<AB>;AQ==;Ag;M=;>;<PARMENV 2:Q;PT 1 0.5;>;>"));
    const ZelInsert& insert = project.track("A").extras->inserts.at(0);
    EXPECT_THAT(std::tie(insert.slot, insert.format, insert.name, insert.identifier, insert.state),
                FieldsAre(1, "VST", "EQ (X)", "1<AB>", Bytes{2, 3}));
    EXPECT_THAT(insert.params, ElementsAre(ZelInsertParam{2, "2", "Q", true, {}, {{{48000, 0.5}}}}));
}

/// A ReaSurroundPan with two inputs (or one), at the far left and half right, that feeds 7.1.2; `before` and `after`
/// are other plug-ins of the chain.
std::string pannerText(const std::string& envelopes, bool twoInputs = true, const std::string& before = {},
                       const std::string& after = {}) {
    Bytes state;
    const auto addName = [&](std::string_view name) {
        appendLE<uint32_t>(state, name.size());
        append(state, name);
        appendZeros(state, 4);
    };
    for (const double value : {0.5, 1.0, 0.0, 0.0, 1.0, -1.0, 0.0, 0.0, 0.3}) appendLE<double>(state, value);
    appendZeros(state, 12);
    addName("channel 1");
    for (const double value : {0.0, 0.0, 0.5, 0.0, 0.0, 0.0}) appendLE<double>(state, value);
    if (twoInputs) addName("channel 2");
    for (const char* name : {"L", "R", "C", "LFE", "Ls", "Rs", "Lb", "Rb", "L height", "R height"}) addName(name);
    return "<FXCHAIN;" + before + "<VST 'VST: ReaSurroundPan';" + encodeBase64(state) + ";>;" + envelopes + ";" +
           after + ">;";
}

TEST(SurroundPanner, TakesAutomationBeforeSavedSettingsAndSuitsItsBus) {
    const std::string panned = trackText("A", "VOLPAN 1 0.5;" + pannerText("<PARMENV 7;PT 1 0.75;>"));
    const MappedProject project(panned);
    const ZelTrack& track = project.track("A");
    EXPECT_THAT(std::tie(track.format, track.commonExtras->output, track.extras->pan),
                FieldsAre("stereo", "MASTER Bus", std::nullopt));
    EXPECT_THAT(project.session.buses, ElementsAre(testing::Field(&ZelBus::format, "7.1.2")));

    ZelSurroundPan expected;
    expected.centerPercent = expected.centerPercentR = expected.frontPanR = expected.rearPanR = {{{0, 50}}};
    expected.frontPan = expected.rearPan = {{{48000, 50}}};
    expected.lfe = {{{0, 0}}};
    expected.size = {{{0, 30}}};
    EXPECT_THAT(track.extras->surroundPan, ElementsAre(expected));
    // An envelope that is switched off leaves the saved setting in place.
    const MappedProject off(trackText("A", "VOLPAN 1 0.5;" + pannerText("<PARMENV 7;ACT 0 -1;PT 1 0.75;>")));
    EXPECT_THAT(*off.track("A").extras->surroundPan.at(0).frontPan, ElementsAre(SurroundPoint{0, -100}));

    expected.size.reset();
    expected.divergenceFront = expected.divergenceRear = expected.divergenceFR = {{{0, 70}}};
    EXPECT_THAT(MappedProject(trackText("F", "ISBUS 1;NCHAN 6") + panned).track("A").extras->surroundPan,
                ElementsAre(expected));

    const test::ScopedVariable skip("QUORVEL_SKIP_SURROUND_PAN", "1");
    EXPECT_THAT(MappedProject(panned).track("A").extras->surroundPan, IsEmpty());
}

// A lane starts with the value that its envelope goes through at the session's start, also when its points start
// before it, and steps where two points of its envelope fall on one time, as REAPER plays them: the value that the line
// reaches stays until a sample before the step, on every lane made of an envelope.
TEST(Mix, ALaneStartsAndStepsWhereItsEnvelopeDoes) {
    using Points = std::vector<std::pair<int64_t, double>>;
    const std::string points = "PT -1 0.25;PT 1 1;PT 2 0.5;PT 2 0.125;PT 3 1;>";
    const std::string pans = "PT -1 -1;PT 1 1;PT 2 0.5;PT 2 -0.5;PT 3 0;>";
    const MappedProject project(
        "MASTER_NCH 2;<MASTERVOLENV2;" + points + ";" + trackText("Volume", "<VOLENV2;" + points) +
        trackText("Pan", "PANMODE 3;<PANENV2;" + pans) +
        trackText("Wide", "PANMODE 5;WIDTH 0.5;AUXRECV 9 0 1 0;<PANENV2;" + pans) +
        trackText("Bus", "AUXRECV 0 0 1 0 0 0 0 0 0;<AUXVOLENV;" + points + ";<AUXPANENV;" + pans) +
        trackText("Effect", "<FXCHAIN;<VST \"VST: EQ (X)\" eq 1<AB>;AQ==;>;<PARMENV 2;" + points + ";>") +
        trackText("Panner", "VOLPAN 1 0.5;" + pannerText("<PARMENV 7;PT -1 0;PT 1 1;PT 2 0.75;PT 2 0.25;PT 3 0.5;>")));
    const Points volume = {{0, -4.1}, {48000, 0}, {95999, -6}, {96000, -18.1}, {144000, 0}};
    const std::tuple<const char*, Points, Points> cases[] = {
        {"a track's volume", pointsOf(project.track("Volume").extras->volume, &VolumePoint::dB), volume},
        {"the master's volume", pointsOf(project.track("MASTER").extras->volume, &VolumePoint::dB), volume},
        {"a send's volume", pointsOf(project.track("Volume").extras->sends.at(0).volume, &VolumePoint::dB), volume},
        {"a track's pan",
         pointsOf(project.track("Pan").extras->pan, &PanPoint::pan),
         {{0, 0}, {48000, -100}, {95999, -50}, {96000, 50}, {144000, 0}}},
        {"a widened pan's left side",
         pointsOf(project.track("Wide").extras->pan, &PanPoint::pan),
         {{0, -50}, {24000, -100}, {48000, -100}, {95999, -100}, {96000, 0}, {144000, -50}}},
        {"a send's balance, right side",
         pointsOf(project.track("Volume").extras->sends.at(0).panR, &PanPoint::pan),
         {{0, 100}, {48000, -100}, {95999, 0}, {96000, 100}, {144000, 100}}},
        {"a plug-in parameter",
         pointsOf(project.track("Effect").extras->inserts.at(0).params.at(0).lane, &ParameterLanePoint::value),
         {{0, 0.625}, {48000, 1}, {96000, 0.5}, {96000, 0.125}, {144000, 1}}},
        {"a surround panner's lane",
         pointsOf(project.track("Panner").extras->surroundPan.at(0).frontPan, &SurroundPoint::value),
         {{0, 0}, {48000, 100}, {95999, 50}, {96000, -50}, {144000, 0}}},
    };
    for (const auto& [what, lane, expected] : cases) EXPECT_EQ(lane, expected) << what;
}

// An instance that saved nothing, as one does whose plug-in is missing, tells neither the inputs nor the speakers.
TEST(SurroundPanner, PannersWithoutSavedStateAreSkipped) {
    const std::string empty = "<VST 'VST: ReaSurroundPan';>;";
    const MappedProject project(trackText(
        "A", "NCHAN 6;" + pannerText("<PARMENV 7;PT 1 0.75;>", false, empty, empty + "<PARMENV 7;PT 2 0;>;")));
    const ZelTrack& track = project.track("A");
    EXPECT_EQ(track.format, "mono");
    EXPECT_THAT(project.session.buses, ElementsAre(testing::Field(&ZelBus::format, "7.1.2")));
    ZelSurroundPan expected;
    expected.centerPercent = {{{0, 50}}};
    expected.frontPan = expected.rearPan = {{{48000, 50}}};
    expected.lfe = {{{0, 0}}};
    expected.size = {{{0, 30}}};
    EXPECT_THAT(track.extras->surroundPan, ElementsAre(expected));
    EXPECT_THAT(project.entries("ReaSurroundPan output"), IsEmpty());
}

}  // namespace
}  // namespace quorvel::rpp::map
