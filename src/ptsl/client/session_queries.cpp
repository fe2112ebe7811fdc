/*
 * Asks Pro Tools about the open session over a short-lived connection and turns the replies into
 * one JSON line or a plain value. The two session queries run inside `runQuery`, which makes a
 * failure line of any standard exception, so a reply that does not read never yields a partly
 * filled line. `SessionReplies` fetches what both of them need, and its timecode rate is what
 * their timecodes are checked against. The session length goes without `runQuery`, so its errors
 * reach the caller as exceptions.
 */
#include "ptsl/client/session_queries.hpp"

#include <fmt/core.h>

#include "ptsl/client/connection.hpp"

namespace quorvel::ptsl::client {
namespace {

// Asks for the selection as timecode, the form in which `sessionTimecode` checks the reply's ends.
const Json selectionBody = {{"location_type", "TLType_TimeCode"}};

// A missing member and an empty one both come back as the empty text, so a caller that must tell
// them apart asks the reader itself. A member of another type still throws.
std::string textOf(const ReplyReader& reply, std::string_view key) {
    const std::string* text = reply.text(key);
    return text ? *text : std::string();
}

// Starting from an array keeps the value a list when there are no tracks: [] and not null.
Json trackRecords(const std::vector<PTSLTrack>& tracks) {
    Json list = Json::array();
    for (const PTSLTrack& track : tracks) list.push_back(track.toJson());
    return list;
}

/// A timecode of the session cut at its first ".", checked against the session's rate; the empty text when Pro Tools
/// gave none.
std::string sessionTimecode(const ReplyReader& reply, std::string_view key, Command command, const TimecodeRate& rate) {
    // The cut comes before the check, so "01:00:00:00.50" is checked, and returned, as
    // "01:00:00:00".
    std::string timecode = trimTimecode(textOf(reply, key));
    if (!timecode.empty() && !framesFromTimecode(timecode, timecodeRate(rate))) {
        throw Error(fmt::format("{} failed: Pro Tools gave the {} '{}', which is no timecode of a {} fps{} session",
                                commandName(command), key, shownReplyText(timecode), rate.fps,
                                rate.dropFrame ? " drop-frame" : ""));
    }
    return timecode;
}

/// Runs a query on its own connection; a query that fails gives the failure line.
template <typename Query>
std::string runQuery(Query&& query) {
    // Connecting and registering happen inside the try as well, so their failures also become a
    // failure line.
    try {
        return withPTSLConnection(query);
    } catch (const std::exception& error) {
        return failureLine(error.what());
    }
}

/// What both session queries ask after the tracks, in this order: the timecode selection, the timecode and sample
/// rates, the session's start and its name.
struct SessionReplies {
    // Members are initialised in the order of their declaration, so this order is the order in
    // which the queries go out. Moving a field moves its command.
    Json selection;
    TimecodeRate rate;
    int64_t sampleRate = 0;
    Json start;
    Json name;

    // The first query that fails throws and the later ones are not sent. Only a refused session
    // name is let through, as an empty object that `sessionName` reads as the empty text.
    explicit SessionReplies(PTSLConn& connection)
        : selection(query(connection, Command::selectionRangeQuery, selectionBody)),
          rate(readTimecodeRate(query(connection, Command::timecodeRateQuery))),
          sampleRate(readSampleRate(query(connection, Command::sampleRateQuery))),
          start(query(connection, Command::startTimeQuery)),
          name(query(connection, Command::sessionNameQuery, Refusal::leavesDefault)) {}

