#include <cmath>
#include <set>

#include "mapped_project.hpp"
#include "model/bridge.hpp"
#include "model/zel/zel_serialization.hpp"
#include "rpp/map/clips.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

using namespace testing;

ZelSession storedAndRead(const ZelSession& session) {
    return ZelSerialization::decode(ZelSerialization::encode(session)).session;
}

TEST(Rulers, APlainTempoLineIsATempoMap) {
    const MappedProject project("TEMPO 90 3 4;PROJOFFS -3600;TIMEMODE 5 3");
    EXPECT_THAT(project.session.tempoMap, ElementsAre(ZelTempoPoint{0, 90}));
    EXPECT_THAT(project.session.meterMap, ElementsAre(ZelMeterPoint{0, 1, 3, 4}));
    EXPECT_EQ(project.session.startTcSeconds, 82800);
    EXPECT_EQ(project.report.frameRateName, "29.97drop");
    EXPECT_THAT(project.entries("Session start timecode"),
                ElementsAre(HasSubstr("-3600s (negative) — Pro Tools session start set to 23:00:00")));
}

TEST(Rulers, MetersAndMarkersFollowTheTempoMap) {
    const MappedProject project(
        "TEMPO 120 2 4;TIMELOCKMODE 1;RULERLANE 2 0 0 0 0;<TEMPOENVEX;PT 0 120;PT 2 60 1 262147;PT 3 nan;PT 5 60;>;"
        "MARKER 7 3 '' 0 65536 1;MARKER 8 3 Timed 0 0 2;MARKER 1 0 Verse 1;MARKER 1 9 '' 1;MARKER 9 inf Far;"
        "MARKER 4 5 '' 1;MARKER 4 6 '' 1;MARKER 5 xyz Lost 0;MARKER x1 2 Unnumbered 0;MARKER x2 2 '' 0");
    EXPECT_THAT(project.session.tempoMap,
                ElementsAre(ZelTempoPoint{0, 120}, ZelTempoPoint{3840000, 60, true}, ZelTempoPoint{6720000, 60}));
    EXPECT_THAT(project.session.meterMap, ElementsAre(ZelMeterPoint{0, 1, 2, 4}, ZelMeterPoint{3840000, 3, 3, 4}));
    EXPECT_THAT(project.session.markers, ElementsAre(ZelMarker{"Marker 7", 144000, RGB{1, 0, 0}, 7, 4800000},
                                                     ZelMarker{"Timed", 144000, {}, 8}));
    // Each region once, with a name or without.
    EXPECT_THAT(project.entries("Region skipped"),
                ElementsAre(HasSubstr("Region 'Verse' (id 1)"), HasSubstr("Region (id 4)")));
    // One whose number or position does not read is named as left out, beside the line that names the value.
    EXPECT_THAT(project.entries("Marker skipped"),
                ElementsAre(HasSubstr("Marker 'Far' (id 9) — its position is out of range"),
                            HasSubstr("Marker 'Lost' (id 5) — its position does not read, so it is left out"),
                            HasSubstr("Marker 'Unnumbered' — its number does not read, so it is left out"),
                            HasSubstr("Marker — its number does not read, so it is left out")));
}

