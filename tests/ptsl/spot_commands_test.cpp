/*
 * Runs the spot build, spot preflight, PTSL import and PTSL probe commands from end to end and
 * checks what they print, what they write and which requests they send. Input goes in as JSON
 * files in a temporary directory or as argument lists, and the output comes back through a log
 * capture that is split into lines. Where a command talks to Pro Tools, a fake answers it with
 * scripted replies and records the requests. A reply must therefore be scripted before the command
 * runs, and request counts add up over the life of one fake. A failing command is expected to
 * print its error as a line, so most failure cases compare text.
 */
#include <gmock/gmock.h>

#include <set>

#include "fake_pro_tools.hpp"
#include "platform/atomic_file.hpp"
#include "ptsl/client/tools.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptx/read/import.hpp"
#include "spot_requests.hpp"
#include "support/log.hpp"
#include "support/text.hpp"
#include "testing/texts.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

using ptsl::client::Command;
using test::FakeProTools;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The capture has to exist before the command runs, as it is what collects the output, and its
// text is read before it goes out of scope. Several commands in one callback yield their lines in
// the order of the calls.
std::vector<std::string> printedLines(const std::function<void()>& run) {
    LogCapture capture;
    run();
    return test::linesOf(capture.text());
}

// Gives each item a length of 2 seconds and a fade-in, so a clip's end follows from its position
// alone and the build has a fade to report. At position 3 the item spans seconds 3 to 5.
std::string item(const std::string& file, double position) {
    return fmt::format("<ITEM\nPOSITION {}\nLENGTH 2\nFADEIN 1 0.5\n<SOURCE WAVE\nFILE \"{}\"\n>\n>", position, file);
}

TEST(SpotBuild, SummarisesAndWritesTheThinSessionIntoANewFolder) {
    const TemporaryDirectory folder;
    const Json input = {
        {"tracks", {{{"targetName", "Dialog"}, {"itemChunks", {item("/m/a.wav", 0), item("/m/b.wav", 3)}}}}}};
    writeFileAtomically(folder / "in.json", jsonLine(input));
    // Neither "new" nor "reel" exists yet, so the build has to create both folders before it can
    // write the session.
    const std::string output = folder / "new/reel/thin.ptx";
    const auto lines = printedLines([&] { spotBuild(folder / "in.json", output); });
    // An assertion rather than an expectation, because the checks below index into the lines and
    // must not run on a shorter list.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Thin spec: 1 tracks, 0 buses, 2 pool files");
    EXPECT_EQ(lines[1], "  • Dialog  fmt=stereo  clips=2  output=(none)  vol=0 pan=0 mute=0");
    EXPECT_THAT(lines[2], ::testing::StartsWith("      clip 'a' fades: in:shape="));
    // The printed size is compared with the file on disk. Were the file missing, the fallback of 0
    // would turn that into a plain mismatch of text instead of an exception.
    const std::string written = fmt::format("OK: thin.ptx ({} bytes)", fileSize(output).value_or(0));
    EXPECT_EQ(lines.back(), written);

    const ZelSession session = ptx::read::importPTXSession(output);
    EXPECT_EQ(session.sampleRate, 48000);
    ASSERT_EQ(session.tracks.size(), 1u);
    // The set sorts the spans and merges equal ones, so neither the order of the clips nor several
    // clips over the same span affect the result. At 48000 Hz, seconds 3 to 5 become samples
    // 144000 to 240000.
    std::set<std::pair<int64_t, int64_t>> spans;
    for (const ZelNestedClip& clip : session.tracks[0].clips) spans.emplace(clip.start, clip.end);
    EXPECT_THAT(spans, ElementsAre(std::pair<int64_t, int64_t>(0, 96000), std::pair<int64_t, int64_t>(144000, 240000)));
}

