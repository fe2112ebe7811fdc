#include <fmt/core.h>

#include <cmath>

#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/files.hpp"
#include "rpp/map/session.hpp"
#include "sessions.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

/// The sample and the file name, without its extension, of every item that plays a file.
std::multiset<std::pair<int64_t, std::string>> placedItems(const RPPProject& project, int64_t sampleRate) {
    std::multiset<std::pair<int64_t, std::string>> placed;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            if (item.file.empty() || item.isMIDI) continue;
            const std::string name = lastPathComponent(item.file);
            placed.emplace(std::llround(item.position * static_cast<double>(sampleRate)),
                           name.substr(0, name.rfind('.')));
        }
    }
    return placed;
}

int64_t namedMaster(const RPPProject& project) {
    return std::ranges::count(project.tracks, std::string("MASTER"), &RPPTrack::name);
}

std::vector<int64_t> destinations(const std::vector<RPPHWOut>& outputs) {
    return mapped(outputs, [](const RPPHWOut& output) { return output.destination; });
}

RPPProject throughInterchangeFile(const RPPProject& original, const ConversionOptions& options = {}) {
    RPPPreflightReport report;
    const std::string stored = ZelSerialization::encode(map::makeSession(original, std::nullopt, {}, report));
    const ZelFlatSession session = inFlatForm(ZelSerialization::decode(stored).session);
    return parse(RppComposer(session, options).convert());
}

/// The names of the tracks that receive from a track, and of its folder when it feeds that.
std::vector<std::string> listeners(const RPPProject& project, const std::string& name) {
    const auto track = std::ranges::find(project.tracks, name, &RPPTrack::name);
    if (track == project.tracks.end()) return {"missing"};
    const int64_t index = track - project.tracks.begin();
    std::vector<std::string> names;
    if (track->mainSend.enabled) names.emplace_back("main");
    for (const RPPTrack& receiver : project.tracks) {
        if (std::ranges::count(receiver.receives, index, &RPPAuxRecv::sourceTrack))
            names.push_back(receiver.name.str());
    }
    return names;
}

TEST(RoundTrip, ATrackWithoutMainSendIsHeardOnlyThroughItsSends) {
    const RPPProject original =
        parse(replacingAll("<REAPER_PROJECT;"
                           "<TRACK;NAME F;ISBUS 1 1;>;"
                           "<TRACK;NAME Dry;MAINSEND 0 0;>;"
                           "<TRACK;NAME Wet;ISBUS 2 -1;>;"
                           "<TRACK;NAME Lone;MAINSEND 0 0;>;"
                           "<TRACK;NAME Rev;AUXRECV 1 0 1 0;AUXRECV 3 0 1 0;>;"
                           "<TRACK;NAME Dly;AUXRECV 1 0 1 0;AUXRECV 3 0 1 0;>;",
                           ";", "\n"));
    for (const RoutingMode mode : {RoutingMode::direct, RoutingMode::sendReceive}) {
        const RPPProject written = throughInterchangeFile(original, {.routingMode = mode});
        for (const char* name : {"Dry", "Lone"}) {
            EXPECT_THAT(listeners(written, name), testing::ElementsAre("Rev", "Dly")) << name;
        }
    }
}

// Whatever mixes audio keeps its main send off: inside a folder it would play into the folder, and so be heard twice.
TEST(RoundTrip, EveryTrackThatMixesAudioKeepsItsMainSendOff) {
    const std::string instrument =
        "<FXCHAIN;<VST \"VSTi: ReaSynth (Cockos)\" synth.dll 0 \"\" 1;AAAA;>;>;"
        "<ITEM;LENGTH 2;<SOURCE MIDI;E 0 90 3c 60;E 480 80 3c 00;>;>;";
    const RPPProject original =
        parse(replacingAll("<REAPER_PROJECT;"
                           "<TRACK;NAME F;ISBUS 1 1;>;"
                           "<TRACK;NAME Dry;MAINSEND 0 0;>;"
                           "<TRACK;NAME Synth;MAINSEND 0 0;" +
                               instrument +
                               ">;"
                               "<TRACK;NAME Sub;ISBUS 1 1;MAINSEND 0 0;>;"
                               "<TRACK;NAME Kid;ISBUS 2 -1;>;"
                               "<TRACK;NAME Ret;MAINSEND 0 0;AUXRECV 1 0 1 0;ISBUS 2 -1;>;"
                               "<TRACK;NAME Rev;AUXRECV 1 0 1 0;AUXRECV 2 0 1 0;>;"
                               "<TRACK;NAME Dly;AUXRECV 1 0 1 0;AUXRECV 2 0 1 0;>;",
                           ";", "\n"));
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Dry", {"Ret", "Rev", "Dly"}}, {"Synth", {"Rev", "Dly"}}, {"Sub", {}}, {"Ret", {}}};
    for (const RoutingMode mode : {RoutingMode::direct, RoutingMode::sendReceive}) {
        const LogCapture quiet;
        const RPPProject written = throughInterchangeFile(original, {.routingMode = mode});
        for (const auto& [name, heardBy] : cases) {
            EXPECT_THAT(listeners(written, name), testing::UnorderedElementsAreArray(heardBy)) << name;
        }
    }
}

