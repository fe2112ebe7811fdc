#include <gmock/gmock.h>

#include "fake_pro_tools.hpp"
#include "piped_process.hpp"
#include "ptsl/sync_daemon.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl {
namespace {

using test::FakeProTools;
using test::PipedProcess;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(SyncDaemon, ServesItsCommandsLineByLine) {
    FakeProTools proTools;
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps2997"}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "00:00:01;15.5"}});
    proTools.replyWith(Command::trackListQuery,
                       {{"track_list", {{{"name", "Dialog"}, {"format", "TFormat_Mono"}, {"timebase", "TB_Ticks"}}}}});
    proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_48000"}});
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");

    daemon.writeLine("get_pt_cursor");
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 1.5005005005005005");
    daemon.writeLine("get_pt_cursor");  // The cursor has not moved: no line.
    daemon.writeLine("get_pt_selection");
    EXPECT_EQ(daemon.readLine(), R"(PT_SELECTION {"dropFrame":false,"fps":29.97,"sampleRate":48000,)"
                                 R"("selectedTracks":[{"format":"mono","name":"Dialog","timebase":"tick"}]})");

    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    for (const std::string line : {"", "   ", "hello", "cursor 1,5", "cursor  1.5", "cursor 1.5 ", "cursor inf",
                                   "cursor", "tracks \t\t", "  cursor 1.5", "tracks Lead Vox\tBass", "get_pt_cursor"}) {
        daemon.writeLine(line);
    }
    EXPECT_EQ(daemon.readLine(), "PT_CURSOR_SEC 3600.0");
    daemon.writeLine("quit now");
    const auto ending = daemon.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.errors, "");

    EXPECT_THAT(proTools.commands(), ElementsAre(38, 131, 131, 3, 35, 81, 73, 131));
    EXPECT_EQ(proTools.requests(Command::selectionRangeUpdate).at(0).json(),
              Json({{"in_time", "00:00:01:15"}, {"out_time", "00:00:01:15"}, {"location_type", "TLType_TimeCode"}}));
    EXPECT_EQ(proTools.requests(Command::trackSelectionUpdate).at(0).json()["track_names"], Json({"Lead Vox", "Bass"}));
}

TEST(SyncDaemon, ReportsFailedChangesOnStandardErrorAndGoesOn) {
    FakeProTools proTools;
    proTools.reply(Command::selectionRangeUpdate, ScriptedReply::refused("no cursor"));
    PipedProcess daemon({test::executablePath(), "--sync-daemon"});
    EXPECT_EQ(daemon.readLine(), R"({"ok":true,"ready":true})");
    daemon.writeLine("cursor 90000");
    daemon.writeLine("get_pt_selection");
    EXPECT_THAT(daemon.readLine().value_or(""), HasSubstr(R"("sampleRate":0)"));

    proTools.goAway();
    daemon.writeLine("tracks A");
    daemon.writeLine("get_pt_cursor");
    daemon.writeLine("get_pt_selection");
    EXPECT_EQ(daemon.readLine(), R"(PT_SELECTION {"dropFrame":false,"fps":24.0,"sampleRate":0,"selectedTracks":[]})");
    const auto ending = daemon.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon cursor failed: PTSL command failed: no cursor\n"));
    EXPECT_THAT(ending.errors, HasSubstr("sync-daemon tracks failed: Cannot reach Pro Tools"));
    EXPECT_EQ(proTools.requests(Command::selectionRangeUpdate).at(0).json()["in_time"], "01:00:00:00");
}

/// Input that gives its text and then fails, as a pipe can.
class FailingInput : public std::streambuf {
public:
    explicit FailingInput(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("the input broke off"); }

private:
    std::string text_;
};

TEST(SyncDaemon, AFailureAfterTheReadyLineIsNoFailureToConnect) {
    FakeProTools proTools;
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00"}});
    FailingInput buffer("get_pt_cursor\n");
    std::istream input(&buffer);
    input.exceptions(std::ios::badbit);
    LogCapture capture;
    syncDaemon(input);
    EXPECT_EQ(capture.text(),
              "{\"ok\":true,\"ready\":true}\nPT_CURSOR_SEC 3600.0\nsync-daemon failed: the input broke off\n");
}

TEST(SyncDaemon, WithoutProToolsSaysSoOnStandardErrorOnly) {
    std::string address;
    {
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

}  // namespace
}  // namespace quorvel::ptsl