/// A spot carries audio only: the MIDI of a track is left out, and said so, as a spot leaves it out, rather than
/// splitting the track into one that holds nothing and one of another name.
TEST(SpotBuild, LeavesMIDIOutAndSaysSo) {
    const TemporaryDirectory folder;
    // The MIDI item starts at second 4, away from the audio item at 0. If it were kept as a clip,
    // it would start at sample 192000 and fail the check on the clip starts.
    const std::string midi = "<ITEM\nPOSITION 4\nLENGTH 2\n<SOURCE MIDI\nHASDATA 1 960 QN\nE 0 90 3c 60\n>\n>";
    const Json input = {{"tracks", {{{"targetName", "Dialog"}, {"itemChunks", {item("/m/a.wav", 0), midi}}}}}};
    writeFileAtomically(folder / "in.json", jsonLine(input));
    const std::string output = folder / "thin.ptx";
    const auto lines = printedLines([&] { spotBuild(folder / "in.json", output); });
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("track 'Dialog': 1 MIDI clip(s) skipped — audio only for now.")));
    const ZelSession session = ptx::read::importPTXSession(output);
    ASSERT_EQ(session.tracks.size(), 1u);
    EXPECT_EQ(session.tracks[0].name, "Dialog");
    // Without this the loop below would pass on a track that has no clips at all.
    ASSERT_FALSE(session.tracks[0].clips.empty());
    for (const ZelNestedClip& clip : session.tracks[0].clips) EXPECT_EQ(clip.start, 0) << "only the audio item";
}

TEST(SpotBuild, ABadInputIsOneErrorLineAndNoFile) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "in.json", R"({"tracks":[{"targetName":"A"}]})");
    // The first input is valid JSON whose track has no itemChunks, the second does not exist. Both
    // must end in a single error line and leave no output behind.
    for (const std::string& input : {folder / "in.json", folder / "missing.json"}) {
        const auto lines = printedLines([&] { spotBuild(input, folder / "thin.ptx"); });
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], ::testing::StartsWith("ERROR: "));
        EXPECT_FALSE(fileExists(folder / "thin.ptx"));
    }
}

// GoogleTest builds a new fixture for each test, so the request file and the scripted replies of
// one test do not reach the next.
class SpotPreflight : public ::testing::Test {
protected:
    Json preflight(const Json& request) {
        writeFileAtomically(folder / "request.json", jsonLine(request));
        const auto lines = printedLines([&] { spotPreflight(folder / "request.json"); });
        // An expectation, as the fatal ASSERT macros can only be used in functions that return
        // void. The whole result is one line of JSON, which is why the line can be parsed by
        // itself.
        EXPECT_EQ(lines.size(), 1u);
        return parseJson(lines.back());
    }

    // The 24 fps and 44100 Hz set here are what the session warning compares with Pro Tools, so
    // changing them changes the expected text. Pairing by name is not requested here; a test that
    // wants it adds the flag to the returned object.
    Json request(Json items) const {
        return {{"version", 1},
                {"mode", "cursor"},
                {"reaper",
                 {{"fps", 24}, {"dropFrame", false}, {"startOffsetSec", 0}, {"sampleRate", 44100}, {"items", items}}},
                {"spotOptions", test::spotSwitches(true)}};
    }

    static Json entry(const std::string& track, const std::string& file, double position = 1) {
        return {{"trackName", track}, {"itemChunk", item(file, position)}, {"positionSec", position}};
    }

    TemporaryDirectory folder;
    FakeProTools proTools;
};