// Bar 1 lies at the first change; a signature repeated off the grid of the one before it starts a bar of its own.
TEST(Rulers, EveryTimeSignatureIsAMeterEventAtItsBar) {
    const MappedProject project(
        "TEMPO 120 3 4;<TEMPOENVEX;PT 0.5 120 1 262147;PT 2 120 1 262147;PT 4 120 1 262147;PT 5 90;>;");
    EXPECT_EQ(project.session.tickOriginSample, 24000);
    EXPECT_THAT(
        project.entries("Bar numbers"),
        ElementsAre(HasSubstr("at 0.500 s, starts REAPER's bar 2, and the session numbers its bars from there: "
                              "REAPER's bar 2 is the session's bar 1, and every later bar is numbered 1 lower")));
    EXPECT_THAT(project.session.tempoMap, ElementsAre(ZelTempoPoint{0, 120, true}, ZelTempoPoint{2880000, 120, true},
                                                      ZelTempoPoint{6720000, 120, true}, ZelTempoPoint{8640000, 90}));
    EXPECT_THAT(project.session.meterMap, ElementsAre(ZelMeterPoint{0, 1, 3, 4}, ZelMeterPoint{2880000, 2, 3, 4},
                                                      ZelMeterPoint{6720000, 4, 3, 4}));

    // On a bar line of the project's own grid, or without a time signature, the first change leaves bar 1 at the start.
    const struct {
        std::string first;
        int64_t tick;
        size_t meters;
    } cases[] = {{"PT 10 90 0 262147", 19200000, 2}, {"PT 10.25 90 0", 19680000, 1}};
    for (const auto& [first, tick, meters] : cases) {
        const MappedProject later("TEMPO 120 4 4;<TEMPOENVEX;" + first + ";>;");
        EXPECT_EQ(later.session.tickOriginSample, 0) << first;
        EXPECT_THAT(later.entries("Bar numbers"), IsEmpty()) << first;
        EXPECT_THAT(later.session.tempoMap, ElementsAre(ZelTempoPoint{0, 120}, ZelTempoPoint{tick, 90})) << first;
        EXPECT_EQ(later.session.meterMap.size(), meters) << first;
    }
}

// REAPER ramps a gradual change (shape 0) on a straight line in time, where a session holds each tempo to the next: the
// steps that stand for it put every beat where REAPER plays it, and the beats after it too.
TEST(Rulers, AGradualTempoChangeIsWrittenAsStepsThatKeepEveryBeat) {
    const MappedProject project("TEMPO 120 4 4;<TEMPOENVEX;PT 0 120 1;PT 2 120 0;PT 6 60 1;PT 9 90 0;>;");
    const TempoTimeline timeline(project.session.tempoMap, 48000, project.session.tickOriginSample);
    const auto timeOfBeat = [&](int64_t beat) { return timeline.ticksToSeconds(beat * ticksPerQuarterNote); };
    EXPECT_EQ(project.session.tempoMap.size(), 9U);
    EXPECT_NEAR(timeOfBeat(5), 2.51669, 1e-5);
    for (int64_t beat = 4; beat <= 10; ++beat) {
        // From 2 s, 2 beats a second at first, 1 beat a second less every 4 seconds.
        const double t = timeOfBeat(beat) - 2;
        EXPECT_NEAR(2 * t - t * t / 8, static_cast<double>(beat - 4), 1e-9) << beat;
    }
    EXPECT_NEAR(timeOfBeat(11), 7, 1e-9);
    EXPECT_NEAR(timeOfBeat(13), 9, 1e-9);
    EXPECT_NEAR(timeOfBeat(14), 9 + 60.0 / 90, 1e-9);
    EXPECT_THAT(project.entries("Tempo ramp"),
                ElementsAre("[Tempo ramp] @ 00:00:02: Gradual tempo change from 120 BPM at 2.000s to 60 BPM at "
                            "6.000s written as 6 tempo steps — Pro Tools holds each tempo to the next; every beat "
                            "lands where REAPER plays it"));
}

