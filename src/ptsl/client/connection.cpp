/*
 * Sends commands to Pro Tools over gRPC on this machine and turns its answers into JSON or errors.
 * `call` makes one round trip under a deadline; `send` and `sendRaw` then check the reply's header
 * before they use its body. The first throws when a task failed, the second gives the failure back
 * as text. The session id that `registerClient` stores goes into the header of later requests, so
 * it belongs before commands that need a registered client. `query` and `ReplyReader` put the
 * command's name into their errors, so that a caller can show them as they are.
 */
#include "ptsl/client/connection.hpp"

#include <fmt/core.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/environment.hpp"
#include "ptsl.grpc.pb.h"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::ptsl::client {
namespace {

// An empty object is sent as an empty text, not as '{}'. Other values, an empty list included, are
// written out as JSON.
std::string bodyText(const Json& body) {
    if (body.is_object() && body.empty()) return {};
    return jsonLine(body);
}

/// Says once on standard error that a setting does not read, and what stands in for it.
void warnOfSetting(const char* name, const std::string& value, std::chrono::seconds fallback) {
    static std::mutex mutex;
    // Limits are read anew for each call, so without this memory a bad setting would be reported
    // with each command. The value is part of the key: a setting changed to another bad value is
    // reported again.
    static std::set<std::pair<std::string, std::string>> warned;
    const std::scoped_lock lock(mutex);
    if (!warned.emplace(name, value).second) return;
    logToStandardError(fmt::format("WARNING: {}='{}' is no positive number of seconds; {} s are waited instead", name,
                                   value, fallback.count()));
}

/// `$name` as a positive number of seconds, or `fallback` when it is not set, is empty, or does not read.
std::chrono::milliseconds secondsSetting(const char* name, std::chrono::seconds fallback) {
    const auto value = environmentVariable(name);
    if (!value || value->empty()) return fallback;
    const auto seconds = parseReal(*value);
    // The comparisons are negated so that a NaN, which fails both, is refused too. The upper bound
    // shuts out infinity and keeps the deadline that `call` adds to the clock within range.
    if (!seconds || !(*seconds > 0) || !(*seconds < 1e9)) {
        warnOfSetting(name, *value, fallback);
        return fallback;
    }
    // Fractions of a second count: 0.25 gives 250 ms.
    return std::chrono::milliseconds(saturatingRound(*seconds * 1000));
}

}  // namespace

std::string_view commandName(Command command) {
    switch (command) {
        case Command::sessionDataImport: return "sessionDataImport";
        case Command::trackListQuery: return "trackListQuery";
        case Command::unreadQuery: return "unreadQuery";
        case Command::rangeAction: return "rangeAction";
        case Command::pointAction: return "pointAction";
        case Command::sampleRateQuery: return "sampleRateQuery";
        case Command::timecodeRateQuery: return "timecodeRateQuery";
        case Command::sessionNameQuery: return "sessionNameQuery";
        case Command::sessionPathQuery: return "sessionPathQuery";
        case Command::startTimeQuery: return "startTimeQuery";
        case Command::sessionLengthQuery: return "sessionLengthQuery";
        case Command::versionQuery: return "versionQuery";
        case Command::clientRegistration: return "clientRegistration";
        case Command::trackSelectionUpdate: return "trackSelectionUpdate";
        case Command::editModeQuery: return "editModeQuery";
        case Command::editModeUpdate: return "editModeUpdate";
        case Command::selectionRangeUpdate: return "selectionRangeUpdate";
        case Command::selectionRangeQuery: return "selectionRangeQuery";
    }
    // Reached when a number cast to `Command` fits no case. `checkCommand` compares with this very
    // text to recognise such a number, so the two must change together.
    return "command";
}

std::chrono::milliseconds callTimeLimit(Command command) {
    using namespace std::chrono_literals;
    // An import may run for up to an hour by default and has a variable of its own, so that
    // raising its limit does not make a plain query wait as long.
    if (command == Command::sessionDataImport) return secondsSetting("QUORVEL_PTSL_IMPORT_TIMEOUT", 3600s);
    return secondsSetting("QUORVEL_PTSL_TIMEOUT", 30s);
}

PTSLError PTSLError::commandFailed(std::string_view errorJson) {
    return PTSLError(
        fmt::format("PTSL command failed: {}", errorJson.empty() ? "(no error body)" : shownReplyText(errorJson)),
        true);
}