TEST_F(SpotPreflight, PairsByPositionCountsFilesAndWarns) {
    proTools.replyWith(
        Command::trackListQuery,
        {{"track_list",
          {{{"name", "One"}, {"format", "TFormat_Mono"}}, {{"name", "Two"}, {"format", "TFormat_Quad"}}}}});
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
    proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
    // Track A has two items, C only a file without extension, and D only a video. By position A
    // meets One and B meets Two, C finds no third track in Pro Tools, and D is left out of the
    // track total, which gives 3.
    const Json result = preflight(request({entry("A", "/m/a.wav"), entry("A", "/n/a.wav", 3), entry("B", "/m/b.MP3"),
                                           entry("C", "/m/noext"), entry("D", "/m/pic.mov")}));
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["ptReachable"], true);
    EXPECT_EQ(result["totalTracks"], 3);
    EXPECT_EQ(result["videoSkipped"], 1);
    EXPECT_EQ(result["matched"], Json({"A", "B"}));
    EXPECT_EQ(result["missingInPT"], Json({"C"}));
    // a.wav in two folders counts once; the mapping drops the item of a file without extension.
    EXPECT_EQ(result["totalFiles"], 2);
    EXPECT_EQ(result["conversions"], Json({"b.MP3"}));
    EXPECT_EQ(result["missingFiles"], Json({"/m/a.wav", "/n/a.wav", "/m/b.MP3"}));
    // Clips are counted per item and not per file name: the two a.wav items and b.MP3 make 3,
    // while the item without extension and the video add nothing.
    EXPECT_EQ(result["clipCount"], 3);
    EXPECT_EQ(result["formatMismatches"], Json({"A: stereo → mono", "B: stereo → quad"}));
    EXPECT_EQ(result["sessionWarning"], "Reaper 24 fps ≠ Pro Tools 25 fps; Reaper 44100 Hz ≠ Pro Tools 48000 Hz");
}

TEST_F(SpotPreflight, PairsByTrimmedNameAndWithoutProToolsCreatesEverything) {
    // The name differs from the request's "dialog" in both its spaces and its capital, so the
    // match has to ignore both. The stereo format keeps the list of mismatches empty.
    proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", " Dialog "}, {"format", "TF_Stereo"}}}}});
    Json byName = request({entry("dialog", "/m/a.wav"), entry("FX", "/m/b.wav")});
    byName["matchByName"] = true;
    byName["createMissing"] = true;
    const Json result = preflight(byName);
    EXPECT_EQ(result["matched"], Json({"dialog"}));
    EXPECT_EQ(result["willCreate"], Json({"FX"}));
    EXPECT_EQ(result["formatMismatches"], Json::array());

    // Pro Tools not reached, for whatever reason, is no failure of the preflight, but the reason is given.
    const test::ScopedVariable limit("QUORVEL_PTSL_TIMEOUT", "0.3");
    const std::pair<ScriptedReply, std::string> failures[] = {
        {{.body = "{bad"}, "trackListQuery failed: Invalid JSON"},
        {{.silent = true}, "trackListQuery failed: Pro Tools did not answer trackListQuery within 0.3 s"},
    };
    for (const auto& [reply, reason] : failures) {
        // Each failure gets a fake of its own, made while the fixture's is still there. The
        // expected reason can only come from the reply scripted here.
        FakeProTools failing;
        failing.reply(Command::trackListQuery, reply);
        const Json unread = preflight(byName);
        EXPECT_EQ(unread["ok"], true) << reason;
        EXPECT_EQ(unread["ptReachable"], false) << reason;
        EXPECT_THAT(unread.value("ptError", ""), HasSubstr("Pro Tools' session could not be queried (" + reason))
            << unread;
        // With no track list to match against, "dialog" also counts as a track to create, although
        // it matched above.
        EXPECT_EQ(unread["willCreate"], Json({"dialog", "FX"})) << reason;
    }
    proTools.goAway();
    const Json unreachable = preflight(byName);
    EXPECT_EQ(unreachable["ok"], true);
    EXPECT_EQ(unreachable["ptReachable"], false);
    EXPECT_THAT(unreachable.value("ptError", ""), HasSubstr("Cannot reach Pro Tools"));
    EXPECT_EQ(unreachable["willCreate"], Json({"dialog", "FX"}));
    EXPECT_FALSE(result.contains("ptError"));

    // An array is valid JSON but no request object. The result then has ok false and an error, and
    // ptReachable is true even though the fake has gone away, so that flag is no evidence of
    // contact once ok is false.
    writeFileAtomically(folder / "request.json", "[]");
    const auto lines = printedLines([&] { spotPreflight(folder / "request.json"); });
    const Json broken = parseJson(lines.at(0));
    EXPECT_EQ(broken["ok"], false);
    EXPECT_EQ(broken["ptReachable"], true);
    EXPECT_TRUE(broken.contains("error"));
}

