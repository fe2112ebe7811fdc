/*
 * Prints the results of the session query, the import and the probe. The import checks its
 * switches and media mode first, then asks the open session for its timecode rate to judge the
 * start time, and only then sends the import. Its result and its refusals go out through
 * `printImportLine`, while a stop on another thread takes its line from `importStopLine`. Both
 * share one progress record under a mutex, and whichever sets `ended` first supplies the one
 * closing line.
 */
#include "ptsl/client/tools.hpp"

#include <fmt/core.h>

#include <mutex>
#include <utility>

#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_edits.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/client/values.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl::client {

void runPTSLQueryCommand() { logText(sessionQuery()); }

namespace {

/// How far `--ptsl-import` came, for the line that a stop prints on another thread.
struct ImportProgress {
    // Guards the three flags below. It is not recursive: code that holds it must not call
    // `printImportLine` or `importStopLine`, which lock it themselves.
    std::mutex mutex;
    bool sent = false;
    bool ended = false;    ///< Its line is printed: nothing more is to be.
    bool stopped = false;  ///< That line was the stop's.
};

ImportProgress& importProgress() {
    static ImportProgress shared;
    return shared;
}

/// A switch of the command line: on where it is not given.
struct Switch {
    bool on = true;
    std::optional<std::string> refusal;  ///< Why the word is none of a switch's.
};

// A missing argument counts as on, and the word is compared without regard to ASCII case: "OFF"
// gives off, "Yes" gives on. For any other word, such as "2", `on` keeps its default of true, so a
// caller must look at `refusal` before it uses `on`.
Switch switchOf(const std::vector<std::string>& arguments, size_t index, std::string_view what) {
    if (index >= arguments.size()) return {};
    const std::string word = asciiLowercased(arguments[index]);
    for (const std::string_view on : {"1", "true", "yes", "on"}) {
        if (word == on) return {};
    }
    for (const std::string_view off : {"0", "false", "no", "off"}) {
        if (word == off) return {.on = false};
    }
    return {.refusal = fmt::format("the {} switch '{}' is none of 1, true, yes, on, 0, false, no, off", what,
                                   arguments[index])};
}

}  // namespace

std::optional<std::string> importStopLine(std::string_view signal) {
    ImportProgress& progress = importProgress();
    const std::scoped_lock lock(progress.mutex);
    // Reads and sets the flag in one step under the lock, so a second stop, or a stop after the
    // import's own line, gets nothing. The caller prints the returned line; from here on
    // `printImportLine` stays silent.
    if (std::exchange(progress.ended, true)) return std::nullopt;
    progress.stopped = true;
    return failureLine(fmt::format("--ptsl-import stopped by {}: {}", signal,
                                   progress.sent ? "sessionDataImport was sent, and Pro Tools may or may not have "
                                                   "imported the session — look in Pro Tools"
                                                 : "sessionDataImport not sent"));
}

void printImportLine(const std::string& line) {
    ImportProgress& progress = importProgress();
    const std::scoped_lock lock(progress.mutex);
    if (std::exchange(progress.ended, true)) return;
    // Printed with the lock still held, so a stop that arrives now waits until the line is written
    // and then gets nothing from `importStopLine`.
    logText(line);
}

void runPTSLImportCommand(const std::vector<std::string>& arguments) {
    {
        // The lock ends with this block, since the refusals below print through `printImportLine`,
        // which takes it again.
        const std::scoped_lock lock(importProgress().mutex);
        // A stop that has printed its line stays the end.
        importProgress().sent = false;
        importProgress().ended = importProgress().stopped;
    }
    const Switch clipGain = switchOf(arguments, 4, "clip gain");
    const Switch volume = switchOf(arguments, 5, "volume automation");
    // The first three arguments must be present: `at` throws std::out_of_range to the caller for a
    // shorter list. The media mode falls back to "link" when it is not given.
    const ImportRequest request{.sessionPath = arguments.at(0),
                                .presetPath = arguments.at(1),
                                .startTimecode = arguments.at(2),
                                .mediaMode = arguments.size() > 3 ? arguments[3] : "link",
                                .clipGain = clipGain.on,
                                .volumeAutomation = volume.on,
                                .playlistMode = "overlay",
                                .matchOptions = "MT_MatchTracks"};
    // Only the first refusal is reported, in the order media mode, clip gain, volume automation.
    // These checks need no connection, so a mistyped word is answered even when Pro Tools is not
    // running.
    for (const auto& refusal :
         {unknownMode("media mode", request.mediaMode, mediaModes), clipGain.refusal, volume.refusal}) {
        if (!refusal) continue;
        printImportLine(failureLine(fmt::format("--ptsl-import: {} — sessionDataImport not sent", *refusal)));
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
        // Must follow the check above: `isBeforeDayEnd` is also false for a text that is no
        // timecode, which would then be reported as lying at the end of the day.
        if (!isBeforeDayEnd(request.startTimecode, timecodeRate(rate))) {
            throw Error(
                fmt::format("the start time '{}' lies at the end of the day (24:00:00:00), where a Pro Tools "
                            "session cannot hold material",
                            request.startTimecode));
        }
    } catch (const std::exception& error) {
        printImportLine(failureLine(fmt::format("--ptsl-import: sessionDataImport not sent: {}", error.what())));
        return;
    }
    {
        const std::scoped_lock lock(importProgress().mutex);
        // Set before the call rather than after it: a stop during the import must say that Pro
        // Tools may have imported the session, not that nothing was sent.
        importProgress().sent = true;
    }
    // The import runs to its end before `printImportLine` takes the lock, so a stop can still get
    // its line while the import is under way.
    printImportLine(importSessionData(request));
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
                // Caught for each step, so one failed query prints its ERR line and the rest still
                // run on the same connection. A command that Pro Tools refuses does not throw
                // here: `sendRaw` returns it as text that begins with "ERROR: ". The outer handler
                // takes what fails outside the steps, such as opening the connection.
                try {
                    logText(fmt::format("=== {} ===\n{}", step.label, connection.sendRaw(step.command, step.body)));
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
