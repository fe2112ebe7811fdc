// A session that Pro Tools saved, converted with stand-ins for its media.

#include "convert/to_reaper.hpp"

#include <sys/resource.h>

#include <csignal>

#include "convert/session_files.hpp"
#include "model/flat_session.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/read/import.hpp"
#include "rpp/read/media_path.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/stand_ins.hpp"

namespace quorvel {
namespace {

// The session is copied to a temporary folder and converted there, so its media is looked for
// beside the copy and the corpus stays untouched. What is checked is the project read back from
// disk, then the counts that the conversion gave with its result.
TEST(PTXToReaper, TheFilmSessionKeepsItsFoldersSendsFadesAndMarkersAndEveryItemHasItsFile) {
    SKIP_WITHOUT_CORPUS();
    const std::string original = test::corpusPath("ptx/v2021.3-film.ptx");
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "film.ptx", readFile(original));
    test::writeShortStandIns(ptx::read::importPTXSession(original), folder.path());

    RPPJob job{.input = folder / "film.ptx", .output = folder / "film.rpp"};
    job.options = commandLineOptions(Settings());
    RPPResult result;
    {
        // The capture lasts for the conversion alone, which is why the result is declared outside
        // this block.
        const LogCapture quiet;
        result = convertPTXToRPP(job);
    }
    const rpp::read::RPPProject project = readProject(job.output);

    EXPECT_EQ(project.tracks.size(), 54);
    EXPECT_EQ(project.markers.size(), 5);
    size_t folders = 0;
    size_t receives = 0;
    size_t fades = 0;
    size_t items = 0;
    for (const rpp::read::RPPTrack& track : project.tracks) {
        // A comparison adds 0 or 1, so this counts the tracks that open a folder.
        folders += track.folderState == rpp::read::folderStates::opens;
        receives += track.receives.size();
        for (const rpp::read::RPPItem& item : track.items) {
            ++items;
            // Each end counts by itself: an item that fades in and out adds 2, and a fade of
            // length 0 adds nothing.
            fades += (item.fadeIn.length > 0) + (item.fadeOut.length > 0);
            // An item may name its file relative to the project, so the path is resolved from the
            // project's folder before it is looked up.
            EXPECT_TRUE(fileExists(rpp::read::resolveMediaPath(item.file, folderOf(job.output)))) << item.file;
        }
    }
    // These lower bounds keep the checks from passing on an empty project. Items and fades are
    // then compared exactly with the result.
    EXPECT_GT(folders, 0);
    EXPECT_GT(receives, 0);
    EXPECT_GT(fades, 0);
    EXPECT_GT(items, 0);
    // The counts are those of the project: one item for the clips of all a clip's channels, and the one envelope.
    EXPECT_EQ(result.itemCount, items);
    EXPECT_EQ(result.fadeCount, fades);
    size_t clips = 0;
    // The session has a clip for each channel where the project has one item for them all.
    // Strictly fewer items than clips therefore shows that channels were joined.
    for (const ZelTrack& track : ptx::read::importPTXSession(original).tracks) clips += track.clips.size();
    EXPECT_LT(result.itemCount, clips);
    EXPECT_EQ(result.automationLaneCount, 1);
}

// The text is written by hand to hold near misses: a name that looks like a block, a lane without
// points, and points in blocks other than a track's own lanes.
TEST(PTXToReaper, TheWrittenCountsAreOfItemsAndLanesThatHoldPoints) {
    RPPResult result;
    countWritten(R"(<REAPER_PROJECT 0.1 "7.0"
  <TEMPOENVEX
    PT 0 120 1
  >
  <TRACK
    NAME "<ITEM"
    <ITEM
      FADEIN 1 0.01 0 1 0 0 0
      FADEOUT 1 0 0 1 0 0 0
      <SOURCE WAVE
        FILE "a.wav"
      >
      <VOLENV
        PT 0 1 0
      >
    >
    <ITEM
      FADEOUT 5 0.25 0 1 0 -0.5 -1
    >
    <VOLENV2
      ACT 1 -1
      PT 0 1 0
      PT 1 0.5 0
    >
    <PANENV2
      ACT 1 -1
    >
    <MUTEENV
      PT 0 1 1
    >
    <FXCHAIN
      <PARMENV 1 0 1 0.5
        PT 0 0.5 0
      >
    >
  >
>
)",
                 result);
    // The track's quoted name, "<ITEM", is not taken for a block, so the two real items are all
    // that count.
    EXPECT_EQ(result.itemCount, 2);
    // Five blocks hold PT lines: the tempo map, the envelope inside an item, VOLENV2, MUTEENV and
    // PARMENV. Three are counted, so points alone do not make a lane count; PANENV2 has none.
    EXPECT_EQ(result.automationLaneCount, 3);
}

