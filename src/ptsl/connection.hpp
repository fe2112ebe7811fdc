#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

// The client side of the Pro Tools scripting service: one connection, registered once, over which numbered commands
// with JSON bodies go out one after another.

namespace quorvel::ptsl {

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

/// A command that Pro Tools refused, or a reply that is no JSON object.
class PTSLError : public Error {
public:
    /// "PTSL command failed: " and the service's error text, or "(no error body)".
    static PTSLError commandFailed(std::string_view errorJson);
    /// "PTSL bad response: " and the reply.
    static PTSLError badResponse(std::string_view body);

private:
    using Error::Error;
};

/// The call itself failed: no service listening, the connection lost, or a reply that does not decode.
class TransportError : public Error {
public:
    using Error::Error;
};

/// Where the service listens: `$QUORVEL_PTSL_ADDRESS` when set, else 127.0.0.1:31416. Throws `TransportError`
/// for an address that is not on this machine.
std::string serviceAddress();

/// The names sent at registration.
constexpr std::string_view companyName = "Quorvel";
constexpr std::string_view applicationName = "Quorvel";

/// The version every request header carries.
constexpr int32_t envelopeVersion = 5;

/// One plain-text connection to the service. Every call blocks until its reply is in; there is no deadline.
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

private:
    struct Channel;
    struct Reply {
        bool failed = false;
        std::string body;
        std::string error;
    };
    Reply call(Command command, const Json& body);

    std::unique_ptr<Channel> channel_;
    std::string sessionID_;
};

/// Opens a connection, registers it and runs `operation` on it; every error reaches the caller.
template <typename Operation>
auto withPTSLConnection(Operation&& operation) {
    PTSLConn connection;
    connection.registerClient(companyName, applicationName);
    return operation(connection);
}

/// Sends a query whose failure is only a missing value: the reply object, or an empty one.
Json queryOrEmpty(PTSLConn& connection, Command command, const Json& body = Json::object());

/// {"ok":false,"error":<description>} on one line, with `ok` first.
std::string failureLine(std::string_view description);

}  // namespace quorvel::ptsl
