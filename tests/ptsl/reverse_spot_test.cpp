#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <set>
#include <thread>

#include "fake_pro_tools.hpp"
#include "media/audio_info.hpp"
#include "piped_process.hpp"
#include "platform/atomic_file.hpp"
#include "platform/run_files.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/reaper_items.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

using ptsl::client::Command;
using test::FakeProTools;
using test::itemChunk;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// What a run printed, and the result object when there was one.
struct Printed {
    std::vector<std::string> lines;
    Json result;
};

Printed reverseSpotLines(const std::vector<std::string>& arguments) {
    LogCapture capture;
    reverseSpot(arguments);
    Printed printed;
    const std::string text = capture.text();
    for (const std::string_view line : splitSkippingEmpty(text, '\n')) {
        printed.lines.emplace_back(line);
        if (line.starts_with("REVERSE_SPOT_RESULT ")) printed.result = parseJson(line.substr(20));
    }
    return printed;
}

/// A session at 25 fps in `folder` with one track of `clips` clips, one a second, of a file in its "Audio Files".
std::string oneTrackSession(const std::string& folder, const std::string& track, const std::string& file, int clips) {
    const std::string audio = joinPath(joinPath(folder, "Audio Files"), file);
    test::writeWav(audio, {.frames = 4800});
    Json chunks = Json::array();
    for (int i = 0; i < clips; ++i) chunks.push_back(itemChunk(audio, i, 0.1));
    const std::string input = joinPath(folder, "build.json");
    writeFileAtomically(input,
                        jsonLine({{"frameRate", "25"}, {"tracks", {{{"targetName", track}, {"itemChunks", chunks}}}}}));
    const std::string session = joinPath(folder, "Reel.ptx");
    LogCapture quiet;
    spotBuild(input, session);
    return session;
}

/// A Pro Tools session at 25 fps that starts at 01:00:00:00, with a clip at 0 s and one at 10 s on each of two
/// tracks, one of whose names holds a comma; Pro Tools has both tracks selected.
class ReverseSpot : public ::testing::Test {
protected:
    ReverseSpot() {
        test::writeWav(folder / "Audio Files/a.wav", {.frames = 96000});
        test::writeWav(folder / "Audio Files/b.wav", {.frames = 96000});
        const std::string audio = folder / "Audio Files";
        const Json input = {
            {"frameRate", "25"},
            {"sessionStartFrames", 90000},
            {"tracks",
             {{{"targetName", "Dialog, main"},
               {"itemChunks", {itemChunk(joinPath(audio, "a.wav"), 0), itemChunk(joinPath(audio, "a.wav"), 10)}}},
              {{"targetName", " FX"},
               {"itemChunks", {itemChunk(joinPath(audio, "b.wav"), 0), itemChunk(joinPath(audio, "b.wav"), 10)}}}}}};
        writeFileAtomically(folder / "build.json", jsonLine(input));
        LogCapture quiet;
        spotBuild(folder / "build.json", session);

        proTools.replyWith(Command::sessionPathQuery, {{"session_path", {{"path", session}}}});
        proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog, main"}}, {{"name", " FX"}}}}});
        proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:09:00"}, {"out_time", "01:00:13:00"}});
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
        proTools.replyWith(Command::startTimeQuery, {{"session_start_time", "01:00:00:00"}});
        proTools.replyWith(Command::sessionNameQuery, {{"session_name", "Reel"}});
    }

    TemporaryDirectory folder;
    TemporaryDirectory temporary;
    test::ScopedVariable temporaryFolder{"TMPDIR", temporary.path()};
    std::string session = folder / "Reel.ptx";
    FakeProTools proTools;
};