/// Converts a corpus session with stand-ins for its media; returns the project and what the conversion warned of.
std::pair<rpp::read::RPPProject, std::vector<std::string>> convertCorpusSession(const std::string& name,
                                                                                const TemporaryDirectory& folder) {
    const std::string original = test::corpusPath("ptx/" + name);
    writeFileAtomically(folder / name, readFile(original));
    test::writeShortStandIns(ptx::read::importPTXSession(original), folder.path());
    RPPJob job{.input = folder / name, .output = folder / "project.rpp"};
    job.options = commandLineOptions(Settings());
    const LogCapture quiet;
    // Not const, so that the warnings can be moved out of it below.
    RPPResult result = convertPTXToRPP(job);
    // The project is read from the file just written, so callers test what reached the disk and
    // not what the conversion held in memory.
    return {readProject(job.output), std::move(result.warnings)};
}

// Labels of cues and notes of spotting lie in clip groups that hold no audio, which no item can stand for.
TEST(PTXToReaper, EachClipGroupThatHoldsNoAudioIsNamedInTheReport) {
    SKIP_WITHOUT_CORPUS();
    // The clips that Pro Tools' own text export lists, by track, all of them such groups.
    std::vector<std::string> listed;
    // Carried from line to line: the export names a track once, and the clip rows after it belong
    // to that track until the next name.
    std::string track;
    const Bytes export_ = readFile(test::corpusPath("ptx/v2019.6-groups.export.txt"));
    for (const std::string_view line : splitLines(asText(export_))) {
        const std::vector<std::string_view> fields = split(line, '\t');
        if (line.starts_with("TRACK NAME:") && fields.size() > 1) track = fields[1];
        // The marker list comes after the tracks, and its rows are also numbered and parted by
        // tabs. Reading on would take its first row for a clip of the last track.
        if (line.starts_with("M A R K E R S")) break;
        // The first column is the channel, so a clip of several channels is listed once, by its
        // first. The space after the 1 keeps channels 10 and up out.
        if (fields.size() > 3 && fields[0].starts_with("1 ")) {
            listed.push_back(fmt::format("'{}': clip group '{}'", track, trimmed(fields[2])));
        }
    }
    // Without this, an export that was read as empty would agree with a report that names nothing.
    ASSERT_EQ(listed.size(), 16);

    const TemporaryDirectory folder;
    const auto [project, warnings] = convertCorpusSession("v2019.6-groups.ptx", folder);
    std::vector<std::string> named;
    for (const std::string& warning : warnings) {
        // The warning is cut before its position, which leaves the form built above: the track in
        // quotes, then the clip group in quotes.
        if (warning.find("holds no audio") != std::string::npos)
            named.push_back(warning.substr(0, warning.find(" at ")));
    }
    // Vectors compare in order and with repeats, so the report must name the groups in the order
    // of the export, and one used twice must be named twice.
    EXPECT_EQ(named, listed);
}

TEST(PTXToReaper, EachLaneOfAlternatePlaylistsHasOneName) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const auto [project, warnings] = convertCorpusSession("v2019.6-playlists.ptx", folder);
    size_t tracksWithLanes = 0;
    for (const rpp::read::RPPTrack& track : project.tracks) {
        // A track without lanes carries no count at all, and there is nothing to compare.
        if (!track.itemLaneCount) continue;
        ++tracksWithLanes;
        EXPECT_EQ(std::ssize(track.laneNames), *track.itemLaneCount) << track.name;
    }
    // Guards against a session in which no track got lanes, where the loop would check nothing.
    EXPECT_GT(tracksWithLanes, 0);
}