TEST(Mapping, AbsurdNumbersAnywhereStillGiveASessionThatCanBeStored) {
    const std::string lines =
        "VOLPAN # # #;PANMODE 5;WIDTH #;ITEMLANES #;FREEMODE 2;LANENAME a b;BEAT 1;MAINSEND 1 #;"
        "HWOUT # # # # # # #;AUXRECV 0 # # # # # # # #;<AUXPANENV;PT 0 -1;PT # #;>;"
        "<PANENV2;PT 0 0;PT 1 #;>;<FXCHAIN;<JS a;>;WET #;<JS reasurround;>;<PARMENV 7;PT 0 #;>;>;";
    const std::string items = itemText("a.wav", "FADEIN # # 0 0 0 #;YPOS # 1;CHANMODE #;COMP 0 #;TAKE;SOFFS #;" +
                                                    sourceText("b.wav") + "<VOLENV;PT # #;>") +
                              itemText("a.wav", "POSITION #;LENGTH #;VOLPAN # #");
    const std::string text =
        "TEMPO # # #;PROJOFFS #;MASTER_NCH #;MARKER # # a;<TEMPOENVEX;PT 0 120;PT # 9 0 #;PT 1 #;>;" +
        trackText("F", "ISBUS 1;NCHAN #") + trackText("A", lines + items + "ISBUS 2 #") +
        trackText("M", midiItemText("HASDATA 1 #;E # 90 3c 60;E # 80 3c 00", "SOFFS 0 #"));
    for (const std::string number :
         {"nan", "inf", "-inf", "1e300", "0", "9223372036854775807", "-9223372036854775808"}) {
        for (const std::string rate : {"", "SAMPLERATE #;"}) {
            const auto mapped = [&] { storedAndRead(MappedProject(replacingAll(rate + text, "#", number)).session); };
            // A sample rate or a time signature that no session holds is refused, as on every road to either writer.
            if (number == "9223372036854775807") {
                EXPECT_THROW(mapped(), Error) << rate;
            } else {
                EXPECT_NO_THROW(mapped()) << number;
            }
        }
    }
}

/// Projects in which later passes of the mapping look back at tracks already mapped: MIDI pooled on a track between
/// two that play it, a folder and an aux that hold clips, takes, fixed lanes, split-mono halves, a hidden track,
/// sends, hardware outputs and markers; and every project of the corpus.
std::vector<std::string> projectsMappedInPasses() {
    const std::string pooled = "HASDATA 1 480 QN;POOLEDEVTS {P};E 0 90 3c 60;E 960 80 3c 00";
    const std::string mix = "SHOWINMIX 0 0 0 0;" + itemText("h.wav");
    std::vector<std::string> projects = {
        trackText("Before", midiItemText("POOLEDEVTS {P}", "POSITION 1;LENGTH 0.5;SOFFS 0.5 1")) +
            trackText("Keys", midiItemText(pooled)) + trackText("After", midiItemText("POOLEDEVTS {P}", "POSITION 3")),
        "MARKER 1 2 Verse 0;MASTERHWOUT 0 0 1 0 0 0 0;" + trackText("F", "ISBUS 1 1;" + itemText("f.wav")) +
            trackText("A", "HWOUT 2 0 1 0 0 0 0;" + itemText("a.wav", "TAKE;" + sourceText("b.wav"))) +
            trackText("L", "FREEMODE 2;LANENAME 1 2;" + itemText("l.wav", "YPOS 0.5 0.5") + itemText("m.wav")) +
            trackText("S", itemText("s.L.wav", "VOLPAN 1 -1") + itemText("s.R.wav", "VOLPAN 1 1")) +
            trackText("H", mix) +
            trackText("X", "ISBUS 2 -1;AUXRECV 1 0 1 0 0 0 0 0 0 -1:U 0 -1 '';" + itemText("x.wav")),
    };
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        projects.push_back(readTextFile(path));
    }
    return projects;
}

RPPProject parseBody(const std::string& body) {
    return parse(contains(body, "<REAPER_PROJECT") ? body : replacingAll("<REAPER_PROJECT;" + body, ";", "\n"));
}

std::vector<std::string> descriptions(const RPPPreflightReport& report) {
    return mapped(report.entries, [](const RPPPreflightReport::Entry& entry) { return entry.description(); });
}