// A receive takes its signal before the effects, before the fader or after it, and comes back so through the
// program's own file, as a feed to the audio device does.
TEST(RoundTrip, AReceiveComesBackTakingItsSignalWhereItTookIt) {
    const RPPProject original =
        parse(replacingAll("<REAPER_PROJECT;<TRACK;NAME Src;>;"
                           "<TRACK;NAME PreFX;AUXRECV 0 1 1 0;>;"
                           "<TRACK;NAME PreFader;AUXRECV 0 3 1 0;>;"
                           "<TRACK;NAME PostFader;AUXRECV 0 0 1 0;>;",
                           ";", "\n"));
    std::vector<int64_t> modes;
    for (const RPPTrack& track : throughInterchangeFile(original).tracks) {
        for (const RPPAuxRecv& receive : track.receives) modes.push_back(receive.mode);
    }
    EXPECT_THAT(modes, testing::ElementsAre(1, 3, 0));
}

/// The clips of the track "Vox": "start-end from source in", and each crossfade "start+length".
std::vector<std::string> clipsAndCrossfades(const ZelSession& session) {
    std::vector<std::string> found;
    const auto vox = std::ranges::find(session.tracks, "Vox", &ZelTrack::name);
    if (vox == session.tracks.end()) return {"no Vox"};
    for (const ZelNestedClip& clip : vox->clips) {
        found.push_back(fmt::format("{}-{} from {}", clip.start, clip.end, clip.sourceIn));
        for (const ZelFade& fade : clip.fades) {
            if (fade.direction == fadeDirection::crossfade)
                found.push_back(fmt::format("{}+{}", fade.start, fade.duration));
        }
    }
    return found;
}

// REAPER has two overlapping items where Pro Tools has a cut inside a crossfade; the item notes where the cut was.
// A session has three pan depths and a project a pan law of any gain; each of REAPER's laws at 0, -4.5 and -6 dB
// and each depth comes back as it was.
TEST(RoundTrip, APanLawAndAPanDepthComeBackAsTheyWere) {
    for (const double depth : {-3.0, -4.5, -6.0}) {
        RPPPreflightReport report;
        const ZelFlatSession session{{.panDepthDB = depth}};
        const RPPProject project = parse(RppComposer(session, {}).convert());
        EXPECT_EQ(map::makeSession(project, std::nullopt, {}, report).panDepthDB, depth);
    }
    for (const double law : {1.0, 0.5956621435290105, 0.5011872336272722}) {
        RPPProject project;
        project.panLaw = law;
        EXPECT_NEAR(throughInterchangeFile(project).panLaw, law, 1e-9);
    }
}

TEST(RoundTrip, ACrossfadeKeepsItsCutThroughAProjectAndItsInterchangeFile) {
    ZelTrack track = makeTrack("Vox");
    track.clips = {makeClip("a.wav", 0), makeClip("a.wav", 1)};
    track.clips[1].sourceIn = 96000;
    const ZelFade crossfade{.direction = fadeDirection::crossfade, .start = 47000, .duration = 1500};
    for (ZelNestedClip& clip : track.clips) clip.fades = {crossfade};
    const Written written(ZelSession{.tracks = {track}});
    EXPECT_THAT(written.lines({"POSITION", "LENGTH", "SOFFS", "QUORVEL_CROSSFADE_CUT"}),
                ElementsAre("POSITION 0", "LENGTH 1.0104166666666667", "SOFFS 0", "POSITION 0.9791666666666666",
                            "LENGTH 1.0208333333333333", "SOFFS 1.9791666666666667",
                            "QUORVEL_CROSSFADE_CUT 0.020833333333333332"));

    const RPPProject project = parse(written.text);
    RPPPreflightReport report;
    const ZelSession mapped = map::makeSession(project, std::nullopt, {}, report);
    EXPECT_THAT(clipsAndCrossfades(mapped), ElementsAre("0-48000 from 0", "47000+1500", "48000-96000 from 96000"));
    // Without the note they overlap, as REAPER has them.
    const RPPProject bare = parse(replacingAll(written.text, "QUORVEL_CROSSFADE_CUT", "OTHER"));
    EXPECT_THAT(clipsAndCrossfades(map::makeSession(bare, std::nullopt, {}, report)),
                ElementsAre("0-48500 from 0", "47000+1500", "47000-96000 from 95000"));
    // The form that the writer reads has it on both clips, as the Pro Tools reader gives it.
    EXPECT_THAT(clipsAndCrossfades(inFlatForm(mapped)),
                ElementsAre("0-48000 from 0", "47000+1500", "48000-96000 from 96000", "47000+1500"));
}

