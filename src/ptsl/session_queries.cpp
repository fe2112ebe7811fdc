/*
 * Asks the open session for its state with a run of commands on one connection and folds the
 * replies into one line of JSON. The two larger queries go through runQuery, which turns an
 * exception into the failure line, while small helpers fill in a default for a member that is
 * missing or does not read. The length query stands apart: it catches exceptions itself and gives
 * plain text or nothing.
 */
#include "ptsl/session_queries.hpp"

#include "ptsl/connection.hpp"
#include "ptsl/values.hpp"

namespace quorvel::ptsl {
namespace {

constexpr int64_t defaultSampleRate = 48000;

// Asks for the selection in timecode, since both queries pass its ends on as timecode texts.
const Json selectionBody = {{"location_type", "TLType_TimeCode"}};

// Gives an empty text for a missing member, so callers cannot tell it from a member that is there
// but empty.
std::string textOf(const Json& reply, std::string_view key) {
    const std::string* text = textMember(reply, key);
    return text ? *text : std::string();
}

// The rate is read from a text member, not from a JSON number. A reply without that member and a
// text that digitsValue gives no value for both end at 48000.
int64_t sampleRateOf(const Json& reply) {
    const std::string* text = textMember(reply, "sample_rate");
    return (text ? digitsValue(*text) : std::nullopt).value_or(defaultSampleRate);
}

// The default goes through the same parser as a real setting, so a silent service counts as 24
// frames per second.
TimecodeRate timecodeRateOf(const Json& reply) {
    const std::string* text = textMember(reply, "current_setting");
    return parseTimecodeRate(text ? *text : "STCR_Fps24");
}

/// Runs a query on its own connection; a connection that cannot be had gives the failure line.
template <typename Query>
std::string runQuery(Query&& query) {
    // The try covers the query as well as the connection, so an exception thrown while the replies
    // are put together also becomes a failure line.
    try {
        return withPTSLConnection(query);
    } catch (const std::exception& error) {
        return failureLine(error.what());
    }
}

}  // namespace

std::string sessionQuery() {
    return runQuery([](PTSLConn& connection) {
        const Json selected = queryOrEmpty(connection, Command::trackListQuery, trackListBody("Selected"));
        const Json all = queryOrEmpty(connection, Command::trackListQuery, trackListBody("All"));
        const Json selection = queryOrEmpty(connection, Command::selectionRangeQuery, selectionBody);
        const TimecodeRate rate = timecodeRateOf(queryOrEmpty(connection, Command::timecodeRateQuery));
        const int64_t sampleRate = sampleRateOf(queryOrEmpty(connection, Command::sampleRateQuery));
        const Json start = queryOrEmpty(connection, Command::startTimeQuery);
        const Json name = queryOrEmpty(connection, Command::sessionNameQuery);
        const Json version = queryOrEmpty(connection, Command::versionQuery);

        // Starts from an explicit array, so that a session without tracks gives [] and not null.
        const auto records = [](const Json& reply) {
            Json list = Json::array();
            for (const PTSLTrack& track : ptslTrackList(reply)) list.push_back(track.toJson());
            return list;
        };
        // The version is passed on just when it came as an integer; a missing member or a text
        // such as "7" is written as 0.
        const auto found = version.find("version");
        return jsonLine({{"ok", true},
                         {"selectedTracks", records(selected)},
                         {"allTracks", records(all)},
                         {"cursorTC", trimTimecode(textOf(selection, "in_time"))},
                         {"fps", rate.fps},
                         {"dropFrame", rate.dropFrame},
                         {"sampleRate", sampleRate},
                         {"sessionStartTC", trimTimecode(textOf(start, "session_start_time"))},
                         {"sessionName", textOf(name, "session_name")},
                         {"ptslVersion", found != version.end() && found->is_number_integer() ? *found : Json(0)}});
    });
}

std::string querySessionWithEditSelection() {
    return runQuery([](PTSLConn& connection) {
        const Json pathReply = queryOrEmpty(connection, Command::sessionPathQuery);
        // The path lies one object deeper, as {"session_path":{"path":…}}. Without it sessionPath
        // stays empty, which the reverse spot reports as a session with no path.
        const Json* path = objectMember(pathReply, "session_path");
        std::vector<std::string> selected;
        for (const PTSLTrack& track :
             ptslTrackList(queryOrEmpty(connection, Command::trackListQuery, trackListBody("Selected")))) {
            if (!track.name.empty()) selected.push_back(track.name);
        }
        const Json selection = queryOrEmpty(connection, Command::selectionRangeQuery, selectionBody);
        const TimecodeRate rate = timecodeRateOf(queryOrEmpty(connection, Command::timecodeRateQuery));
        const int64_t sampleRate = sampleRateOf(queryOrEmpty(connection, Command::sampleRateQuery));
        const Json start = queryOrEmpty(connection, Command::startTimeQuery);
        const Json name = queryOrEmpty(connection, Command::sessionNameQuery);
        queryOrEmpty(connection, Command::unreadQuery);

        // Both ends of the edit selection come from the same reply, where sessionQuery takes its
        // in_time alone as the cursor.
        return jsonLine({{"ok", true},
                         {"sessionPath", path ? textOf(*path, "path") : ""},
                         {"selectedTracks", selected},
                         {"editInTC", trimTimecode(textOf(selection, "in_time"))},
                         {"editOutTC", trimTimecode(textOf(selection, "out_time"))},
                         {"fps", rate.fps},
                         {"dropFrame", rate.dropFrame},
                         {"sampleRate", sampleRate},
                         {"sessionStartTC", trimTimecode(textOf(start, "session_start_time"))},
                         {"sessionName", textOf(name, "session_name")}});
    });
}

std::optional<std::string> querySessionLength() {
    try {
        std::string length = withPTSLConnection([](PTSLConn& connection) {
            return textOf(queryOrEmpty(connection, Command::sessionLengthQuery), "session_length");
        });
        // An empty length counts as none, so the caller needs one fallback for a failed
        // connection, a failed command and an empty answer.
        if (!length.empty()) return length;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace quorvel::ptsl