// The road that owns a project gives up each track's items once it has mapped them; nothing may map otherwise for it.
TEST(Mapping, AProjectGivenUpAsItIsMappedMapsAsOneThatIsKept) {
    for (const std::string& body : projectsMappedInPasses()) {
        for (const TrackDataOptions& options : {TrackDataOptions{}, TrackDataOptions{.skipHiddenTracks = true}}) {
            const RPPProject kept = parseBody(body);
            RPPPreflightReport keptReport;
            const ZelPooledSession fromKept = makeSession(kept, std::nullopt, options, keptReport);
            RPPProject given = parseBody(body);
            RPPPreflightReport givenReport;
            const ZelPooledSession fromGiven = makeSession(std::move(given), std::nullopt, options, givenReport);
            EXPECT_EQ(fromGiven, fromKept) << body.substr(0, 80);
            EXPECT_EQ(descriptions(givenReport), descriptions(keptReport)) << body.substr(0, 80);
            EXPECT_EQ(givenReport.clipCount, keptReport.clipCount);
            EXPECT_TRUE(std::ranges::all_of(given.tracks, [](const RPPTrack& track) { return track.items.empty(); }));
        }
    }
}

// Tracks are mapped side by side, yet each takes what the tracks before it leave: a name that one of them took for a
// track of its own, a file's name in the pool that an earlier track gave another file, which decides whether two files
// are the sides of one split-mono pair, and the folder that an earlier track left open or could not open.
TEST(Mapping, EachTrackTakesTheNamesFilesAndFoldersThatTheTracksBeforeItLeave) {
    const std::string left = "VOLPAN 1 -1 1 -1 1;CHANMODE 3";
    const std::string right = "VOLPAN 1 1 1 -1 1;CHANMODE 3";
    const MappedProject project(
        trackText("X", "PANMODE 3;AUXRECV 0 0 1 0;" + itemText("a/take.wav")) +
        trackText("X_Audio", itemText("b/take.wav")) + trackText("C", itemText("a/take.wav")) +
        trackText("D", "NCHAN 2;" + itemText("c/Vox.L.wav", left)) +
        trackText("E", "NCHAN 2;" + itemText("d/Vox.L.wav", left) + itemText("d/Vox.R.wav", right)) +
        trackText("V", "ISBUS 1 1;" + itemText("v.mp4")) + trackText("In", "ISBUS 2 -1;" + itemText("i.wav")) + ">");
    const auto played = [](const ZelTrack& track) {
        return track.name + ":" +
               joined(mapped(track.clips, [](const ZelNestedClip& clip) { return *clip.sourceFile; }), ",");
    };
    EXPECT_THAT(mapped(project.session.tracks, played), ElementsAre("MASTER:", "X_Audio:take", "X:", "X_Audio.1:take.1",
                                                                    "C:take", "D:Vox.L", "E:Vox.R", "V:v.mp4", "In:i"));
    EXPECT_THAT(mapped(project.session.poolFiles, [](const ZelPoolFile& file) { return *file.name; }),
                ElementsAre("take", "take.1", "Vox.L", "Vox.L.1", "Vox.R", "v.mp4", "i"));
    EXPECT_THAT(project.track("MASTER").commonExtras->children,
                ElementsAre("X_Audio", "X", "X_Audio.1", "C", "D", "E", "In"));
    EXPECT_THAT(mapped(project.report.entries, [](const auto& entry) { return entry.category; }),
                ElementsAre("Aux with clips", "Name collision", "Item pan", "Item pan", "Item pan", "Hidden audio",
                            "Folder", "MASTER folder"));
}

