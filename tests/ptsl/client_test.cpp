#include <fmt/core.h>
#include <gmock/gmock.h>

#include "fake_pro_tools.hpp"
#include "piped_process.hpp"
#include "ptsl/client/session_edits.hpp"
#include "ptsl/client/session_queries.hpp"

namespace quorvel::ptsl::client {
namespace {

using test::FakeProTools;
using test::PipedProcess;
using test::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(Connection, EnvelopeCarriesCommandVersionAndTheRegisteredSession) {
    FakeProTools proTools;
    withPTSLConnection([](PTSLConn& connection) {
        EXPECT_EQ(connection.sessionID(), "session-1");
        connection.send(Command::sampleRateQuery);
        connection.send(Command::selectionRangeQuery, {{"location_type", "TLType_TimeCode"}});
    });
    // Registration comes first and is sent without a session id, since its reply is what gives
    // one; the callback runs on a connection that is already registered. So two sends make three
    // requests, and the later two carry session-1.
    const auto requests = proTools.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].command, 70);
    EXPECT_EQ(requests[0].sessionID, "");
    EXPECT_EQ(requests[0].json(), Json({{"company_name", "Quorvel"}, {"application_name", "Quorvel"}}));
    for (const auto& request : requests) {
        EXPECT_EQ(request.version, 5);
        EXPECT_EQ(request.taskID, "");
    }
    EXPECT_EQ(requests[1].sessionID, "session-1");
    EXPECT_EQ(requests[1].body, "") << "an empty body is sent as the empty text, not {}";
    EXPECT_EQ(requests[2].body, R"({"location_type":"TLType_TimeCode"})");
}

TEST(Connection, RegistrationWithoutATextSessionIdLeavesItEmpty) {
    // No id, an id that is a number and an empty body all leave the id empty. That is not a
    // failure: the connection stays usable and its later requests carry the empty id.
    for (const std::string body : {"{}", R"({"session_id":7})", ""}) {
        FakeProTools proTools;
        proTools.reply(Command::clientRegistration, ScriptedReply{.body = body});
        withPTSLConnection([&](PTSLConn& connection) {
            EXPECT_EQ(connection.sessionID(), "") << body;
            connection.send(Command::versionQuery);
        });
        EXPECT_EQ(proTools.requests().back().sessionID, "") << body;
    }
}

TEST(Connection, RepliesAndTheirFailures) {
    FakeProTools proTools;
    withPTSLConnection([&](PTSLConn& connection) {
        proTools.replyOnce(Command::versionQuery, ScriptedReply::refused());
        EXPECT_THROW(
            try { connection.send(Command::versionQuery); } catch (const PTSLError& error) {
                EXPECT_STREQ(error.what(), "PTSL command failed: (no error body)");
                throw;
            },
            PTSLError);
        proTools.replyOnce(Command::versionQuery, ScriptedReply::refused(R"({"code":9})"));
        // sendRaw does not throw for a refusal: it returns "ERROR: " and the body as it came, even
        // if empty, where send puts "(no error body)" in the place of an empty one.
        EXPECT_EQ(connection.sendRaw(Command::versionQuery), R"(ERROR: {"code":9})");
        proTools.replyOnce(Command::versionQuery, ScriptedReply::refused());
        EXPECT_EQ(connection.sendRaw(Command::versionQuery), "ERROR: ");

        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = "[]"});
        try {
            connection.send(Command::versionQuery);
            ADD_FAILURE() << "an array is no reply object";
        } catch (const PTSLError& error) {
            EXPECT_STREQ(error.what(), "PTSL bad response: []");
        }
        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = "{", .status = 3});
        EXPECT_THROW(connection.send(Command::versionQuery), JsonError);

        // A reply without a header says nothing of the task, done or not.
        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = "{}", .status = std::nullopt});
        try {
            connection.send(Command::versionQuery);
            ADD_FAILURE() << "a reply without a header is no answer";
        } catch (const PTSLError& error) {
            // This must not pass for a refusal, which callers take as proof that nothing was done;
            // a reply without its status proves nothing.
            EXPECT_FALSE(error.isRefusal());
            EXPECT_STREQ(error.what(),
                         "PTSL bad response: Pro Tools answered versionQuery without a header, which would give the "
                         "task's status");
        }
        EXPECT_EQ(connection.send(Command::versionQuery), std::nullopt) << "an empty body is no reply";

        // Answered with the header of another command, through either call.
        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = R"({"version":5})", .command = 3});
        EXPECT_THROW(connection.send(Command::versionQuery), PTSLError);
        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = R"({"version":5})", .command = 3});
        EXPECT_EQ(connection.sendRaw(Command::versionQuery),
                  "ERROR: PTSL bad response: Pro Tools answered versionQuery with the header of trackListQuery "
                  "(command 3)");
        proTools.replyOnce(Command::versionQuery, ScriptedReply{.body = R"({"version":5})", .command = 0});
        EXPECT_EQ(connection.send(Command::versionQuery), Json({{"version", 5}})) << "a header that names no command";

        proTools.replyOnce(Command::versionQuery, ScriptedReply{.transportFailure = true});
        EXPECT_THROW(connection.send(Command::versionQuery), TransportError);
    });
}