TEST_F(ReverseSpot, WritesExactlyTheSelectedClipsOfASessionThatStartsLate) {
    const Printed printed = reverseSpotLines({"--reverse-spot"});
    ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
    EXPECT_EQ(printed.lines.front(), "Converting: Reel.ptx");
    EXPECT_EQ(printed.result["ok"], true);
    EXPECT_EQ(printed.result["trackCount"], 2);
    EXPECT_EQ(printed.result["itemCount"], 2) << "only the clips at 10 s lie in the selection";
    EXPECT_EQ(printed.result["selectedTracks"], Json({"Dialog, main", " FX"}));
    EXPECT_EQ(printed.result["sessionStartTC"], "01:00:00:00");
    EXPECT_EQ(printed.result["mode"], "sync");
    EXPECT_EQ(printed.result["ptSampleRate"], 48000);
    EXPECT_EQ(printed.result["ptFps"], 25);
    EXPECT_EQ(printed.result["fileCount"], 2);
    EXPECT_EQ(printed.result["missingFiles"], 0);
    const std::string rpp = printed.result["rpp"];
    EXPECT_EQ(rpp, joinPath(temporary / fmt::format("quorvel-{}", ::getuid()),
                            fmt::format("pt_reverse_spot-{}.rpp", ::getpid())));

    const std::string project = readTextFile(rpp);
    EXPECT_THAT(project, HasSubstr("NAME \"Dialog, main\""));
    EXPECT_THAT(project, HasSubstr("POSITION 10\n"));
    EXPECT_THAT(project, ::testing::Not(HasSubstr("POSITION 0\n")));
}

TEST_F(ReverseSpot, CopiesMediaIntoAProjectFolderThatDoesNotExistYet) {
    const std::string project = temporary / "new/project";
    const Printed printed = reverseSpotLines({"--reverse-spot", "--media", "copy", "--project-dir", project});
    ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
    EXPECT_EQ(printed.result["fileCount"], 2);
    EXPECT_EQ(printed.result["missingFiles"], 0);
    const std::string text = readTextFile(printed.result["rpp"]);
    EXPECT_THAT(text, HasSubstr("FILE Media/a.wav"));
    EXPECT_EQ(readFile(joinPath(project, "Media/a.wav")), readFile(folder / "Audio Files/a.wav"));
}

TEST_F(ReverseSpot, AStoppedRunLeavesNoMediaFolderBehind) {
    // The run waits for its turn in the project's folder, with its media folder made, when it is stopped.
    const std::string project = temporary / "project";
    createDirectories(project);
    std::optional<FolderTurn> turn(std::in_place, project);
    test::PipedProcess run({test::executablePath(), "--reverse-spot", "--media", "copy", "--project-dir", project});
    // The line that says so ends with no line feed, so what comes is read as it comes.
    std::string printed;
    for (int read = 0; read < 1000 && printed.find("Waiting for another run that writes into") == std::string::npos;
         ++read) {
        if (const auto text = run.readLine(std::chrono::milliseconds(10))) printed += *text;
    }
    ASSERT_THAT(printed, HasSubstr("Waiting for another run that writes into"));
    run.signal(SIGTERM);
    const auto ending = run.finish();
    EXPECT_EQ(ending.status, 128 + SIGTERM);
    turn.reset();
    EXPECT_TRUE(listDirectory(project).empty());
}

/// The script on the REAPER side reads the result line alone: a file that holds less than its header claims, or no
/// audio, so that a copy of it is not made, is named in its warnings, as in the report.
TEST_F(ReverseSpot, MediaThatCannotBeCopiedOrAreCutShortAreNamedInTheResult) {
    const std::string file = folder / "Audio Files/a.wav";
    const Bytes whole = readFile(file);
    struct Case {
        Bytes content;
        std::string warning;
    };
    const Case cases[] = {
        {{}, "a.wav: Invalid audio file: File too small: 0 bytes — not copied, so the project plays the original"},
        {Bytes(whole.begin(), whole.begin() + 30), "a.wav: Invalid audio file: Cut short inside its header"},
        {Bytes(whole.begin(), whole.begin() + 4000), "'a.wav' is cut short — its header claims 96000 samples"},
    };
    for (const auto& [content, warning] : cases) {
        writeFileAtomically(file, content);
        clearAudioInfoCache();  // As a run of its own reads it.
        const std::string project = temporary / "project";
        removeAll(project);
        const Printed printed = reverseSpotLines({"--reverse-spot", "--media", "copy", "--project-dir", project});
        ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
        EXPECT_EQ(printed.result["ok"], true) << warning;
        std::vector<std::string> named;
        for (const Json& each : printed.result["warnings"]) {
            if (contains(each.get<std::string>(), "a.wav")) named.push_back(each);
        }
        EXPECT_THAT(named, ::testing::Contains(::testing::StartsWith(warning))) << printed.result;
    }
}