PTSLError PTSLError::commandFailedUnreadably(std::string_view errorJson) {
    return PTSLError(fmt::format("PTSL command failed: {} (Pro Tools could not read its own error)",
                                 errorJson.empty() ? "(no error body)" : shownReplyText(errorJson)),
                     true);
}

PTSLError PTSLError::badResponse(std::string_view body) {
    return PTSLError(fmt::format("PTSL bad response: {}", shownReplyText(body)), false);
}

PTSLError PTSLError::unfinished(Command command, int32_t status) {
    // Names the statuses of a task still under way. Any other number leaves the name empty and is
    // worded below as a bad response, since waiting would not explain it.
    const auto name = [&]() -> std::string_view {
        switch (static_cast<TaskStatus>(status)) {
            case TaskStatus::queued: return "queued";
            case TaskStatus::pending: return "pending";
            case TaskStatus::inProgress: return "in progress";
            default: return "";
        }
    }();
    if (name.empty()) {
        return PTSLError(fmt::format("PTSL bad response: Pro Tools answered {} with status {}, which is no status of a "
                                     "task",
                                     commandName(command), status),
                         false);
    }
    return PTSLError(fmt::format("PTSL command not finished: Pro Tools answered {} with status {} ({}), before the "
                                 "task had ended",
                                 commandName(command), status, name),
                     false);
}

namespace {

/// A decimal number of at most `width` digits without a leading zero, and with no sign or blanks.
std::optional<int64_t> plainNumber(std::string_view text, size_t width) {
    // '0' and '80' pass; '080', '+80' and an empty text do not. The width also keeps the number
    // small enough for the callers' range checks to be all that is left to do.
    if (text.empty() || text.size() > width || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    return parseInteger(text);
}

/// Whether a host is a literal loopback address: 127.x.y.z written out in four decimal parts, or [::1]. A name, or an
/// address written otherwise, would be read by a name service, and the service speaks plain text, which must not
/// leave this machine.
bool isLiteralLoopback(std::string_view host) {
    // The brackets are part of the host here, because `serviceAddress` cuts the text at its last
    // colon.
    if (host == "[::1]") return true;
    const auto parts = split(host, '.');
    // Short forms such as '127.1' are refused, although some resolvers would accept them.
    if (parts.size() != 4 || parts.front() != "127") return false;
    return std::ranges::all_of(parts, [](std::string_view part) {
        // Three digits still allow 256 to 999, hence the check of the value.
        const auto value = plainNumber(part, 3);
        return value && *value <= 255;
    });
}

}  // namespace

std::string serviceAddress() {
    // The default stands in for a variable that is not set. One that is set but empty has no colon
    // and is refused below.
    std::string address = environmentVariable("QUORVEL_PTSL_ADDRESS").value_or("127.0.0.1:31416");
    // The last colon, since an IPv6 host has its own: '[::1]:31416' splits into '[::1]' and
    // '31416'.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || !isLiteralLoopback(std::string_view(address).substr(0, colon))) {
        throw TransportError(
            fmt::format("Pro Tools is reached only on this machine, at a loopback address such as "
                        "127.0.0.1:31416, not at {} (QUORVEL_PTSL_ADDRESS)",
                        address));
    }
    // Five digits reach 99999, so the range is checked as well; a port of 0 reads as a number and
    // is refused there.
    const auto port = plainNumber(std::string_view(address).substr(colon + 1), 5);
    if (!port || *port < 1 || *port > 65535) {
        throw TransportError(
            fmt::format("Pro Tools' address {} (QUORVEL_PTSL_ADDRESS) has no port from 1 to 65535", address));
    }
    return address;
}

struct PTSLConn::Channel {
    std::unique_ptr<::ptsl::PTSL::Stub> stub;
};

PTSLConn::PTSLConn() : channel_(std::make_unique<Channel>()) {
    grpc::ChannelArguments arguments;
    // The service is on this machine: a proxy that the environment names must not stand between.
    arguments.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // The traffic is not encrypted, which is why `serviceAddress` insists on loopback; it throws
    // from this constructor for a bad address. Creating the channel does not connect, so an absent
    // Pro Tools shows up at the first call instead.
    channel_->stub = ::ptsl::PTSL::NewStub(
        grpc::CreateCustomChannel(serviceAddress(), grpc::InsecureChannelCredentials(), arguments));
}

// Defined here, where `Channel` is complete: a `unique_ptr` cannot delete a type that is merely
// declared.
PTSLConn::~PTSLConn() = default;