/// Each track as "name kind level pan": its level in dB, and where its sides stand.
std::vector<std::string> kindsAndMix(const ZelSession& session) {
    return mapped(session.tracks, [](const ZelTrack& track) {
        const double level =
            track.extras->volume && !track.extras->volume->empty() ? track.extras->volume->front().dB : 0;
        return fmt::format("{} {} {:.1f} {}/{}", track.name, track.kindText(), level,
                           track.commonExtras->panStaticL.value_or(0), track.commonExtras->panStaticR.value_or(0));
    });
}

// REAPER cannot load the instrument of a Pro Tools session, so the track notes that it was an instrument.
TEST(RoundTrip, AnInstrumentComesBackAsOneWithItsMixThoughItsPlugInStaysBehind) {
    ZelTrack keys = makeTrack("Keys", ptTrackType::instrument, "stereo");
    keys.extras.edit().volume = {{VolumePoint{.dB = -6}}};
    keys.extras.edit().pan = {{PanPoint{.pan = -50}}};
    keys.extras.edit().panR = {{PanPoint{.pan = 30}}};
    keys.clips = {
        {.end = 48000, .extras = ZelClipExtras{.midiNotes = {{{0, 60, 960000, 100}}}, .midiLengthTicks = 1920000}}};
    ZelTrack notes = makeTrack("Notes", ptTrackType::midi);
    notes.clips = keys.clips;
    const Written written(ZelSession{.tracks = {keys, makeTrack("Empty", ptTrackType::instrument, "stereo"), notes}});
    EXPECT_THAT(written.lines({"QUORVEL_INSTRUMENT"}), ElementsAre("QUORVEL_INSTRUMENT 1", "QUORVEL_INSTRUMENT 1"));

    RPPPreflightReport report;
    const std::string master = "MASTER routing_folder 0.0 0/0";
    EXPECT_THAT(kindsAndMix(map::makeSession(parse(written.text), std::nullopt, {}, report)),
                ElementsAre(master, "Keys Instrument -6.0 -50/30", "Empty Instrument 0.0 0/0", "Notes MIDI 0.0 0/0"));
    // Without the note, as REAPER would have made them, neither holds an instrument.
    const RPPProject bare = parse(replacingAll(written.text, "QUORVEL_INSTRUMENT", "OTHER"));
    EXPECT_THAT(kindsAndMix(map::makeSession(bare, std::nullopt, {}, report)),
                ElementsAre(master, "Keys MIDI 0.0 0/0", "Empty audio 0.0 0/0", "Notes MIDI 0.0 0/0"));
}