/// Media that are to be copied into a folder that cannot be made are refused for that cause, with nothing written;
/// media that are linked because the arguments do not ask for a copy say so.
TEST_F(ReverseSpot, MediaThatAreNotCopiedSaySo) {
    writeFileAtomically(temporary / "file", "x");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  ///< The last line's, or empty for a project written.
        Json warnings;
    };
    std::vector<Case> cases = {
        {{"--media", "copy", "--project-dir", temporary / "file/project"},
         "--reverse-spot: Cannot create the folder '" + (temporary / "file/project/Media") +
             "': Not a directory — nothing was written",
         nullptr},
        {{"--media", "copy"}, "", {"--media copy needs --project-dir: the media are linked where they lie"}},
        {{"--media", "copy", "--project-dir", ""},
         "",
         {"--media copy needs --project-dir: the media are linked where they lie"}},
        {{"--media", "Copy", "--project-dir", temporary / "p"},
         "",
         {"--media 'Copy' is neither copy nor link: the media are linked where they lie"}},
        {{"--media", "link", "--project-dir", temporary / "p"}, "", Json::array()},
    };
    if (::getuid() != 0) {
        // A folder that nobody may write to: the cause is the permission.
        createDirectories(temporary / "locked");
        ::chmod((temporary / "locked").c_str(), 0555);
        cases.push_back({{"--media", "copy", "--project-dir", temporary / "locked/project"},
                         "--reverse-spot: Cannot create the folder '" + (temporary / "locked/project/Media") +
                             "': Permission denied — nothing was written",
                         nullptr});
    }
    for (const auto& [arguments, error, warnings] : cases) {
        std::vector<std::string> words{"--reverse-spot"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const Printed printed = reverseSpotLines(words);
        if (!error.empty()) {
            EXPECT_EQ(printed.lines.back(), failureLine(error)) << error;
            EXPECT_FALSE(printed.result.is_object()) << error;
            EXPECT_FALSE(fileExists(temporary / "locked/project")) << error;
            continue;
        }
        ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
        EXPECT_EQ(printed.result["warnings"], warnings) << words[2];
        EXPECT_THAT(readTextFile(printed.result["rpp"]), HasSubstr("FILE \"" + (folder / "Audio Files/a.wav") + "\""))
            << words[2];
    }
}

/// A cursor that is no number of seconds is refused before Pro Tools is asked, as the converter refuses it, rather
/// than writing the selection at its own place.
TEST_F(ReverseSpot, ACursorThatIsNoNumberIsRefused) {
    for (const std::string cursor : {"12,5", "nan", "inf", "abc", ""}) {
        const Printed printed = reverseSpotLines({"--reverse-spot", "--at-cursor", cursor});
        EXPECT_EQ(printed.lines,
                  std::vector<std::string>{failureLine(fmt::format(
                      "--reverse-spot: the cursor '{}' is no number of seconds — nothing was written", cursor))});
    }
    EXPECT_THAT(proTools.commands(), ::testing::IsEmpty());
    const Printed printed = reverseSpotLines({"--reverse-spot", "--at-cursor", "3.5"});
    ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
    // The selection starts a second before its clips.
    EXPECT_THAT(readTextFile(printed.result["rpp"]), HasSubstr("POSITION 4.5\n"));
}