// A track whose output is a bus that no track takes as input and that no output plays, by a reader written apart,
// is silent in Pro Tools: it is silent in REAPER too, and named.
TEST(PTXToReaper, TracksOnABusThatNothingHearsHaveTheirMainSendOffAndAreNamed) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    size_t unheardTracks = 0;
    for (const char* name : {"v2019.6-playlists.ptx", "v2021.3-film.ptx", "v2020.9-song.ptx"}) {
        const Json mixer = test::outsideFacts(test::corpusPath(std::string("ptx/") + name))["mixer"];
        std::set<std::string> heard;
        for (const Json& bus : mixer["buses"]) {
            // A bus that is a physical output is heard whether or not a track takes it as input.
            if (bus["physical"] == true) heard.insert(bus["name"].get<std::string>());
        }
        std::map<std::string, std::string> parents;
        for (const Json& bus : mixer["buses"]) {
            if (bus["parent"].is_string()) parents[bus["name"].get<std::string>()] = bus["parent"].get<std::string>();
        }
        // A bus that is part of another is judged by its parent, so a track that listens to one
        // part makes the whole count as heard. This goes up one step only.
        const auto whole = [&](const std::string& bus) { return parents.contains(bus) ? parents[bus] : bus; };
        for (const Json& track : mixer["tracks"]) {
            // Inputs are gathered from all tracks before any output is judged, since the track
            // that takes a bus may be listed after the one that plays into it.
            if (track["input"].is_string()) heard.insert(whole(track["input"].get<std::string>()));
        }
        std::set<std::string> unheard;
        for (const Json& track : mixer["tracks"]) {
            // Other kinds of track, such as MIDI, are not expected in the report.
            const bool isAudio = track["kind"] == "Audio" || track["kind"] == "Aux";
            if (isAudio && track["output"].is_string() && !heard.contains(whole(track["output"].get<std::string>())))
                unheard.insert(track["name"].get<std::string>());
        }

        const TemporaryDirectory folder;
        const auto [project, warnings] = convertCorpusSession(name, folder);
        std::set<std::string> silent;
        for (const rpp::read::RPPTrack& track : project.tracks) {
            // Folder openers and tracks with receives are left out, so a track found here is a
            // plain one whose main send is off.
            if (track.mainSend.enabled == 0 && track.receives.empty() &&
                track.folderState != rpp::read::folderStates::opens)
                silent.insert(track.name.str());
        }
        std::set<std::string> named;
        for (const std::string& warning : warnings) {
            // The name lies between the opening quote and "' plays into". In "'Audio 2' plays
            // into" that text is found at 8, so 7 characters are taken from 1: "Audio 2".
            if (warning.find("', which no track takes as input and no output plays: it is silent") != std::string::npos)
                named.insert(warning.substr(1, warning.find("' plays into") - 1));
        }
        // The report must match exactly, while the silent tracks need only include the unheard
        // ones, as a main send can be off for other reasons.
        EXPECT_EQ(named, unheard) << name;
        for (const std::string& track : unheard) EXPECT_TRUE(silent.contains(track)) << name << ": " << track;
        unheardTracks += unheard.size();
    }
    EXPECT_EQ(unheardTracks, 2);  // "Earthworks" on "Bus 1-2" and the film's "Audio 2" on "mix bus".
}

// An instrument track without a plug-in is enough to make the writer warn. The session is built in
// memory, and the input path names a file that is never created.
TEST(PTXToReaper, WhatTheWriterWarnsOfComesBackWithTheResultAndNotInTheLog) {
    const TemporaryDirectory folder;
    ZelTrack keys{.fromOrderedTracks = true, .typeRaw = ptTrackType::instrument, .formatRaw = "stereo"};
    keys.name = "Keys";
    const LogCapture log;
    const RPPResult result =
        writeRPP(ZelFlatSession{{.tracks = {keys}}}, {.input = folder / "keys.ptx", .output = folder / "keys.rpp"});
    EXPECT_THAT(result.warnings,
                testing::ElementsAre(testing::StartsWith("'Keys': instrument track without a plug-in")));
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("WARNING")));
    EXPECT_TRUE(isRegularFile(folder / "keys.rpp"));
}

