/*
 * Answers text commands over one open Pro Tools connection. syncDaemon reads the input line by
 * line and hands each line to a Daemon, whose handle method splits off the first word and picks
 * the query or update to run. The timecode rate is asked for once, when the Daemon is built, and
 * the later conversions between seconds and timecode use that value. Replies go through logText,
 * and a command that throws is logged without ending the loop.
 */
#include "ptsl/sync_daemon.hpp"

#include <cmath>
#include <string>

#include "ptsl/connection.hpp"
#include "ptsl/values.hpp"
#include "rpp/read/tokenizer.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl {
namespace {

class Daemon {
public:
    explicit Daemon(PTSLConn& connection) : connection_(connection) {
        const Json reply = queryOrEmpty(connection_, Command::timecodeRateQuery);
        // Without a setting in the reply, 24 fps is assumed, so building the Daemon doesn't depend
        // on this query having an answer.
        const std::string* setting = textMember(reply, "current_setting");
        rate_ = parseTimecodeRate(setting ? *setting : "STCR_Fps24");
    }

    /// Handles one line; false when the daemon is to end. A request that fails is reported on standard error under
    /// its command word, and the daemon goes on.
    bool handle(std::string_view line) {
        // Leading blanks are skipped, and a line that is empty or all blanks is ignored without
        // ending the loop.
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) return true;
        line.remove_prefix(start);
        const size_t blank = line.find(' ');
        const std::string_view word = line.substr(0, blank);
        // Everything behind the first blank, kept as it is, so track names may contain blanks. A
        // second blank stays at the front of the argument.
        const std::string_view argument = blank == std::string_view::npos ? "" : line.substr(blank + 1);

        if (word == "quit") return false;
        try {
            // A word that matches no branch does nothing and is not reported.
            if (word == "cursor") {
                if (const auto seconds = secondsIn(argument)) moveCursor(*seconds);
            } else if (word == "get_pt_cursor") {
                reportCursor();
            } else if (word == "get_pt_selection") {
                reportSelection();
            } else if (word == "tracks") {
                selectTracks(argument);
            }
        } catch (const std::exception& error) {
            logToStandardError(fmt::format("sync-daemon {} failed: {}", word, error.what()));
        }
        return true;
    }

private:
    /// A number in the whole argument, small enough to count in frames.
    std::optional<double> secondsIn(std::string_view argument) const {
        // Padding is refused before parsing: "cursor" followed by two blanks and 5 gives the
        // argument " 5", and the cursor stays put.
        if (argument.empty() || argument.front() == ' ' || argument.back() == ' ') return std::nullopt;
        const auto seconds = rpp::parseDouble(argument);
        if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
        // Uses the whole number of frame labels per second, so 29.97 counts as 30; 24 stands in
        // when the rate is not positive.
        const double rate = rate_.fps > 0 ? std::round(rate_.fps) : 24;
        if (!checkedRound(*seconds * rate)) return std::nullopt;
        return seconds;
    }

    void sendReportingFailure(std::string_view what, Command command, const Json& body) {
        try {
            // Only an Error is caught here; any other exception travels on to the handler in
            // handle.
            connection_.send(command, body);
        } catch (const Error& error) {
            logToStandardError(fmt::format("sync-daemon {} failed: {}", what, error.what()));
        }
    }

    void moveCursor(double seconds) {
        const std::string timecode = timecodeText(seconds, rate_.fps);
        // The same timecode for in and out makes an empty range, which places the cursor without
        // selecting anything.
        sendReportingFailure("cursor", Command::selectionRangeUpdate,
                             {{"in_time", timecode}, {"out_time", timecode}, {"location_type", "TLType_TimeCode"}});
    }

    void reportCursor() {
        const Json reply =
            queryOrEmpty(connection_, Command::selectionRangeQuery, {{"location_type", "TLType_TimeCode"}});
        const std::string* inTime = textMember(reply, "in_time");
        const std::string timecode = trimTimecode(inTime ? *inTime : "");
        const auto fields = splitTimecodeFields(timecode);
        // Nothing is printed for a reply without four fields or for the timecode last reported, so
        // a script can poll this often.
        if (fields.size() != 4 || !(rate_.fps > 0) || timecode == lastCursor_) return;

        int64_t values[4];
        for (size_t i = 0; i < 4; ++i) values[i] = parseInteger(fields[i]).value_or(0);
        // Saturating steps keep oversized fields from overflowing. At 24 fps, 01:00:10:12 gives
        // 3610 whole seconds and 12 / 24, so 3610.5 is reported.
        const int64_t wholeSeconds = saturatingAdd(
            saturatingAdd(saturatingMultiply(values[0], 3600), saturatingMultiply(values[1], 60)), values[2]);
        const double seconds = static_cast<double>(wholeSeconds) + static_cast<double>(values[3]) / rate_.fps;
        logText("PT_CURSOR_SEC " + realText(seconds));
        lastCursor_ = timecode;
    }

    void reportSelection() {
        // Made an array up front, so that an empty selection is still written as a list.
        Json tracks = Json::array();
        const Json list = queryOrEmpty(connection_, Command::trackListQuery, trackListBody("Selected"));
        for (const PTSLTrack& track : ptslTrackList(list)) tracks.push_back(track.toJson());
        const Json rateReply = queryOrEmpty(connection_, Command::sampleRateQuery);
        const std::string* rate = textMember(rateReply, "sample_rate");
        // A sample rate that is missing or not readable as digits is written as 0.
        logText("PT_SELECTION " + jsonLine({{"selectedTracks", tracks},
                                            {"sampleRate", (rate ? digitsValue(*rate) : std::nullopt).value_or(0)},
                                            {"fps", rate_.fps},
                                            {"dropFrame", rate_.dropFrame}}));
    }

    void selectTracks(std::string_view argument) {
        std::vector<std::string> names;
        for (const std::string_view name : splitSkippingEmpty(argument, '\t')) names.emplace_back(name);
        // Without a name nothing is sent, so the current selection stays rather than being
        // replaced by an empty one.
        if (names.empty()) return;
        sendReportingFailure("tracks", Command::trackSelectionUpdate,
                             {{"track_names", names},
                              {"selection_mode", "SM_Replace"},
                              {"pagination_request", {{"limit", 1000}, {"offset", 0}}}});
    }

    PTSLConn& connection_;
    TimecodeRate rate_;
    // Empty until the first report, so the first readable cursor is always printed.
    std::optional<std::string> lastCursor_;
};

}  // namespace

void syncDaemon(std::istream& input) {
    bool ready = false;
    try {
        withPTSLConnection([&](PTSLConn& connection) {
            Daemon daemon(connection);
            logText(R"({"ok":true,"ready":true})");
            // Set only after the rate query and the ready line, so a failure in either is still
            // logged as a connect failure.
            ready = true;
            std::string line;
            while (std::getline(input, line)) {
                // Strips the end of a CRLF line, without which "quit" would not match.
                if (line.ends_with('\r')) line.pop_back();
                if (!daemon.handle(line)) break;
            }
        });
    } catch (const std::exception& error) {
        // Only what fails before the ready line is a failure to connect.
        logToStandardError(fmt::format("sync-daemon {}failed: {}", ready ? "" : "connect ", error.what()));
    }
}

}  // namespace quorvel::ptsl