/// `--options` is read as the converter reads it: a value that is no object of true and false is refused before Pro
/// Tools is asked, rather than converting with other options than those asked for, and a key that sets nothing is
/// named.
TEST_F(ReverseSpot, OptionsThatDoNotReadAreRefusedAndKeysThatSetNothingAreNamed) {
    for (const auto& [options, why] : std::vector<std::pair<std::string, std::string>>{
             {R"({"clipGain":0})", R"("clipGain" is 0, not true or false)"},
             {"[true]", "[true] is not a JSON object"},
         }) {
        const Printed printed = reverseSpotLines({"--reverse-spot", "--options", options});
        EXPECT_EQ(printed.lines,
                  std::vector<std::string>{failureLine("--reverse-spot: The --options value does not read: " + why +
                                                       " — nothing was written")});
    }
    const Printed broken = reverseSpotLines({"--reverse-spot", "--options", "{clipGain"});
    EXPECT_THAT(broken.lines.back(), HasSubstr("--reverse-spot: The --options value does not read: "));
    EXPECT_THAT(proTools.commands(), ::testing::IsEmpty());

    const Printed printed = reverseSpotLines(
        {"--reverse-spot", "--options", R"({"clipGain":false,"bogus":true,"playlistsFromLanes":false})"});
    ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
    EXPECT_EQ(printed.result["warnings"],
              Json({R"(--options: no option is named "bogus"; it is ignored)",
                    R"(--options: "playlistsFromLanes" is set in the window only; it is ignored)"}));
}

TEST_F(ReverseSpot, TracksThatTheSavedSessionLacksAreNamedAndNothingIsWritten) {
    proTools.replyWith(Command::trackListQuery,
                       {{"track_list", {{{"name", "Dialog, main"}}, {{"name", "Audio 3"}}, {{"name", "Audio 4"}}}}});
    const Printed printed = reverseSpotLines({"--reverse-spot"});
    EXPECT_EQ(printed.lines.back(),
              R"({"ok":false,"error":"--reverse-spot: Audio 3, Audio 4 are not in the saved session — save the Pro )"
              R"(Tools session first, then reverse spot again"})");
    EXPECT_FALSE(printed.result.is_object());
    EXPECT_FALSE(fileExists(joinPath(temporary / fmt::format("quorvel-{}", ::getuid()),
                                     fmt::format("pt_reverse_spot-{}.rpp", ::getpid()))));
}

TEST_F(ReverseSpot, FailuresPrintTheirLine) {
    struct Case {
        Json sessionPath;
        Json tracks;
        std::string line;
    };
    const Case cases[] = {
        {Json::object(), Json::array(),
         R"({"ok":false,"error":"--reverse-spot: no session path (untitled session?) — save the PT session first"})"},
        {{{"path", "/nowhere/Reel.ptx"}},
         Json::array(),
         R"({"ok":false,"error":"--reverse-spot: session file not found: /nowhere/Reel.ptx"})"},
        {{{"path", session}},
         Json::array(),
         R"({"ok":false,"error":"--reverse-spot: no tracks selected in Pro Tools"})"},
    };
    for (const auto& [path, tracks, line] : cases) {
        proTools.replyWith(Command::sessionPathQuery, {{"session_path", path}});
        proTools.replyWith(Command::trackListQuery, {{"track_list", tracks}});
        EXPECT_EQ(reverseSpotLines({"--reverse-spot"}).lines, std::vector<std::string>{line});
    }

    writeFileAtomically(session, "not a session");
    proTools.replyWith(Command::sessionPathQuery, {{"session_path", {{"path", session}}}});
    proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "A"}}}}});
    const Printed damaged = reverseSpotLines({"--reverse-spot"});
    EXPECT_THAT(damaged.lines.at(damaged.lines.size() - 2), ::testing::StartsWith("ERROR: "));
    EXPECT_EQ(damaged.lines.back(), R"({"ok":false,"error":"--reverse-spot: conversion produced no output — The )"
                                    R"(file is not a Pro Tools session."})");

    // A selection that does not read exports nothing.
    writeFileAtomically(session, "");
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "00:00:99:99"}, {"out_time", "00:01:00:00"}});
    EXPECT_THAT(
        reverseSpotLines({"--reverse-spot"}).lines,
        ElementsAre(HasSubstr(R"({"ok":false,"error":"selectionRangeQuery failed: Pro Tools gave the in_time)")));

    proTools.goAway();
    const Printed unreachable = reverseSpotLines({"--reverse-spot"});
    ASSERT_EQ(unreachable.lines.size(), 1u);
    EXPECT_THAT(unreachable.lines[0], HasSubstr(R"("ok":false)"));
}

/// The counts are of what was written, whatever its names hold.
TEST_F(ReverseSpot, CountsTheTracksAndItemsWrittenWhateverTheirNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"<TRACK", "<ITEM.wav"}, {"a <TRACK b", "x <ITEM <ITEM.wav"}, {"Dialog", "<SOURCE WAVE.wav"}};
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}, {"out_time", "02:00:00:00"}});
    for (const auto& [track, file] : cases) {
        const TemporaryDirectory place;
        const std::string path = oneTrackSession(place.path(), track, file, 10);
        proTools.replyWith(Command::sessionPathQuery, {{"session_path", {{"path", path}}}});
        proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", track}}}}});
        const Printed printed = reverseSpotLines({"--reverse-spot"});
        ASSERT_TRUE(printed.result.is_object()) << track << "\n" << joined(printed.lines, "\n");
        EXPECT_EQ(printed.result["trackCount"], 1) << track;
        EXPECT_EQ(printed.result["itemCount"], 10) << track;
        EXPECT_EQ(printed.result["fileCount"], 1) << track;
    }
}