// A damaged project may be one name of hundreds of megabytes. The track, the folder that lists it and the writer's plan
// share the project's text for it, so that it is held once, and the text lives as long as they do.
TEST(Mapping, ANameThatIsMostOfItsProjectIsHeldOnceByAllThatNameIt) {
    const std::string name(size_t{1} << 20, 'a');
    auto text = std::make_shared<const std::string>("<REAPER_PROJECT\n<TRACK\nNAME \"" + name + "\"\n>\n>\n");
    const auto isInText = [&text, &name](const SharedText& found) {
        return found == name && found.data() >= text->data() && found.data() < text->data() + text->size();
    };
    RPPProject project = parse(*text, text);
    ASSERT_EQ(project.tracks.size(), 1U);
    EXPECT_TRUE(isInText(project.tracks[0].name));
    RPPPreflightReport report;
    ZelPooledSession session = makeSession(std::move(project), std::nullopt, {}, report);
    const auto track = std::ranges::find(session.tracks, name, &ZelTrack::name);
    const auto folder = std::ranges::find(session.tracks, ZelTrackKind{ZelTrackKind::routingFolder}, &ZelTrack::kind);
    ASSERT_TRUE(track != session.tracks.end() && folder != session.tracks.end());
    EXPECT_TRUE(isInText(track->name));
    ASSERT_EQ(folder->commonExtras->children.size(), 1U);
    EXPECT_TRUE(isInText(folder->commonExtras->children.front()));
    const PTXSessionSpec spec = makePTXSessionSpec(std::move(session));
    EXPECT_TRUE(std::ranges::any_of(spec.tracks, [&](const PTXTrackSpec& made) { return isInText(made.name); }));
    EXPECT_GT(text.use_count(), 1);

    // A name that is not most of its text is a copy, so that it holds no large text alive.
    text = std::make_shared<const std::string>("<REAPER_PROJECT\n<TRACK\nNAME Vox\n>\n" + name + "\n>\n");
    project = parse(*text, text);
    EXPECT_EQ(project.tracks[0].name, "Vox");
    EXPECT_EQ(text.use_count(), 1);
}

TEST(Bridge, AHubGivenUpTrackByTrackGivesTheSpecOfOneThatIsKept) {
    for (const std::string& body : projectsMappedInPasses()) {
        RPPPreflightReport report;
        const ZelPooledSession kept = makeSession(parseBody(body), std::nullopt, {}, report);
        ZelPooledSession given = kept;
        EXPECT_EQ(makePTXSessionSpec(std::move(given)), makePTXSessionSpec(kept)) << body.substr(0, 80);
        EXPECT_THAT(given.tracks, IsEmpty());
    }
}

/// The start and file of every clip in the playlists of the audio and video tracks.
std::multiset<std::pair<int64_t, std::string>> placedClips(const ZelSession& session) {
    std::map<std::string, std::string> fileNames;
    for (const ZelPoolFile& file : session.poolFiles) fileNames[*file.name] = lastPathComponent(file.path);
    std::multiset<std::pair<int64_t, std::string>> placed;
    for (const ZelTrack& track : session.tracks) {
        if (track.kind != ZelTrackKind::audio && track.kind != ZelTrackKind::video) continue;
        for (const ZelNestedClip& clip : track.clips) placed.emplace(clip.start, fileNames.at(*clip.sourceFile));
        for (const ZelPlaylist& playlist : track.extras->playlists) {
            for (const ZelNestedClip& clip : playlist.clips) placed.emplace(clip.start, fileNames.at(*clip.sourceFile));
        }
    }
    return placed;
}

TEST(Corpus, EveryAudioItemIsAClipOnItsSampleOrIsNamedInTheReport) {
    SKIP_WITHOUT_CORPUS();
    size_t itemCount = 0;
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const RPPProject project = parse(readTextFile(path));
        RPPPreflightReport report;
        const ZelSession session = storedAndRead(makeSession(project, parentPath(path), {}, report));
        auto placed = placedClips(session);
        for (const RPPTrack& track : project.tracks) {
            for (const RPPItem& item : track.items) {
                if (item.file.empty()) continue;
                ++itemCount;
                const int64_t start = std::llround(item.position * static_cast<double>(session.sampleRate));
                if (placed.extract({start, lastPathComponent(item.file)})) continue;
                EXPECT_THAT(report.entries,
                            Contains(FieldsAre(_, "Item skipped", _, mediaBaseName(item), item.position, _, _)))
                    << path << ": " << item.file;
            }
        }
    }
    EXPECT_GT(itemCount, 100);
}

}  // namespace
}  // namespace quorvel::rpp::map