TEST(Connection, NothingListeningFailsAtOnce) {
    std::string address;
    {
        FakeProTools gone;
        address = gone.address();
    }
    test::ScopedVariable aim("QUORVEL_PTSL_ADDRESS", address);
    const auto started = std::chrono::steady_clock::now();
    const Json line = parseJson(sessionQuery());
    EXPECT_EQ(line["ok"], false);
    EXPECT_THAT(line["error"].get<std::string>(), HasSubstr("Cannot reach Pro Tools"));
    EXPECT_EQ(line.size(), 2u);
    // Five seconds lie well below the default limit of 30 s, so passing shows that the failed
    // connection ended the query and not the time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(Connection, OnlyALiteralLoopbackAddressWithAPortIsUsed) {
    FakeProTools proTools;
    const std::string port = proTools.address().substr(proTools.address().rfind(':') + 1);
    // Refused before anything is connected or looked up, also where the stand-in listens.
    for (const std::string host : {"192.0.2.7", "example.com", "127.0.0.1.example.com", "127.1", "localhost",
                                   "127.0.0.01", "0177.0.0.1", "127.0.0.256", "::1", ""}) {
        const test::ScopedVariable aim("QUORVEL_PTSL_ADDRESS", host + ":" + port);
        const Json line = parseJson(sessionQuery());
        EXPECT_EQ(line["ok"], false) << host;
        EXPECT_THAT(line["error"].get<std::string>(), HasSubstr("only on this machine, at a loopback address")) << host;
    }
    for (const char* address : {"127.0.0.1:99999", "127.0.0.1:0", "127.0.0.1:", "127.0.0.1:+80", "127.0.0.1:031416"}) {
        const test::ScopedVariable aim("QUORVEL_PTSL_ADDRESS", address);
        const Json line = parseJson(sessionQuery());
        EXPECT_EQ(line["ok"], false) << address;
        EXPECT_THAT(line["error"].get<std::string>(), HasSubstr("has no port from 1 to 65535")) << address;
    }
    EXPECT_TRUE(proTools.requests().empty());
    // Loopback is more than one address: another one in the 127 block is taken too, and so is the
    // IPv6 one in brackets. Ports 1 and 65535 are the two ends of the range.
    for (const char* address : {"127.0.0.1:31416", "127.255.0.1:1", "[::1]:65535"}) {
        const test::ScopedVariable aim("QUORVEL_PTSL_ADDRESS", address);
        EXPECT_EQ(serviceAddress(), address);
    }
    const test::ScopedVariable unset("QUORVEL_PTSL_ADDRESS", std::nullopt);
    EXPECT_EQ(serviceAddress(), "127.0.0.1:31416");
}

TEST(Connection, ATimeLimitThatDoesNotReadIsNamedOnStandardError) {
    FakeProTools proTools;
    const test::ScopedVariable limit("QUORVEL_PTSL_TIMEOUT", "abc");
    const test::ScopedVariable importLimit("QUORVEL_PTSL_IMPORT_TIMEOUT", "-5");
    // The program itself is run as a child so that its standard error can be read. It inherits the
    // variables set above, and a limit that does not read costs no more than a message: the query
    // succeeds with the default of 30 s.
    PipedProcess query({test::executablePath(), "--ptsl-query"});
    const auto ending = query.finish();
    EXPECT_THAT(ending.output, HasSubstr(R"("ok":true)"));
    EXPECT_THAT(ending.errors, HasSubstr("QUORVEL_PTSL_TIMEOUT='abc' is no positive number of seconds; 30 s"));
    // The second search starts one past the first hit and must find nothing: the query sends
    // several commands, but the message comes once. The import's variable cannot match, as its
    // name has IMPORT in between.
    EXPECT_EQ(ending.errors.find("QUORVEL_PTSL_TIMEOUT", ending.errors.find("QUORVEL_PTSL_TIMEOUT") + 1),
              std::string::npos)
        << "said once";
    // A negative limit is no more accepted than abc, and the import falls back to its own default
    // of an hour. An empty value stands for the default of 30 s too.
    EXPECT_EQ(callTimeLimit(Command::sessionDataImport), std::chrono::hours(1));
    const test::ScopedVariable empty("QUORVEL_PTSL_TIMEOUT", "");
    EXPECT_EQ(callTimeLimit(Command::trackListQuery), std::chrono::seconds(30));
}

