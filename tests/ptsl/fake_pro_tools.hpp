#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ptsl/client/connection.hpp"
#include "testing/environment.hpp"

namespace grpc {
class Server;
}

namespace quorvel::test {

/// What the stand-in answers to one request.
struct ScriptedReply {
    std::string body;
    std::optional<int32_t> status = 3;  ///< Nothing for a response without header; 4 refuses the command.
    std::string error;
    bool transportFailure = false;   ///< Fail the call itself rather than answer it.
    bool unreachable = false;        ///< Fail the call as a service that is not there does.
    bool silent = false;             ///< Never answer: the call waits until the client gives up or the stand-in goes.
    std::optional<int32_t> command;  ///< The command that the header names, when not the request's.

    static ScriptedReply refused(std::string error = "") { return {.status = 4, .error = std::move(error)}; }
    /// A reply whose header gives `status`, any value, with an empty body and `error` as its error text.
    static ScriptedReply withStatus(int32_t status, std::string error = "") {
        return {.status = status, .error = std::move(error)};
    }
};

/// One request as it arrived.
struct RecordedRequest {
    int32_t command = 0;
    int32_t version = 0;
    std::string sessionID;
    std::string taskID;
    std::string body;

    /// The body as JSON; an empty body is the empty object.
    Json json() const;
};

/// Plays Pro Tools' side of the scripting service on an ephemeral port of the loopback address, from a script of
/// replies, and records every request. While it lives, the program's client is aimed at it.
class FakeProTools {
public:
    FakeProTools();
    ~FakeProTools();

    /// The reply to every request of a command from now on. By default registration gives a session id, the session
    /// runs at 24 fps and 48 kHz from 00:00:00:00 with "automation follows edit" off, and every other command succeeds
    /// with an empty body.
    void reply(ptsl::client::Command command, ScriptedReply reply);
    void replyWith(ptsl::client::Command command, const Json& body) {
        reply(command, ScriptedReply{.body = jsonLine(body)});
    }

    /// A reply for the next request of a command only, before the standing one.
    void replyOnce(ptsl::client::Command command, ScriptedReply reply);

    /// Calls `watcher` with each request of a command as it arrives, before it is answered: to look at what it names as
    /// Pro Tools would, or to take time over it.
    void watch(ptsl::client::Command command, std::function<void(const RecordedRequest&)> watcher);

    /// Stops listening, as when Pro Tools quits.
    void goAway();

    /// Answers this many more requests, then fails every call as a service that went away does.
    void goAwayAfter(size_t requests);

    /// Quits and starts again on the same address, with a new session id: a request with another id is refused.
    void restart(std::string sessionID);

    std::vector<RecordedRequest> requests() const;
    /// The requests of one command, in order.
    std::vector<RecordedRequest> requests(ptsl::client::Command command) const;
    /// The command numbers in order, registrations left out.
    std::vector<int32_t> commands() const;

    const std::string& address() const { return address_; }

private:
    class Service;
    ScriptedReply next(const RecordedRequest& request);
    void listen(const std::string& address);

    mutable std::mutex mutex_;
    std::map<int32_t, ScriptedReply> standing_;
    std::map<int32_t, std::vector<ScriptedReply>> once_;
    std::map<int32_t, std::function<void(const RecordedRequest&)>> watchers_;
    std::vector<RecordedRequest> requests_;
    std::optional<size_t> answersLeft_;
    std::optional<std::string> onlySession_;
    bool stopping_ = false;
    std::condition_variable stopped_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<grpc::Server> server_;
    std::string address_;
    std::optional<ScopedVariable> aim_;
};

}  // namespace quorvel::test
