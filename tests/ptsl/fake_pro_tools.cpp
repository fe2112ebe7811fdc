/*
 * Runs a gRPC server inside the test process that answers the scripting service from scripted
 * replies. Each call reaches Service on a thread of gRPC's, which records it and has next choose a
 * reply under mutex_, then carries that reply out. Tests change the script and read the record
 * under the same mutex. The constructor fills the standing replies, listens, and only then aims
 * the client.
 */
#include "fake_pro_tools.hpp"

#include <stdexcept>

#include <grpcpp/grpcpp.h>

#include "ptsl.grpc.pb.h"

namespace quorvel::test {

Json RecordedRequest::json() const { return body.empty() ? Json::object() : parseJson(body); }

class FakeProTools::Service final : public ::ptsl::PTSL::Service {
public:
    explicit Service(FakeProTools& owner) : owner_(owner) {}

    grpc::Status SendGrpcRequest(grpc::ServerContext* context, const ::ptsl::Request* request,
                                 ::ptsl::Response* response) override {
        const ::ptsl::RequestHeader& header = request->header();
        // Copied under the lock but called after it is released: a watcher may then sleep, or call
        // requests() or reply(), which lock the same non-recursive mutex.
        std::function<void(const RecordedRequest&)> watcher;
        const RecordedRequest arrived{header.command(), header.version(), header.session_id(), header.task_id(),
                                      request->request_body_json()};
        // One lock covers the recording and the choice, so queued replies go out in the order in
        // which requests_ lists the requests.
        const ScriptedReply reply = [&] {
            std::scoped_lock lock(owner_.mutex_);
            owner_.requests_.push_back(arrived);
            if (const auto found = owner_.watchers_.find(arrived.command); found != owner_.watchers_.end()) {
                watcher = found->second;
            }
            return owner_.next(arrived);
        }();
        // The reply is chosen by now, so a watcher that calls reply() changes later requests only.
        if (watcher) watcher(arrived);
        if (reply.silent) {
            // A client that gives up does not signal stopped_, so the wait looks for cancellation
            // every 10 ms; goAway wakes it at once.
            std::unique_lock lock(owner_.mutex_);
            while (!owner_.stopping_ && !context->IsCancelled()) {
                owner_.stopped_.wait_for(lock, std::chrono::milliseconds(10));
            }
            return {grpc::StatusCode::UNAVAILABLE, "the stand-in went away"};
        }
        if (reply.unreachable) return {grpc::StatusCode::UNAVAILABLE, "the stand-in went away"};
        if (reply.transportFailure) return {grpc::StatusCode::INTERNAL, "the stand-in dropped the call"};
        // Without a status the header is left unset. A refusal is still a successful call for
        // gRPC: its 4 stands in the header alone.
        if (reply.status) {
            response->mutable_header()->set_command(reply.command.value_or(header.command()));
            response->mutable_header()->set_status(*reply.status);
        }
        response->set_response_body_json(reply.body);
        response->set_response_error_json(reply.error);
        return grpc::Status::OK;
    }

private:
    FakeProTools& owner_;
};

FakeProTools::FakeProTools() : service_(std::make_unique<Service>(*this)) {
    standing_[static_cast<int32_t>(ptsl::client::Command::clientRegistration)] = {.body =
                                                                                      R"({"session_id":"session-1"})"};
    standing_[static_cast<int32_t>(ptsl::client::Command::timecodeRateQuery)] = {
        .body = R"({"current_setting":"STCR_Fps24"})"};
    standing_[static_cast<int32_t>(ptsl::client::Command::sampleRateQuery)] = {.body = R"({"sample_rate":"SR_48000"})"};
    standing_[static_cast<int32_t>(ptsl::client::Command::startTimeQuery)] = {
        .body = R"({"session_start_time":"00:00:00:00"})"};
    standing_[static_cast<int32_t>(ptsl::client::Command::editModeQuery)] = {
        .body = R"({"edit_mode_options":{"automation_follows_edit":false}})"};
    // Port 0 lets the system choose a free port, so address_ is known only after this.
    listen("127.0.0.1:0");
    aim_.emplace("QUORVEL_PTSL_ADDRESS", address_);
}

void FakeProTools::listen(const std::string& address) {
    int port = 0;
    grpc::ServerBuilder builder;
    // Without this, two stand-ins of tests run side by side can be given one port and share its connections.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(service_.get());
    server_ = builder.BuildAndStart();
    if (!server_ || port == 0) throw std::runtime_error("the stand-in for Pro Tools could not listen at " + address);
    address_ = "127.0.0.1:" + std::to_string(port);
}

FakeProTools::~FakeProTools() { goAway(); }

void FakeProTools::goAwayAfter(size_t requests) {
    std::scoped_lock lock(mutex_);
    answersLeft_ = requests;
}

void FakeProTools::restart(std::string sessionID) {
    goAway();
    {
        // goAway has waited for the old calls, so no silent one can miss stopping_ before it is
        // cleared. The new session is set before listening, so the first request already meets it.
        std::scoped_lock lock(mutex_);
        stopping_ = false;
        onlySession_ = sessionID;
        standing_[static_cast<int32_t>(ptsl::client::Command::clientRegistration)] = {
            .body = jsonLine(Json{{"session_id", sessionID}})};
    }
    listen(address_);
}

void FakeProTools::reply(ptsl::client::Command command, ScriptedReply reply) {
    std::scoped_lock lock(mutex_);
    standing_[static_cast<int32_t>(command)] = std::move(reply);
}

void FakeProTools::watch(ptsl::client::Command command, std::function<void(const RecordedRequest&)> watcher) {
    std::scoped_lock lock(mutex_);
    watchers_[static_cast<int32_t>(command)] = std::move(watcher);
}

void FakeProTools::replyOnce(ptsl::client::Command command, ScriptedReply reply) {
    std::scoped_lock lock(mutex_);
    once_[static_cast<int32_t>(command)].push_back(std::move(reply));
}

// Runs with mutex_ held by the caller. The first rule that applies wins: gone away, wrong session,
// queued reply, standing reply, plain success.
ScriptedReply FakeProTools::next(const RecordedRequest& request) {
    const int32_t command = request.command;
    // After goAwayAfter(2) the count falls from 2 to 0 over two answered requests. The third finds
    // 0, and the decrement wraps to the largest size_t, so it is set back to 0 and later calls
    // fail too.
    if (answersLeft_ && (*answersLeft_)-- == 0) {
        answersLeft_ = 0;
        return {.unreachable = true};
    }
    // Registration passes with any id, as it is how a client learns the new one. A refusal here
    // uses up no queued reply.
    if (onlySession_ && command != static_cast<int32_t>(ptsl::client::Command::clientRegistration) &&
        request.sessionID != *onlySession_) {
        return ScriptedReply::refused(R"({"command_error_message":"unknown session"})");
    }
    if (auto& queued = once_[command]; !queued.empty()) {
        ScriptedReply reply = std::move(queued.front());
        queued.erase(queued.begin());
        return reply;
    }
    const auto found = standing_.find(command);
    return found != standing_.end() ? found->second : ScriptedReply();
}

// A second call, such as the destructor's after a test's own, finds no server to shut down. Silent
// calls are woken before Shutdown, which waits for running handlers; its deadline of now cancels
// calls still open.
void FakeProTools::goAway() {
    {
        std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (server_) server_->Shutdown(std::chrono::system_clock::now());
    server_.reset();
}

std::vector<RecordedRequest> FakeProTools::requests() const {
    std::scoped_lock lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeProTools::requests(ptsl::client::Command command) const {
    std::vector<RecordedRequest> found;
    // requests() returns a copy, so moving out of it leaves the record whole.
    for (RecordedRequest& request : requests()) {
        if (request.command == static_cast<int32_t>(command)) found.push_back(std::move(request));
    }
    return found;
}

std::vector<int32_t> FakeProTools::commands() const {
    std::vector<int32_t> numbers;
    for (const RecordedRequest& request : requests()) {
        if (request.command != static_cast<int32_t>(ptsl::client::Command::clientRegistration)) {
            numbers.push_back(request.command);
        }
    }
    return numbers;
}

}  // namespace quorvel::test