// REAPER has no inactive tracks, which it mutes, and no aux tracks but those that are fed; notes keep what they were.
TEST(RoundTrip, AnInactiveTrackAndAnAuxThatNothingFeedsComeBackAsTheyWere) {
    ZelTrack quiet = makeTrack("Quiet", ptTrackType::audio);
    quiet.active = false;
    ZelTrack muted = makeTrack("Muted", ptTrackType::audio);
    muted.active = false;
    muted.extras.edit().mute = {{MutePoint{.muted = true}}};
    const Written written(ZelSession{
        .tracks = {quiet, muted, makeTrack("Live", ptTrackType::audio), makeTrack("Click", ptTrackType::aux)}});
    EXPECT_THAT(written.lines({"MUTESOLO", "QUORVEL_INACTIVE", "QUORVEL_AUX"}),
                ElementsAre("MUTESOLO 1 0 0", "QUORVEL_INACTIVE 0", "MUTESOLO 1 0 0", "QUORVEL_INACTIVE 1",
                            "MUTESOLO 0 0 0", "MUTESOLO 0 0 0", "QUORVEL_AUX 1"));

    // Each track as "name kind active muted".
    const auto states = [](const std::string& text) {
        RPPPreflightReport report;
        return mapped(map::makeSession(parse(text), std::nullopt, {}, report).tracks, [](const ZelTrack& track) {
            const bool muted =
                track.extras->mute && track.extras->mute->size() == 1 && track.extras->mute->front().muted;
            return fmt::format("{} {} {} {}", track.name, track.kindText(), track.active, muted);
        });
    };
    EXPECT_THAT(states(written.text),
                ElementsAre("MASTER routing_folder true false", "Quiet audio false false", "Muted audio false true",
                            "Live audio true false", "Click aux true false"));
    // Without the notes, as REAPER plays them.
    const std::string bare = replacingAll(replacingAll(written.text, "QUORVEL_INACTIVE", "OTHER"), "QUORVEL_AUX", "X");
    EXPECT_THAT(states(bare), ElementsAre("MASTER routing_folder true false", "Quiet audio true true",
                                          "Muted audio true true", "Live audio true false", "Click audio true false"));
}

// A mute lane that plays would unmute an inactive track wherever the lane does, so it is written switched off, and
// comes back on a track that the note names inactive; on any other track a switched-off envelope plays nothing.
TEST(RoundTrip, TheMuteLaneOfAnInactiveTrackDoesNotUnmuteItAndComesBack) {
    const std::vector<MutePoint> lane{{0, true}, {48000, false}, {96000, true}};
    ZelTrack inactive = makeTrack("Inactive");
    inactive.active = false;
    inactive.extras.edit().mute = lane;
    ZelTrack live = makeTrack("Live");
    live.extras.edit().mute = lane;
    const Written written(ZelSession{.tracks = {inactive, live}});
    EXPECT_THAT(written.lines({"NAME", "MUTESOLO", "ACT"}),
                ElementsAre("NAME Inactive", "MUTESOLO 1 0 0", "ACT 0 -1", "NAME Live", "MUTESOLO 0 0 0", "ACT 1 -1"));

    RPPPreflightReport report;
    const ZelSession back = map::makeSession(parse(written.text), std::nullopt, {}, report);
    ASSERT_EQ(back.tracks.size(), 3U);
    EXPECT_FALSE(back.tracks[1].active);
    EXPECT_EQ(back.tracks[1].extras->mute, lane);
    EXPECT_TRUE(back.tracks[2].active);
    EXPECT_EQ(back.tracks[2].extras->mute, lane);
    // Without the note, as REAPER plays it: muted throughout.
    const ZelSession bare =
        map::makeSession(parse(replacingAll(written.text, "QUORVEL_INACTIVE", "OTHER")), std::nullopt, {}, report);
    EXPECT_TRUE(bare.tracks[1].active);
    EXPECT_EQ(bare.tracks[1].extras->mute, (std::vector<MutePoint>{{.muted = true}}));
}

