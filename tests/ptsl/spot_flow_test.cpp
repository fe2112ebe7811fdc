/*
 * Runs whole spots and preflights against a scripted fake Pro Tools and checks three things: the
 * lines printed, the commands that arrived and the thin sessions written to disk. A shared fixture
 * holds the project folder, a private temporary folder, the fake and a default request, which a
 * test alters and hands to a helper that writes it to a file, runs the spot and parses its last
 * line. The order under test is query, prepare both groups, import existing tracks' material into
 * a free stretch at the session's end, move it into place, then import new tracks' material
 * straight at its place. Refusals must come before the first import. Failures after it must say
 * what was done and where the material lies. Where signals, standard output or two spots at once
 * matter, the test program is started again as a child process with --spot.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fake_pro_tools.hpp"
#include "media/audio_info.hpp"
#include "piped_process.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_import.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "ptx/read/import.hpp"
#include "spot_requests.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/reaper_items.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

using ptsl::client::Command;
using test::FakeProTools;
using test::itemChunk;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The position is given twice, inside the item chunk and as positionSec, and both come from the
// one argument so that they cannot disagree. Note the order of arguments: the file comes before
// the position here and in itemChunk, and both times are in seconds.
Json item(const std::string& track, const std::string& file, double position, double length) {
    return {{"trackName", track}, {"itemChunk", itemChunk(file, position, length)}, {"positionSec", position}};
}

/// A REAPER project folder with two files, a private temporary folder, and a Pro Tools session at 25 fps with
/// the track Dialog selected.
class SpotFlow : public ::testing::Test {
protected:
    // Both files hold 480000 frames, which is ten seconds at 48000 Hz, so the default items of one
    // and two seconds lie well inside them and need no conversion in a 48000 Hz session.
    SpotFlow() {
        test::writeWav(folder / "dx.wav", {.frames = 480000});
        test::writeWav(folder / "fx.wav", {.frames = 480000});
        // DX has no Pro Tools track of its own name, so it is paired with the selected Dialog, and
        // FX is left over and gets a new track because createMissing is on. FX at 10 s is the
        // earliest item and so the anchor of the whole spot, although it lies on the second track.
        // Switching createMissing off drops FX, and the anchor becomes DX at 12 s.
        request = {
            {"version", 1},
            {"mode", "sync"},
            {"createMissing", true},
            {"reaper",
             {{"fps", 25},
              {"dropFrame", false},
              {"startOffsetSec", 0},
              {"sampleRate", 48000},
              {"projectDir", folder.path()},
              {"items", {item("DX", "dx.wav", 12, 2), item("DX", "dx.wav", 15, 1), item("FX", "fx.wav", 10, 2)}}}},
            {"spotOptions", test::spotSwitches(true)}};
        // This one reply answers both track list queries of a spot, the one for the selection and
        // the one for the whole session. A test that needs the two to differ queues a reply for
        // the first one alone.
        proTools.replyWith(Command::trackListQuery,
                           {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
        // The length is written with a semicolon although the rate is 25 fps. The expectations
        // below still come out in frames of 25 with colons, so the separator in this reply must
        // not turn the session into a drop-frame one.
        proTools.replyWith(Command::sessionLengthQuery, {{"session_length", "24:00:00;00"}});
    }

    /// Runs the spot; the lines it printed.
    std::vector<std::string> spotLines(const Json& spec) {
        // The spot takes a path, so the request goes through a file, rewritten for each run. The
        // capture has to exist before spot() is called, or its lines would go uncaught.
        writeFileAtomically(folder / "request.json", jsonLine(spec));
        LogCapture capture;
        spot(folder / "request.json");
        const std::string text = capture.text();
        std::vector<std::string> lines;
        // The split gives views into the local text, so each line is copied into a string of its
        // own before the text goes out of scope.
        for (const std::string_view line : splitSkippingEmpty(text, '\n')) lines.emplace_back(line);
        return lines;
    }

    // The result is the last line printed, after the stage lines. This relies on a spot printing a
    // result line even when it refuses or fails, since the list must not be empty here.
    Json spotResult(const Json& spec) { return parseJson(spotLines(spec).back()); }

    // The whole captured text is parsed as one JSON document, so this helper also fails a
    // preflight that prints stage lines or anything else beside its result.
    Json preflightResult(const Json& spec) {
        writeFileAtomically(folder / "request.json", jsonLine(spec));
        LogCapture capture;
        spotPreflight(folder / "request.json");
        return parseJson(capture.text());
    }

    /// The warnings that contain `text`.
    static std::vector<std::string> warningsWith(const Json& result, std::string_view text) {
        // Matches are kept in the order of the result's warnings, so a test can use ElementsAre on
        // them and thereby also prove that no second warning of the kind was given.
        std::vector<std::string> found;
        for (const Json& warning : result["warnings"]) {
            if (contains(warning.get<std::string>(), text)) found.push_back(warning);
        }
        return found;
    }

    // The spot keeps its files in a folder named after the user's numeric id, inside the folder
    // that TMPDIR names. It is worked out here by hand, and a later test asserts that the
    // program's own privateTemporaryFolder() gives the same path.
    std::string privateFolder() const { return temporary / fmt::format("quorvel-{}", ::getuid()); }

    // This names the thin session of a spot run inside this process. Two spots in processes of
    // their own write under names that differ, so a test with child processes must take the path
    // from the import request instead.
    std::string thinSession(std::string_view matchMode) const {
        return joinPath(privateFolder(), thinSessionName(matchMode));
    }

    // The order of these members matters. They are initialised from the top down, and TMPDIR below
    // takes its value from the temporary folder, which must exist by then. They are destroyed in
    // reverse, so the folders outlive the variable and the fake.
    TemporaryDirectory folder;
    TemporaryDirectory temporary;
    test::ScopedVariable temporaryFolder{"TMPDIR", temporary.path()};
    // No value means that the variable is unset, so spots really send their imports. An empty
    // string would not do: a variable that is set but empty already makes a dry run.
    test::ScopedVariable live{"PT_SPOT_DRYRUN", std::nullopt};
    // A test that creates a second fake has its spots talk to that one while it lives, and this
    // one is addressed again afterwards. Requests pile up over a test, so a count taken here
    // covers all runs so far, not just the last one.
    FakeProTools proTools;
    // Tests change this in place, and in a loop the changes carry over to the next case. A case
    // must therefore set what an earlier one may have altered, such as the mode or the items.
    Json request;
};

// The reference run: one group for an existing track and one for a new track, followed from the
// stages through the commands to the thin sessions on disk.
TEST_F(SpotFlow, OntoExistingAndNewTracks) {
    const std::vector<std::string> lines = spotLines(request);
    std::vector<std::string> stages;
    for (const std::string& line : lines) {
        // The prefix "@@STAGE " is eight characters long, so substr(8) leaves just the text of the
        // stage.
        if (line.starts_with("@@STAGE ")) stages.push_back(line.substr(8));
    }
    // Both groups are made ready before either is imported.
    EXPECT_THAT(stages, ElementsAre("Reading selection…", "Querying Pro Tools…", "Preparing media…",
                                    "Building session…", "Preparing media…", "Building session…",
                                    "Importing into Pro Tools…", "Placing automation…", "Importing into Pro Tools…"));
    // The result is compared as a whole, so an extra or absent key fails too. Three clips are
    // spotted, two from DX and one from FX, and atTC is the anchor at 10 s, not the 12 s at which
    // Dialog's material starts.
    EXPECT_EQ(parseJson(lines.back()),
              Json({{"ok", true},
                    {"spotted", 3},
                    {"converted", 0},
                    {"newTracks", 1},
                    {"targetTracks", {"Dialog", "FX"}},
                    {"atTC", "00:00:10:00"},
                    {"warnings",
                     {"No selected PT track for 'FX' — will be created.",
                      "1 new track(s) created without output routing — assign their output bus in Pro Tools."}}}));

    // The list pins the order, not just the set. The two 2s are the imports, and what stands
    // between them is the move of Dialog's material. The second import closes the list because a
    // new track's material goes directly to its place and needs no move. The opening 3s are the
    // two track list queries.
    EXPECT_THAT(proTools.commands(),
                ElementsAre(3, 3, 131, 38, 35, 44, 42, 55, 45, 2, 79, 80, 73, 81, 20, 81, 22, 80, 2));
    const auto imports = proTools.requests(Command::sessionDataImport);
    const Json existing = imports.at(0).json();
    EXPECT_EQ(existing["session_path"], thinSession("MT_MatchTracks"));
    // Worked back from the end: 24:00:00:00 less the one frame left free is 23:59:59:24. The DX
    // items span 12 s to 16 s, four seconds or 100 frames, which gives a start of 23:59:55:24.
    EXPECT_EQ(existing["session_data"]["match_options"], "MT_MatchTracks");
    // Four seconds of material, in the last frames of a day-long session.
    EXPECT_EQ(existing["session_data"]["timecode_mapping_start_time"], "23:59:55:24");
    EXPECT_THAT(existing["session_data"]["track_data_to_import"]["track_data_preset_path"].get<std::string>(),
                EndsWith("/" + presetFileName()));
    const Json created = imports.at(1).json();
    EXPECT_EQ(created["session_data"]["match_options"], "MT_ImportAsNewTrack");
    // The new track's import is mapped to the anchor itself. Nothing else can lie on a track that
    // is just being made, so it needs no detour over the session's end.
    EXPECT_EQ(created["session_data"]["timecode_mapping_start_time"], "00:00:10:00");

    // A move sends two ranges, and the tests index them by that: the first selects the stretch to
    // cut, the second sets the point to paste at.
    const auto ranges = proTools.requests(Command::selectionRangeUpdate);
    EXPECT_EQ(ranges.at(0).json()["in_time"], "23:59:55:24");
    EXPECT_EQ(ranges.at(0).json()["out_time"], "23:59:59:24");
    // The dialog starts two seconds after the anchor, and lands there, in step with REAPER and the new track.
    EXPECT_EQ(ranges.at(1).json()["in_time"], "00:00:12:00");
    EXPECT_EQ(proTools.requests(Command::trackSelectionUpdate).at(0).json()["track_names"], Json({"Dialog"}));

    // The thin session is read back with the project's own reader, which shows what Pro Tools
    // would have been given to import.
    const ZelSession dialog = ptx::read::importPTXSession(thinSession("MT_MatchTracks"));
    ASSERT_EQ(dialog.tracks.size(), 1u);
    EXPECT_EQ(dialog.tracks[0].name, "Dialog");
    // Clips are counted in samples from the group's first item, not from the timeline's start. The
    // item at 12 s becomes 0 to 96000 (2 s at 48000 Hz), and the one at 15 s starts 3 s later, at
    // 144000, and ends at 192000.
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const ZelNestedClip& clip : dialog.tracks[0].clips) spans.emplace_back(clip.start, clip.end);
    EXPECT_THAT(spans, ElementsAre(std::pair<int64_t, int64_t>(0, 96000), std::pair<int64_t, int64_t>(144000, 192000)));
    const ZelSession effects = ptx::read::importPTXSession(thinSession("MT_ImportAsNewTrack"));
    ASSERT_EQ(effects.tracks.size(), 1u);
    EXPECT_EQ(effects.tracks[0].name, "FX");
    ASSERT_EQ(effects.tracks[0].clips.size(), 1u);
    EXPECT_EQ(effects.tracks[0].clips[0].start, 0);
    // Material already at the session's rate is referred to where it lies in the project folder. A
    // converted file would show a path in the private folder here.
    EXPECT_EQ(effects.poolFiles.at(0).path, folder / "fx.wav");
}

// The cursor's part of a frame, .25, is cut off, while the semicolon stays although the session
// runs at 25 fps. With a single item the anchor and the track's first clip coincide, so the text
// is passed on instead of being computed anew.
TEST_F(SpotFlow, AtTheCursorTheMoveGoesToTheCursorAsProToolsWroteIt) {
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00;00.25"}});
    request["mode"] = "cursor";
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    const Json result = spotResult(request);
    EXPECT_EQ(result["atTC"], "01:00:00;00");
    const auto ranges = proTools.requests(Command::selectionRangeUpdate);
    // Asserted, not expected, because the next line indexes the second entry.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].json()["in_time"], "01:00:00;00");
}

// The new track's item is the anchor at the cursor, and the existing track's item lies laterBy
// seconds after it. Its destination and its stretch at the session's end must both be counted in
// the session's own frames, with dropped numbers where the rate drops them.
TEST_F(SpotFlow, InDropFrameSessionsTheMoveAndTheSafeZoneAreInTheSessionsTimecode) {
    struct Case {
        std::string rate;
        double laterBy;  ///< Seconds from the first item, on a new track, to the item for the existing track.
        std::string destination;
        std::string safeStart;
        std::string safeEnd;
    };
    // At 29.97 fps two seconds are 59.94 frames, rounded up to 60, so the stretch starts at
    // 23:59:57;29. An offset of 130 s is 3896.1 frames: 3896 go into the move and the 0.1 stays in
    // the thin session, making 60.04 or 61 frames, hence ;28. Counted from 01:00:00;00, the 3896
    // frames reach 01:02:10;00 with dropped numbers, but 01:02:09:26 without them.
    const Case cases[] = {
        {"STCR_Fps2997Drop", 0, "01:00:00;00", "23:59:57;29", "23:59:59;29"},
        // The part of a frame that the move leaves inside the thin session lengthens the zone by a frame.
        {"STCR_Fps2997Drop", 130, "01:02:10;00", "23:59:57;28", "23:59:59;29"},
        {"STCR_Fps5994Drop", 0, "01:00:00;00", "23:59:57;59", "23:59:59;59"},
        {"STCR_Fps5994Drop", 130, "01:02:10;00", "23:59:57;58", "23:59:59;59"},
        {"STCR_Fps2997", 130, "01:02:09:26", "23:59:57:28", "23:59:59:29"},
    };
    // In cursor mode the position in REAPER matters just as a distance from the first item, so
    // both items start from an arbitrary 10 s.
    request["mode"] = "cursor";
    for (const auto& [rate, laterBy, destination, safeStart, safeEnd] : cases) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", rate}});
        session.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00;00"}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", "24:00:00;00"}});
        request["reaper"]["items"] = {item("DX", "dx.wav", 10 + laterBy, 2), item("FX", "fx.wav", 10, 2)};
        const Json result = spotResult(request);
        const std::string where = rate + " " + std::to_string(laterBy);
        EXPECT_EQ(result["ok"], true) << where << result;
        // The anchor is reported in the cursor's own spelling, with its semicolon, even in the
        // case of the rate that drops no frames. The destination, which is computed, has the
        // separator of the rate.
        EXPECT_EQ(result["atTC"], "01:00:00;00") << where;

        const auto imports = session.requests(Command::sessionDataImport);
        ASSERT_EQ(imports.size(), 2u) << where;
        EXPECT_EQ(imports[0].json()["session_data"]["timecode_mapping_start_time"], safeStart) << where;
        EXPECT_EQ(imports[1].json()["session_data"]["timecode_mapping_start_time"], "01:00:00;00") << where;
        const auto ranges = session.requests(Command::selectionRangeUpdate);
        ASSERT_EQ(ranges.size(), 2u) << where;
        EXPECT_EQ(ranges[0].json()["in_time"], safeStart) << where;
        EXPECT_EQ(ranges[0].json()["out_time"], safeEnd) << where;
        EXPECT_EQ(ranges[1].json()["in_time"], destination) << where;
    }
}

// A timecode that does not read, whether cursor or session length, must end the spot while it is
// still asking, before the import and before the edit mode is touched.
TEST_F(SpotFlow, TimecodesOutOfRangeChangeNothing) {
    struct Case {
        Command command;
        Json reply;
        std::string error;
    };
    // The last reply is built with an explicit length of 12, so that the zero byte after the
    // eleven visible characters belongs to the string. A reader that stopped at the zero would
    // take it for a good timecode. The error shows the byte as an escape, which keeps the message
    // readable.
    const Case cases[] = {
        {Command::selectionRangeQuery, {{"in_time", "01:00:00"}}, "the in_time '01:00:00', which is no timecode"},
        {Command::selectionRangeQuery, {{"in_time", "99:99:99:99"}}, "the in_time '99:99:99:99'"},
        {Command::selectionRangeQuery, {{"in_time", "-01:00:00:00"}}, "the in_time '-01:00:00:00'"},
        {Command::selectionRangeQuery, {{"in_time", "00::00:10:00"}}, "the in_time '00::00:10:00'"},
        {Command::selectionRangeQuery, Json::object(), "Pro Tools gave no cursor timecode to spot at."},
        {Command::sessionLengthQuery, {{"session_length", "99:99:99:99"}}, "the session length '99:99:99:99'"},
        {Command::sessionLengthQuery,
         {{"session_length", std::string("24:00:00:00\0", 12)}},
         "the session length '24:00:00:00\\u0000', which is no timecode"},
    };
    request["mode"] = "cursor";
    for (const auto& [command, reply, error] : cases) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        session.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
        // This comes after the default replies, so that the case's reply replaces the one for the
        // same command. In the cursor cases it takes the place of the good cursor just above.
        session.replyWith(command, reply);
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << error;
        EXPECT_THAT(result.value("error", ""), HasSubstr(error));
        // atTC says where material was put, so it must be absent when nothing was imported, not
        // empty or zero.
        EXPECT_FALSE(result.contains("atTC")) << error;
        // Command 2 is the import. That it was not sent matters more than the error's wording,
        // because it is what changes the session.
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(2))) << error;
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(80))) << error;
    }
}

// The day's end is a limit for the end of the material as well as for its start, on existing and
// new tracks alike. Both are checked before anything is sent that changes the session.
TEST_F(SpotFlow, MaterialPastTheEndOfTheDayIsNotSpotted) {
    struct Case {
        std::string mode;
        Json items;
        std::string error;
    };
    // In the first case 86500 s is a day and 100 s, so 24:01:40:00. The others start from a cursor
    // at 23:59:50:00. DX 20 s after the anchor and 2 s long ends at 24:00:12:00. An item 14 s
    // after and 1 s long ends at 24:00:05:00. FX 9 s after and 2 s long ends at 24:00:01:00.
    const Case cases[] = {
        {"sync",
         {item("DX", "dx.wav", 86500, 1)},
         "The spot timecode '24:01:40:00' lies at or past the end of the day"},
        // The dialog would land twenty seconds after a cursor ten seconds before the end.
        {"cursor",
         {item("DX", "dx.wav", 30, 2), item("FX", "fx.wav", 10, 2)},
         "Not spotted: the material on Dialog would run to 24:00:12:00, past the end of the day"},
        // Only the first clip starts before the end; the second, on the same track, runs past it.
        {"cursor",
         {item("DX", "dx.wav", 10, 2), item("DX", "dx.wav", 24, 1)},
         "Not spotted: the material on Dialog would run to 24:00:05:00, past the end of the day"},
        // The new track's material runs past it, while that for the existing one fits.
        {"cursor",
         {item("DX", "dx.wav", 10, 1), item("FX", "fx.wav", 19, 2)},
         "Not spotted: the material on FX would run to 24:00:01:00, past the end of the day"},
    };
    for (const auto& [mode, items, error] : cases) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::selectionRangeQuery, {{"in_time", "23:59:50:00"}});
        request["mode"] = mode;
        request["reaper"]["items"] = items;
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << mode;
        EXPECT_THAT(result.value("error", ""), HasSubstr(error));
        EXPECT_EQ(result["spotted"], 0) << mode;
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(2))) << mode;
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(80))) << mode;
    }
}

// Material may not start before the session does. In cursor mode a negative position is refused as
// well, although the move to the cursor would bring it to a place inside the session.
TEST_F(SpotFlow, MaterialBeforeTheSessionsStartIsNotSpotted) {
    struct Case {
        std::string mode;
        Json items;
        std::string sessionStart;
        std::string error;
    };
    // The last case has no negative position at all: ten seconds on the timeline is 00:00:10:00,
    // which is too early just because the session starts at 01:00:00:00. The second shows that the
    // FX group is checked too, when DX is fine.
    const Case cases[] = {
        {"sync",
         {item("DX", "dx.wav", -5, 1)},
         "00:00:00:00",
         "the material on DX would start at -5 s, before the session's start"},
        {"sync",
         {item("DX", "dx.wav", 2, 1), item("FX", "fx.wav", -5, 1)},
         "00:00:00:00",
         "the material on FX would start at -5 s"},
        {"cursor",
         {item("DX", "dx.wav", -5, 1), item("DX", "dx.wav", 2, 1)},
         "00:00:00:00",
         "the material on DX would start at -5 s, before the start of REAPER's timeline"},
        {"sync",
         {item("DX", "dx.wav", 10, 1)},
         "01:00:00:00",
         "the material would start at 00:00:10:00, before the session's start at 01:00:00:00"},
    };
    for (const auto& [mode, items, sessionStart, error] : cases) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::startTimeQuery, {{"session_start_time", sessionStart}});
        session.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
        request["mode"] = mode;
        request["reaper"]["items"] = items;
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << error;
        EXPECT_THAT(result.value("error", ""), HasSubstr(error));
        EXPECT_FALSE(result.contains("atTC")) << error;
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(2))) << error;
    }

    // At the session's start itself the spot goes ahead.
    proTools.replyWith(Command::startTimeQuery, {{"session_start_time", "00:00:10:00"}});
    // The mode is still the one of the last case, sync, so the item's 10 s become 00:00:10:00.
    // That equals the session's start, which shows that the limit itself is allowed. The fakes of
    // the loop are gone by now, so the fixture's own answers.
    request["reaper"]["items"] = {item("DX", "dx.wav", 10, 1)};
    EXPECT_EQ(spotResult(request)["atTC"], "00:00:10:00");
}

// The file for the existing track is there, and just the one for the new track is not. The whole
// spot is refused all the same, since both groups are prepared before the first import; otherwise
// half of the material would land.
TEST_F(SpotFlow, MaterialWhoseFileIsNotThereIsNotSpottedAndThePreflightSaysSo) {
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("FX", "gone.wav", 10, 2)};
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    EXPECT_THAT(result.value("error", ""), HasSubstr("Not spotted: the material file " + (folder / "gone.wav") +
                                                     " was not found — nothing was imported."));
    EXPECT_EQ(result["spotted"], 0);
    EXPECT_THAT(proTools.commands(), ::testing::Not(::testing::Contains(2)));
    EXPECT_THAT(proTools.commands(), ::testing::Not(::testing::Contains(80)));

    const Json preflight = preflightResult(request);
    // The preflight reports and does not refuse: ok stays true and the absent file is listed,
    // where the spot with the same request fails.
    EXPECT_EQ(preflight["ok"], true);
    EXPECT_EQ(preflight["missingFiles"], Json({folder / "gone.wav"}));
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    EXPECT_EQ(preflightResult(request)["missingFiles"], Json::array());
}

TEST_F(SpotFlow, MaterialThatIsNoAudioIsNotSpottedAndThePreflightSaysSo) {
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;
        std::string why;
    };
    // Makes a writer for a case out of its bytes. The text is captured by value at both levels,
    // because the inner function runs later, when the argument is gone.
    const auto bytes = [](std::string text) {
        return [text](const std::string& path) { writeFileAtomically(path, text); };
    };
    using namespace std::string_literals;
    // The literals with zero bytes carry the s suffix, which makes a string of the literal's full
    // length. Without it, conversion from a character pointer would stop at the first zero. The
    // 9600 bytes appended in the last case are the 9600 that its message counts.
    const Case cases[] = {
        {"empty.wav", bytes(""), "it is empty"},
        {"text.wav", bytes("hello, this is no audio\n"), "Invalid audio file: Unknown audio format: hell"},
        {"folder.wav", [](const std::string& path) { createDirectories(path); }, "it is a folder"},
        // A RIFF file of the WAVE form with a chunk of padding and nothing to play, and one whose data is empty.
        {"riff.wav", bytes("RIFF\x14\0\0\0WAVEJUNK\x08\0\0\0\0\0\0\0\0\0\0\0"s),
         "Invalid audio file: Cut short inside its header, at 28 bytes"},
        {"silent.wav",
         bytes("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xBB\0\0\0\x77\x01\0\x02\0\x10\0data\0\0\0\0"s),
         "its header gives no sample frames"},
        // A recording whose header claims no samples of those that follow it.
        {"open.wav",
         bytes("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xBB\0\0\0\x77\x01\0\x02\0\x10\0data\0\0\0\0"s +
               std::string(9600, '\x10')),
         "Invalid audio file: Its header claims no samples, and 9600 bytes of them follow it, as a recording that "
         "stopped before its header was finished leaves them"},
    };
    // With no new tracks wanted, the good item and the bad one both belong to Dialog's group, so a
    // single bad file must stop its group too.
    request["createMissing"] = false;
    for (const auto& [name, make, why] : cases) {
        // The file has to be made before the request runs and removed at the end of the pass, so
        // that a case sees no file but its own. One case makes a folder of that name, which is why
        // the removal takes folders too.
        make(folder / name);
        request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("DX", name, 15, 1)};
        // File and reason are joined the same way in the spot's error and in the preflight's list,
        // so one text is compared with both.
        const std::string listed = fmt::format("{} ({})", folder / name, why);
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << name;
        EXPECT_EQ(result.value("error", ""),
                  "--spot: Not spotted: the material file " + listed + " holds no audio — nothing was imported.")
            << name;
        EXPECT_EQ(result["spotted"], 0) << name;
        // The fake gathers requests over all passes, so an import let through in one case would
        // show in each case after it.
        EXPECT_THAT(proTools.requests(Command::sessionDataImport), IsEmpty()) << name;
        EXPECT_THAT(proTools.requests(Command::editModeUpdate), IsEmpty()) << name;

        const Json preflight = preflightResult(request);
        EXPECT_EQ(preflight["ok"], true) << name;
        EXPECT_EQ(preflight["notAudioFiles"], Json({listed})) << name;
        EXPECT_EQ(preflight["missingFiles"], Json::array()) << name;
        removeAll(folder / name);
    }
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    EXPECT_EQ(preflightResult(request)["notAudioFiles"], Json::array());
}

/// Compressed material is judged by its conversion: a file that does not decode is refused before anything is
/// imported, also when the other group's material is fine and goes first; the preflight lists it.
TEST_F(SpotFlow, CompressedMaterialThatDoesNotDecodeIsNotSpottedAndThePreflightSaysSo) {
    // Bytes that follow no format, the same in every run.
    std::string noise;
    // A linear congruential generator with a fixed start, so the bytes repeat from run to run.
    // Unsigned 32-bit arithmetic wraps by definition, and the top byte of each value is taken. The
    // first value, 1, gives the byte 0; the next, 1103527590 or 0x41C67EA6, gives 0x41.
    for (uint32_t value = 1; noise.size() < 20000; value = value * 1103515245 + 12345) {
        noise.push_back(static_cast<char>(value >> 24));
    }
    using namespace std::string_literals;
    // The second and third files open the way a file of their type may and then go on with the
    // same noise, so a look at the first bytes would let them pass. An attempt to decode them does
    // not.
    const std::pair<std::string, std::string> cases[] = {
        {"noise.mp3", noise},
        {"tagged.mp3", "ID3\x03\0\0\0\0\0\x0a"s + std::string(10, '\0') + noise},
        {"tagged.flac", "fLaC"s + noise},
    };
    for (const auto& [name, bytes] : cases) {
        writeFileAtomically(folder / name, bytes);
        // DX goes onto Dialog, the file's track onto a new track after it.
        request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("FX", name, 15, 1)};
        // DX's material is good and its group comes first in the order of import. The refusal must
        // therefore wait for the conversions of both groups, not just for those of the group about
        // to be imported.
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << name;
        // MatchesRegex has to match the whole text, hence the escaped brackets and full stop. What
        // the decoder says differs between programs, so that part is left open as .+.
        EXPECT_THAT(result.value("error", ""),
                    ::testing::MatchesRegex("--spot: Not spotted: the material file " + folder / name +
                                            " \\(it does not decode: .+\\) holds no audio — nothing was imported\\."))
            << name;
        EXPECT_EQ(result["spotted"], 0) << name;
        EXPECT_EQ(result["converted"], 0) << name;
        // The failed conversion is a warning by itself, by the file's name, beside the error that
        // names the full path. The count of conversions stays at 0.
        EXPECT_THAT(warningsWith(result, "Could not convert: "), ElementsAre("Could not convert: " + name)) << name;
        EXPECT_THAT(proTools.requests(Command::sessionDataImport), IsEmpty()) << name;
        EXPECT_THAT(proTools.requests(Command::editModeUpdate), IsEmpty()) << name;

        const Json preflight = preflightResult(request);
        EXPECT_EQ(preflight["ok"], true) << name;
        ASSERT_EQ(preflight["notAudioFiles"].size(), 1u) << name << preflight;
        EXPECT_THAT(preflight["notAudioFiles"][0].get<std::string>(),
                    StartsWith(folder / name + " (it does not decode: "))
            << name;
        // The file is still named as a conversion: that list says what would have to be converted,
        // and the other one what came of trying.
        EXPECT_EQ(preflight["conversions"], Json({name})) << name;
        removeAll(folder / name);
    }
    // To know whether a file decodes, the preflight converts it for real, into a folder beginning
    // with pt_preflight. None may be left once it has answered.
    EXPECT_THAT(listDirectory(privateFolder()), ::testing::Each(::testing::Not(StartsWith("pt_preflight"))))
        << "the preflight's conversions are its own, and removed";
}

/// A file that holds less than its header claims is spotted as far as it goes, and named.
TEST_F(SpotFlow, MaterialThatHoldsLessThanItsHeaderClaimsIsNamed) {
    const std::string file = folder / "dx.wav";
    // The file is 480000 frames of 3 bytes, 1440000 in all. Cutting nine tenths, 1296000 bytes,
    // off the end leaves the header as it was and 144000 bytes of sound, which is 48000 frames or
    // one second.
    const Bytes whole = readFile(file);
    // 480000 frames of 3 bytes each are claimed; a tenth of them are there.
    writeFileAtomically(file, ByteView(whole).first(whole.size() - 480000 * 3 / 10 * 9));
    // The file has changed under the same name, so what this process may have remembered about it
    // is dropped before the spot reads it again.
    forgetAudioInfo(file);
    request["reaper"]["items"] = {item("DX", "dx.wav", 0.5, 2)};
    const std::string named =
        "'dx.wav' is cut short — its header claims 480000 samples, and it holds 48000: it is read as far as it goes";
    const Json result = spotResult(request);
    // The item asks for two seconds and the file holds one. That is a warning and no refusal,
    // unlike a file with no samples at all.
    EXPECT_EQ(result["ok"], true) << result;
    EXPECT_THAT(warningsWith(result, "cut short"), ElementsAre(named));
    EXPECT_EQ(preflightResult(request)["cutShortFiles"], Json({named}));
}

// Selection and track list are two queries, and a track can vanish between them. An import matched
// by name would then find no track to land on, so the spot stops before it.
TEST_F(SpotFlow, ATargetThatTheSessionsTrackListLacksIsNotSpotted) {
    // The selection names DX, which the list of all tracks no longer holds.
    proTools.replyOnce(Command::trackListQuery, ScriptedReply{.body = R"({"track_list":[{"name":"DX"}]})"});
    proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
    request["createMissing"] = false;
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    EXPECT_THAT(result.value("error", ""),
                HasSubstr("Pro Tools lists DX as selected but not among the session's tracks"));
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
}

// The option "automation follows edit" is read before it is switched, so that it can be put back.
// If its state cannot be learnt, the move is not begun, but the import has already happened and
// the result must say where the material waits.
TEST_F(SpotFlow, AnEditModeThatIsNotSaidLeavesTheMaterialWhereItWasImported) {
    // Three ways of not saying it: an empty object, options without the one that is needed, and a
    // refusal.
    const ScriptedReply replies[] = {
        {.body = "{}"}, {.body = R"({"edit_mode_options":{"link":1}})"}, ScriptedReply::refused("busy")};
    request["createMissing"] = false;
    for (const ScriptedReply& reply : replies) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.reply(Command::editModeQuery, reply);
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << reply.body;
        EXPECT_THAT(result.value("error", ""),
                    HasSubstr("Imported onto Dialog at 23:59:55:24, in the free stretch at the session's end, but not "
                              "moved to 00:00:12:00 (editModeQuery failed: "))
            << reply.body;
        // Both clips count as spotted, since they are in the session, though ok is false. atTC
        // then gives the stretch near the end where they really lie, not the place asked for. With
        // FX left out, that place is DX's 12 s.
        EXPECT_EQ(result["spotted"], 2) << reply.body;
        EXPECT_EQ(result["atTC"], "23:59:55:24") << reply.body;
        EXPECT_TRUE(session.requests(Command::editModeUpdate).empty()) << reply.body;
        EXPECT_TRUE(session.requests(Command::rangeAction).empty()) << reply.body;
    }
}

/// What a stopped spot left for an import that Pro Tools may still have under way is never written over: the spot
/// removes it and writes its material and options under names of its own.
TEST_F(SpotFlow, WhatAnEarlierSpotLeftIsRemovedAndNeverWrittenOver) {
    // A file at 44100 Hz forces a conversion, so that the run needs a conversion folder as well as
    // a thin session and a preset.
    test::writeWav(folder / "cd.wav", {.frames = 441000, .sampleRate = 44100});
    request["createMissing"] = false;
    request["reaper"]["items"] = {item("DX", "cd.wav", 12, 2)};
    // The list has names with a number and names without one, and for the conversions a file
    // inside a folder, so that removal of whole folders is covered too.
    const std::vector<std::string> leftBehind = {"pt_spot_thin_MT_MatchTracks-1.ptx", "pt_spot_preset-1.ptpreset",
                                                 "pt_spot.ptpreset", "pt_spot_conv_MT_MatchTracks-1/cd.wav",
                                                 "pt_spot_conv_MT_MatchTracks/cd.wav"};
    // Checked before anything is written or removed, so that the steps below work in the test's
    // own temporary folder and not in the user's real one.
    ASSERT_EQ(privateTemporaryFolder(), privateFolder());
    for (const std::string& name : leftBehind) {
        createDirectories(parentPath(joinPath(privateFolder(), name)));
        writeFileAtomically(joinPath(privateFolder(), name), "earlier");
    }
    // A file in the same folder that does not belong to a spot. It guards against a clean-up that
    // sweeps the whole folder.
    writeFileAtomically(joinPath(privateFolder(), "pt_reverse_spot.rpp"), "kept");

    const Json result = spotResult(request);
    ASSERT_EQ(result["ok"], true) << result;
    for (const std::string& name : leftBehind) {
        // For a name with a slash the part before it is tested, so the folder itself has to be
        // gone. Without a slash find() gives npos, and substr keeps the whole name.
        EXPECT_FALSE(fileExists(joinPath(privateFolder(), name.substr(0, name.find('/'))))) << name;
    }
    EXPECT_EQ(readTextFile(joinPath(privateFolder(), "pt_reverse_spot.rpp")), "kept");
    const Json import = proTools.requests(Command::sessionDataImport).at(0).json();
    EXPECT_EQ(import["session_path"], thinSession("MT_MatchTracks"));
    EXPECT_EQ(import["session_data"]["track_data_to_import"]["track_data_preset_path"],
              joinPath(privateFolder(), presetFileName()));
    // Without this the two checks above would prove little: if the run had taken the name of the
    // file that was left, it would have written over it after all.
    EXPECT_NE(presetFileName(), "pt_spot_preset-1.ptpreset");
    EXPECT_EQ(ptx::read::importPTXSession(thinSession("MT_MatchTracks")).poolFiles.at(0).path,
              joinPath(joinPath(privateFolder(), conversionFolderName("MT_MatchTracks")), "cd.wav"));
}

// Linking audio at a foreign rate would play it at the wrong speed and length, so the spot
// converts it to the session's rate or refuses.
TEST_F(SpotFlow, AudioAtAnotherRateIsConvertedOrRefused) {
    test::writeWav(folder / "cd.wav", {.frames = 441000, .sampleRate = 44100});
    request["createMissing"] = false;
    request["reaper"]["items"] = {item("DX", "cd.wav", 12, 2)};
    const Json converted = spotResult(request);
    EXPECT_EQ(converted["ok"], true) << converted;
    EXPECT_EQ(converted["converted"], 1);
    const auto imports = proTools.requests(Command::sessionDataImport);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].json()["session_data"]["audio_options"], "CopyFromSourceAudio");
    const ZelSession thin = ptx::read::importPTXSession(thinSession("MT_MatchTracks"));
    ASSERT_EQ(thin.poolFiles.size(), 1u);
    EXPECT_EQ(thin.poolFiles[0].path,
              joinPath(joinPath(privateFolder(), conversionFolderName("MT_MatchTracks")), "cd.wav"));
    // The header of the file that the thin session refers to is read, since a count of one
    // conversion would not show which rate it was converted to.
    EXPECT_EQ(readAudioHeader(thin.poolFiles[0].path).sampleRate, 48000);

    // Without a converter the spot does not link it as it is.
    const test::ScopedVariable noTools("PATH", folder.path());
    const Json refused = spotResult(request);
    EXPECT_EQ(refused["ok"], false);
    EXPECT_THAT(refused.value("error", ""), HasSubstr("cd.wav is at another sample rate than the session's 48000 Hz"));
    // Still the single import of the first run: the refused one added none.
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 1u);
}

/// In sync mode each item lands at its own sample: the material goes to the frame at or before its first item, and
/// keeps the rest of that frame inside the thin session, on existing tracks (moved there) and new ones alike.
TEST_F(SpotFlow, InSyncModeEachItemLandsAtItsOwnSample) {
    struct Case {
        std::string setting;
        double fps;
        double position;
        std::string timecode;  ///< The frame at or before the item.
        double later = 0;      ///< How much later the existing track's item lies.
    };
    // At 23.976 fps one second is 23.98 frames, so frame 23. One hour is 86313.7 frames, which is
    // 3596 s and 9 frames, or 00:59:56:09. At 25 fps 10.019 s is 250.475 frames: the material goes
    // to frame 250, and the remaining 0.019 s, 912 samples, stay in the thin session.
    const Case cases[] = {
        {"STCR_Fps23976", 23.976, 1, "00:00:00:23"},
        {"STCR_Fps23976", 23.976, 3600, "00:59:56:09"},
        {"STCR_Fps25", 25, 1, "00:00:01:00"},
        {"STCR_Fps25", 25, 3600, "01:00:00:00"},
        {"STCR_Fps25", 25, 10.019, "00:00:10:00"},
        {"STCR_Fps2997Drop", 29.97, 1, "00:00:00;29"},
        {"STCR_Fps2997Drop", 29.97, 3600, "01:00:00;00"},
        {"STCR_Fps30", 30, 1, "00:00:01:00"},
        {"STCR_Fps30", 30, 3600, "01:00:00:00"},
        // Moved on from the anchor by whole frames, the existing track's item keeps the rest of its own.
        {"STCR_Fps2997Drop", 29.97, 3600, "01:00:00;00", 130.37},
        {"STCR_Fps23976", 23.976, 1, "00:00:00:23", 61.01},
    };
    for (const auto& [setting, fps, position, timecode, later] : cases) {
        const std::string where = setting + " " + std::to_string(position) + " " + std::to_string(later);
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", setting}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", "24:00:00:00"}});
        request["reaper"]["fps"] = fps;
        // REAPER's side is given the same rate as the session, drop or not, so that a difference
        // between the two cannot explain a shift in the result.
        request["reaper"]["dropFrame"] = setting.ends_with("Drop");
        request["reaper"]["items"] = {item("DX", "dx.wav", position + later, 2), item("FX", "fx.wav", position, 2)};
        const Json result = spotResult(request);
        ASSERT_EQ(result["ok"], true) << where << result;
        EXPECT_EQ(result["atTC"], timecode) << where;

        const ZelFrameRate rate = timecodeRate(fps, setting.ends_with("Drop"));
        // Where a clip ends up is the sum of two parts: the sample at which the import's or the
        // move's frame begins, and the clip's start inside the thin session. Either part may look
        // right by itself while the sum is off.
        const auto landing = [&](const std::string& at, std::string_view matchMode) {
            const ZelSession thin = ptx::read::importPTXSession(thinSession(matchMode));
            const int64_t start = thin.tracks.at(0).clips.at(0).start;
            // The rest kept inside may not reach a whole frame, which at 25 fps is 1920 samples. A
            // larger one would mean that the timecode is not the frame at or before the item.
            EXPECT_LT(start, saturatingRound(48000 / rate.framesPerSecond()) + 1) << where << " within a frame";
            return samplesOfFrame(framesFromTimecode(at, rate).value(), rate, 48000) + start;
        };
        const auto imports = session.requests(Command::sessionDataImport);
        ASSERT_EQ(imports.size(), 2u) << where;
        EXPECT_EQ(imports[1].json()["session_data"]["timecode_mapping_start_time"], timecode) << where;
        const std::string moved = session.requests(Command::selectionRangeUpdate).at(1).json()["in_time"];
        // Without an offset both groups share the anchor's frame. With one, the existing track's
        // frame is counted on from the anchor, and just the landing sample below is pinned.
        if (later == 0) {
            EXPECT_EQ(moved, timecode) << where;
        }
        // The wanted sample is computed from the position in seconds alone, with no frame rate in
        // it, which makes it a check independent of the timecode arithmetic.
        EXPECT_EQ(landing(moved, "MT_MatchTracks"), saturatingRound((position + later) * 48000)) << where;
        EXPECT_EQ(landing(timecode, "MT_ImportAsNewTrack"), saturatingRound(position * 48000)) << where;
    }
}

// A track whose items all fall away in the mapping must not be promised, counted or imported,
// whether other new tracks remain or none do.
TEST_F(SpotFlow, OnlyTracksThatGetMaterialCountAsCreatedOrTargeted) {
    // SFX has nothing the mapping keeps: no track is made for it.
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("FX", "fx.wav", 10, 2),
                                  item("SFX", "loop.rex", 11, 1)};
    const Json some = spotResult(request);
    EXPECT_EQ(some["newTracks"], 1);
    EXPECT_EQ(some["targetTracks"], Json({"Dialog", "FX"}));
    EXPECT_THAT(warningsWith(some, "Nothing to import onto"),
                ElementsAre("Nothing to import onto SFX: none of its items became a clip."));
    // One and not two: FX is made, and SFX, which was also due to be created, is not.
    EXPECT_THAT(warningsWith(some, "without output routing"), ElementsAre(HasSubstr("1 new track(s)")));
    const ZelSession created = ptx::read::importPTXSession(thinSession("MT_ImportAsNewTrack"));
    ASSERT_EQ(created.tracks.size(), 1u);
    EXPECT_EQ(created.tracks[0].name, "FX");

    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("SFX", "loop.rex", 11, 1)};
    const Json none = spotResult(request);
    EXPECT_EQ(none["ok"], true);
    EXPECT_EQ(none["newTracks"], 0);
    EXPECT_EQ(none["targetTracks"], Json({"Dialog"}));
    EXPECT_THAT(warningsWith(none, "without output routing"), IsEmpty());
    // The total covers both runs: two imports in the first, for Dialog and for FX, and one in the
    // second, where the group for new tracks had become empty.
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 3u) << "the empty group is not imported";
}

// The preflight and the spot are given the same requests one after the other, and the forecasts
// are held against what the spot then does. A dry run is enough, because it goes through the
// mapping and the building.
TEST_F(SpotFlow, ThePreflightPredictsWhatTheSpotMatchesSplitsAndCreates) {
    const test::ScopedVariable dryRun("PT_SPOT_DRYRUN", "1");
    // Two channel values make a stereo file. Together with the mono files it gives a REAPER track
    // two formats, and such a track is split in two.
    test::writeWav(folder / "wide.wav", {.channelValues = {1, 2}, .frames = 480000});
    request["reaper"]["items"] = {item("DX", "dx.wav", 10, 1), item("DX", "wide.wav", 12, 1),
                                  item("FX", "fx.wav", 10, 1), item("FX", "wide.wav", 14, 1),
                                  item("Amb", "wide.wav", 16, 1)};

    const Json preflight = preflightResult(request);
    EXPECT_EQ(preflight["matched"], Json::array());
    EXPECT_EQ(preflight["split"], Json({"DX → Dialog_mono, Dialog_stereo", "FX → FX_mono, FX_stereo"}));
    EXPECT_EQ(preflight["unmatchedTracks"], Json({"Dialog_mono", "Dialog_stereo"}));
    // Tracks to be created are listed by their REAPER name, so FX stands here once although it
    // will be split. The split itself is told by the list above it.
    EXPECT_EQ(preflight["willCreate"], Json({"FX", "Amb"}));
    EXPECT_EQ(preflight["formatMismatches"], Json::array());
    EXPECT_EQ(preflight["clipCount"], 5);

    // The split bound for Dialog is refused; split onto new tracks, each format gets a track of its own.
    EXPECT_EQ(spotResult(request)["ok"], false);
    // Takes the stereo item off DX, which leaves one format and therefore no split for Dialog.
    // Four items remain: one for DX, two for FX and one for Amb. FX gives two new tracks and Amb,
    // with one format, keeps its plain name, so three are new.
    request["reaper"]["items"].erase(1);
    const Json spotted = spotResult(request);
    EXPECT_EQ(spotted["ok"], true);
    EXPECT_EQ(spotted["targetTracks"], Json({"Dialog", "FX_mono", "FX_stereo", "Amb"}));
    EXPECT_EQ(spotted["newTracks"], 3);
    EXPECT_EQ(spotted["spotted"], 4);

    // Where the formats agree the material lands, and where they differ both say so.
    request["reaper"]["items"] = {item("DX", "wide.wav", 10, 1), item("FX", "fx.wav", 12, 1)};
    const Json landing = preflightResult(request);
    EXPECT_EQ(landing["matched"], Json({"DX"}));
    // A single format that differs from the target's causes no split and no refusal. The material
    // keeps the target's name and lands, with a warning from both sides.
    EXPECT_EQ(landing["formatMismatches"], Json({"DX: stereo → mono"}));
    EXPECT_EQ(landing["unmatchedTracks"], Json::array());
    const Json landed = spotResult(request);
    EXPECT_EQ(landed["targetTracks"], Json({"Dialog", "FX"}));
    EXPECT_THAT(warningsWith(landed, "Clip format"),
                ElementsAre(HasSubstr("Clip format stereo ≠ target 'Dialog' (mono)")));
}

TEST_F(SpotFlow, ADryRunBuildsButImportsNothing) {
    // Set but empty, which has to count as a dry run just as the value 1 does in other tests.
    const test::ScopedVariable dryRun("PT_SPOT_DRYRUN", "");
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], true);
    // The count says what would have been spotted, so it is 3 although nothing was sent. The
    // warnings, one for each group, say that it was a dry run.
    EXPECT_EQ(result["spotted"], 3);
    EXPECT_EQ(result["warnings"][1], "DRY RUN — not imported (MT_MatchTracks). ptx=" + thinSession("MT_MatchTracks"));
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
    // The thin sessions stay on disk, for both groups, so that they can be looked at after a dry
    // run.
    EXPECT_TRUE(isRegularFile(thinSession("MT_ImportAsNewTrack")));
}

TEST_F(SpotFlow, StandardOutputHoldsOnlyTheStagesAndTheResult) {
    const test::ScopedVariable dryRun("PT_SPOT_DRYRUN", "1");
    writeFileAtomically(folder / "request.json", jsonLine(request));
    // A real process is needed because LogCapture sees what goes through the log, while this is
    // about what reaches standard output. The child inherits TMPDIR and the dry run from this
    // process's environment.
    test::PipedProcess process({test::executablePath(), "--spot", folder / "request.json"});
    const auto ending = process.finish();
    EXPECT_EQ(ending.status, 0);
    const auto lines = splitSkippingEmpty(ending.output, '\n');
    ASSERT_FALSE(lines.empty());
    // The bound is written as i + 1 < size so that the last line, the result, is left out without
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_THAT(std::string(lines[i]), StartsWith("@@STAGE ")) << i;
    const Json result = parseJson(lines.back());
    EXPECT_EQ(result["ok"], true) << result;
    EXPECT_EQ(result["spotted"], 3);
}

// A stopped spot owes its caller an account in two parts: what is certain, and what was under way
// with an outcome that cannot be known.
TEST_F(SpotFlow, AStopEndsWithTheResultLineOfWhatWasDoneAndWhatWasUnderWay) {
    // The existing track's material is imported and moved; the new track's import is never answered.
    proTools.replyOnce(Command::sessionDataImport, ScriptedReply{});
    proTools.reply(Command::sessionDataImport, {.silent = true});
    writeFileAtomically(folder / "request.json", jsonLine(request));
    test::PipedProcess process({test::executablePath(), "--spot", folder / "request.json"});
    // Waits until the second import has arrived, for ten seconds at most, in steps of 10 ms. A
    // signal sent earlier would catch the spot in another state and give another message.
    for (int wait = 0; wait < 1000 && proTools.requests(Command::sessionDataImport).size() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process.signal(SIGTERM);
    const auto ending = process.finish();
    // The exit status follows the shell's convention for a program ended by a signal, 128 plus its
    // number.
    EXPECT_EQ(ending.status, 128 + SIGTERM);
    const auto lines = splitSkippingEmpty(ending.output, '\n');
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_THAT(std::string(lines[i]), StartsWith("@@STAGE ")) << i;
    const Json result = parseJson(lines.back());
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"],
              "--spot stopped by SIGTERM: 2 clip(s) had been imported onto Dialog; the import of 1 clip(s) onto FX at "
              "00:00:10:00 was under way, and may or may not have happened — look in Pro Tools before spotting "
              "again.");
    // The clip that was under way is not counted and its track is not listed as a target. They
    // appear in the error's text alone.
    EXPECT_EQ(result["spotted"], 2);
    EXPECT_EQ(result["targetTracks"], Json({"Dialog"}));
    EXPECT_EQ(result["atTC"], "00:00:10:00");
}

/// Two spots started together onto one track, each of its own file: were they to meet, one import would name the
/// other's thin session, or one move take the other's stretch at the session's end.
TEST_F(SpotFlow, SpotsStartedTogetherTakeTurnsAndEachImportsItsOwnMaterial) {
    test::writeWav(folder / "long.wav", {.frames = 480000});
    request["createMissing"] = false;
    // Copied after createMissing is switched off and before the items are set, so the two requests
    // differ in their items alone.
    Json second = request;
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    second["reaper"]["items"] = {item("DX", "long.wav", 30, 3)};
    writeFileAtomically(folder / "first.json", jsonLine(request));
    writeFileAtomically(folder / "second.json", jsonLine(second));
    // Where the stretch of each file's import starts, before the end of a day-long session at 25 fps.
    const std::map<std::string, std::string> stretchOf{{"dx.wav", "23:59:57:24"}, {"long.wav", "23:59:56:24"}};

    struct Import {
        std::string session;
        std::vector<std::string> plays;
        std::string at;
    };
    // The imports are recorded by the fake while it serves a request, and the test's own thread
    // reads them once both processes have ended.
    std::mutex mutex;
    std::vector<Import> imports;
    // Pro Tools reads the thin session as the import arrives; it takes its time, so that the other spot comes
    // meanwhile.
    const auto readImport = [&](const test::RecordedRequest& arrived) {
        const Json body = arrived.json();
        Import import{.session = body["session_path"], .at = body["session_data"]["timecode_mapping_start_time"]};
        for (const ZelPoolFile& file : ptx::read::importPTXSession(import.session).poolFiles) {
            import.plays.push_back(lastPathComponent(file.path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::scoped_lock lock(mutex);
        imports.push_back(std::move(import));
    };
    // The sequence of one spot with material for an existing track alone: that of the first test
    // without the second import at its end.
    const std::vector<int32_t> oneSpot = {3, 3, 131, 38, 35, 44, 42, 55, 45, 2, 79, 80, 73, 81, 20, 81, 22, 80};
    bool anyWaited = false;
    // Whether the two processes really overlap is up to the scheduler, so the race is run twenty
    // times. Each round must be right whichever goes first, and one round in which a spot waited
    // is enough to show that they met.
    for (int attempt = 0; attempt < 20; ++attempt) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", "24:00:00:00"}});
        session.watch(Command::sessionDataImport, readImport);
        imports.clear();
        test::PipedProcess one({test::executablePath(), "--spot", folder / "first.json"});
        test::PipedProcess other({test::executablePath(), "--spot", folder / "second.json"});
        for (test::PipedProcess* spot : {&one, &other}) {
            const auto ending = spot->finish();
            const auto lines = splitSkippingEmpty(ending.output, '\n');
            ASSERT_FALSE(lines.empty()) << attempt;
            const Json result = parseJson(lines.back());
            EXPECT_EQ(result["ok"], true) << attempt << result;
            EXPECT_EQ(result["spotted"], 1) << attempt;
            anyWaited = anyWaited || contains(ending.output, "@@STAGE Waiting for another spot to end…\n");
        }

        // The commands must be one whole sequence followed by the other. If the spots had merely
        // been interleaved, the counts would be the same but the order would not.
        std::vector<int32_t> both = oneSpot;
        both.insert(both.end(), oneSpot.begin(), oneSpot.end());
        EXPECT_EQ(session.commands(), both) << attempt;
        ASSERT_EQ(imports.size(), 2u) << attempt;
        EXPECT_NE(imports[0].session, imports[1].session) << attempt;
        const auto moves = session.requests(Command::selectionRangeUpdate);
        ASSERT_EQ(moves.size(), 4u) << attempt;
        std::set<std::string> played;
        // Turns make the pairing by index valid: import i is followed by its own two ranges, at 2i
        // and 2i + 1, before the other spot sends anything. Which file comes first is left open
        // and looked up.
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_EQ(imports[i].plays.size(), 1u) << attempt;
            const std::string& file = imports[i].plays[0];
            played.insert(file);
            EXPECT_EQ(imports[i].at, stretchOf.at(file)) << attempt << " " << file;
            // Each import's stretch is what the move after it takes, to the spot's own place.
            EXPECT_EQ(moves[2 * i].json()["in_time"], stretchOf.at(file)) << attempt;
            EXPECT_EQ(moves[2 * i].json()["out_time"], "23:59:59:24") << attempt;
            EXPECT_EQ(moves[2 * i + 1].json()["in_time"], file == "dx.wav" ? "00:00:12:00" : "00:00:30:00") << attempt;
        }
        // The set shows that both files were played. Two imports of the same file would leave one
        // name in it.
        EXPECT_EQ(played, std::set<std::string>({"dx.wav", "long.wav"})) << attempt;
    }
    EXPECT_TRUE(anyWaited);
}

// The wait has to come before the first question to Pro Tools, because answers fetched before
// another spot ends could be out of date by the time they are used.
TEST_F(SpotFlow, ASpotWaitsForItsTurnBeforeItAsksProToolsAndSaysSo) {
    writeFileAtomically(folder / "request.json", jsonLine(request));
    // An optional, so that the turn can be given back in the middle of the test with reset(),
    // while the child is already waiting for it.
    std::optional<FolderTurn> other;
    other.emplace(privateTemporaryFolder());
    test::PipedProcess waiting({test::executablePath(), "--spot", folder / "request.json"});
    EXPECT_EQ(waiting.readLine(), "@@STAGE Reading selection…");
    EXPECT_EQ(waiting.readLine(), "@@STAGE Waiting for another spot to end…");
    // Time enough for a spot that did not wait to have sent its first commands, which makes the
    // empty list below mean something.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_THAT(proTools.commands(), IsEmpty());
    other.reset();
    EXPECT_EQ(waiting.readLine(), "@@STAGE Querying Pro Tools…");
    const auto ending = waiting.finish();
    EXPECT_EQ(parseJson(splitSkippingEmpty(ending.output, '\n').back())["ok"], true);
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 2u);
}

// A stop during start-up must still end with a full result line, so the handling of signals has to
// be in place before the program starts on its work.
TEST_F(SpotFlow, AStopFromItsFirstMomentEndsWithTheSpotsLine) {
    writeFileAtomically(folder / "request.json", jsonLine(request));
    for (int attempt = 0; attempt < 5; ++attempt) {
        test::PipedProcess process({test::executablePath(), "--spot", folder / "request.json"});
        // As soon as the program takes the signal, while its module is still loading.
        ASSERT_TRUE(process.waitUntilItCatches(SIGTERM));
        process.signal(SIGTERM);
        const auto ending = process.finish();
        EXPECT_EQ(ending.status, 128 + SIGTERM) << attempt;
        const auto lines = splitSkippingEmpty(ending.output, '\n');
        ASSERT_FALSE(lines.empty()) << attempt;
        // Compared as a whole: the counts and lists are there with zero or empty values, and atTC
        // is not there, as nothing was put anywhere.
        EXPECT_EQ(parseJson(lines.back()), Json({{"ok", false},
                                                 {"spotted", 0},
                                                 {"converted", 0},
                                                 {"newTracks", 0},
                                                 {"targetTracks", Json::array()},
                                                 {"warnings", Json::array()},
                                                 {"error",
                                                  "--spot stopped by SIGTERM: nothing had been imported into "
                                                  "Pro Tools."}}))
            << attempt;
    }
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
}

/// The preflight names as conversions the files that the spot converts: by their type, and by their rate.
TEST_F(SpotFlow, ThePreflightNamesTheConversionsThatTheSpotMakes) {
    test::writeWav(folder / "cd.wav", {.frames = 96000, .sampleRate = 44100});
    // The rate is left at the default, so it gives no cause to convert. What does is the type of
    // file, and cd.wav above covers the opposite case, the right type at another rate.
    test::writeWav(folder / "take.flac", {.frames = 96000});
    const test::ScopedVariable dryRun("PT_SPOT_DRYRUN", "1");
    request["createMissing"] = false;
    struct Case {
        std::string file;
        bool converted;
    };
    for (const auto& [file, converted] : {Case{"dx.wav", false}, Case{"cd.wav", true}, Case{"take.flac", true}}) {
        request["reaper"]["items"] = {item("DX", file, 12, 1)};
        EXPECT_EQ(preflightResult(request)["conversions"], converted ? Json({file}) : Json::array()) << file;
        EXPECT_EQ(spotResult(request)["converted"], converted ? 1 : 0) << file;
    }
}

/// Spot mode carries audio only: MIDI is left out before the mapping, as video is, and said so, so that a track of
/// audio and MIDI is not split into tracks that no Pro Tools track is named after, and MIDI alone is nothing to spot.
TEST_F(SpotFlow, MIDIItemsAreLeftOutAndSaidSo) {
    const std::string notes = "HASDATA 1 960 QN\nE 0 90 3c 60\nE 480 80 3c 00\n";
    // Builds an item from raw takes, which the plain helper cannot do: it takes a file and makes
    // an item of one source.
    const auto chunk = [&](std::string_view takes, double position) {
        return Json{{"trackName", "DX"},
                    {"itemChunk", fmt::format("<ITEM\nPOSITION {}\nLENGTH 2\n{}>", position, takes)},
                    {"positionSec", position}};
    };
    const std::string midi = "<SOURCE MIDI\n" + notes + ">\n";
    const std::string pooled = "<SOURCE MIDIPOOL\n" + notes + ">\n";
    const std::string audio = "<SOURCE WAVE\nFILE \"dx.wav\"\n>\n";
    struct Case {
        Json items;
        int64_t spotted;  ///< Nothing spotted is a refusal.
        int64_t midiSkipped;
        bool dropsMIDITake = false;  ///< Of an audio item, whose takes go to playlists of audio.
    };
    // TAKE SEL marks the take that plays. With MIDI first and audio selected the item is audio, so
    // it is spotted and loses its MIDI take. With the two the other way round it is MIDI and is
    // skipped, and just the plain audio item beside it is spotted.
    const Case cases[] = {
        {{item("DX", "dx.wav", 12, 2), chunk(midi, 15)}, 1, 1},
        {{item("DX", "dx.wav", 12, 2), chunk(pooled, 15), chunk(midi, 18)}, 1, 2},
        // The take that plays decides.
        {{chunk(midi + "TAKE SEL\n" + audio, 12)}, 1, 0, true},
        {{chunk(audio + "TAKE SEL\n" + midi, 12), item("DX", "dx.wav", 15, 1)}, 1, 1},
        {{chunk(midi, 12)}, 0, 1},
    };
    request["createMissing"] = false;
    for (const auto& [items, spotted, midiSkipped, dropsMIDITake] : cases) {
        request["reaper"]["items"] = items;
        // Imports pile up in the one fake over the cases, so the number before the run is kept to
        // show that a refused case added none.
        const size_t imports = proTools.requests(Command::sessionDataImport).size();
        const Json preflight = preflightResult(request);
        EXPECT_EQ(preflight["midiSkipped"], midiSkipped) << items;
        EXPECT_EQ(preflight["split"], Json::array()) << items;
        EXPECT_EQ(preflight["unmatchedTracks"], Json::array()) << items;
        const Json result = spotResult(request);
        EXPECT_EQ(result["spotted"], spotted) << items;
        if (midiSkipped > 0) {
            EXPECT_THAT(warningsWith(result, "MIDI"),
                        ElementsAre(fmt::format("{} MIDI clip(s) skipped — audio only for now.", midiSkipped)))
                << items;
        } else if (dropsMIDITake) {
            EXPECT_THAT(warningsWith(result, "MIDI"), ElementsAre(HasSubstr("MIDI take dropped"))) << items;
        } else {
            EXPECT_THAT(warningsWith(result, "MIDI"), IsEmpty()) << items;
        }
        if (spotted == 0) {
            EXPECT_EQ(result["ok"], false) << items;
            // MIDI alone leaves no items for the pairing, so the error is the one for having
            // nothing to pair, and the skipped MIDI is told by its warning.
            EXPECT_EQ(result["error"], "--spot: Nothing to spot (no Reaper/PT track pairing).") << items;
            EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), imports) << items;
            continue;
        }
        EXPECT_EQ(result["ok"], true) << items;
        EXPECT_EQ(result["targetTracks"], Json({"Dialog"})) << items;
        EXPECT_THAT(warningsWith(result, "matches no Pro Tools target track"), IsEmpty()) << items;
        const ZelSession thin = ptx::read::importPTXSession(thinSession("MT_MatchTracks"));
        ASSERT_EQ(thin.tracks.size(), 1u) << items;
        // The track keeps its plain name. Had the MIDI item reached the mapping, the track would
        // have been split and no Pro Tools track would match the parts.
        EXPECT_EQ(thin.tracks[0].name, "Dialog") << items;
    }
}

// An import onto existing tracks is matched by name. If the mapping renames a track, by a split, a
// duplicate or an added track, its material would find no track in Pro Tools, so the spot is
// refused as a whole and the names are given.
TEST_F(SpotFlow, MaterialThatWouldReachAnExistingTrackUnderAnotherNameIsNotSpotted) {
    test::writeWav(folder / "wide.wav", {.channelValues = {1, 2}, .frames = 480000});
    proTools.replyWith(
        Command::trackListQuery,
        {{"track_list",
          {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}, {{"name", "Music"}, {"format", "TFormat_Stereo"}}}}});
    struct Case {
        bool byName;
        Json items;
        std::string stranded;  ///< How the refusal names the tracks that Pro Tools lacks.
    };
    // In the case of two tracks of one name, " dialog" has a leading space and a small letter, and
    // still counts as the same name as Dialog. In the case with DX and MX both targets are
    // stranded, and the refusal has to name them both in order.
    const std::vector<Case> cases = {
        // A REAPER track of mono and stereo items becomes a track of each format.
        {false,
         {item("DX", "dx.wav", 10, 1), item("DX", "wide.wav", 12, 1)},
         "the material for Dialog would reach Pro Tools as Dialog_mono, Dialog_stereo"},
        {true,
         {item("Music", "dx.wav", 10, 1), item("Music", "wide.wav", 12, 1)},
         "the material for Music would reach Pro Tools as Music_mono, Music_stereo"},
        // Two REAPER tracks of one name: the second is renamed.
        {true,
         {item("Dialog", "dx.wav", 10, 1), item(" dialog", "fx.wav", 12, 1)},
         "the material for Dialog would reach Pro Tools as Dialog.1"},
        // Each split among tracks that land.
        {false,
         {item("DX", "dx.wav", 10, 1), item("MX", "wide.wav", 11, 1), item("MX", "fx.wav", 12, 1),
          item("DX", "wide.wav", 13, 1)},
         "the material for Dialog would reach Pro Tools as Dialog_mono, Dialog_stereo; the material for Music "
         "would reach Pro Tools as Music_mono, Music_stereo"},
        // A track that receives from another gets a track for its items beside it.
        {false,
         {{{"trackName", "DX"},
           {"trackChunk", "<TRACK\nNAME DX\nAUXRECV 1 0 1 0 0 0 0 0 0 -1:U 0 -1 ''\n>"},
           {"itemChunk", itemChunk("dx.wav", 10, 1)},
           {"positionSec", 10}},
          item("FX", "dx.wav", 12, 1)},
         "the material for Dialog would reach Pro Tools as Dialog_Audio"},
    };
    // The refusal must be the same in a dry run, or the dry run would promise something that the
    // real one refuses. An empty value sets the variable, and no value unsets it.
    for (const bool dryRun : {false, true}) {
        const test::ScopedVariable dry("PT_SPOT_DRYRUN", dryRun ? std::optional<std::string>("") : std::nullopt);
        for (const Case& one : cases) {
            const std::string where = one.items.dump() + (dryRun ? " (dry run)" : "");
            request["matchByName"] = one.byName;
            request["reaper"]["items"] = one.items;
            const Json preflight = preflightResult(request);
            const Json result = spotResult(request);
            EXPECT_EQ(result["ok"], false) << where;
            EXPECT_EQ(result["spotted"], 0) << where;
            const std::string error = result["error"];
            EXPECT_THAT(error, StartsWith("--spot: Not spotted: " + one.stranded + ", under ")) << where;
            EXPECT_THAT(error, EndsWith("nothing was imported.")) << where;
            // The preflight names the same tracks.
            ASSERT_FALSE(preflight["unmatchedTracks"].empty()) << where;
            // The preflight's names are searched for in the refusal's text, so it may not list a
            // track that the spot does not complain of.
            for (const Json& track : preflight["unmatchedTracks"]) {
                EXPECT_THAT(one.stranded, HasSubstr(track.get<std::string>())) << where;
            }
        }
    }
    EXPECT_THAT(proTools.requests(Command::sessionDataImport), IsEmpty());
    EXPECT_THAT(proTools.requests(Command::rangeAction), IsEmpty());

    // Onto new tracks each format gets a track of its own, under its own name.
    request["matchByName"] = true;
    request["reaper"]["items"] = {item("Amb", "dx.wav", 10, 1), item("Amb", "wide.wav", 12, 1)};
    const Json created = spotResult(request);
    EXPECT_EQ(created["ok"], true);
    EXPECT_EQ(created["targetTracks"], Json({"Amb_mono", "Amb_stereo"}));
}

// Runs through four combinations: existing or new target, dry run or real. The .rex item is the
// one that the mapping cannot turn into a clip.
TEST_F(SpotFlow, ItemsThatTheMappingDropsAreNamedAndNothingEmptyIsImported) {
    // Onto the selected track, and onto a track to be created.
    for (const bool create : {false, true}) {
        for (const bool dryRun : {false, true}) {
            const test::ScopedVariable dry("PT_SPOT_DRYRUN", dryRun ? std::optional<std::string>("") : std::nullopt);
            const std::string target = create ? "SFX" : "Dialog";
            request["createMissing"] = create;
            // When creating, DX takes the selected Dialog with good material and SFX is left for a
            // new track. Otherwise the first item is erased on the next line, so that SFX with its
            // .rex file alone is paired with Dialog.
            request["reaper"]["items"] = {item(create ? "DX" : "SFX", "dx.wav", 12, 1), item("SFX", "loop.rex", 10, 1)};
            if (!create) request["reaper"]["items"].erase(0);
            const std::string where = fmt::format("{}{}", target, dryRun ? " (dry run)" : "");
            const Json result = spotResult(request);
            const auto warnings = result["warnings"].get<std::vector<std::string>>();
            EXPECT_THAT(warnings, ::testing::Contains(HasSubstr("'loop.rex' dropped"))) << where;
            EXPECT_THAT(warnings,
                        ::testing::Contains("Nothing to import onto " + target + ": none of its items became a clip."))
                << where;
            if (create) {
                // The other track's material is spotted.
                EXPECT_EQ(result["ok"], true) << where;
                EXPECT_EQ(result["targetTracks"], Json({"Dialog"})) << where;
                continue;
            }
            // Nothing at all to import is no spot.
            EXPECT_EQ(result["ok"], false) << where;
            EXPECT_EQ(result["error"],
                      "--spot: Nothing to spot: none of the items became a clip — nothing was imported.")
                << where;
            // Nothing was placed, in a dry run or a real one, so there is no timecode to report
            // even though the request was valid.
            EXPECT_FALSE(result.contains("atTC")) << where;
        }
    }
    request["reaper"]["items"] = {item("SFX", "loop.rex", 10, 1)};
    const test::ScopedVariable none("PT_SPOT_DRYRUN", std::nullopt);
    // With no tracks in the session and createMissing still on from the last pass of the loop, SFX
    // can just go onto a new track. This covers a spot whose one group for new tracks turns out
    // empty.
    proTools.replyWith(Command::trackListQuery, {{"track_list", Json::array()}});
    const Json created = spotResult(request);
    EXPECT_EQ(created["ok"], false);
    EXPECT_THAT(created["warnings"].get<std::vector<std::string>>(),
                ::testing::Contains("Nothing to import onto SFX: none of its items became a clip."));
    // Counted over the whole test: of the four passes and the last run, one alone sends an import,
    // the real run in which DX has good material.
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), 1u) << "only the track that kept its material";
}

// For each command that may fail, the result must say how far the spot got. A refusal means that
// the step did not happen; silence or an unreadable reply to an import, a cut or a paste means
// that it may have.
TEST_F(SpotFlow, EachFailingCommandEndsItsWay) {
    // Short limits, because several cases never get an answer. The messages quote the limit, so
    // 0.3 also appears in the expected texts, and the import has a limit of its own.
    const test::ScopedVariable limit("QUORVEL_PTSL_TIMEOUT", "0.3");
    const test::ScopedVariable importLimit("QUORVEL_PTSL_IMPORT_TIMEOUT", "0.3");
    struct Case {
        Command command;
        ScriptedReply reply;
        std::string error;  ///< Part of the result's error.
        size_t importCount;
        int64_t spotted;  ///< What was imported before the failure.
        std::optional<std::string> atTC;
    };
    const ScriptedReply refused = ScriptedReply::refused("refused");
    // This fake is given no frame rate, and its timecodes count 24 frames to the second. The last
    // frame of the day is then 23:59:59:23, and one second of material before it starts at
    // 23:59:58:23. A timeout on a cut or a paste gives two spotted clips but no atTC, because
    // nobody can tell at which of the two places they lie.
    const Case cases[] = {
        {Command::clientRegistration, refused, "PTSL command failed: refused", 0, 0, {}},
        {Command::trackListQuery, refused, "trackListQuery failed: PTSL command failed: refused", 0, 0, {}},
        {Command::trackListQuery, {.body = "[]"}, "trackListQuery failed: PTSL bad response: []", 0, 0, {}},
        {Command::sessionLengthQuery, refused, "sessionLengthQuery failed: PTSL command failed: refused", 0, 0, {}},
        {Command::sessionLengthQuery, {.silent = true}, "did not answer sessionLengthQuery within 0.3 s", 0, 0, {}},
        {Command::sessionDataImport, refused, "PTSL command failed: refused", 1, 0, {}},
        {Command::sessionDataImport,
         {.silent = true},
         "sessionDataImport failed: Pro Tools did not answer sessionDataImport within 0.3 s — Pro Tools may have "
         "imported the session all the same; if so, its 2 clip(s) are on Dialog, Dialog 2 from 23:59:58:23, not yet "
         "moved into place — look there before spotting again.",
         1,
         0,
         {}},
        {Command::sessionDataImport, {.body = "{bad"}, "sessionDataImport failed: Invalid JSON", 1, 0, {}},
        {Command::sessionDataImport,
         {.command = 3},
         "sessionDataImport failed: PTSL bad response: Pro Tools answered sessionDataImport with the header of "
         "trackListQuery (command 3) — Pro Tools may have imported the session all the same",
         1,
         0,
         {}},
        {Command::sampleRateQuery,
         {.body = R"({"sample_rate":"SR_48000x2"})"},
         "sampleRateQuery failed: Pro Tools' reply does not read: the sample rate 'SR_48000x2' is none of Pro Tools' "
         "own",
         0,
         0,
         {}},
        {Command::sampleRateQuery,
         {.body = R"({"sample_rate":"48 kHz"})"},
         "the sample rate '48 kHz' is none",
         0,
         0,
         {}},
        {Command::trackSelectionUpdate, refused,
         "Imported onto Dialog, Dialog 2 at 23:59:58:23, in the free stretch at the session's end, but not moved to "
         "00:00:10:00 (PTSL command failed: refused) — move it there in Pro Tools.",
         1, 2, "23:59:58:23"},
        // A cut or a paste that is not answered in time may have been done.
        {Command::rangeAction,
         {.silent = true},
         "Imported onto Dialog, Dialog 2 at 23:59:58:23, in the free stretch at the session's end; cutting it from "
         "there to move it to 00:00:10:00 may have happened (Pro Tools did not answer rangeAction within 0.3 s) — look "
         "at 23:59:58:23: if it is still there, move it to 00:00:10:00 in Pro Tools; if not, paste it at 00:00:10:00 "
         "from the clipboard.",
         1,
         2,
         {}},
        {Command::pointAction,
         {.silent = true},
         "Imported onto Dialog, Dialog 2 and cut from 23:59:58:23; putting it down at 00:00:10:00 may have happened "
         "(Pro Tools did not answer pointAction within 0.3 s) — look at 00:00:10:00: if it is not there, paste it "
         "there in Pro Tools from the clipboard.",
         1,
         2,
         {}},
        {Command::rangeAction, ScriptedReply::withStatus(5),
         "Imported onto Dialog, Dialog 2 at 23:59:58:23, in the free stretch at the session's end, but not moved to "
         "00:00:10:00 (PTSL command failed: (no error body) (Pro Tools could not read its own error)) — move it there "
         "in Pro Tools.",
         1, 2, "23:59:58:23"},
        {Command::sessionDataImport,
         ScriptedReply::withStatus(1),
         "Pro Tools answered sessionDataImport with status 1 (pending), before the task had ended — Pro Tools may "
         "have imported the session all the same; if so, its 2 clip(s) are on Dialog, Dialog 2",
         1,
         0,
         {}},
        {Command::sessionDataImport,
         ScriptedReply::withStatus(99),
         "Pro Tools answered sessionDataImport with status 99, which is no status of a task — Pro Tools may have "
         "imported the session all the same",
         1,
         0,
         {}},
    };
    // Two tracks exist, so the messages have to list both. FX would need a second import, and
    // since no case expects more than one, a failure in the first group must keep the second from
    // starting.
    request["reaper"]["items"] = {item("Dialog", "dx.wav", 10, 1), item("Dialog 2", "dx.wav", 10, 1),
                                  item("FX", "fx.wav", 10, 1)};
    for (const auto& [command, reply, error, importCount, spotted, atTC] : cases) {
        FakeProTools failing;
        failing.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}, {{"name", "Dialog 2"}}}}});
        // Set last, so that it replaces the good track list in the cases that are about that very
        // command.
        failing.reply(command, reply);
        const auto started = std::chrono::steady_clock::now();
        const Json result = spotResult(request);
        const std::string where = std::string(ptsl::client::commandName(command)) + " " + error;
        // Guards the short limits: a wait that ignored them, or a retry after a failure, would run
        // longer than the five seconds allowed.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << where;
        EXPECT_EQ(result["ok"], false) << where;
        EXPECT_THAT(result.value("error", ""), HasSubstr(error)) << where;
        EXPECT_EQ(result["spotted"], spotted) << where;
        EXPECT_EQ(result["targetTracks"], spotted ? Json({"Dialog", "Dialog 2"}) : Json::array()) << where;
        // An absent atTC is compared as an empty optional, so a case fails both when the place is
        // lacking and when one is claimed that cannot be known.
        EXPECT_EQ(result.contains("atTC") ? std::optional(result["atTC"].get<std::string>()) : std::nullopt, atTC)
            << where;
        EXPECT_EQ(failing.requests(Command::sessionDataImport).size(), importCount) << where;
        // Once the spot has changed the edit mode, its last word on it must be to switch the
        // option off again, however the move failed. Cases that fail before the move send no such
        // command, hence the condition.
        const auto modes = failing.requests(Command::editModeUpdate);
        if (!modes.empty()) {
            EXPECT_EQ(modes.back().json()["edit_mode_options"]["automation_follows_edit"], false) << where;
        }
    }
}

/// A stop during a move that switched "automation follows edit" on says that it may still be on; where the option
/// was on already, nothing was switched.
TEST_F(SpotFlow, AStopDuringTheMoveSaysWhatItLeftSwitched) {
    request["createMissing"] = false;
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    writeFileAtomically(folder / "request.json", jsonLine(request));
    const std::string left =
        "; “Automation follows edit” was switched on for the move and may still be on — switch it off in Pro Tools.";
    // Whether the option was on before decides the message: the spot has to put back just what it
    // changed itself, and it must not tell the user to switch off what was on by choice.
    for (const bool wasOn : {false, true}) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", "24:00:00:00"}});
        session.replyWith(Command::editModeQuery, {{"edit_mode_options", {{"automation_follows_edit", wasOn}}}});
        // The cut is never answered.
        session.reply(Command::rangeAction, {.silent = true});
        test::PipedProcess process({test::executablePath(), "--spot", folder / "request.json"});
        // The cut comes after the option has been switched, so once it has arrived the state that
        // the message speaks of is certain. The wait ends after about ten seconds if the cut does
        // not come.
        for (int wait = 0; wait < 1000 && session.requests(Command::rangeAction).empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        process.signal(SIGTERM);
        const auto ending = process.finish();
        const Json result = parseJson(splitSkippingEmpty(ending.output, '\n').back());
        EXPECT_EQ(result["ok"], false) << wasOn;
        const std::string error = result.value("error", "");
        EXPECT_THAT(error, StartsWith("--spot stopped by SIGTERM: 1 clip(s) had been imported onto Dialog; the move of "
                                      "the material on Dialog"))
            << wasOn;
        EXPECT_EQ(error.ends_with(left), !wasOn) << error;
    }
}

TEST_F(SpotFlow, WhatTheSpotSwitchedIsSwitchedBackAndWhatItImportedCounts) {
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2), item("FX", "fx.wav", 10, 2)};
    // Putting the option back fails on the spot's connection, and the import of the new track fails too.
    proTools.replyOnce(Command::editModeUpdate, ScriptedReply{});
    proTools.replyOnce(Command::editModeUpdate, ScriptedReply::refused("busy"));
    proTools.reply(Command::sessionDataImport, ScriptedReply{});
    // The same with the imports: Dialog's succeeds and that of the new track is refused, so that
    // there is something done and something failed in one result.
    proTools.replyOnce(Command::sessionDataImport, ScriptedReply{});
    proTools.replyOnce(Command::sessionDataImport, ScriptedReply::refused("disk full"));
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"], "PTSL command failed: disk full");
    EXPECT_EQ(result["spotted"], 1);
    EXPECT_EQ(result["targetTracks"], Json({"Dialog"}));
    // The anchor of the spot, given by FX at 10 s, although FX itself did not arrive. Dialog's
    // clip lies 2 s after it, where it belongs.
    EXPECT_EQ(result["atTC"], "00:00:10:00");
    const auto modes = proTools.requests(Command::editModeUpdate);
    ASSERT_EQ(modes.size(), 3u) << "put back on a connection of its own";
    EXPECT_EQ(modes[2].json()["edit_mode_options"]["automation_follows_edit"], false);

    // When it cannot be put back at all, the result says so.
    proTools.reply(Command::editModeUpdate, ScriptedReply::refused("busy"));
    // From here on the option can be switched on once and not off again, neither on the spot's
    // connection nor on a fresh one.
    proTools.replyOnce(Command::editModeUpdate, ScriptedReply{});
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    request["createMissing"] = false;
    const Json stuck = spotResult(request);
    // The clip is in its place and counted, yet ok is false, because the session is left in a
    // state that the user has to put right by hand.
    EXPECT_EQ(stuck["ok"], false);
    EXPECT_EQ(stuck["error"],
              "Spotted onto Dialog at 00:00:12:00. “Automation follows edit” is still on (PTSL command failed: busy) — "
              "switch it off in Pro Tools.");
    EXPECT_EQ(stuck["spotted"], 1);
}

TEST_F(SpotFlow, AnImportOrAMoveDoneWithoutAReplyThatReadsIsSpottedWithAWarning) {
    request["createMissing"] = false;
    request["reaper"]["items"] = {item("DX", "dx.wav", 12, 2)};
    // With status 6 the task itself was done and just its reply was lost. The spot therefore goes
    // on and warns, where a timeout would have made it stop.
    proTools.reply(Command::sessionDataImport, ScriptedReply::withStatus(6));
    proTools.reply(Command::pointAction, ScriptedReply::withStatus(6));
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], true) << result;
    EXPECT_EQ(result["spotted"], 1);
    EXPECT_EQ(result["atTC"], "00:00:12:00");
    // Exactly two warnings, in the order of the steps, each saying what to look at: the import for
    // the first command, the move for the second.
    EXPECT_THAT(warningsWith(result, "could not read its own reply"),
                ElementsAre("Pro Tools did sessionDataImport but could not read its own reply (status 6) — check the "
                            "import in Pro Tools.",
                            "Pro Tools did pointAction but could not read its own reply (status 6) — check the move "
                            "in Pro Tools."));
}

TEST_F(SpotFlow, ProToolsGoneMidRunEndsWithWhatItDid) {
    // The query is answered, and the registration of the next connection, but not the session length.
    proTools.goAwayAfter(10);
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    // The error begins with the command that was under way when the connection broke, which tells
    // the user how far the spot had got.
    EXPECT_THAT(result["error"].get<std::string>(), StartsWith("sessionLengthQuery failed: "));
    EXPECT_EQ(result["spotted"], 0);
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
}

TEST_F(SpotFlow, WithoutProToolsTheQueryErrorIsReported) {
    proTools.goAway();
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    EXPECT_THAT(result["error"].get<std::string>(), HasSubstr("Cannot reach Pro Tools"));
    // The query fails before tracks are paired, so not even the usual warning about FX having no
    // selected track may appear.
    EXPECT_THAT(result["warnings"], IsEmpty());
}

TEST_F(SpotFlow, MaterialThatDoesNotFitBeforeTheSessionEndIsNotImported) {
    // Three seconds are too short for the four that the DX items span, from 12 s to 16 s.
    proTools.replyWith(Command::sessionLengthQuery, {{"session_length", "00:00:03:00"}});
    const Json result = spotResult(request);
    EXPECT_EQ(result["ok"], false);
    EXPECT_THAT(result["error"].get<std::string>(), HasSubstr("does not fit"));
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
}

/// The free stretch ends a frame before the session does. A length that is after the session's start may be its end;
/// one that is not can only be how long it runs, from its start.
TEST_F(SpotFlow, TheFreeStretchEndsBeforeTheSessionsEndReadFromItsLengthAndStart) {
    struct Case {
        std::string start;
        std::string length;
        double position;      ///< Of the one item, two seconds long: 50 frames at 25 fps.
        std::string stretch;  ///< Where the import goes; empty when the material does not fit.
    };
    // One hour given for a start at one hour is not after it, so it is a duration and the end is
    // 02:00:00:00; two hours is after it and is the end itself. Both give 01:59:57:24, one frame
    // and 50 frames before. From 23:00:00:00 two hours run to 01:00:00:00 of the next day. In the
    // last case the end leaves one second, and the item needs two.
    const Case cases[] = {
        {"00:00:00:00", "24:00:00:00", 12, "23:59:57:24"},
        {"00:00:00:00", "01:00:00:00", 12, "00:59:57:24"},
        {"01:00:00:00", "01:00:00:00", 3612, "01:59:57:24"},
        {"01:00:00:00", "00:30:00:00", 3612, "01:29:57:24"},
        {"01:00:00:00", "02:00:00:00", 3612, "01:59:57:24"},
        // A session that starts before midnight runs on into the next day.
        {"23:00:00:00", "02:00:00:00", 82812, "00:59:57:24"},
        // An end so close after the start leaves no room after the start.
        {"01:00:00:00", "01:00:01:00", 3612, ""},
    };
    request["createMissing"] = false;
    for (const auto& [start, length, position, stretch] : cases) {
        const std::string where = start + " " + length;
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::startTimeQuery, {{"session_start_time", start}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", length}});
        request["reaper"]["items"] = {item("DX", "dx.wav", position, 2)};
        const Json result = spotResult(request);
        const auto imports = session.requests(Command::sessionDataImport);
        if (stretch.empty()) {
            EXPECT_EQ(result["ok"], false) << where;
            EXPECT_THAT(result.value("error", ""),
                        HasSubstr("does not fit before the end of the Pro Tools session, between its start at "
                                  "01:00:00:00 and its end at 01:00:01:00"))
                << where;
            EXPECT_TRUE(imports.empty()) << where;
            // No import means no moves to look at, so the checks below are for the cases that fit.
            continue;
        }
        EXPECT_EQ(result["ok"], true) << where << result;
        ASSERT_EQ(imports.size(), 1u) << where;
        EXPECT_EQ(imports[0].json()["session_data"]["timecode_mapping_start_time"], stretch) << where;
        const auto moves = session.requests(Command::selectionRangeUpdate);
        ASSERT_EQ(moves.size(), 2u) << where;
        EXPECT_EQ(moves[0].json()["in_time"], stretch) << where;
        // The material has to be moved to the very timecode that the result reports.
        EXPECT_EQ(moves[1].json()["in_time"], result["atTC"]) << where;
    }
}

/// A session that starts before midnight runs on past it into the next day's timecode, as a reverse spot reads its
/// selection: Pro Tools' cursor there, material that runs on past midnight and REAPER's time after it go there, and the
/// free stretch lies before the session's end on the next day, never in its first hours.
TEST_F(SpotFlow, InASessionThatStartsBeforeMidnightTheSpotGoesOnPastIt) {
    struct Case {
        std::string rate;
        std::string mode;
        std::string start;
        std::string length;   ///< How long the session runs.
        double position;      ///< Of the one item, two seconds long.
        std::string cursor;   ///< Pro Tools' cursor, where the spot goes in cursor mode.
        std::string stretch;  ///< Where the import goes.
        std::string at;       ///< Where the material is moved to.
    };
    // From 23:59:00:00 one hour runs to 00:59:00:00 of the next day. One frame less is 00:58:59:24
    // at 25 fps, and two seconds before that is 00:58:57:24. In sync mode 86410 s is a day and 10
    // s, which is written 00:00:10:00 again.
    const Case cases[] = {
        {"STCR_Fps25", "cursor", "23:59:00:00", "01:00:00:00", 12, "00:00:10:00", "00:58:57:24", "00:00:10:00"},
        // The material runs on past midnight.
        {"STCR_Fps25", "cursor", "23:59:00:00", "01:00:00:00", 12, "23:59:59:00", "00:58:57:24", "23:59:59:00"},
        {"STCR_Fps25", "sync", "23:59:00:00", "01:00:00:00", 86410, "", "00:58:57:24", "00:00:10:00"},
        {"STCR_Fps23976", "cursor", "23:59:00:00", "01:00:00:00", 12, "00:00:10:00", "00:58:57:23", "00:00:10:00"},
        {"STCR_Fps2997", "cursor", "23:59:00:00", "01:00:00:00", 12, "00:00:10:00", "00:58:57:29", "00:00:10:00"},
        {"STCR_Fps2997Drop", "cursor", "23:50:00;00", "01:00:00;00", 12, "00:00:10;00", "00:49:57;29", "00:00:10;00"},
        {"STCR_Fps5994", "cursor", "23:59:00:00", "01:00:00:00", 12, "00:00:10:00", "00:58:57:59", "00:00:10:00"},
    };
    request["createMissing"] = false;
    for (const auto& [rate, mode, start, length, position, cursor, stretch, at] : cases) {
        const std::string where = rate + " " + mode + " " + start + " " + cursor;
        FakeProTools session;
        session.replyWith(Command::trackListQuery,
                          {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", rate}});
        session.replyWith(Command::startTimeQuery, {{"session_start_time", start}});
        session.replyWith(Command::sessionLengthQuery, {{"session_length", length}});
        // The sync case has no cursor, so the fake is given the session's start in its place, a
        // timecode that reads and that the result must not depend on.
        session.replyWith(Command::selectionRangeQuery, {{"in_time", cursor.empty() ? start : cursor}});
        request["mode"] = mode;
        request["reaper"]["items"] = {item("DX", "dx.wav", position, 2)};
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], true) << where << result;
        EXPECT_EQ(result["atTC"], at) << where;
        const auto imports = session.requests(Command::sessionDataImport);
        ASSERT_EQ(imports.size(), 1u) << where;
        EXPECT_EQ(imports[0].json()["session_data"]["timecode_mapping_start_time"], stretch) << where;
        const auto moves = session.requests(Command::selectionRangeUpdate);
        ASSERT_EQ(moves.size(), 2u) << where;
        EXPECT_EQ(moves[0].json()["in_time"], stretch) << where;
        EXPECT_EQ(moves[1].json()["in_time"], at) << where;
    }

    // The session's day ends where it started: a cursor just before that is on the next day, and material from there
    // that would reach past it is refused before anything is imported.
    const std::pair<std::string, std::string> refused[] = {
        {"cursor", "Not spotted: the material on Dialog would run to 47:59:01:00, past the end of the day"},
        {"sync", "The spot timecode '47:59:00:00' lies at or past the end of the day"},
    };
    for (const auto& [mode, error] : refused) {
        FakeProTools session;
        session.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}}}});
        session.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
        session.replyWith(Command::startTimeQuery, {{"session_start_time", "23:59:00:00"}});
        session.replyWith(Command::selectionRangeQuery, {{"in_time", "23:58:59:00"}});
        request["mode"] = mode;
        request["reaper"]["items"] = {item("DX", "dx.wav", mode == "sync" ? 172740 : 12, 2)};
        const Json result = spotResult(request);
        EXPECT_EQ(result["ok"], false) << mode;
        EXPECT_THAT(result.value("error", ""), HasSubstr(error));
        EXPECT_THAT(session.commands(), ::testing::Not(::testing::Contains(2))) << mode;
    }
}

// The request is checked in full before Pro Tools is asked anything, and the error names the key
// by its path, so that the sender can find it.
TEST_F(SpotFlow, MalformedRequestsAreReportedAndAskNothing) {
    Json noSwitch = request;
    noSwitch["spotOptions"].erase("sendMuteAutomation");
    Json fractionalRate = request;
    // A number, but not a whole one. It must be refused and not quietly cut down to 48000.
    fractionalRate["reaper"]["sampleRate"] = 48000.5;
    Json noItems = request;
    noItems["reaper"].erase("items");
    Json bogusMedia = request;
    bogusMedia["mediaMode"] = "bogus";
    Json bogusPlaylists = request;
    bogusPlaylists["playlistMode"] = "Replace";
    // The request without its switch stands here twice, to check the program's prefix and the
    // key's path as two separate parts of one message. The wrong playlist mode differs from a
    // valid one in its capital letter alone.
    const std::pair<Json, std::string> cases[] = {
        {bogusMedia, "--spot: the media mode 'bogus' is none of copy, link"},
        {bogusPlaylists, "--spot: the playlist mode 'Replace' is none of overlay, replace"},
        {noSwitch, "--spot: "},
        {noSwitch, "spotOptions.sendMuteAutomation"},
        {fractionalRate, "reaper.sampleRate"},
        {noItems, "reaper.items"},
        {Json::array(), "no JSON object"},
    };
    for (const auto& [spec, key] : cases) {
        const Json result = spotResult(spec);
        EXPECT_EQ(result["ok"], false);
        EXPECT_THAT(result["error"].get<std::string>(), HasSubstr(key));
    }
    // The preflight refuses the same request with the same words but under its own prefix, which
    // tells the two callers apart.
    EXPECT_EQ(preflightResult(bogusMedia)["error"], "--spot-preflight: the media mode 'bogus' is none of copy, link");
    // JSON that breaks off in the middle, followed below by a file that does not exist: both have
    // to end in a result line and not in an exception that leaves spot().
    writeFileAtomically(folder / "request.json", "{\"version\":");
    LogCapture capture;
    spot(folder / "request.json");
    spot(folder / "missing.json");
    const std::string text = capture.text();
    const auto lines = splitSkippingEmpty(text, '\n');
    // One capture holds both runs. Each prints one stage line and then its result, so the results
    // are the second and the fourth line.
    EXPECT_EQ(parseJson(lines[1])["ok"], false);
    EXPECT_EQ(parseJson(lines[3])["ok"], false);
    // Without an argument this covers requests of every command, so not even a registration may
    // have been sent.
    EXPECT_TRUE(proTools.requests().empty());
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