TEST(FailureLine, EscapesTheErrorAndPutsOkFirst) {
    // Compared as text and not as parsed JSON, so that the order of the keys and the escapes
    // count. The newline must come out as an escape, or the failure would not stay on one line.
    EXPECT_EQ(failureLine("a \"b\"\\\n"), R"({"ok":false,"error":"a \"b\"\\\n"})");
}

TEST(SessionQuery, ReadsEveryValueAndAbsorbsFailingCommands) {
    FakeProTools proTools;
    // The second track has no name and no timebase; both come out as empty texts and the track
    // stays in the list. The formats lose their prefix: TFormat_Stereo gives stereo, TF_7_1_2
    // gives 7.1.2.
    proTools.replyWith(Command::trackListQuery,
                       {{"track_list",
                         {{{"name", "Dialog"}, {"format", "TFormat_Stereo"}, {"timebase", "TTB_Samples"}},
                          {{"format", "TF_7_1_2"}}}}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00.5"}, {"out_time", "01:00:10:00.25"}});
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps2997Drop"}});
    proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_96000"}});
    proTools.replyWith(Command::startTimeQuery, {{"session_start_time", "00:59:58:00"}});
    proTools.replyWith(Command::sessionNameQuery, {{"session_name", "Reel 1"}});
    proTools.reply(Command::versionQuery, ScriptedReply::refused());

    const Json query = parseJson(sessionQuery());
    const Json tracks = Json::array({{{"name", "Dialog"}, {"format", "stereo"}, {"timebase", "sample"}},
                                     {{"name", ""}, {"format", "7.1.2"}, {"timebase", ""}}});
    EXPECT_EQ(query, Json({{"ok", true},
                           {"selectedTracks", tracks},
                           {"allTracks", tracks},
                           {"cursorTC", "01:00:00:00"},
                           {"fps", 29.97},
                           {"dropFrame", true},
                           {"sampleRate", 96000},
                           {"sessionStartTC", "00:59:58:00"},
                           {"sessionName", "Reel 1"},
                           {"ptslVersion", 0}}));
    // commands() leaves out the registration, which requests() includes. The track list is asked
    // for twice, 3 and 3, and the second request carries the filter All; the order of the
    // questions is part of what is checked.
    EXPECT_THAT(proTools.commands(), ElementsAre(3, 3, 131, 38, 35, 44, 42, 55));
    EXPECT_EQ(proTools.requests(Command::trackListQuery)[1].json()["track_filter_list"][0]["filter"], "All");
}

TEST(SessionQuery, OnlyShownValuesKeepTheirDefaultsWhenRefused) {
    FakeProTools proTools;
    // A refusal of one of these leaves an empty text or 0 in the result and ok stays true, whereas
    // a refused startTimeQuery fails the query in the next test. sessionQuery does not ask for the
    // path, hence the second call at the end.
    for (const Command command : {Command::sessionNameQuery, Command::versionQuery, Command::sessionPathQuery}) {
        proTools.reply(command, ScriptedReply::refused());
    }
    const Json query = parseJson(sessionQuery());
    EXPECT_EQ(query["ok"], true) << query;
    EXPECT_EQ(query["sessionName"], "");
    EXPECT_EQ(query["ptslVersion"], 0);
    EXPECT_EQ(query["cursorTC"], "") << "a session that gives no cursor says so";
    EXPECT_EQ(parseJson(querySessionWithEditSelection())["sessionPath"], "");
}

TEST(SessionQuery, AnAnswerThatDoesNotReadFailsTheQueryByName) {
    // Keeps the silent case short: the default of 30 s would break the 3 s bound in the loop
    // below.
    const test::ScopedVariable limit("QUORVEL_PTSL_TIMEOUT", "0.3");
    struct Case {
        Command command;
        ScriptedReply reply;
        std::string error;  ///< Part of the failure line's error.
    };
    const auto body = [](const Json& json) { return ScriptedReply{.body = jsonLine(json)}; };
    const Case cases[] = {
        {Command::trackListQuery, ScriptedReply::refused("busy"), "trackListQuery failed: PTSL command failed: busy"},
        {Command::trackListQuery, {.body = "not json"}, "trackListQuery failed:"},
        {Command::trackListQuery, body({{"track_list", "DX"}}),
         "trackListQuery failed: Pro Tools' reply does not read"},
        {Command::trackListQuery, body({{"track_list", {1}}}), "holds something that is no track"},
        {Command::trackListQuery, body({{"track_list", {{{"name", 7}}}}}), "its name is not a text"},
        {Command::trackListQuery, {.body = std::string(5 << 20, ' ')}, "no answer that reads"},
        {Command::selectionRangeQuery, body({{"in_time", 5}}), "selectionRangeQuery failed"},
        {Command::selectionRangeQuery, body({{"in_time", "99:99:99:99"}}), "the in_time '99:99:99:99', which is no"},
        {Command::selectionRangeQuery, body({{"in_time", "-1"}}), "the in_time '-1'"},
        {Command::selectionRangeQuery, body({{"in_time", "-01:00:00:00"}}), "the in_time '-01:00:00:00'"},
        {Command::timecodeRateQuery, body({{"current_setting", 25}}), "timecodeRateQuery failed"},
        {Command::timecodeRateQuery, body({{"current_setting", "STCR_Fps2398"}}), "'STCR_Fps2398' is none"},
        {Command::timecodeRateQuery, ScriptedReply{}, "it has no current_setting"},
        {Command::sampleRateQuery, body({{"sample_rate", 44100}}), "sampleRateQuery failed"},
        // A rate is one of the service's names, read whole: no digits are picked out of another text.
        {Command::sampleRateQuery, body({{"sample_rate", "SR_None"}}),
         "the sample rate 'SR_None' is none of Pro Tools'"},
        {Command::sampleRateQuery, body({{"sample_rate", "SR_48000x2"}}), "the sample rate 'SR_48000x2' is none"},
        {Command::sampleRateQuery, body({{"sample_rate", "48 kHz"}}), "the sample rate '48 kHz' is none"},
        {Command::sampleRateQuery, body({{"sample_rate", "48000"}}), "the sample rate '48000' is none"},
        {Command::sampleRateQuery, body({{"sample_rate", "sr_48000"}}), "the sample rate 'sr_48000' is none"},
        // A reply whose header names another command answers some other request.
        {Command::sampleRateQuery,
         {.body = R"({"sample_rate":"SR_48000"})", .command = 3},
         "sampleRateQuery failed: PTSL bad response: Pro Tools answered sampleRateQuery with the header of "
         "trackListQuery (command 3)"},
        {Command::timecodeRateQuery,
         {.body = R"({"current_setting":"STCR_Fps25"})", .command = 999},
         "Pro Tools answered timecodeRateQuery with the header of command 999"},
        {Command::startTimeQuery, body({{"session_start_time", "00:00:00:30"}}), "startTimeQuery failed"},
        // A reply that lacks what was asked is not taken for a default.
        {Command::startTimeQuery, ScriptedReply{},
         "startTimeQuery failed: Pro Tools' reply does not read: it has no session_start_time"},
        {Command::startTimeQuery, body({{"session_start_time", ""}}), "it has no session_start_time"},
        {Command::startTimeQuery, body({{"start", "01:00:00:00"}}), "it has no session_start_time"},
        {Command::sampleRateQuery,
         {.body = R"({"sample_rate":"SR_48000"})", .status = std::nullopt},
         "sampleRateQuery failed: PTSL bad response: Pro Tools answered sampleRateQuery without a header"},
        {Command::trackListQuery,
         {.body = R"({"track_list":[]})", .status = std::nullopt},
         "answered trackListQuery without a header"},
        {Command::sessionNameQuery, {.silent = true}, "did not answer sessionNameQuery within 0.3 s"},
        {Command::sessionNameQuery, body({{"session_name", false}}), "sessionNameQuery failed"},
        // What is quoted from a reply is quoted whole, its control characters written out.
        {Command::sampleRateQuery, body({{"sample_rate", std::string("SR_48000\0x", 10)}}),
         "the sample rate 'SR_48000\\u0000x' is none of Pro Tools' own"},
        {Command::timecodeRateQuery, body({{"current_setting", std::string("STCR_Fps25\0", 11)}}),
         "the rate 'STCR_Fps25\\u0000' is none"},
        {Command::selectionRangeQuery, body({{"in_time", std::string("01:00:00:00\0\n5", 14)}}),
         "the in_time '01:00:00:00\\u0000\\u000a5', which is no timecode"},
        {Command::startTimeQuery, ScriptedReply::refused(std::string("busy\0 for good", 14)),
         "PTSL command failed: busy\\u0000 for good"},
    };
    // Both queries ask these commands, and both must turn the failure into a line of ok and error
    // instead of throwing or filling in a default.
    for (const auto& [command, reply, error] : cases) {
        for (const auto query : {&sessionQuery, &querySessionWithEditSelection}) {
            FakeProTools proTools;
            // Set before the row's own reply, since a later script for the same command takes the
            // place of the former: the rows that spoil timecodeRateQuery need theirs to count.
            proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
            proTools.reply(command, reply);
            const auto started = std::chrono::steady_clock::now();
            const Json line = parseJson(query());
            EXPECT_EQ(line.size(), 2u) << error;
            EXPECT_EQ(line["ok"], false) << error;
            EXPECT_THAT(line.value("error", ""), HasSubstr(error));
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << error;
        }
    }

    // Gone after registration and the first question.
    FakeProTools leaving;
    // The two requests are the registration and the first trackListQuery. sessionQuery asks for
    // the track list twice, so it is the second of these questions that finds nobody there and
    // gives the error its name.
    leaving.goAwayAfter(2);
    EXPECT_THAT(parseJson(sessionQuery())["error"].get<std::string>(), StartsWith("trackListQuery failed: Cannot"));

    FakeProTools backwards;
    backwards.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:10:00"}, {"out_time", "01:00:00:00"}});
    EXPECT_EQ(parseJson(querySessionWithEditSelection())["error"],
              "selectionRangeQuery failed: the edit selection starts at 01:00:10:00, after its end at 01:00:00:00");
}

TEST(EditSelectionQuery, ReadsThePathAndDropsUnnamedTracks) {
    FakeProTools proTools;
    proTools.replyWith(Command::sessionPathQuery, {{"session_path", {{"path", "/s/Reel.ptx"}}}});
    // Here the tracks are listed as plain names, so an empty or absent name leaves nothing to list
    // and the track is dropped, where sessionQuery keeps it with an empty name.
    proTools.replyWith(Command::trackListQuery, {{"track_list", {{{"name", "Dialog"}}, {{"name", ""}}, {{"id", 3}}}}});
    proTools.replyWith(Command::selectionRangeQuery, {{"in_time", "01:00:00:00.1"}, {"out_time", "01:00:10:00.1"}});
    proTools.replyWith(Command::timecodeRateQuery, {{"current_setting", "STCR_Fps25"}});
    proTools.replyWith(Command::sampleRateQuery, {{"sample_rate", "SR_44100"}});
    proTools.reply(Command::unreadQuery, ScriptedReply::refused());

    const Json query = parseJson(querySessionWithEditSelection());
    EXPECT_EQ(query["sessionPath"], "/s/Reel.ptx");
    EXPECT_EQ(query["selectedTracks"], Json({"Dialog"}));
    EXPECT_EQ(query["editInTC"], "01:00:00:00");
    EXPECT_EQ(query["editOutTC"], "01:00:10:00");
    EXPECT_EQ(query["fps"], 25);
    EXPECT_EQ(query["sampleRate"], 44100);
    EXPECT_EQ(query["ok"], true);
    // The path comes first and the track list is asked for once, but the five questions from 131
    // to 42 are those of sessionQuery in the same order. The refused unreadQuery comes last and
    // does not touch ok.
    EXPECT_THAT(proTools.commands(), ElementsAre(43, 3, 131, 38, 35, 44, 42, 18));
}

TEST(SessionLength, IsTheTextNothingOrAFailure) {
    FakeProTools proTools;
    // The length is handed on as the service's text, semicolon included. A reply without the field
    // gives nothing, while a number, a refusal and a service that is gone throw: unlike the
    // queries above, this one returns no failure line.
    proTools.replyWith(Command::sessionLengthQuery, {{"session_length", "02:00:00;00"}});
    EXPECT_EQ(querySessionLength(), "02:00:00;00");
    proTools.replyWith(Command::sessionLengthQuery, Json::object());
    EXPECT_EQ(querySessionLength(), std::nullopt);
    proTools.replyWith(Command::sessionLengthQuery, {{"session_length", 7200}});
    EXPECT_THROW(querySessionLength(), Error);
    proTools.reply(Command::sessionLengthQuery, ScriptedReply::refused());
    EXPECT_THROW(querySessionLength(), Error);
    proTools.goAway();
    EXPECT_THROW(querySessionLength(), Error);
}

TEST(Import, SendsTheFixedOptionsAndTheCallersChoices) {
    FakeProTools proTools;
    const ImportRequest request{.sessionPath = "/t/thin.ptx",
                                .presetPath = "/t/p.ptpreset",
                                .startTimecode = "01:00:00:00",
                                .mediaMode = "Copy",
                                .clipGain = false,
                                .volumeAutomation = true,
                                .playlistMode = "replace",
                                .matchOptions = "MT_MatchTracks"};
    // mediaMode is compared by its exact spelling: Copy is sent as LinkToSourceAudio, copy further
    // down as CopyFromSourceAudio, and the result repeats the caller's word. The playlist mode
    // replace is sent as ImportReplaceExistingPlaylists.
    EXPECT_EQ(importSessionData(request), R"({"ok":true,"mediaMode":"Copy"})");
    const Json body = proTools.requests(Command::sessionDataImport).at(0).json();
    EXPECT_EQ(body, Json({{"session_path", "/t/thin.ptx"},
                          {"import_type", "Session"},
                          {"session_data",
                           {{"audio_options", "LinkToSourceAudio"},
                            {"audio_handle_size", 1000},
                            {"video_options", "LinkToSourceVideo"},
                            {"match_options", "MT_MatchTracks"},
                            {"playlist_options", "ImportReplaceExistingPlaylists"},
                            {"track_data_to_import",
                             {{"track_data_preset_path", "/t/p.ptpreset"},
                              {"clip_gain", false},
                              {"clips_and_media", false},
                              {"volume_automation", true}}},
                            {"timecode_mapping_units", "MapStartTimeCodeTo"},
                            {"timecode_mapping_start_time", "01:00:00:00"},
                            {"adjust_session_start_time_to_match_source", false}}}}));

    proTools.reply(Command::sessionDataImport, ScriptedReply::refused(R"({"msg":"no"})"));
    // The service's JSON body goes into the error as text, so its quotes are escaped. No
    // mayHaveImported follows, since a refusal leaves no doubt.
    EXPECT_EQ(importSessionData({.mediaMode = "copy"}),
              R"({"ok":false,"error":"PTSL command failed: {\"msg\":\"no\"}"})");
    EXPECT_EQ(proTools.requests(Command::sessionDataImport).at(1).json()["session_data"]["audio_options"],
              "CopyFromSourceAudio");
}

TEST(Import, AFailureAfterTheImportWasSentSaysThatItMayHaveBeenDone) {
    const test::ScopedVariable limit("QUORVEL_PTSL_IMPORT_TIMEOUT", "0.3");
    // Each of these comes after the import was sent and none is a refusal, so the client cannot
    // know what Pro Tools did. The line then says so twice, in the error's text for a reader and
    // as mayHaveImported for a program.
    const std::pair<ScriptedReply, std::string> cases[] = {
        {{.body = "{bad"}, "sessionDataImport failed: Invalid JSON"},
        {{.body = "[]"}, "sessionDataImport failed: PTSL bad response: []"},
        {{.transportFailure = true}, "sessionDataImport failed: Pro Tools gave sessionDataImport no answer"},
        {{.silent = true}, "sessionDataImport failed: Pro Tools did not answer sessionDataImport within 0.3 s"},
    };
    for (const auto& [reply, error] : cases) {
        FakeProTools proTools;
        proTools.reply(Command::sessionDataImport, reply);
        const Json line = parseJson(importSessionData({.sessionPath = "/t/thin.ptx"}));
        EXPECT_EQ(line["ok"], false) << error;
        EXPECT_THAT(line["error"].get<std::string>(), StartsWith(error));
        EXPECT_THAT(line["error"].get<std::string>(),
                    HasSubstr("Pro Tools may have imported the session all the same"));
        EXPECT_EQ(line["mayHaveImported"], true) << error;
    }
    // Refused, or never sent: Pro Tools did not import.
    FakeProTools proTools;
    // Refused at registration, so the import never leaves the client, and the line has neither the
    // added sentence nor the field.
    proTools.reply(Command::clientRegistration, ScriptedReply::refused("no"));
    EXPECT_EQ(importSessionData({}), R"({"ok":false,"error":"PTSL command failed: no"})");
    EXPECT_TRUE(proTools.requests(Command::sessionDataImport).empty());
}

TEST(TaskStatus, EachStatusOfAnImportACutAndAPasteGivesItsLine) {
    struct Edit {
        Command command;
        std::string_view done;  ///< What Pro Tools may have done when its task was not seen to end.
    };
    const Edit edits[] = {{Command::sessionDataImport, "imported the session"},
                          {Command::rangeAction, "cut the range"},
                          {Command::pointAction, "pasted at the destination"}};
    for (const auto& [command, done] : edits) {
        const std::string name(commandName(command));
        const bool isImport = command == Command::sessionDataImport;
        // Left without its closing brace, because status 6 adds a warning before it.
        const std::string success = isImport ? R"({"ok":true,"mediaMode":"link")" : R"({"ok":true)";
        // Builds the line for an outcome that is not known. size() - 1 is the place before the
        // closing brace, where the import gets its extra field; the move gets an empty text there,
        // which leaves the line unchanged. Only the import's error starts with the name of the
        // command.
        const auto unknown = [&](const std::string& why) {
            const std::string error =
                isImport ? fmt::format("{} failed: {} — Pro Tools may have {} all the same", name, why, done)
                         : fmt::format("{} — Pro Tools may have {} all the same", why, done);
            return failureLine(error).insert(failureLine(error).size() - 1,
                                             isImport ? R"(,"mayHaveImported":true)" : "");
        };
        // Status 3 is done, and 6 is done with a reply that could not be read, which is still ok
        // but with a warning. 4 and 5 are refusals and give a plain failure. 0, 1, 2 and the
        // unknown 99 leave open whether the edit took place. The same body is sent with every
        // status but shows only in the errors of 4 and 5.
        const std::pair<int32_t, std::string> cases[] = {
            {0, unknown(fmt::format("PTSL command not finished: Pro Tools answered {} with status 0 (queued), before "
                                    "the task had ended",
                                    name))},
            {1, unknown(fmt::format("PTSL command not finished: Pro Tools answered {} with status 1 (pending), before "
                                    "the task had ended",
                                    name))},
            {2, unknown(fmt::format("PTSL command not finished: Pro Tools answered {} with status 2 (in progress), "
                                    "before the task had ended",
                                    name))},
            {3, success + "}"},
            {4, failureLine(R"(PTSL command failed: {"why":"no"})")},
            {5, failureLine(R"(PTSL command failed: {"why":"no"} (Pro Tools could not read its own error))")},
            {6, success + R"(,"warning":)" +
                    jsonLine(Json(fmt::format("Pro Tools did {} but could not read its own reply (status 6)", name))) +
                    "}"},
            {99, unknown(fmt::format("PTSL bad response: Pro Tools answered {} with status 99, which is no status of a "
                                     "task",
                                     name))},
        };
        for (const auto& [status, line] : cases) {
            FakeProTools proTools;
            proTools.reply(command, ScriptedReply::withStatus(status, R"({"why":"no"})"));
            const std::string printed = isImport
                                            ? importSessionData({.sessionPath = "/t/thin.ptx", .mediaMode = "link"})
                                            : moveTrackRange({"A"}, "23:00:00:00", "23:00:04:00", "01:00:00:00");
            EXPECT_EQ(printed, line) << name << " " << status;
            // One request for each run: an unclear status must not make the client send the edit
            // again, which could import, cut or paste a second time.
            EXPECT_EQ(proTools.requests(command).size(), 1u) << name << " " << status;
        }
    }
}

TEST(MoveTrackRange, SwitchesAutomationFollowsEditOnForTheMoveOnly) {
    struct Case {
        ScriptedReply editMode;
        std::vector<int32_t> commands;
    };
    // Where the option is already on, it is sent as on once more (80) but not switched back, so
    // the list ends with the paste; where it was off, a last 80 restores it. In between come the
    // track selection, the source range, the cut, the destination and the paste.
    const Case cases[] = {
        {{.body = R"({"edit_mode_options":{"automation_follows_edit":true,"link":1}})"}, {79, 80, 73, 81, 20, 81, 22}},
        {{.body = R"({"edit_mode_options":{"automation_follows_edit":false,"link":1}})"},
         {79, 80, 73, 81, 20, 81, 22, 80}},
    };
    for (const auto& [editMode, commands] : cases) {
        FakeProTools proTools;
        proTools.reply(Command::editModeQuery, editMode);
        EXPECT_EQ(moveTrackRange({"A", "B"}, "23:00:00:00", "23:00:04:00", "01:00:00:00"), R"({"ok":true})");
        EXPECT_EQ(proTools.commands(), commands) << editMode.body;

        const auto updates = proTools.requests(Command::editModeUpdate);
        EXPECT_EQ(updates.front().json()["edit_mode_options"]["automation_follows_edit"], true);
        if (updates.size() == 2) {
            EXPECT_EQ(updates.back().json()["edit_mode_options"]["automation_follows_edit"], false);
        }
        if (editMode.body.find("link") != std::string::npos) {
            EXPECT_EQ(updates.back().json()["edit_mode_options"]["link"], 1) << "other options are written back";
        }
        const auto ranges = proTools.requests(Command::selectionRangeUpdate);
        EXPECT_EQ(
            ranges[0].json(),
            Json({{"in_time", "23:00:00:00"}, {"out_time", "23:00:04:00"}, {"location_type", "TLType_TimeCode"}}));
        // The destination is a selection of no length, in and out being the same timecode: it
        // marks a point for the paste.
        EXPECT_EQ(ranges[1].json()["in_time"], "01:00:00:00");
        EXPECT_EQ(ranges[1].json()["out_time"], "01:00:00:00");
        EXPECT_EQ(proTools.requests(Command::trackSelectionUpdate)[0].json()["track_names"], Json({"A", "B"}));
    }
}

TEST(MoveTrackRange, AnEditModeThatDoesNotSayTheOptionSwitchesNothing) {
    // The option may be on: switched on for the move, it would be switched off after it.
    const ScriptedReply replies[] = {{.body = "{bad json"},
                                     {.body = R"({"edit_mode_options":5})"},
                                     {.body = R"({"edit_mode_options":{"automation_follows_edit":"yes"}})"},
                                     {.body = "{}"},
                                     {.body = ""},
                                     {.body = R"({"edit_mode_options":{"link":1}})"},
                                     ScriptedReply::refused("busy")};
    for (const ScriptedReply& reply : replies) {
        FakeProTools proTools;
        proTools.reply(Command::editModeQuery, reply);
        // moveMaterial gives the outcome in parts: where the material is, what failed and whether
        // putting the option back failed. With the option's state unknown the move ends after its
        // first command, so the material is still in its range and there is nothing to restore.
        const MoveOutcome outcome = moveMaterial({"A"}, "23:00:00:00", "23:00:04:00", "01:00:00:00");
        EXPECT_EQ(outcome.material, MoveOutcome::Place::range) << reply.body;
        EXPECT_THAT(outcome.error.value_or(""), StartsWith("editModeQuery failed: ")) << reply.body;
        EXPECT_EQ(outcome.restoreError, std::nullopt) << reply.body;
        EXPECT_THAT(proTools.commands(), ElementsAre(79)) << reply.body;
    }
}

/// A switch whose answer does not say that it was refused may have been done, and is put back, on a connection of
/// its own; one that was refused is not.
TEST(MoveTrackRange, ASwitchThatMayHaveBeenDoneIsPutBack) {
    struct Case {
        ScriptedReply switchOn;
        std::vector<int32_t> commands;
        std::vector<bool> told;
    };
    const Case cases[] = {
        {ScriptedReply::withStatus(2), {79, 80, 80}, {true, false}},
        {ScriptedReply::withStatus(1), {79, 80, 80}, {true, false}},
        {{.transportFailure = true}, {79, 80, 80}, {true, false}},
        {ScriptedReply::refused("busy"), {79, 80}, {true, false}},
    };
    for (const auto& [switchOn, commands, told] : cases) {
        FakeProTools proTools;
        proTools.replyOnce(Command::editModeUpdate, switchOn);
        std::vector<bool> heard;
        // The callback hears true for the switch-on, and false once the option is known to be off,
        // be it by a refusal or by the update that puts it back.
        const MoveOutcome outcome =
            moveMaterial({"A"}, "23:00:00:00", "23:00:04:00", "01:00:00:00", [&](bool on) { heard.push_back(on); });
        const std::string status = std::to_string(switchOn.status.value_or(-1));
        EXPECT_EQ(outcome.material, MoveOutcome::Place::range) << status;
        EXPECT_TRUE(outcome.error.has_value()) << status;
        EXPECT_EQ(outcome.restoreError, std::nullopt) << status;
        EXPECT_EQ(proTools.commands(), commands) << status;
        EXPECT_EQ(heard, told) << status;
        const auto updates = proTools.requests(Command::editModeUpdate);
        // With two commands the only update is the switch-on, so the last one says true; with
        // three the last one puts the option back and says false.
        EXPECT_EQ(updates.back().json()["edit_mode_options"]["automation_follows_edit"], commands.size() == 2)
            << status;
        // Put back on a connection of its own.
        EXPECT_EQ(proTools.requests(Command::clientRegistration).size(), commands.size() - 1) << status;
    }

    // Where the switch and its putting back both stay unanswered, the option is said to be still on.
    FakeProTools proTools;
    // Set with reply and not replyOnce, so the attempt to put the option back meets status 2 as
    // well: false is never heard, and restoreError keeps the reason.
    proTools.reply(Command::editModeUpdate, ScriptedReply::withStatus(2));
    std::vector<bool> heard;
    const MoveOutcome outcome =
        moveMaterial({"A"}, "23:00:00:00", "23:00:04:00", "01:00:00:00", [&](bool on) { heard.push_back(on); });
    EXPECT_THAT(outcome.restoreError.value_or(""), HasSubstr("status 2 (in progress)"));
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_THAT(moveTrackRange({"A"}, "23:00:00:00", "23:00:04:00", "01:00:00:00"), HasSubstr("in progress"));
}

TEST(MoveTrackRange, AFailedStepStopsTheMoveButPutsTheOptionBack) {
    FakeProTools proTools;
    // The refusal falls on the first range, before the cut, so neither cut nor paste is sent, and
    // the closing 80 still switches the option off. As the step was refused, the error does not
    // say that something may have been done.
    proTools.replyOnce(Command::selectionRangeUpdate, ScriptedReply::refused("bad range"));
    proTools.reply(Command::editModeUpdate, ScriptedReply{});
    EXPECT_EQ(moveTrackRange({"A"}, "x", "y", "z"), R"({"ok":false,"error":"PTSL command failed: bad range"})");
    EXPECT_THAT(proTools.commands(), ElementsAre(79, 80, 73, 81, 80));
    EXPECT_EQ(proTools.requests(Command::editModeUpdate).back().json()["edit_mode_options"]["automation_follows_edit"],
              false);
}

}  // namespace
}  // namespace quorvel::ptsl::client