    /// The session's start, which every session has: a reply without it does not read.
    std::string startTimecode() const { return readStartTimecode(start, rate); }
    std::string sessionName() const { return textOf(ReplyReader(Command::sessionNameQuery, name), "session_name"); }
};

}  // namespace

// A reply without track_list counts as no tracks, while a track_list that is no array throws. The
// entries are checked here first, and `ptslTrackList` then builds the list from the same reply.
std::vector<PTSLTrack> readTrackList(const Json& reply) {
    const ReplyReader reader(Command::trackListQuery, reply);
    const Json* list = reader.array("track_list");
    if (!list) return {};
    for (const Json& track : *list) {
        if (!track.is_object()) throw reader.fault("its track_list holds something that is no track");
        const ReplyReader fields(Command::trackListQuery, track);
        // The results are dropped on purpose: the calls are there to throw when a field is present
        // but no text. A missing field passes.
        for (const char* key : {"name", "format", "timebase"}) fields.text(key);
    }
    return ptslTrackList(reply);
}

// There is no default rate: a missing or unknown setting throws, because the session's timecodes
// are checked against this rate.
TimecodeRate readTimecodeRate(const Json& reply) {
    const ReplyReader reader(Command::timecodeRateQuery, reply);
    const std::string* setting = reader.text("current_setting");
    if (!setting) throw reader.fault("it has no current_setting");
    const auto rate = knownTimecodeRate(*setting);
    if (!rate)
        throw reader.fault(fmt::format("the rate '{}' is none that this program knows", shownReplyText(*setting)));
    return *rate;
}

std::string readStartTimecode(const Json& reply, const TimecodeRate& rate) {
    const ReplyReader reader(Command::startTimeQuery, reply);
    const std::string* given = reader.text("session_start_time");
    // The empty text is refused here because `sessionTimecode` lets it through as "none given".
    if (!given || given->empty()) throw reader.fault("it has no session_start_time");
    return sessionTimecode(reader, "session_start_time", Command::startTimeQuery, rate);
}

int64_t readSampleRate(const Json& reply) {
    const ReplyReader reader(Command::sampleRateQuery, reply);
    const std::string* text = reader.text("sample_rate");
    if (!text) throw reader.fault("it has no sample_rate");
    // The reply gives the rate as a name, such as SR_48000. An unknown name throws, so no made-up
    // number gets into the JSON line.
    const auto rate = sampleRateOfName(*text);
    if (!rate) {
        throw reader.fault(fmt::format("the sample rate '{}' is none of Pro Tools' own (SR_44100, SR_48000, …)",
                                       shownReplyText(*text)));
    }
    return *rate;
}

std::string sessionQuery() {
    return runQuery([](PTSLConn& connection) {
        // The track replies are only fetched here and are read when the line is built, so a
        // malformed track list shows up after all the queries have been sent.
        const Json selected = query(connection, Command::trackListQuery, trackListBody("Selected"));
        const Json all = query(connection, Command::trackListQuery, trackListBody("All"));
        const SessionReplies session(connection);
        // A refused version query leaves an empty object, which gives a ptslVersion of 0.
        const Json version = query(connection, Command::versionQuery, Refusal::leavesDefault);

        const ReplyReader cursor(Command::selectionRangeQuery, session.selection);
        return jsonLine({{"ok", true},
                         {"selectedTracks", trackRecords(readTrackList(selected))},
                         {"allTracks", trackRecords(readTrackList(all))},
                         {"cursorTC", sessionTimecode(cursor, "in_time", Command::selectionRangeQuery, session.rate)},
                         {"fps", session.rate.fps},
                         {"dropFrame", session.rate.dropFrame},
                         {"sampleRate", session.sampleRate},
                         {"sessionStartTC", session.startTimecode()},
                         {"sessionName", session.sessionName()},
                         {"ptslVersion", ReplyReader(Command::versionQuery, version).integer("version").value_or(0)}});
    });
}

std::string querySessionWithEditSelection() {
    return runQuery([](PTSLConn& connection) {
        const Json pathReply = query(connection, Command::sessionPathQuery, Refusal::leavesDefault);
        const Json selected = query(connection, Command::trackListQuery, trackListBody("Selected"));
        const SessionReplies session(connection);
        const TimecodeRate& rate = session.rate;
        // The reply is not used and a refusal is ignored, but a failed call or a reply that does
        // not read still ends the whole query.
        query(connection, Command::unreadQuery, Refusal::leavesDefault);

        // After a refused path query the reply is empty, the pointer is null and sessionPath goes
        // out as the empty text.
        const Json* path = ReplyReader(Command::sessionPathQuery, pathReply).object("session_path");
        std::vector<std::string> names;
        for (const PTSLTrack& track : readTrackList(selected)) {
            // Tracks without a name are left out, so selectedTracks may hold fewer entries than
            // the selection. Here it is a list of names, not of track records as in
            // `sessionQuery`.
            if (!track.name.empty()) names.push_back(track.name);
        }
        const ReplyReader range(Command::selectionRangeQuery, session.selection);
        const std::string in = sessionTimecode(range, "in_time", Command::selectionRangeQuery, rate);
        const std::string out = sessionTimecode(range, "out_time", Command::selectionRangeQuery, rate);
        const std::string start = session.startTimecode();
        // With either end missing there is no order to check, and the line goes out with an empty
        // text for it. Ends that are not empty have passed `sessionTimecode` at this same rate, so
        // converting them below gives a value.
        if (!in.empty() && !out.empty()) {
            // A selection that runs on past midnight ends on the next day.
            const ZelFrameRate frameRate = timecodeRate(rate);
            const int64_t startFrames = *framesFromTimecode(start, frameRate);
            // Plain frame counts would not do: at 25 fps, 23:59:50:00 is frame 2159750 and
            // 00:00:10:00 is frame 250, so a selection across midnight would look reversed. Both
            // ends are therefore placed relative to the session's start before they are compared.
            const auto onTimeline = [&](const std::string& timecode) {
                return framesOnSessionTimeline(*framesFromTimecode(timecode, frameRate), startFrames, frameRate);
            };
            // Equal ends pass: that is a cursor, or a selection without length.
            if (onTimeline(in) > onTimeline(out)) {
                throw Error(fmt::format(
                    "selectionRangeQuery failed: the edit selection starts at {}, after its end at {}", in, out));
            }
        }
        return jsonLine({{"ok", true},
                         {"sessionPath", path ? textOf(ReplyReader(Command::sessionPathQuery, *path), "path") : ""},
                         {"selectedTracks", names},
                         {"editInTC", in},
                         {"editOutTC", out},
                         {"fps", rate.fps},
                         {"dropFrame", rate.dropFrame},
                         {"sampleRate", session.sampleRate},
                         {"sessionStartTC", start},
                         {"sessionName", session.sessionName()}});
    });
}

// Gives nothing when Pro Tools names no length or an empty one. A refused command throws like
// every other failure.
std::optional<std::string> querySessionLength() {
    std::string length = withPTSLConnection([](PTSLConn& connection) {
        // The reader only refers to the reply, which is a temporary that lives until the end of
        // this statement. `textOf` returns a copy, so the text outlives it; a reader kept in a
        // variable would need the reply kept too.
        return textOf(ReplyReader(Command::sessionLengthQuery, query(connection, Command::sessionLengthQuery)),
                      "session_length");
    });
    if (length.empty()) return std::nullopt;
    return length;
}

}  // namespace quorvel::ptsl::client
