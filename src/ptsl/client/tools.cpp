#include "ptsl/client/tools.hpp"

#include <fmt/core.h>

#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_edits.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/client/values.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl::client {

void runPTSLQueryCommand() { logText(sessionQuery()); }

void runPTSLImportCommand(const std::vector<std::string>& arguments) {
    const auto switchAt = [&](size_t index) { return index >= arguments.size() || arguments[index] != "0"; };
    const ImportRequest request{.sessionPath = arguments.at(0),
                                .presetPath = arguments.at(1),
                                .startTimecode = arguments.at(2),
                                .mediaMode = arguments.size() > 3 ? arguments[3] : "link",
                                .clipGain = switchAt(4),
                                .volumeAutomation = switchAt(5),
                                .playlistMode = "overlay",
                                .matchOptions = "MT_MatchTracks"};
    if (const auto unknown = unknownMode("media mode", request.mediaMode, mediaModes)) {
        logText(failureLine(fmt::format("--ptsl-import: {} — sessionDataImport not sent", *unknown)));
        return;
    }
    // The start goes to Pro Tools only when it is a timecode of the open session.
    try {
        const TimecodeRate rate = withPTSLConnection(
            [](PTSLConn& connection) { return readTimecodeRate(query(connection, Command::timecodeRateQuery)); });
        if (!framesFromTimecode(request.startTimecode, timecodeRate(rate))) {
            throw Error(fmt::format("the start time '{}' is no timecode of a {} fps{} session", request.startTimecode,
                                    rate.fps, rate.dropFrame ? " drop-frame" : ""));
        }
    } catch (const std::exception& error) {
        logText(failureLine(fmt::format("--ptsl-import: sessionDataImport not sent: {}", error.what())));
        return;
    }
    logText(importSessionData(request));
}

void runPTSLProbe() {
    struct Step {
        std::string_view label;
        Command command;
        Json body;
    };
    const Step steps[] = {
        {"PTSLVersion", Command::versionQuery, Json::object()},
        {"SessionName", Command::sessionNameQuery, Json::object()},
        {"SampleRate", Command::sampleRateQuery, Json::object()},
        {"TimeCodeRate", Command::timecodeRateQuery, Json::object()},
        {"SessionStartTime", Command::startTimeQuery, Json::object()},
        {"EditSelection", Command::selectionRangeQuery, {{"location_type", "TLType_TimeCode"}}},
        {"TrackList(Selected)", Command::trackListQuery, trackListBody("SelectedTracksOnly")},
    };
    try {
        withPTSLConnection([&](PTSLConn& connection) {
            for (const Step& step : steps) {
                try {
                    logLine("=== {} ===\n{}", step.label, connection.sendRaw(step.command, step.body));
                } catch (const Error& error) {
                    logLine("=== {} === ERR {}", step.label, error.what());
                }
            }
        });
    } catch (const std::exception& error) {
        logLine("PROBE FAILED: {}", error.what());
    }
}

}  // namespace quorvel::ptsl::client