/// Two reverse spots started together, each of another session: Pro Tools answers the first query of each command
/// for one session and the second for the other, and takes its time over the session's path, so that were the two to
/// meet, one would read the other's selection; were they to share a project, one would report the other's.
TEST_F(ReverseSpot, ReverseSpotsStartedTogetherTakeTurnsAndEachWritesItsOwnProject) {
    struct Session {
        std::string track;
        std::string file;
        int clips = 0;
        std::string path;
    };
    std::vector<Session> sessions = {{"Many", "many.wav", 12, ""}, {"Few", "few.wav", 3, ""}};
    for (Session& one : sessions) one.path = oneTrackSession(folder / one.track, one.track, one.file, one.clips);

    bool anyWaited = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        FakeProTools proTools;
        for (const Session& one : sessions) {
            proTools.replyOnce(Command::sessionPathQuery, {.body = jsonLine({{"session_path", {{"path", one.path}}}})});
            proTools.replyOnce(Command::trackListQuery, {.body = jsonLine({{"track_list", {{{"name", one.track}}}}})});
            proTools.replyOnce(Command::sessionNameQuery, {.body = jsonLine({{"session_name", one.track}})});
        }
        proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "00:00:00:00"}, {"out_time", "01:00:00:00"}});
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        proTools.replyWith(Command::startTimeQuery, {{"session_start_time", "00:00:00:00"}});
        proTools.watch(Command::sessionPathQuery, [](const test::RecordedRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        test::PipedProcess one({test::executablePath(), "--reverse-spot"});
        test::PipedProcess other({test::executablePath(), "--reverse-spot"});
        std::set<std::string> projects;
        std::set<std::string> named;
        for (test::PipedProcess* run : {&one, &other}) {
            const auto ending = run->finish();
            anyWaited = anyWaited || contains(ending.output, "@@STAGE Waiting for another spot to end…\n");
            Json result;
            for (const std::string_view line : splitSkippingEmpty(ending.output, '\n')) {
                if (line.starts_with("REVERSE_SPOT_RESULT ")) result = parseJson(line.substr(20));
            }
            ASSERT_TRUE(result.is_object()) << attempt << "\n" << ending.output << ending.errors;
            const std::string track = result["sessionName"];
            const auto session = std::ranges::find(sessions, track, &Session::track);
            ASSERT_NE(session, sessions.end()) << attempt << result;
            EXPECT_EQ(result["selectedTracks"], Json({session->track})) << attempt;
            EXPECT_EQ(result["itemCount"], session->clips) << attempt;
            const std::string project = readTextFile(result["rpp"]);
            EXPECT_TRUE(contains(project, "NAME " + session->track + "\n")) << attempt;
            EXPECT_TRUE(contains(project, "/" + session->file + "\"")) << attempt;
            EXPECT_FALSE(contains(project, "/" + sessions[session == sessions.begin() ? 1 : 0].file)) << attempt;
            projects.insert(result["rpp"]);
            named.insert(track);
        }
        EXPECT_EQ(projects.size(), 2u) << attempt;
        EXPECT_EQ(named.size(), 2u) << attempt;
    }
    EXPECT_TRUE(anyWaited);
}

