/*
 * Carries numbered commands with JSON bodies to the Pro Tools scripting service over gRPC and
 * turns the replies into values or errors. Both `send` and `sendRaw` go through `call`, which
 * fills the request header and separates a failed call from a refused command. `registerClient`
 * has to come first, because the session id it stores goes into the header of each later request.
 * The address is checked when the connection is built, so none is opened to another machine.
 */
#include "ptsl/connection.hpp"

#include <fmt/core.h>
#include <grpcpp/grpcpp.h>

#include "platform/environment.hpp"
#include "ptsl.grpc.pb.h"

namespace quorvel::ptsl {
namespace {

// The one status that `call` takes as a refusal; a response with another status, or with no
// header, counts as answered.
constexpr int32_t failedStatus = 4;

std::string bodyText(const Json& body) {
    if (body.is_object() && body.empty()) return {};
    return jsonLine(body);
}

}  // namespace

PTSLError PTSLError::commandFailed(std::string_view errorJson) {
    return PTSLError(fmt::format("PTSL command failed: {}", errorJson.empty() ? "(no error body)" : errorJson));
}

PTSLError PTSLError::badResponse(std::string_view body) {
    return PTSLError(fmt::format("PTSL bad response: {}", body));
}

namespace {

/// Whether `address` (host:port) names this machine. The service speaks plain text, which must not leave it.
bool isLoopback(std::string_view address) {
    // The last colon is the one before the port, as an IPv6 host has its own: "[::1]:31416" gives
    // "[::1]". An address without a colon is turned down.
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = address.substr(0, colon);
    // The prefix alone is not enough, since a host name may begin with "127." too: "127.example"
    // passes the first test and fails the second on its letters.
    return host == "localhost" || host == "[::1]" ||
           (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string_view::npos);
}

}  // namespace

std::string serviceAddress() {
    std::string address = environmentVariable("QUORVEL_PTSL_ADDRESS").value_or("127.0.0.1:31416");
    if (!isLoopback(address)) {
        throw TransportError(fmt::format("Pro Tools is reached only on this machine, not at {}", address));
    }
    return address;
}

// Defined here so that the header needs no gRPC or generated types.
struct PTSLConn::Channel {
    std::unique_ptr<::ptsl::PTSL::Stub> stub;
};

PTSLConn::PTSLConn() : channel_(std::make_unique<Channel>()) {
    grpc::ChannelArguments arguments;
    // The service is on this machine: a proxy that the environment names must not stand between.
    arguments.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    channel_->stub = ::ptsl::PTSL::NewStub(
        grpc::CreateCustomChannel(serviceAddress(), grpc::InsecureChannelCredentials(), arguments));
}

// Must stay in this file: destroying the `unique_ptr` needs the complete `Channel`, which the
// header only declares.
PTSLConn::~PTSLConn() = default;

// Throws only when the gRPC call itself fails. A refusal comes back in `Reply::failed`, so that
// `send` can throw it and `sendRaw` can return it as text.
PTSLConn::Reply PTSLConn::call(Command command, const Json& body) {
    ::ptsl::Request request;
    ::ptsl::RequestHeader& header = *request.mutable_header();
    header.set_command(static_cast<int32_t>(command));
    header.set_version(envelopeVersion);
    header.set_session_id(sessionID_);
    request.set_request_body_json(bodyText(body));

    // Without a deadline, and failing at once when nothing listens: the channel does not wait to become ready.
    grpc::ClientContext context;
    ::ptsl::Response response;
    const grpc::Status status = channel_->stub->SendGrpcRequest(&context, request, &response);
    if (!status.ok()) {
        throw TransportError(fmt::format("Cannot reach Pro Tools at {} (gRPC status {}): {}", serviceAddress(),
                                         static_cast<int>(status.error_code()), status.error_message()));
    }
    const bool failed = response.has_header() && response.header().status() == failedStatus;
    // The order follows the fields of `Reply`. Body and error are both strings, so swapping them
    // would still compile.
    return {failed, response.response_body_json(), response.response_error_json()};
}

void PTSLConn::registerClient(std::string_view company, std::string_view application) {
    const auto reply =
        send(Command::clientRegistration, {{"company_name", company}, {"application_name", application}});
    // A reply that is empty, or whose id is missing or no string, is no error here: the id becomes
    // empty and later commands carry it so.
    const Json* id = reply && reply->contains("session_id") ? &reply->at("session_id") : nullptr;
    sessionID_ = id && id->is_string() ? id->get<std::string>() : "";
}

std::optional<Json> PTSLConn::send(Command command, const Json& body) {
    const Reply reply = call(command, body);
    if (reply.failed) throw PTSLError::commandFailed(reply.error);
    // Tested before parsing, because an empty text is not valid JSON, and after the refusal, so
    // that a refused command with no body still throws.
    if (reply.body.empty()) return std::nullopt;
    Json parsed = parseJson(reply.body);
    if (!parsed.is_object()) throw PTSLError::badResponse(reply.body);
    return parsed;
}

std::string PTSLConn::sendRaw(Command command, const Json& body) {
    const Reply reply = call(command, body);
    return reply.failed ? "ERROR: " + reply.error : reply.body;
}

// An empty reply, a refused command and a failed call all give the same empty object, so this
// suits only values the caller can do without.
Json queryOrEmpty(PTSLConn& connection, Command command, const Json& body) {
    try {
        if (auto reply = connection.send(command, body)) return std::move(*reply);
    } catch (const Error&) {
    }
    return Json::object();
}

std::string failureLine(std::string_view description) {
    // Put together by hand so that `ok` comes first whatever order `Json` keeps its keys in. The
    // description still goes through `jsonLine`, which adds the quotes and escapes those inside
    // it.
    return R"({"ok":false,"error":)" + jsonLine(Json(std::string(description))) + "}";
}

}  // namespace quorvel::ptsl
