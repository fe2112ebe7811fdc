#include "ptsl/spot/sync_daemon.hpp"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/run_files.hpp"
#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot {

using namespace client;

namespace {

/// How far the daemon came, for the line that a stop prints on another thread.
struct Progress {
    std::mutex mutex;
    bool ready = false;
    int64_t handled = 0;
    std::optional<std::string> underWay;  ///< The command being handled.
    bool waiting = false;                 ///< It waits for a spot to end, and has not been sent.
    bool stopped = false;                 ///< The stop's line is printed: nothing more is to be.
};

Progress& progress() {
    static Progress shared;
    return shared;
}

void noteWaiting(bool waiting) {
    const std::scoped_lock lock(progress().mutex);
    progress().waiting = waiting;
}

/// Runs a command that Pro Tools is asked in its turn with spots and reverse spots: a spot's move selects its tracks
/// and its stretch, cuts, puts the cursor at its place and pastes, so that a selection or a cursor set in between
/// would take the material elsewhere, and one read in between would be the move's.
template <typename Run>
void inSpotsTurn(std::string_view word, Run&& run) {
    const FolderTurn turn(SpotMode::privateTemporaryFolder(), [word] {
        noteWaiting(true);
        logToStandardError(fmt::format("sync-daemon {} waits for a spot to end", word));
    });
    noteWaiting(false);
    run();
}

/// A line's command word and its argument: leading blanks are skipped, the word runs up to the next blank, and the
/// argument is all after that blank. Nothing for a line of blanks.
struct CommandLine {
    std::string_view word;
    std::string_view argument;
};
std::optional<CommandLine> commandLine(std::string_view line) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    const size_t blank = line.find(' ');
    return CommandLine{line.substr(0, blank), blank == std::string_view::npos ? "" : line.substr(blank + 1)};
}

bool isCommand(std::string_view line, std::string_view word) {
    const auto command = commandLine(line);
    return command && command->word == word;
}