// REAPER's master has a level but no name, and a track with receives is taken for an aux; private marks keep both.
TEST(RoundTrip, AMasterFaderAndAnAudioTrackThatRecordsABusComeBackThroughAProject) {
    const auto track = [](std::string name, const char* type, std::optional<std::string> output,
                          std::optional<std::string> input = {}) {
        ZelTrack made = makeTrack(std::move(name), type);
        made.commonExtras.edit().output = std::move(output);
        made.commonExtras.edit().input = std::move(input);
        return made;
    };
    // X has two receivers, which hear it through receives; Y has one, which becomes the folder of what feeds it.
    ZelSession session{
        .buses = {{.name = "Main", .isPhysicalOutput = true, .isDefaultMonitor = true}, {.name = "X"}, {.name = "Y"}},
        .tracks = {track("a", ptTrackType::audio, "X"), track("Verb", ptTrackType::aux, "Main", "X"),
                   track("Print", ptTrackType::audio, "Main", "X"), track("Fader", ptTrackType::master, "Main"),
                   track("Cue", ptTrackType::master, "X"), track("b", ptTrackType::audio, "Y"),
                   track("Stem", ptTrackType::audio, "Main", "Y")},
        .hasRoutingData = true};
    session.tracks[2].clips = {makeClip("p.wav")};
    session.tracks[3].extras.edit().volume = {{{0, -0.9}}};
    session.tracks[6].clips = {makeClip("s.wav")};
    const Written written(session);
    EXPECT_THAT(written.lines({"MASTER_VOLUME", "QUORVEL_MASTER_FADER", "TRACKID", "ISBUS", "QUORVEL_BUS_INPUT"}),
                ElementsAre("MASTER_VOLUME 0.9015711376059569 0 -1 -1 1", "QUORVEL_MASTER_FADER Fader", "TRACKID",
                            "TRACKID", "QUORVEL_BUS_INPUT 1", "TRACKID", "TRACKID", "ISBUS 1 1", "QUORVEL_BUS_INPUT 1",
                            "TRACKID", "ISBUS 2 -1"));

    // Each track as "name kind input>output clips level".
    const auto tracksOf = [](const std::string& text) {
        RPPPreflightReport report;
        const ZelSession made = map::makeSession(parse(text), std::nullopt, {}, report);
        return mapped(made.tracks, [](const ZelTrack& track) {
            const VolumePoint* level =
                track.extras->volume && !track.extras->volume->empty() ? &track.extras->volume->front() : nullptr;
            return fmt::format("{} {} {}>{} {} {}", track.name, track.kindText(),
                               track.commonExtras->input.value_or(""), track.commonExtras->output.value_or(""),
                               track.clips.size(), level ? fmt::format("{}", level->dB) : "");
        });
    };
    EXPECT_THAT(tracksOf(written.text),
                ElementsAre("Fader routing_folder MASTER Bus>CR 0 -0.9", "Verb aux Verb Bus>MASTER Bus 0 ",
                            "Print audio Print Bus>MASTER Bus 1 ", "a audio > 0 ", "Stem audio Stem Bus>MASTER Bus 1 ",
                            "b audio >Stem Bus 0 "));
    // Without the marks the master is the mapping's own, at the master's level, and each track that records a bus
    // becomes an aux or a routing folder with a sibling for its clips.
    const std::string bare =
        replacingAll(replacingAll(written.text, "QUORVEL_MASTER_FADER", "OTHER"), "QUORVEL_BUS_INPUT", "OTHER");
    EXPECT_THAT(tracksOf(bare),
                ElementsAre("MASTER routing_folder MASTER Bus>CR 0 -0.9", "Verb aux Verb Bus>MASTER Bus 0 ",
                            "Print_Audio audio >MASTER Bus 1 ", "Print aux Print Bus>MASTER Bus 0 ", "a audio > 0 ",
                            "Stem_Audio audio >MASTER Bus 1 ", "Stem routing_folder Stem Bus>MASTER Bus 0 ",
                            "b audio >Stem Bus 0 "));

    // The fader's automation is the master's, and then the folder's.
    session.tracks[3].extras.edit().volume = {{{0, -0.9}, {48000, -6}}};
    const Written automated(session);
    EXPECT_THAT(automated.lines({"MASTER_VOLUME", "PT"}),
                ElementsAre("MASTER_VOLUME 1 0 -1 -1 1", "PT 0 0.9015711376059569 0 0 0 0 0",
                            "PT 1 0.5011872336272722 0 0 0 0 0"));
    RPPPreflightReport report;
    const ZelSession back = map::makeSession(parse(automated.text), std::nullopt, {}, report);
    EXPECT_THAT(back.tracks.front().extras->volume,
                testing::Optional(ElementsAre(VolumePoint{0, -0.9}, VolumePoint{48000, -6})));
}

TEST(Corpus, EveryProjectComesBackThroughItsInterchangeFileWithEveryItemInPlace) {
    SKIP_WITHOUT_CORPUS();
    const LogCapture quiet;
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const RPPProject original = parse(readTextFile(path));
        RPPPreflightReport report;
        const std::string stored = ZelSerialization::encode(map::makeSession(original, parentPath(path), {}, report));
        const ZelFlatSession session = inFlatForm(ZelSerialization::decode(stored).session);
        const RPPProject written = parse(RppComposer(session, {}).convert());

        EXPECT_EQ(written.sampleRate, session.sampleRate) << path;
        // The master plays on its own outputs, not through a folder that holds every track.
        EXPECT_EQ(namedMaster(written), namedMaster(original)) << path;
        if (!session.hardwarePaths.empty()) {
            EXPECT_EQ(destinations(written.masterHardwareOutputs), destinations(original.masterHardwareOutputs))
                << path;
        }
        auto found = placedItems(written, session.sampleRate);
        for (const auto& item : placedItems(original, session.sampleRate)) {
            EXPECT_TRUE(found.extract(item)) << path << ": " << item.second << " at " << item.first;
        }
    }
}

}  // namespace
}  // namespace quorvel::rpp::write