TEST(PTSLTools, ImportTakesItsArgumentsInOrder) {
    FakeProTools proTools;
    const auto lines = printedLines([] {
        ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "01:00:00:00"});
        // The two switches get opposite values, so swapping clip gain and volume automation would
        // show. The call before it leaves out the last three arguments and so pins the defaults,
        // link mode and clip gain on.
        ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "01:00:00:00", "copy", "0", "1"});
    });
    EXPECT_THAT(lines, ElementsAre(R"({"ok":true,"mediaMode":"link"})", R"({"ok":true,"mediaMode":"copy"})"));
    const auto imports = proTools.requests(Command::sessionDataImport);
    const Json first = imports.at(0).json()["session_data"];
    EXPECT_EQ(first["track_data_to_import"]["clip_gain"], true);
    EXPECT_EQ(first["playlist_options"], "ImportOverlayNewOnExistingPlaylists");
    EXPECT_EQ(first["match_options"], "MT_MatchTracks");
    const Json second = imports.at(1).json()["session_data"];
    EXPECT_EQ(second["audio_options"], "CopyFromSourceAudio");
    EXPECT_EQ(second["track_data_to_import"]["clip_gain"], false);
    EXPECT_EQ(second["track_data_to_import"]["volume_automation"], true);
}

TEST(PTSLTools, ImportTakesTheUsualWordsForItsSwitchesAndRefusesOthers) {
    FakeProTools proTools;
    struct Case {
        std::string clipGain;
        std::string volume;
        // The first value is the clip gain expected in the request, the second the volume
        // automation.
        std::optional<std::pair<bool, bool>> sent;  ///< Nothing where the import is refused.
    };
    const Case cases[] = {
        {"0", "1", std::pair{false, true}},
        {"false", "true", std::pair{false, true}},
        {"off", "on", std::pair{false, true}},
        {"No", "YES", std::pair{false, true}},
        {"1", "0", std::pair{true, false}},
        {"true", "off", std::pair{true, false}},
        {"2", "1", std::nullopt},
        {"1", "nein", std::nullopt},
        {"", "1", std::nullopt},
    };
    for (const auto& [clipGain, volume, sent] : cases) {
        // The fake keeps the requests of earlier rows, so each row is judged by whether the count
        // grows by one or stays the same.
        const size_t before = proTools.requests(Command::sessionDataImport).size();
        const auto lines = printedLines([&] {
            ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "01:00:00:00", "link", clipGain, volume});
        });
        const auto imports = proTools.requests(Command::sessionDataImport);
        if (!sent) {
            // Picks the switch that the message must name. A clip gain of "1" is valid, so in the
            // row with "nein" the volume is at fault; in the other refused rows it is the clip
            // gain. A new refused row with a bad volume must therefore use "1" as its clip gain,
            // not "true".
            const std::string word = clipGain == "1" ? volume : clipGain;
            EXPECT_THAT(lines, ElementsAre(fmt::format(
                                   R"({{"ok":false,"error":"--ptsl-import: the {} switch '{}' is none of 1, true, )"
                                   R"(yes, on, 0, false, no, off — sessionDataImport not sent"}})",
                                   clipGain == "1" ? "volume automation" : "clip gain", word)));
            EXPECT_EQ(imports.size(), before) << clipGain << " " << volume;
            continue;
        }
        ASSERT_EQ(imports.size(), before + 1) << clipGain << " " << volume << ": " << testing::PrintToString(lines);
        const Json data = imports.back().json()["session_data"]["track_data_to_import"];
        EXPECT_EQ(data["clip_gain"], sent->first) << clipGain;
        EXPECT_EQ(data["volume_automation"], sent->second) << volume;
    }
}

