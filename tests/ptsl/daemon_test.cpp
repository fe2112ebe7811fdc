/*
 * Starts the test executable itself as a `--sync-daemon` or `--ptsl-import` child process, lets it
 * talk to a fake Pro Tools in the test process, and compares its standard output, its standard
 * error and the requests that the fake recorded. In general a test scripts the fake's replies
 * first, starts the child, reads the ready line, then writes commands and reads the answers. One
 * test calls syncDaemon directly instead, to give it an input that throws. The later tests hold a
 * FolderTurn in the test process and so play the spot that the child has to wait for. Expected
 * times are exact frame arithmetic, so a change of rounding or of frame rate shows up as another
 * timecode.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "fake_pro_tools.hpp"
#include "piped_process.hpp"
#include "platform/run_files.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/sync_daemon.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl::spot {

using namespace client;

namespace {

using test::FakeProTools;
using test::PipedProcess;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Stops a process by SIGTERM: what it printed, once it has ended as a stop ends it.
std::string outputOfStop(PipedProcess& process) {
    process.signal(SIGTERM);
    const auto ending = process.finish();
    // With SIGTERM as 15 the status is 143. EXPECT rather than ASSERT, because gtest's ASSERT
    // macros return without a value and so do not compile in a function that returns a string.
    EXPECT_EQ(ending.status, 128 + SIGTERM);
    return ending.output;
}

/// The daemons of a test keep their turns in a temporary folder of its own, and so take turns only with the spots of
/// that test.
class SyncDaemon : public ::testing::Test {
protected:
    TemporaryDirectory temporary;
    // Declared after the folder, whose path it needs; members are destroyed in reverse order, so
    // TMPDIR is set back before the folder goes. It has to be set before a child starts, since a
    // running process does not see later changes to its parent's environment.
    test::ScopedVariable temporaryFolder{"TMPDIR", temporary.path()};
};

// Goes through the line protocol in one run: reads of the cursor and the selection, lines that are
// ignored, cursors that are refused, and the exact requests that result.
TEST_F(SyncDaemon, ServesItsCommandsLineByLine) {
    FakeProTools proTools;
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps2997"}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "00:00:01;15.5"}});
    proTools.replyWith(Command::trackListQuery,
                       {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}, {"timebase", "TB_Ticks"}}}}});
    proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");

    daemon.writeLine("get_pt_cursor");
    // The half frame is dropped: 1 s and 15 frames are 45 frames, and 45 × 1001/30000 = 1.5015 s.
    // The semicolon in the reply does not make the session drop-frame; the rate setting decides.
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 1.5015");
    daemon.writeLine("get_pt_cursor");  // The cursor has not moved: no line.
    daemon.writeLine("get_pt_selection");
    // The keys are in alphabetical order, not in that of the fake's reply, and Pro Tools' names
    // are turned into short ones: TFormat_Mono into "mono", TB_Ticks into "tick".
    EXPECT_EQ(daemon.readLine(), R"(PT_SELECTION {"dropFrame":false,"fps":29.97,"sampleRate":48000,)"
                                 R"("selectedTracks":[{"format":"mono","name":"Dialog","timebase":"tick"}]})");

    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    // The blanks matter here. Those before a command are skipped, so "  cursor 1.5" is a good
    // cursor, while a second blank after the word or one at the end belongs to the number and
    // spoils it. Blank lines, unknown words and a track list of tabs alone get no answer.
    for (const std::string line : {"", "   ", "hello", "cursor 1,5", "cursor  1.5", "cursor 1.5 ", "cursor inf",
                                   "cursor", "tracks \t\t", "  cursor 1.5", "tracks Lead Vox\tBass", "get_pt_cursor"}) {
        daemon.writeLine(line);
    }
    // Each cursor that is no number is answered.
    for (const char* refusal :
         {"cursor refused: '1,5' is no number of seconds", "cursor refused: ' 1.5' is no number of seconds",
          "cursor refused: '1.5 ' is no number of seconds", "cursor refused: 'inf' is no finite number of seconds",
          "cursor refused: no number of seconds was given"}) {
        EXPECT_EQ(daemon.readLine(), refusal);
    }
    // This must be the very next line after the five refusals: it shows that neither the ignored
    // lines nor the good cursor and tracks commands printed anything. 30 × 3600 = 108000 frames,
    // and 108000 × 1001/30000 = 3603.6 s.
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 3603.6") << "108000 frames at 29.97";
    daemon.writeLine("quit now");
    const auto ending = daemon.finish();
    EXPECT_EQ(ending.status, 0);
    // The output in the ending is what readLine has not taken yet, so an empty one means that no
    // unexpected line was printed.
    EXPECT_EQ(ending.output, "");
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon cursor failed: 'inf' is no finite number of seconds\n"));

    // The whole traffic in order. The pair of 131 is the two first cursor reads: the second asks
    // Pro Tools again although it prints nothing. The single 81 and 73 are the one good cursor and
    // the one track list with names, so a refused cursor sends nothing. 38 and 44 come once,
    // although later commands need the session's rate too.
    EXPECT_THAT(proTools.commands(), ElementsAre(38, 44, 131, 131, 3, 35, 81, 73, 131));
    // In and out are the same timecode, which makes it a cursor and not a stretch. 1.5 s is 44.955
    // frames at 29.97, rounded to 45, hence 00:00:01:15.
    EXPECT_EQ(proTools.requests(Command::selectionRangeUpdate).at(0).json(),
              Json({{"in_time", "00:00:01:15"}, {"out_time", "00:00:01:15"}, {"location_type", "TLType_TimeCode"}}));
    EXPECT_EQ(proTools.requests(Command::trackSelectionUpdate).at(0).json()["track_names"], Json({"Lead Vox", "Bass"}));
}

// Seconds are real time and become the nearest whole frame, which is then written as timecode; the
// way back gives the time of that frame, not the seconds that were asked for.
TEST_F(SyncDaemon, CountsTimeAsSpotModeLandsIt) {
    struct Case {
        std::string setting;
        std::string seconds;
        std::string sent;
        std::string reported;  ///< When Pro Tools reports the cursor at the timecode sent.
    };
    // First row: 3600 × 24000/1001 = 86313.69, rounded to frame 86314, which is 3596 s and 10
    // frames counted at 24, so 00:59:56:10; back, 86314 × 1001/24000 = 3600.01308 s. Third row: 60
    // s is 1798.2 frames, so frame 1798, 00:00:59;28, just before drop-frame skips two numbers at
    // the minute. At 25 fps both ways are exact.
    const Case cases[] = {
        {"STCR_Fps23976", "3600", "00:59:56:10", "3600.0130833333333"},
        {"STCR_Fps2997Drop", "3600", "01:00:00;00", "3599.9964"},
        {"STCR_Fps2997Drop", "60", "00:00:59;28", "59.99326666666667"},
        {"STCR_Fps25", "3600", "01:00:00:00", "3600.0"},
    };
    for (const auto& [setting, seconds, sent, reported] : cases) {
        FakeProTools proTools;
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", setting}});
        proTools.replyWith(Command::selectionRangeQuery, {{"in_time", sent}});
        PipedProcess daemon({test::executablePath(), "--sync-daemon"});
        EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
        daemon.writeLine("cursor " + seconds);
        daemon.writeLine("get_pt_cursor");
        EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC " + reported) << setting;
        EXPECT_EQ(daemon.finish().errors, "");
        EXPECT_EQ(proTools.requests(Command::selectionRangeUpdate).at(0).json()["in_time"], sent) << setting;
    }
}

/// A session that starts before midnight runs on past it into the next day's timecode, as a spot counts REAPER's time
/// there: REAPER's time after midnight goes to the timecode of the next day, Pro Tools' cursor there comes back as the
/// time after midnight, and a time before the session's start or at the end of its day is refused.
TEST_F(SyncDaemon, InASessionThatStartsBeforeMidnightTheCursorGoesOnPastIt) {
    struct Case {
        std::string setting;
        std::string start;
        std::string seconds;
        std::string sent;      ///< Nothing where the time is refused.
        std::string reported;  ///< When Pro Tools reports the cursor at the timecode sent; else the refusal.
    };
    // 86410 s is 10 s past midnight, so 00:00:10:00 at 25 fps. In drop-frame it is frame 2589710;
    // a day has 2589408 frames, which leaves 302, or 00:00:10;02. A start at 23:00:00:00 is 82800
    // s: 3600 s lies before it, and 169200 = 82800 + 86400 is the first second a full day after
    // it.
    const Case cases[] = {
        {"STCR_Fps25", "23:00:00:00", "86410", "00:00:10:00", "PT_CURSOR_SEC 86410.0"},
        {"STCR_Fps25", "23:00:00:00", "83000", "23:03:20:00", "PT_CURSOR_SEC 83000.0"},
        {"STCR_Fps2997Drop", "23:50:00;00", "86410", "00:00:10;02", "PT_CURSOR_SEC 86409.9903"},
        {"STCR_Fps25", "23:00:00:00", "3600", "",
         "cursor refused: 3600 s lies before the session's start at 23:00:00:00, where the timecode of a 25 fps "
         "session is one of the next day"},
        {"STCR_Fps25", "23:00:00:00", "169200", "",
         "cursor refused: 169200 s lies at or past the end of the day (23:00:00:00 of the next day, a day after the "
         "session's start)"},
    };
    for (const auto& [setting, start, seconds, sent, reported] : cases) {
        FakeProTools proTools;
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", setting}});
        proTools.replyWith(Command::startTimeQuery, {{"session_start_time", start}});
        // A refused case has no timecode sent, so the fake reports the session's start; that case
        // does not ask for the cursor.
        proTools.replyWith(Command::selectionRangeQuery, {{"in_time", sent.empty() ? start : sent}});
        PipedProcess daemon({test::executablePath(), "--sync-daemon"});
        EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
        daemon.writeLine("cursor " + seconds);
        // A refusal is itself the line to read. A cursor that is sent prints nothing, so there the
        // answer comes from asking for the cursor afterwards.
        if (!sent.empty()) daemon.writeLine("get_pt_cursor");
        EXPECT_THAT(daemon.readLine().value_or(""), ::testing::StartsWith(reported)) << setting << " " << seconds;
        daemon.finish();
        const auto moves = proTools.requests(Command::selectionRangeUpdate);
        // ASSERT, because moves[0] below must not be reached with an empty list.
        ASSERT_EQ(moves.size(), sent.empty() ? 0u : 1u) << seconds;
        if (!sent.empty()) {
            EXPECT_EQ(moves[0].json()["in_time"], sent) << setting << " " << seconds;
        }
    }
}

// A refused cursor is told twice, on standard output for the program that drives the daemon and on
// standard error, and no move is sent. The daemon then takes the next cursor as usual.
TEST_F(SyncDaemon, AnswersEachCursorThatItDoesNotSend) {
    struct Case {
        std::string setting;
        std::string seconds;
        std::string reason;
    };
    // At 25 fps 86400 s is exactly 2160000 frames, the length of the day. In drop-frame it rounds
    // to frame 2589411, past the day's 2589408. 1e300 reads as a number but is far beyond any
    // frame count, so it has to be refused by its range and not by its form.
    const Case cases[] = {
        {"STCR_Fps25", "86400",
         "86400 s lies at or past the end of the day (24:00:00:00), where the timecode of a 25 fps session comes back "
         "round to its start"},
        {"STCR_Fps2997Drop", "86400", "86400 s lies at or past the end of the day (24:00:00:00)"},
        {"STCR_Fps24", "90000", "90000 s lies at or past the end of the day"},
        {"STCR_Fps24", "1e300", "1e300 s lies at or past the end of the day"},
        {"STCR_Fps24", "nan", "'nan' is no finite number of seconds"},
        {"STCR_Fps24", "5x", "'5x' is no number of seconds"},
        // A cursor is a decimal number of seconds: hexadecimal is no such number, not 16 s or 8 s.
        {"STCR_Fps24", "0x10", "'0x10' is no number of seconds"},
        {"STCR_Fps24", "0x1p3", "'0x1p3' is no number of seconds"},
        {"STCR_Fps24", "0X1A", "'0X1A' is no number of seconds"},
        {"STCR_Fps24", "-5", "-5 s lies before 00:00:00:00"},
    };
    for (const auto& [setting, seconds, reason] : cases) {
        FakeProTools proTools;
        proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", setting}});
        PipedProcess daemon({test::executablePath(), "--sync-daemon"});
        EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
        daemon.writeLine("cursor " + seconds);
        EXPECT_THAT(daemon.readLine().value_or(""), ::testing::StartsWith("cursor refused: " + reason)) << setting;
        // The last second of the day is still a place for the cursor.
        daemon.writeLine("cursor 86399");
        const auto ending = daemon.finish();
        EXPECT_EQ(ending.output, "") << seconds;
        EXPECT_THAT(ending.errors, HasSubstr("sync-daemon cursor failed: " + reason)) << seconds;
        const auto moves = proTools.requests(Command::selectionRangeUpdate);
        ASSERT_EQ(moves.size(), 1u) << seconds;
        // Only the seconds are compared, because the frame depends on the rate: 86399 s is
        // 23:59:59:00 at 25 fps but 23:59:59;03 in drop-frame.
        EXPECT_THAT(moves[0].json()["in_time"].get<std::string>(), ::testing::StartsWith("23:59:59")) << seconds;
    }
}

// Commands that read tell a failure on both outputs, with a _FAILED line in place of the answer. A
// cursor or tracks command that Pro Tools refuses or that does not reach it is told on standard
// error only, which is why the first line read after "cursor 3600" is that of get_pt_cursor.
TEST_F(SyncDaemon, ReportsFailuresAndGoesOn) {
    FakeProTools proTools;
    proTools.reply(Command::selectionRangeUpdate, ScriptedReply::refused("no cursor"));
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "99:00:00:00"}});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("cursor 3600");
    daemon.writeLine("get_pt_cursor");
    EXPECT_THAT(daemon.readLine().value_or(""), HasSubstr("PT_CURSOR_FAILED selectionRangeQuery failed:"));

    proTools.goAway();
    daemon.writeLine("tracks A");
    daemon.writeLine("get_pt_cursor");
    EXPECT_THAT(daemon.readLine().value_or(""), ::testing::StartsWith("PT_CURSOR_FAILED Cannot reach Pro Tools"));
    daemon.writeLine("get_pt_selection");
    EXPECT_THAT(daemon.readLine().value_or(""), ::testing::StartsWith("PT_SELECTION_FAILED Cannot reach Pro Tools"));
    const auto ending = daemon.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon cursor failed: PTSL command failed: no cursor\n"));
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon get_pt_cursor failed: selectionRangeQuery failed: Pro Tools' "
                                         "reply does not read: '99:00:00:00' is no timecode of the session\n"));
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon tracks failed: Cannot reach Pro Tools"));
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon get_pt_selection failed: Cannot reach Pro Tools"));
    const auto moves = proTools.requests(Command::selectionRangeUpdate);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].json()["in_time"], "01:00:00:00");
}

// The daemon is registered with session-1 when Pro Tools starts again. The one cursor command then
// shows up as two requests: the first still under the old session, the second after a new
// registration.
TEST_F(SyncDaemon, FindsProToolsAgainAfterItStartsAgain) {
    FakeProTools proTools;
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    proTools.restart("session-2");
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
    daemon.writeLine("cursor 1.5");
    daemon.writeLine("get_pt_selection");
    EXPECT_EQ(daemon.readLine(),
              R"(PT_SELECTION {"dropFrame":false,"fps":25.0,"sampleRate":48000,"selectedTracks":[]})");
    EXPECT_EQ(daemon.finish().errors, "");

    const auto moves = proTools.requests(Command::selectionRangeUpdate);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].sessionID, "session-1");
    EXPECT_EQ(moves[1].sessionID, "session-2");
    // 1.5 s at 25 fps is 37.5 frames, rounded up to 38, which is 00:00:01:13. A rate kept from
    // before the restart would give another frame, as 24 fps gives 00:00:01:12.
    EXPECT_EQ(moves[1].json()["in_time"], "00:00:01:13") << "the rate is read again with the new session";
}

// An unmoved cursor prints no line, so the comparison must not rest on the timecode alone:
// 01:00:00:00 is 3600 s at 25 fps but 86400 × 1001/24000 = 3603.6 s at 23.976.
TEST_F(SyncDaemon, TheSameCursorTimecodeInASessionAtAnotherRateIsAnotherTime) {
    FakeProTools proTools;
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("get_pt_cursor");
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 3600.0");
    proTools.restart("session-2");
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps23976"}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    // Asking for the selection first makes the daemon meet the new session and its rate before the
    // cursor is read again.
    daemon.writeLine("get_pt_selection");
    EXPECT_THAT(daemon.readLine().value_or(""), HasSubstr(R"("fps":23.976)"));
    daemon.writeLine("get_pt_cursor");
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 3603.6");
    EXPECT_EQ(daemon.finish().errors, "");
}

TEST_F(SyncDaemon, ACallThatNeverReturnsFailsInTimeAndQuitStillEnds) {
    // Set before the child starts, which inherits it. The 3 s given to readLine below leave ample
    // room for the 0.3 s limit, so the line that arrives is the daemon's own timeout.
    const test::ScopedVariable limit("QUORVEL_PTSL_TIMEOUT", "0.3");
    FakeProTools proTools;
    proTools.reply(Command::selectionRangeQuery, {.silent = true});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("get_pt_cursor");
    EXPECT_EQ(daemon.readLine(std::chrono::seconds(3)),
              "PT_CURSOR_FAILED Pro Tools did not answer selectionRangeQuery within 0.3 s");
    daemon.writeLine("quit");
    EXPECT_EQ(daemon.finish().status, 0);
}

TEST_F(SyncDaemon, AStopEndsWithAResultLineThatSaysWhatWasUnderWay) {
    FakeProTools proTools;
    proTools.reply(Command::selectionRangeUpdate, {.silent = true});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("tracks A");
    daemon.writeLine("cursor 12.5");
    // The stop must come while the cursor is at Pro Tools, so the test waits, for 5 s at most,
    // until the fake has the request. The fake does not answer it, which keeps the command under
    // way; "tracks A" is the one command handled before.
    for (int wait = 0; wait < 500 && proTools.requests(Command::selectionRangeUpdate).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(parseJson(outputOfStop(daemon)),
              Json({{"ok", false},
                    {"error",
                     "sync-daemon stopped by SIGTERM while 'cursor 12.5' was under way, which may or may "
                     "not have been done in Pro Tools; the 1 command(s) before it were handled"}}));
}

TEST_F(SyncDaemon, AStopFromItsFirstMomentEndsWithItsLine) {
    FakeProTools proTools;
    // Pro Tools holds the daemon's registration until the stop is sent, so that it cannot be ready before.
    std::promise<void> stopSent;
    // A shared_future can be copied, which keeps the lambda that captures it copyable, and it can
    // be waited on from a const call. The wait has a limit, so a stop that is never sent holds the
    // fake for 10 s at most.
    const std::shared_future<void> sent = stopSent.get_future().share();
    proTools.watch(Command::clientRegistration,
                   [sent](const test::RecordedRequest&) { sent.wait_for(std::chrono::seconds(10)); });
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    // As soon as the program takes the signal, while its module is still loading.
    ASSERT_TRUE(daemon.waitUntilItCatches(SIGTERM));
    daemon.signal(SIGTERM);
    stopSent.set_value();
    const auto ending = daemon.finish();
    EXPECT_EQ(ending.status, 128 + SIGTERM);
    EXPECT_EQ(ending.output,
              "{\"ok\":false,\"error\":\"sync-daemon stopped by SIGTERM before it was ready, with no command "
              "read\"}\n");
}

TEST_F(SyncDaemon, AStopOfTheIdleDaemonEndsWithItsLineEveryTime) {
    FakeProTools proTools;
    // The signal and the end of the input reach the daemon almost together, and either may be
    // noticed first. Ten fresh processes give both orders a chance to occur; the line and the
    // status must be the same.
    for (int attempt = 0; attempt < 10; ++attempt) {
        PipedProcess idle({test::executablePath(), "--sync-daemon"});
        EXPECT_EQ(idle.readLine(), R"({"ok":true,"ready":true})");
        // Its input ends at once, as it does for a script that stops it and goes: the stop still says where it was.
        idle.signal(SIGTERM);
        const auto ending = idle.finish();
        EXPECT_EQ(ending.status, 128 + SIGTERM) << attempt;
        EXPECT_EQ(ending.output,
                  "{\"ok\":false,\"error\":\"sync-daemon stopped by SIGTERM between commands; the 0 command(s) before "
                  "it were handled\"}\n")
            << attempt;
    }
}

/// Input that gives its text and then fails, as a pipe can.
class FailingInput : public std::streambuf {
public:
    explicit FailingInput(std::string text) : text_(std::move(text)) {
        // The read area points into text_, not into the parameter, which has been moved from. Once
        // those characters are read the stream calls underflow, which throws.
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("the input broke off"); }

private:
    std::string text_;
};

TEST_F(SyncDaemon, AFailureAfterTheReadyLineIsNoFailureToConnect) {
    FakeProTools proTools;
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    FailingInput buffer("get_pt_cursor\n");
    std::istream input(&buffer);
    // An istream catches what its buffer throws and only sets badbit, unless badbit is in its
    // exception mask. Without this line the failure would look like an ordinary end of the input.
    input.exceptions(std::ios::badbit);
    LogCapture capture;
    syncDaemon(input);
    // The capture holds both outputs in the order they were written. The last line says "failed"
    // and not "connect failed", since the daemon was already ready when the input broke.
    EXPECT_EQ(capture.text(),
              "{\"ok\":true,\"ready\":true}\nPT_CURSOR_SEC 3600.0\nsync-daemon failed: the input broke off\n");
}

TEST_F(SyncDaemon, WithoutProToolsSaysSoOnStandardErrorOnly) {
    std::string address;
    {
        // The fake lives just long enough to give its address, so that nothing listens there when
        // the daemon starts.
        FakeProTools gone;
        address = gone.address();
    }
    test::ScopedVariable aim("QUORVEL_PTSL_ADDRESS", address);
    PipedProcess process({test::executablePath(), "--sync-daemon"});
    const auto ending = process.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_THAT(ending.errors, ::testing::StartsWith("sync-daemon connect failed: Cannot reach Pro Tools"));
}

/// The commands beside spots keep their turns in a temporary folder of the test's own, too.
using TakingTurns = SyncDaemon;

/// A spot's move selects its tracks and its stretch, cuts, puts the cursor at its place and pastes: each command that
/// reads or changes that selection, or imports where the spot imports, waits while a spot has its turn, and says so.
TEST_F(TakingTurns, TheDaemonsCommandsAndImportsWaitWhileASpotHasItsTurn) {
    FakeProTools proTools;
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  ///< The daemon's command; none for a command of its own.
        Command sent;
        std::string waiting;
    };
    const std::string daemon = "--sync-daemon";
    const Case cases[] = {
        {{daemon}, "cursor 12", Command::selectionRangeUpdate, "sync-daemon cursor"},
        {{daemon}, "tracks Dialog\tMusic", Command::trackSelectionUpdate, "sync-daemon tracks"},
        {{daemon}, "get_pt_cursor", Command::selectionRangeQuery, "sync-daemon get_pt_cursor"},
        {{daemon}, "get_pt_selection", Command::trackListQuery, "sync-daemon get_pt_selection"},
        {{"--ptsl-import", "a.ptx", "b.ptpreset", "01:00:00:00"}, "", Command::sessionDataImport, "--ptsl-import"},
    };
    for (const Case& each : cases) {
        std::optional<FolderTurn> spot;
        spot.emplace(SpotMode::privateTemporaryFolder());
        std::vector<std::string> arguments{test::executablePath()};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        // One fake serves all the cases and keeps its records, so the requests are counted against
        // what was there before this run.
        const size_t before = proTools.requests(each.sent).size();
        PipedProcess run(arguments);
        if (!each.line.empty()) {
            EXPECT_EQ(run.readLine(), R"({"ok":true,"ready":true})");
            run.writeLine(each.line);
        }
        // The waiting line is the sign that the child has come to its turn; only then does an
        // unchanged count prove that nothing was sent. Giving up the turn below must then lead to
        // exactly one request.
        EXPECT_TRUE(run.waitForErrors(each.waiting + " waits for a spot to end\n")) << each.waiting;
        EXPECT_EQ(proTools.requests(each.sent).size(), before) << each.waiting;
        spot.reset();
        // The import ends by itself; the daemon goes on until it is told to quit or its input
        // ends.
        if (!each.line.empty()) run.writeLine("quit");
        const auto ending = run.finish();
        EXPECT_EQ(ending.status, 0) << each.waiting;
        EXPECT_EQ(proTools.requests(each.sent).size(), before + 1) << each.waiting;
        EXPECT_THAT(ending.errors, HasSubstr(each.waiting + " waits for a spot to end\n"));
    }

    // A stop meanwhile says that the command was not sent.
    const size_t moves = proTools.requests(Command::selectionRangeUpdate).size();
    // Held to the end of the test, so the cursor cannot be sent before the stop, and the message
    // has to say so.
    const FolderTurn spot(SpotMode::privateTemporaryFolder());
    PipedProcess waiting({test::executablePath(), daemon});
    EXPECT_EQ(waiting.readLine(), R"({"ok":true,"ready":true})");
    waiting.writeLine("cursor 12");
    EXPECT_TRUE(waiting.waitForErrors("sync-daemon cursor waits for a spot to end\n"));
    EXPECT_EQ(outputOfStop(waiting),
              "{\"ok\":false,\"error\":\"sync-daemon stopped by SIGTERM while 'cursor 12' waited for a spot to end, "
              "before it was sent to Pro Tools; the 0 command(s) before it were handled\"}\n");
    EXPECT_EQ(proTools.requests(Command::selectionRangeUpdate).size(), moves);
}

/// A program that writes to the daemon while a command waits for a spot is never held up by a full pipe; of the cursor
/// lines that have come meanwhile, one that another cursor line follows is only checked, and the cursor goes where the
/// last puts it, after the commands before it.
TEST_F(TakingTurns, LinesThatComeWhileTheDaemonWaitsAreTakenInAndOnlyTheLastCursorIsSent) {
    FakeProTools proTools;
    std::optional<FolderTurn> spot;
    spot.emplace(SpotMode::privateTemporaryFolder());
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("cursor 12");
    EXPECT_TRUE(daemon.waitForErrors("sync-daemon cursor waits for a spot to end\n"));

    // Far more than a pipe holds.
    std::vector<std::string> lines;
    for (int round = 0; round < 2; ++round) {
        // Two rounds of 10000 lines of 11 bytes are about 220 kB. If the daemon did not read while
        // it waits, the writer would block on the full pipe.
        for (int i = 0; i < 10000; ++i) lines.push_back(fmt::format("cursor {}", 100 + i % 50));
        if (round == 0) lines.insert(lines.end(), {"cursor abc", "cursor 90000", "cursor 5", "tracks Dialog"});
    }
    lines.emplace_back("cursor 30");
    std::atomic<bool> written = false;
    std::thread writer([&] {
        for (const std::string& line : lines) daemon.writeLine(line);
        written = true;
    });
    for (int wait = 0; wait < 300 && !written; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // EXPECT, because an ASSERT would leave the test with the writer still joinable, and
    // destroying such a thread ends the program. Giving up the turn before the join lets the
    // daemon go on reading, so a writer that was held up can finish.
    EXPECT_TRUE(written) << "the writer is held up while the daemon waits";
    spot.reset();
    writer.join();
    daemon.writeLine("quit");
    const auto ending = daemon.finish();

    EXPECT_EQ(ending.status, 0);
    std::vector<std::string> moves;
    for (const auto& request : proTools.requests(Command::selectionRangeUpdate))
        moves.push_back(request.json()["in_time"]);
    // "cursor 12" was already waiting when the rest came, so it is sent. "cursor 5" is the last
    // before the tracks command and must take effect ahead of it; "cursor 30" is the last of all.
    // The thousands between are passed over.
    EXPECT_THAT(moves, ElementsAre("00:00:12:00", "00:00:05:00", "00:00:30:00"));
    std::vector<int32_t> edits;
    std::ranges::copy_if(proTools.commands(), std::back_inserter(edits), [](int32_t command) {
        return command == static_cast<int32_t>(Command::selectionRangeUpdate) ||
               command == static_cast<int32_t>(Command::trackSelectionUpdate);
    });
    // Cursor, cursor, tracks, cursor: joining cursor lines must not carry one across another
    // command.
    EXPECT_EQ(edits, std::vector<int32_t>({81, 81, 73, 81}));
    // A cursor that is refused is answered, also when another follows it.
    EXPECT_EQ(ending.output,
              "cursor refused: 'abc' is no number of seconds\n"
              "cursor refused: 90000 s lies at or past the end of the day (24:00:00:00), where the timecode of a "
              "24 fps session comes back round to its start\n");
}

/// An import stopped while it waits for its turn was not sent; one stopped once it is sent may have happened.
TEST_F(TakingTurns, AStoppedImportSaysWhetherItWasSent) {
    FakeProTools proTools;
    proTools.reply(Command::sessionDataImport, {.silent = true});
    const std::vector<std::string> import = {test::executablePath(), "--ptsl-import", "a.ptx", "b.ptpreset",
                                             "01:00:00:00"};
    std::optional<FolderTurn> spot;
    spot.emplace(SpotMode::privateTemporaryFolder());
    struct Case {
        size_t importsBefore;  ///< The stop comes once Pro Tools has this many.
        std::string line;
    };
    // The order matters: the first case needs the turn still held, and the second gives it up for
    // good.
    const Case cases[] = {
        {0, "sessionDataImport not sent"},
        {1, "sessionDataImport was sent, and Pro Tools may or may not have imported the session — look in Pro Tools"},
    };
    for (const auto& [importsBefore, line] : cases) {
        PipedProcess run(import);
        if (importsBefore == 0) {
            // Both waits are needed: one for the handler, so that the stop leads to a line, and
            // one for the message that shows the import has reached its wait.
            ASSERT_TRUE(run.waitUntilItCatches(SIGTERM));
            ASSERT_TRUE(run.waitForErrors("--ptsl-import waits for a spot to end\n"));
        } else {
            spot.reset();
            // Waits up to 10 s for the import to arrive. The fake stays silent, so the stop finds
            // the call sent but unanswered, and the line cannot say whether it was done.
            for (int wait = 0; wait < 1000 && proTools.requests(Command::sessionDataImport).empty(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_EQ(proTools.requests(Command::sessionDataImport).size(), importsBefore);
        EXPECT_EQ(outputOfStop(run), failureLine("--ptsl-import stopped by SIGTERM: " + line) + "\n");
    }
}

}  // namespace
}  // namespace quorvel::ptsl::spot