/// The daemon's input, read on a thread of its own: while a command waits for a spot to end, the lines that come
/// meanwhile are taken in, so that the program that writes them is never held up by a full pipe.
class InputLines {
public:
    explicit InputLines(std::istream& input) : state_(std::make_shared<State>()) {
        reader_ = std::thread([state = state_, &input] { read(*state, input); });
    }
    ~InputLines() {
        const std::scoped_lock lock(state_->mutex);
        // Reading ends by itself at a quit line or at the end of the input; a reader still waiting for a line is left
        // to the end of the process.
        if (state_->ended) {
            reader_.join();
        } else {
            reader_.detach();
        }
    }
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    /// The next line, without its line end; nothing at the end of the input. Throws what reading threw, once the
    /// lines before it are taken.
    std::optional<std::string> next() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->lines.empty() || state_->ended; });
        if (state_->lines.empty()) {
            if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
            return std::nullopt;
        }
        std::string line = std::move(state_->lines.front());
        state_->lines.pop_front();
        return line;
    }

    /// Whether the line after the one taken last has come already and is a cursor line.
    bool cursorFollows() const {
        const std::scoped_lock lock(state_->mutex);
        return !state_->lines.empty() && isCommand(state_->lines.front(), "cursor");
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::string> lines;
        std::exception_ptr failure;
        bool ended = false;
    };

    static void read(State& state, std::istream& input) {
        std::exception_ptr failure;
        try {
            std::string line;
            while (std::getline(input, line)) {
                if (line.ends_with('\r')) line.pop_back();
                const bool quits = isCommand(line, "quit");
                {
                    const std::scoped_lock lock(state.mutex);
                    state.lines.push_back(std::move(line));
                }
                state.changed.notify_one();
                if (quits) break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const std::scoped_lock lock(state.mutex);
        state.failure = failure;
        state.ended = true;
        state.changed.notify_one();
    }

    std::shared_ptr<State> state_;
    std::thread reader_;
};

/// A cursor time that the daemon does not send: the reason names the value.
class CursorRefusal : public Error {
public:
    using Error::Error;
};

class Daemon {
public:
    /// Registers; throws when that fails. A timecode rate or session start that cannot be read is said on standard
    /// error, and asked for again when it is needed.
    Daemon() {
        connection();
        try {
            timecodeRate();
            sessionStartFrames();
        } catch (const std::exception& error) {
            logToStandardError(fmt::format("sync-daemon rate failed: {}", error.what()));
        }
    }

    /// Handles one line; false when the daemon is to end. A request that fails is reported on standard error under
    /// its command word, a failed report also on standard output, and the daemon goes on. A cursor line that another
    /// has followed already is only checked: the cursor goes where the last one puts it.
    bool handle(std::string_view line, bool cursorFollows) {
        const auto command = commandLine(line);
        if (!command) return true;
        const std::string_view word = command->word;
        const std::string_view argument = command->argument;

        if (word == "quit") return false;
        try {
            if (word == "cursor") {
                moveCursor(argument, cursorFollows);
            } else if (word == "get_pt_cursor") {
                reporting("PT_CURSOR_FAILED", [&] { inSpotsTurn(word, [&] { reportCursor(); }); });
            } else if (word == "get_pt_selection") {
                reporting("PT_SELECTION_FAILED", [&] { inSpotsTurn(word, [&] { reportSelection(); }); });
            } else if (word == "tracks") {
                selectTracks(argument);
            }
        } catch (const CursorRefusal& refusal) {
            logText(fmt::format("cursor refused: {}", refusal.what()));
            logToStandardError(fmt::format("sync-daemon cursor failed: {}", refusal.what()));
        } catch (const std::exception& error) {
            logToStandardError(fmt::format("sync-daemon {} failed: {}", word, error.what()));
        }
        return true;
    }

private:
    /// The decimal number that is the whole argument; throws `CursorRefusal` for any other text, a hexadecimal one
    /// among them.
    static double secondsIn(std::string_view argument) {
        if (argument.empty()) throw CursorRefusal("no number of seconds was given");
        const auto seconds = argument.front() == ' ' || argument.back() == ' ' ? std::nullopt : parseReal(argument);
        if (!seconds) throw CursorRefusal(fmt::format("'{}' is no number of seconds", argument));
        if (!std::isfinite(*seconds)) throw CursorRefusal(fmt::format("'{}' is no finite number of seconds", argument));
        return *seconds;
    }

    /// Runs a report; when it fails, answers `failure` and the reason on standard output before the error goes on.
    template <typename Report>
    static void reporting(std::string_view failure, Report&& report) {
        try {
            report();
        } catch (const std::exception& error) {
            logText(fmt::format("{} {}", failure, error.what()));
            throw;
        }
    }

    /// The connection, opened and registered again when it was lost. The timecode rate and the session's start are
    /// read again with it, since the session may have changed.
    PTSLConn& connection() {
        if (!connection_) {
            auto fresh = std::make_unique<PTSLConn>();
            fresh->registerClient(companyName, applicationName);
            connection_ = std::move(fresh);
            rate_.reset();
            startFrames_.reset();
        }
        return *connection_;
    }

    /// Sends a command whose body `makeBody` gives, once the connection is there.
    template <typename MakeBody>
    std::optional<Json> sendOnce(Command command, MakeBody&& makeBody) {
        try {
            PTSLConn& open = connection();
            return open.send(command, makeBody());
        } catch (const TransportError&) {
            connection_.reset();
            throw;
        }
    }

    /// Sends a command. A service that has started again knows our session id no longer and refuses it: the daemon
    /// registers anew, and sends the command once more when that gives another session id, with its body made
    /// again, since the new session may count time otherwise.
    template <typename MakeBody>
    Json sendMaking(Command command, MakeBody&& makeBody) {
        try {
            return sendOnce(command, makeBody).value_or(Json::object());
        } catch (const PTSLError& error) {
            if (!error.isRefusal() || !connection_) throw;
            const std::string refusedID = connection_->sessionID();
            connection_.reset();
            if (connection().sessionID() == refusedID) throw;
            return sendOnce(command, makeBody).value_or(Json::object());
        }
    }
    Json send(Command command, const Json& body = Json::object()) {
        return sendMaking(command, [&] { return body; });
    }

    /// The session's timecode rate, asked for when it is not known.
    const TimecodeRate& timecodeRate() {
        if (!rate_) {
            try {
                rate_ = readTimecodeRate(send(Command::timecodeRateQuery));
            } catch (const PTSLError& error) {
                throw Error(fmt::format("{} failed: {}", commandName(Command::timecodeRateQuery), error.what()));
            }
        }
        return *rate_;
    }

    /// Where the session starts, in frames of its timecode, asked for when it is not known.
    int64_t sessionStartFrames() {
        if (!startFrames_) {
            const TimecodeRate rate = timecodeRate();
            try {
                const std::string start = readStartTimecode(send(Command::startTimeQuery), rate);
                startFrames_ = framesFromTimecode(start, quorvel::timecodeRate(rate)).value_or(0);
            } catch (const PTSLError& error) {
                throw Error(fmt::format("{} failed: {}", commandName(Command::startTimeQuery), error.what()));
            }
        }
        return *startFrames_;
    }

    /// Puts the cursor at a time, at the frame nearest to it in the session's own timecode, counted from 00:00:00:00
    /// as a spot counts REAPER's time: a time past midnight in a session that starts before it goes to the timecode
    /// of the next day. A time before the session's start, or at or past the end of its day, where the timecode would
    /// come back round, is refused. With `superseded`, only the time is checked.
    void moveCursor(std::string_view argument, bool superseded) {
        const double seconds = secondsIn(argument);
        if (seconds < 0) throw CursorRefusal(fmt::format("{} s lies before 00:00:00:00", argument));
        if (superseded) {
            cursorTimecode(seconds, argument);
            return;
        }
        inSpotsTurn("cursor", [&] {
            sendMaking(Command::selectionRangeUpdate, [&] {
                const std::string timecode = cursorTimecode(seconds, argument);
                return Json{{"in_time", timecode}, {"out_time", timecode}, {"location_type", "TLType_TimeCode"}};
            });
        });
    }

    /// The timecode of the frame nearest to a time; throws `CursorRefusal` before the session's start and at or
    /// past the end of its day.
    std::string cursorTimecode(double seconds, std::string_view argument) {
        const ZelFrameRate rate = quorvel::timecodeRate(timecodeRate());
        const int64_t start = sessionStartFrames();
        const auto frames = framesFromSeconds(seconds, rate);
        if (frames && *frames < start) {
            throw CursorRefusal(
                fmt::format("{} s lies before the session's start at {}, where the timecode of a {} "
                            "session is one of the next day",
                            argument, timecodeFromFrames(start, rate), rate.label()));
        }
        if (!frames || *frames >= saturatingAdd(start, timecodeFrames(24, 0, 0, 0, rate))) {
            throw CursorRefusal(
                fmt::format("{} s lies at or past the end of the day ({}), where the timecode "
                            "of a {} session comes back round to its start",
                            argument, SpotMode::dayEndText(start, rate), rate.label()));
        }
        return timecodeFromFrames(*frames, rate);
    }

    void reportCursor() {
        const Json reply = send(Command::selectionRangeQuery, {{"location_type", "TLType_TimeCode"}});
        const ReplyReader reader(Command::selectionRangeQuery, reply);
        const std::string* inTime = reader.text("in_time");
        if (!inTime) throw reader.fault("it has no in_time");
        const std::string timecode = trimTimecode(*inTime);
        const ZelFrameRate rate = quorvel::timecodeRate(timecodeRate());
        const auto frames = framesFromTimecode(timecode, rate);
        if (!frames) throw reader.fault(fmt::format("'{}' is no timecode of the session", shownReplyText(timecode)));
        // The same timecode is another time in a session that counts at another rate; one before the session's start
        // lies on its next day.
        const int64_t onTimeline = framesOnSessionTimeline(*frames, sessionStartFrames(), rate);
        const std::string answer =
            "PT_CURSOR_SEC " + realText(secondsOfFrames(static_cast<double>(onTimeline), rate.framesPerSecond()));
        if (answer == lastCursor_) return;
        logText(answer);
        lastCursor_ = answer;
    }

    void reportSelection() {
        Json tracks = Json::array();
        for (const PTSLTrack& track : readTrackList(send(Command::trackListQuery, trackListBody("Selected")))) {
            tracks.push_back(track.toJson());
        }
        const int64_t sampleRate = readSampleRate(send(Command::sampleRateQuery));
        const TimecodeRate& rate = timecodeRate();
        logText("PT_SELECTION " + jsonLine({{"selectedTracks", tracks},
                                            {"sampleRate", sampleRate},
                                            {"fps", rate.fps},
                                            {"dropFrame", rate.dropFrame}}));
    }

    void selectTracks(std::string_view argument) {
        std::vector<std::string> names;
        for (const std::string_view name : splitSkippingEmpty(argument, '\t')) names.emplace_back(name);
        if (names.empty()) return;
        inSpotsTurn("tracks", [&] {
            send(Command::trackSelectionUpdate, {{"track_names", names},
                                                 {"selection_mode", "SM_Replace"},
                                                 {"pagination_request", {{"limit", 1000}, {"offset", 0}}}});
        });
    }

    std::unique_ptr<PTSLConn> connection_;
    std::optional<TimecodeRate> rate_;
    std::optional<int64_t> startFrames_;
    std::optional<std::string> lastCursor_;
};

std::optional<std::string> stopLine(std::string_view signal) {
    Progress& now = progress();
    const std::scoped_lock lock(now.mutex);
    if (std::exchange(now.stopped, true)) return std::nullopt;
    std::string what;
    if (!now.ready) {
        what = "before it was ready, with no command read";
    } else if (now.underWay && now.waiting) {
        what = fmt::format(
            "while '{}' waited for a spot to end, before it was sent to Pro Tools; the {} command(s) before it were "
            "handled",
            *now.underWay, now.handled);
    } else if (now.underWay) {
        what = fmt::format(
            "while '{}' was under way, which may or may not have been done in Pro Tools; the {} "
            "command(s) before it were handled",
            *now.underWay, now.handled);
    } else {
        what = fmt::format("between commands; the {} command(s) before it were handled", now.handled);
    }
    return failureLine(fmt::format("sync-daemon stopped by {} {}", signal, what));
}

/// Notes the command being handled, or that it is done.
void noteCommand(const std::optional<std::string>& line) {
    const std::scoped_lock lock(progress().mutex);
    if (!line && progress().underWay) ++progress().handled;
    progress().underWay = line;
    progress().waiting = false;
}

}  // namespace

void syncDaemon(std::istream& input) {
    {
        const std::scoped_lock lock(progress().mutex);
        progress().ready = false;
        progress().handled = 0;
        progress().underWay.reset();
        progress().stopped = false;
    }
    setStopLine(stopLine);
    std::optional<Daemon> daemon;
    try {
        daemon.emplace();
    } catch (const std::exception& error) {
        logToStandardError(fmt::format("sync-daemon connect failed: {}", error.what()));
        return;
    }
    try {
        {
            const std::scoped_lock lock(progress().mutex);
            if (progress().stopped) return;
            logText(R"({"ok":true,"ready":true})");
            progress().ready = true;
        }
        InputLines lines(input);
        while (const auto line = lines.next()) {
            noteCommand(*line);
            const bool goesOn = daemon->handle(*line, lines.cursorFollows());
            noteCommand(std::nullopt);
            if (!goesOn) break;
        }
    } catch (const std::exception& error) {
        logToStandardError(fmt::format("sync-daemon failed: {}", error.what()));
    }
    // A stop until the process ends still says where the daemon was: at the end of its input, between commands.
}

}  // namespace quorvel::ptsl::spot