/// Tracks of many clips and a volume lane each, whose project is several megabytes.
ZelFlatSession largeSession(size_t trackCount, size_t clipsPerTrack) {
    ZelSession session;
    for (size_t t = 0; t < trackCount; ++t) {
        ZelTrack track{.fromOrderedTracks = true, .typeRaw = ptTrackType::audio, .formatRaw = "mono"};
        track.name = fmt::format("Track {}", t);
        for (size_t c = 0; c < clipsPerTrack; ++c) {
            const std::string file = fmt::format("take {} {}.wav", t, c);
            // Clips start 96000 apart and last 48000, so they never touch: the second runs from
            // 96000 to 144000. Each has a file name of its own.
            track.clips.push_back(
                {.name = file, .sourceFile = file, .start = int64_t(c) * 96000, .end = int64_t(c) * 96000 + 48000});
        }
        // Two points make this a lane that is counted, one to a track.
        track.extras.edit().volume = {{{.pos = 0, .dB = 0}, {.pos = 48000, .dB = -6}}};
        session.tracks.push_back(std::move(track));
    }
    return ZelFlatSession{session};
}

// A large project goes to its file in pieces as it is composed: what the file holds is whole, and the counts are of it.
TEST(PTXToReaper, ALargeProjectIsWrittenWholeAndCountedAcrossItsPieces) {
    const TemporaryDirectory folder;
    const ZelFlatSession session = largeSession(24, 800);
    RPPJob job{.input = folder / "large.ptx", .output = folder / "large.rpp"};
    const LogCapture quiet;
    const RPPResult result = writeRPP(session, job);

    const std::string text = readTextFile(job.output);
    // The text must pass 3 MiB, or the test would say little about a project written in pieces.
    // The next test relies on the same session being larger than its limit.
    ASSERT_GT(text.size(), size_t{3} << 20);
    EXPECT_TRUE(text.ends_with(">\n"));
    // The whole text is counted again in one go. An item or lane missed or counted twice where two
    // pieces meet would make the two results differ.
    RPPResult whole;
    countWritten(text, whole);
    EXPECT_EQ(result.itemCount, 24 * 800);
    EXPECT_EQ(whole.itemCount, result.itemCount);
    EXPECT_EQ(result.automationLaneCount, 24);
    EXPECT_EQ(whole.automationLaneCount, result.automationLaneCount);
    const rpp::read::RPPProject project = readProject(job.output);
    // Stops here on a wrong count, because back() on an empty list is undefined.
    ASSERT_EQ(project.tracks.size(), 24);
    EXPECT_EQ(project.tracks.back().items.size(), 800);
}

// A write that fails half way leaves neither the project nor its temporary file, and an older project stands.
TEST(PTXToReaper, AProjectThatCannotBeWrittenWholeLeavesTheOlderOne) {
    const TemporaryDirectory folder;
    RPPJob job{.input = folder / "large.ptx", .output = folder / "large.rpp"};
    constexpr std::string_view older = "<REAPER_PROJECT 0.1 \"7.0\" 1\n>\n";
    writeFileAtomically(job.output, older);
    // The system refuses to let a file grow past a limit of two megabytes.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard limit stays, since a process without privileges
    // could not raise it again afterwards.
    const rlimit lower{.rlim_cur = rlim_t{2} << 20, .rlim_max = limit.rlim_max};
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // an error instead, so this must come before the limit is set.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    const LogCapture quiet;
    // The macro catches the exception, so the limit and the signal handler are put back even
    // though the write fails. Until then the limit holds for each file this process writes.
    EXPECT_THROW(writeRPP(largeSession(24, 800), job), FileError);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Put back after the limit is raised, so that no write can meet the limit with the default
    // action in force.
    std::signal(SIGXFSZ, signal);

    EXPECT_EQ(readTextFile(job.output), older);
    // The listing would show a temporary file left behind. The input is not in it because the test
    // never creates one.
    EXPECT_THAT(listDirectory(folder.path()), testing::ElementsAre("large.rpp"));
}

}  // namespace
}  // namespace quorvel