PTSLConn::Reply PTSLConn::call(Command command, const Json& body) {
    ::ptsl::Request request;
    ::ptsl::RequestHeader& header = *request.mutable_header();
    header.set_command(static_cast<int32_t>(command));
    header.set_version(envelopeVersion);
    header.set_session_id(sessionID_);
    request.set_request_body_json(bodyText(body));

    // Failing at once when nothing listens: the channel does not wait to become ready.
    const std::chrono::milliseconds limit = callTimeLimit(command);
    // A context serves a single call in gRPC, so each call makes its own, and the deadline counts
    // from now.
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + limit);
    ::ptsl::Response response;
    const grpc::Status status = channel_->stub->SendGrpcRequest(&context, request, &response);
    // Tells that no answer came in time, not that the command had no effect: Pro Tools may still
    // be carrying it out.
    if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED) {
        // Divided as a real number, so that a limit of 1500 ms is shown as 1.5 and not as 1.
        throw TransportError(fmt::format("Pro Tools did not answer {} within {} s", commandName(command),
                                         static_cast<double>(limit.count()) / 1000));
    }
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE) {
        throw TransportError(fmt::format("Cannot reach Pro Tools at {} (gRPC status {}): {}", serviceAddress(),
                                         static_cast<int>(status.error_code()), status.error_message()));
    }
    if (!status.ok()) {
        throw TransportError(fmt::format("Pro Tools gave {} no answer that reads (gRPC status {}): {}",
                                         commandName(command), static_cast<int>(status.error_code()),
                                         status.error_message()));
    }
    // Both stay empty when the reply has no header. `checkCommand` lets that pass, and
    // `checkStatus` then refuses it.
    std::optional<int32_t> taskStatus;
    std::optional<int32_t> answered;
    if (response.has_header()) {
        taskStatus = response.header().status();
        // The default 0 is not written, so a header that names no command cannot be told from one that names 0.
        if (response.header().command() != 0) answered = response.header().command();
    }
    return {taskStatus, answered, response.response_body_json(), response.response_error_json()};
}

void PTSLConn::registerClient(std::string_view company, std::string_view application) {
    const auto reply =
        send(Command::clientRegistration, {{"company_name", company}, {"application_name", application}});
    const Json* id = reply && reply->contains("session_id") ? &reply->at("session_id") : nullptr;
    // A reply without a usable id clears the stored one, so that later requests do not go out
    // under an id from an earlier registration.
    sessionID_ = id && id->is_string() ? id->get<std::string>() : "";
}

namespace {

/// Throws for a reply whose header names another command than the one sent: it answers some other request.
void checkCommand(Command command, std::optional<int32_t> answered) {
    if (!answered || *answered == static_cast<int32_t>(command)) return;
    const auto other = static_cast<Command>(*answered);
    // A number without a name is shown bare, as 'command 999', and a known one as its name with
    // the number behind it.
    const std::string name = commandName(other) == "command"
                                 ? fmt::format("command {}", *answered)
                                 : fmt::format("{} (command {})", commandName(other), *answered);
    throw PTSLError::badResponse(
        fmt::format("Pro Tools answered {} with the header of {}", commandName(command), name));
}

/// Throws for a status that says the task failed or is not known to have ended, and for a reply without a header,
/// which says neither.
void checkStatus(Command command, std::optional<int32_t> status, const std::string& error) {
    if (!status) {
        throw PTSLError::badResponse(fmt::format(
            "Pro Tools answered {} without a header, which would give the task's status", commandName(command)));
    }
    switch (static_cast<TaskStatus>(*status)) {
        // Both mean that the task has ended. The unreadable case is let through here because
        // `send` has to add a warning and treat the body with more leniency.
        case TaskStatus::completed:
        case TaskStatus::completedUnreadably: return;
        case TaskStatus::failed: throw PTSLError::commandFailed(error);
        case TaskStatus::failedUnreadably: throw PTSLError::commandFailedUnreadably(error);
        default: throw PTSLError::unfinished(command, *status);
    }
}

}  // namespace

