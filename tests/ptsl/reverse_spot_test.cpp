#include <gmock/gmock.h>
#include <unistd.h>

#include "fake_pro_tools.hpp"
#include "platform/atomic_file.hpp"
#include "ptsl/spot.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::SpotMode {
namespace {

using ptsl::Command;
using test::FakeProTools;
using ::testing::HasSubstr;

std::string itemChunk(const std::string& file, double position) {
    return fmt::format("<ITEM\nPOSITION {}\nLENGTH 2\n<SOURCE WAVE\nFILE \"{}\"\n>\n>", position, file);
}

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
    EXPECT_EQ(rpp, joinPath(temporary / fmt::format("quorvel-{}", ::getuid()), "pt_reverse_spot.rpp"));

    const std::string project = readTextFile(rpp);
    EXPECT_THAT(project, HasSubstr("NAME \"Dialog, main\""));
    EXPECT_THAT(project, HasSubstr("POSITION 10\n"));
    EXPECT_THAT(project, ::testing::Not(HasSubstr("POSITION 0\n")));
}

TEST_F(ReverseSpot, FailuresPrintTheirLine) {
    struct Case {
        Json sessionPath;
        Json tracks;
        std::string line;
    };
    const Case cases[] = {
        {Json::object(), Json::array(),
         R"({"ok":false,"error":"no session path (untitled session?) — save the PT session first"})"},
        {{{"path", "/nowhere/Reel.ptx"}},
         Json::array(),
         R"({"ok":false,"error":"session file not found: /nowhere/Reel.ptx"})"},
        {{{"path", session}}, Json::array(), R"({"ok":false,"error":"no tracks selected in Pro Tools"})"},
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
    EXPECT_EQ(damaged.lines.back(), R"({"ok":false,"error":"conversion produced no output"})");

    proTools.goAway();
    const Printed unreachable = reverseSpotLines({"--reverse-spot"});
    ASSERT_EQ(unreachable.lines.size(), 1u);
    EXPECT_THAT(unreachable.lines[0], HasSubstr(R"("ok":false)"));
}

TEST(TimecodeToSamples, ReadsFourFieldsAtFaceValue) {
    EXPECT_EQ(timecodeToSamples("00:00:01:12", 25, 48000), 71040);
    EXPECT_EQ(timecodeToSamples("01:00:00;00", 25, 48000), timecodeToSamples("01:00:00:00", 25, 48000));
    for (const char* text : {"00:01:12", "00:00:00:01:12", "00:0a:01:12", ""}) {
        EXPECT_EQ(timecodeToSamples(text, 25, 48000), std::nullopt) << text;
    }
    EXPECT_EQ(timecodeToSamples("00:00:01:00", 0, 48000), std::nullopt);
}

}  // namespace
}  // namespace quorvel::SpotMode
