#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

// The client side of the Pro Tools scripting service: one connection, registered once, over which numbered commands
// with JSON bodies go out one after another.

namespace quorvel::ptsl::client {

/// The commands this program sends, by the numbers the service knows them by.
enum class Command : int32_t {
    sessionDataImport = 2,
    trackListQuery = 3,
    unreadQuery = 18,
    rangeAction = 20,
    pointAction = 22,
    sampleRateQuery = 35,
    timecodeRateQuery = 38,
    sessionNameQuery = 42,
    sessionPathQuery = 43,
    startTimeQuery = 44,
    sessionLengthQuery = 45,
    versionQuery = 55,
    clientRegistration = 70,
    trackSelectionUpdate = 73,
    editModeQuery = 79,
    editModeUpdate = 80,
    selectionRangeUpdate = 81,
    selectionRangeQuery = 131,
};

/// The name of a command, as messages give it: "trackListQuery".
std::string_view commandName(Command command);

/// The statuses of a task that the service gives in a reply's header.
enum class TaskStatus : int32_t {
    queued = 0,
    pending = 1,
    inProgress = 2,
    completed = 3,
    failed = 4,
    failedUnreadably = 5,     ///< Failed, with an error that the service could not read.
    completedUnreadably = 6,  ///< Completed, with a reply that the service could not read.
};

/// A command that Pro Tools refused, a reply that is no JSON object, or a task that was not seen to end.
class PTSLError : public Error {
public:
    /// "PTSL command failed: " and the service's error text, or "(no error body)".
    static PTSLError commandFailed(std::string_view errorJson);
    /// The same for a task that failed with an error that the service could not read.
    static PTSLError commandFailedUnreadably(std::string_view errorJson);
    /// "PTSL bad response: " and the reply.
    static PTSLError badResponse(std::string_view body);
    /// A reply whose status says that the task was queued, pending or in progress, or that is no status at all: the
    /// command was taken, but whether it was done is not known.
    static PTSLError unfinished(Command command, int32_t status);

    /// Whether Pro Tools answered and said no.
    bool isRefusal() const { return refusal_; }

private:
    PTSLError(const std::string& message, bool refusal) : Error(message), refusal_(refusal) {}
    bool refusal_;
};

/// The call itself failed: no service listening, the connection lost, no answer within the time limit, or a reply that
/// does not decode.
class TransportError : public Error {
public:
    using Error::Error;
};

/// Where the service listens: `$QUORVEL_PTSL_ADDRESS` when set, else 127.0.0.1:31416. Throws `TransportError`
/// for an address whose host is not a literal loopback address (127.x.y.z or [::1]) or whose port is not from 1 to
/// 65535, before anything is connected or looked up.
std::string serviceAddress();

/// How long one call may wait for its answer: `$QUORVEL_PTSL_IMPORT_TIMEOUT` seconds for an import (an hour when it is
/// not set, which a long copy of media fits in) and `$QUORVEL_PTSL_TIMEOUT` for every other command (30 seconds).
/// A value that is not a positive number of seconds counts as not set, and is named on standard error.
std::chrono::milliseconds callTimeLimit(Command command);

/// The names sent at registration.
constexpr std::string_view companyName = "Quorvel";
constexpr std::string_view applicationName = "Quorvel";

/// The version every request header carries.
constexpr int32_t envelopeVersion = 5;

/// One plain-text connection to the service. Every call blocks until its reply is in, or its time limit has passed.
class PTSLConn {
public:
    /// Opens the channel; nothing goes over it until the first command.
    PTSLConn();
    ~PTSLConn();
    PTSLConn(const PTSLConn&) = delete;
    PTSLConn& operator=(const PTSLConn&) = delete;

    /// Registers with the service and keeps the session id it gives, or the empty text. Throws like `send`.
    void registerClient(std::string_view company, std::string_view application);

    /// Sends a command with an object as its body (an empty one goes out as the empty text) and returns the reply
    /// object, or nothing for an empty reply. Throws `PTSLError`, `TransportError` or `JsonError`.
    std::optional<Json> send(Command command, const Json& body = Json::object());

    /// The same, but the reply as it came: its body, or "ERROR: " and the error text for a refused command. Throws
    /// only `TransportError`.
    std::string sendRaw(Command command, const Json& body = Json::object());

    const std::string& sessionID() const { return sessionID_; }

    /// What the service said of the replies so far that it could not read, though it did the command: one text for
    /// each, naming the command. Taking them empties the list.
    std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }

private:
    struct Channel;
    struct Reply {
        std::optional<int32_t> status;   ///< Nothing for a reply without header.
        std::optional<int32_t> command;  ///< The command that the header names, when it names one.
        std::string body;
        std::string error;
    };
    Reply call(Command command, const Json& body);

    std::unique_ptr<Channel> channel_;
    std::string sessionID_;
    std::vector<std::string> warnings_;
};

/// Opens a connection, registers it and runs `operation` on it; every error reaches the caller.
template <typename Operation>
auto withPTSLConnection(Operation&& operation) {
    PTSLConn connection;
    connection.registerClient(companyName, applicationName);
    return operation(connection);
}

/// What a refused query means to its caller.
enum class Refusal {
    fails,          ///< The caller cannot do without the answer.
    leavesDefault,  ///< Only a value that the caller shows, and that it may leave at its default.
};

/// Sends a query and gives its reply object, the empty object for an empty reply or, with `Refusal::leavesDefault`, a
/// refused command. Every other failure throws `Error` with a message that names the command: the call failed or took
/// too long, or the reply does not read.
Json query(PTSLConn& connection, Command command, const Json& body, Refusal refusal = Refusal::fails);
inline Json query(PTSLConn& connection, Command command, Refusal refusal = Refusal::fails) {
    return query(connection, command, Json::object(), refusal);
}

/// The members of a reply, read strictly: a member that is missing gives nothing, and one of another type throws
/// `Error` naming the command and the key, so that a reply that does not read never passes for an empty one.
class ReplyReader {
public:
    ReplyReader(Command command, const Json& reply) : command_(command), reply_(reply) {}

    const std::string* text(std::string_view key) const;
    const Json* object(std::string_view key) const;
    const Json* array(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;

    /// An `Error` that says what is wrong with the reply.
    Error fault(std::string_view what) const;

private:
    const Json* member(std::string_view key, bool (Json::*hasType)() const noexcept, std::string_view type) const;

    Command command_;
    const Json& reply_;
};

/// A text that Pro Tools gave, as a message shows it: whole, with each control character (a line break, a NUL, …)
/// written as an escape, such as "\u0000", and any byte that is no UTF-8 as U+FFFD. Messages pass through C strings,
/// which would end at a NUL and quote a valid name.
std::string shownReplyText(std::string_view text);

/// {"ok":false,"error":<description>} on one line, with `ok` first.
std::string failureLine(std::string_view description);

}  // namespace quorvel::ptsl::client