std::optional<Json> PTSLConn::send(Command command, const Json& body) {
    const Reply reply = call(command, body);
    // The command is checked before the status, since the status of some other request says
    // nothing about this one.
    checkCommand(command, reply.command);
    checkStatus(command, reply.status, reply.error);
    if (reply.status == static_cast<int32_t>(TaskStatus::completedUnreadably)) {
        // Done, but what it answered may not say so: a reply that does not read is taken for none.
        warnings_.push_back(
            fmt::format("Pro Tools did {} but could not read its own reply (status 6)", commandName(command)));
        try {
            // An empty body becomes a JSON null, which is no object, and so ends as no reply, just
            // as a list or a broken text does.
            Json parsed = reply.body.empty() ? Json() : parseJson(reply.body);
            if (parsed.is_object()) return parsed;
        } catch (const JsonError&) {
        }
        return std::nullopt;
    }
    if (reply.body.empty()) return std::nullopt;
    // Here the task ended cleanly, so a body that does not parse is an error that goes on to the
    // caller, and not merely a missing reply.
    Json parsed = parseJson(reply.body);
    if (!parsed.is_object()) throw PTSLError::badResponse(reply.body);
    return parsed;
}

std::string PTSLConn::sendRaw(Command command, const Json& body) {
    // Outside the `try`, so a failure to reach Pro Tools is still thrown; what the checks below
    // find comes back as text.
    const Reply reply = call(command, body);
    try {
        checkCommand(command, reply.command);
        // Taken before `checkStatus`, so that the error body is handed on just as it came, without
        // the wording and escapes that `commandFailed` would add.
        if (reply.status == static_cast<int32_t>(TaskStatus::failed)) return "ERROR: " + reply.error;
        checkStatus(command, reply.status, reply.error);
    } catch (const PTSLError& error) {
        return fmt::format("ERROR: {}", error.what());
    }
    return reply.body;
}

Json query(PTSLConn& connection, Command command, const Json& body, Refusal refusal) {
    try {
        if (auto reply = connection.send(command, body)) return std::move(*reply);
        // A command that succeeds without a body gives an empty object, so that a reader finds its
        // keys absent instead of having to test for a reply.
        return Json::object();
    } catch (const PTSLError& error) {
        // Forgives a refusal alone, and only where the caller asked for that. An unfinished task
        // or a bad response is still thrown, since it does not show that Pro Tools declined.
        if (error.isRefusal() && refusal == Refusal::leavesDefault) return Json::object();
        throw Error(fmt::format("{} failed: {}", commandName(command), error.what()));
    } catch (const Error& error) {
        throw Error(fmt::format("{} failed: {}", commandName(command), error.what()));
    }
}

const Json* ReplyReader::member(std::string_view key, bool (Json::*hasType)() const noexcept,
                                std::string_view type) const {
    const auto found = reply_.find(key);
    // A missing key and a null mean the same, no value. A value of another type is a fault and
    // throws, so that it cannot pass for an absent one.
    if (found == reply_.end() || found->is_null()) return nullptr;
    if (!((*found).*hasType)()) throw fault(fmt::format("its {} is not {}", key, type));
    return &*found;
}

// Points into the reply without copying, so the text must not be used after the reply is gone.
const std::string* ReplyReader::text(std::string_view key) const {
    const Json* value = member(key, &Json::is_string, "a text");
    return value ? value->get_ptr<const std::string*>() : nullptr;
}

const Json* ReplyReader::object(std::string_view key) const { return member(key, &Json::is_object, "an object"); }

const Json* ReplyReader::array(std::string_view key) const { return member(key, &Json::is_array, "a list"); }

std::optional<bool> ReplyReader::boolean(std::string_view key) const {
    const Json* value = member(key, &Json::is_boolean, "true or false");
    return value ? std::optional(value->get<bool>()) : std::nullopt;
}

std::optional<int64_t> ReplyReader::integer(std::string_view key) const {
    const Json* value = member(key, &Json::is_number_integer, "a whole number");
    if (!value) return std::nullopt;
    // JSON integers above INT64_MAX are held as unsigned and would turn negative in the conversion
    // below. A number such as 48000.0 does not get this far: it is not stored as an integer.
    if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t(INT64_MAX)) {
        throw fault(fmt::format("its {} is too large", key));
    }
    return value->get<int64_t>();
}

Error ReplyReader::fault(std::string_view what) const {
    return Error(fmt::format("{} failed: Pro Tools' reply does not read: {}", commandName(command_), what));
}

std::string shownReplyText(std::string_view text) {
    std::string shown;
    for (const char c : repairedUTF8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += fmt::format("\\u{:04x}", byte);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string failureLine(std::string_view description) {
    // `jsonLine` supplies the quotes around the description and escapes those within it, so the
    // literals around it must add none.
    return R"({"ok":false,"error":)" + jsonLine(Json(std::string(description))) + "}";
}

}  // namespace quorvel::ptsl::client