TEST(PTSLTools, ImportSendsOnlyAStartThatIsATimecodeOfTheSession) {
    FakeProTools proTools;
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
    // At 25 fps the frames run from 0 to 24, so 01:00:00:25 is one too high. The others have
    // fields out of range, an empty field, a missing field or no text at all.
    for (const std::string start : {"99:99:99:99", "00::00:10:00", "01:00:00:25", "01:00:00", ""}) {
        const auto lines = printedLines([&] { ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", start}); });
        ASSERT_EQ(lines.size(), 1u);
        const Json line = parseJson(lines[0]);
        EXPECT_EQ(line["ok"], false) << start;
        EXPECT_EQ(line["error"], "--ptsl-import: sessionDataImport not sent: the start time '" + start +
                                     "' is no timecode of a 25 fps session");
    }
    // The end of the day is where a session's timeline ends: a start there would come back round to its start.
    for (const std::string start : {"24:00:00:00", "24:00:00;00"}) {
        const auto lines = printedLines([&] { ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", start}); });
        EXPECT_THAT(lines,
                    ElementsAre(failureLine("--ptsl-import: sessionDataImport not sent: the start time '" + start +
                                            "' lies at the end of the day (24:00:00:00), where a Pro Tools "
                                            "session cannot hold material")));
    }
    // The last frame of the day at 25 fps is still accepted, which puts the limit exactly at
    // 24:00:00:00.
    EXPECT_THAT(printedLines([] {
                    ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "23:59:59:24"});
                }),
                ElementsAre(R"({"ok":true,"mediaMode":"link"})"));
    // The fake has served all the starts above, so a count of 1 proves that only the accepted one
    // was sent.
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 1u);
    // Without the frame rate the start cannot be checked, so even a well-formed timecode is held
    // back and the count stays at 1.
    proTools.reply(Command::timecodeRateQuery, ScriptedReply::refused("busy"));
    const auto refused = printedLines([] {
        ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "01:00:00:00"});
    });
    EXPECT_THAT(refused.at(0), HasSubstr("sessionDataImport not sent: timecodeRateQuery failed"));
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 1u);
}

TEST(PTSLTools, ImportRefusesAMediaModeThatItDoesNotKnowBeforeSendingAnything) {
    FakeProTools proTools;
    // Unlike the switches, the media mode is matched with its case: "Copy" is refused where "copy"
    // is accepted.
    for (const char* mode : {"bogus", "Copy", ""}) {
        const auto lines = printedLines([&] {
            ptsl::client::runPTSLImportCommand({"a.ptx", "b.ptpreset", "01:00:00:00", mode});
        });
        EXPECT_THAT(
            lines,
            ElementsAre(failureLine(fmt::format(
                "--ptsl-import: the media mode '{}' is none of copy, link — sessionDataImport not sent", mode))));
    }
    // Counts requests of every command, so the refusal has to come even before the timecode rate
    // is queried.
    EXPECT_TRUE(proTools.requests().empty());
}

TEST(PTSLTools, ProbePrintsEveryReplyUnderItsHeading) {
    FakeProTools proTools;
    // Three outcomes are scripted: a reply, a refusal and a broken transport. The session name is
    // left unscripted and prints as an empty line under its heading.
    proTools.replyWith(Command::versionQuery, {{"version", 3}});
    proTools.reply(Command::sampleRateQuery, ScriptedReply::refused("{}"));
    proTools.reply(Command::startTimeQuery, ScriptedReply{.transportFailure = true});
    const auto lines = printedLines(ptsl::client::runPTSLProbe);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 6),
                ElementsAre("=== PTSLVersion ===", R"({"version":3})", "=== SessionName ===", "",
                            "=== SampleRate ===", "ERROR: {}"));
    // A broken transport puts heading and error on one line, whereas the queries at indexes 0 to 5
    // take two lines each. That is why the headings fall on even indexes before this one and the
    // last falls on 11.
    EXPECT_THAT(lines[8],
                ::testing::StartsWith("=== SessionStartTime === ERR Pro Tools gave startTimeQuery no answer"));
    EXPECT_EQ(lines[11], "=== TrackList(Selected) ===");
    EXPECT_EQ(proTools.requests(Command::trackListQuery).at(0).json()["track_filter_list"][0]["filter"],
              "SelectedTracksOnly");

    // With Pro Tools gone the probe gives up with a single line instead of an error under each
    // heading.
    proTools.goAway();
    const auto failed = printedLines(ptsl::client::runPTSLProbe);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_THAT(failed[0], ::testing::StartsWith("PROBE FAILED: "));
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