/// A selection lands where Pro Tools shows it, in the session's own timecode: of a clip that ends at the selection's
/// in point and one that starts there, only the second is written, and with the cursor at 0 it starts at 0.
TEST(ReverseSpotTimecode, SelectsWhereTheSessionsTimecodeIs) {
    struct Case {
        std::string frameRate;
        std::string rateSetting;
        std::string start;
        int64_t startFrames;
        std::string in;
        std::string out;
        int64_t frames;  ///< From the start to the in point.
    };
    const Case cases[] = {
        {"29.97drop", "STCR_Fps2997Drop", "01:00:00;00", 107892, "01:09:00;02", "01:09:10;00", 9 * 1800 - 9 * 2 + 2},
        {"29.97drop", "STCR_Fps2997Drop", "01:00:00;00", 107892, "01:02:10;00", "01:02:20;00", 130 * 30 - 2 * 2},
        {"29.97", "STCR_Fps2997", "01:00:00:00", 108000, "01:02:10:00", "01:02:20:00", 130 * 30},
        {"25", "STCR_Fps25", "01:00:00:00", 90000, "01:02:10:00", "01:02:20:00", 130 * 25},
        // A session that starts before midnight shows the next day's timecode after it.
        {"25", "STCR_Fps25", "23:59:00:00", 2158500, "00:00:10:00", "00:00:20:00", 70 * 25},
        // A selection that spans midnight ends on the next day.
        {"25", "STCR_Fps25", "23:59:00:00", 2158500, "23:59:50:00", "00:00:10:00", 50 * 25},
        {"29.97drop", "STCR_Fps2997Drop", "23:50:00;00", 2571426, "23:59:50;00", "00:00:10;00",
         9 * 1800 - 9 * 2 + 50 * 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const TemporaryDirectory folder;
        const TemporaryDirectory temporary;
        const test::ScopedVariable temporaryFolder{"TMPDIR", temporary.path()};
        test::writeWav(folder / "a.wav", {.frames = 96000});
        const double fps = c.frameRate == "25" ? 25 : 30000.0 / 1001;
        const auto inPoint = static_cast<int64_t>(std::llround(static_cast<double>(c.frames) * 48000 / fps));
        const std::string file = folder / "a.wav";
        const Json input = {{"frameRate", c.frameRate},
                            {"sessionStartFrames", c.startFrames},
                            {"tracks",
                             {{{"targetName", "Dialog"},
                               {"itemChunks",
                                {itemChunk(file, static_cast<double>(inPoint - 96000) / 48000),
                                 itemChunk(file, static_cast<double>(inPoint) / 48000)}}}}}};
        writeFileAtomically(folder / "build.json", jsonLine(input));
        const std::string session = folder / "Reel.ptx";
        {
            LogCapture quiet;
            spotBuild(folder / "build.json", session);
        }

        FakeProTools proTools;
        proTools.replyWith(Command::sessionPathQuery, {{"session_path", {{"path", session}}}});
        proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        proTools.replyWith(Command::selectionRangeQuery, {{"in_time", c.in}, {"out_time", c.out}});
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", c.rateSetting}});
        proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
        proTools.replyWith(Command::startTimeQuery, {{"session_start_time", c.start}});
        const Printed printed = reverseSpotLines({"--reverse-spot", "--at-cursor", "0"});
        ASSERT_TRUE(printed.result.is_object()) << joined(printed.lines, "\n");
        EXPECT_EQ(printed.result["itemCount"], 1);
        const std::string project = readTextFile(printed.result["rpp"]);
        EXPECT_THAT(project, HasSubstr("POSITION 0\n"));
    }
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
