#include "app/convert_flags.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "convert/session_files.hpp"
#include "support/json.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

/// A value given on the command line that says something other than what its flag takes.
[[noreturn]] void refuseValue(std::string_view flag, std::string_view why) {
    throw Error(fmt::format("The {} value does not read: {}", flag, why));
}

/// "\"yes\"" or "2" for a value as the user wrote it in JSON.
std::string shownValue(const Json& value) { return jsonLine(value); }

/// The object that a flag's value spells, all of whose values are of one type; throws `Error` naming the flag when
/// the value is not such an object.
template <typename Value>
std::map<std::string, Value> parseObject(Arguments arguments, std::string_view flag) {
    const auto text = flagValue(arguments, flag);
    if (!text) return {};
    Json object;
    try {
        object = parseJson(*text);
    } catch (const JsonError& error) {
        refuseValue(flag, error.what());
    }
    constexpr bool isToggle = std::is_same_v<Value, bool>;
    constexpr std::string_view kind = isToggle ? "true or false" : "text";
    if (!object.is_object()) refuseValue(flag, fmt::format("{} is not a JSON object", shownValue(object)));
    std::map<std::string, Value> values;
    for (const auto& [key, value] : object.items()) {
        if (isToggle ? !value.is_boolean() : !value.is_string()) {
            refuseValue(flag, fmt::format("\"{}\" is {}, not {}", key, shownValue(value), kind));
        }
        values.emplace(key, value.template get<Value>());
    }
    return values;
}

/// The toggles that `--options` does not set from the command line: only the window offers these.
constexpr std::string_view windowOnlyToggles[] = {"playlistsFromLanes", "playlistsFromTakes"};

bool isCommandLineToggle(std::string_view name) {
    return std::ranges::find(windowOnlyToggles, name) == std::end(windowOnlyToggles) &&
           std::ranges::any_of(trackDataToggles(), [&](const TrackDataToggle& toggle) { return toggle.name == name; });
}

TrackDataOptions parseTrackData(Arguments arguments) {
    const auto given = parseObject<bool>(arguments, "--options");
    TrackDataOptions options;
    for (const auto& [name, member] : trackDataToggles()) {
        if (!isCommandLineToggle(name)) continue;
        if (const auto found = given.find(std::string(name)); found != given.end()) options.*member = found->second;
    }
    return options;
}

std::vector<std::string> commaSeparated(const std::optional<std::string>& text) {
    std::vector<std::string> values;
    if (!text) return values;
    for (const std::string_view piece : splitSkippingEmpty(*text, ',')) values.emplace_back(trimmed(piece, " \t"));
    return values;
}

std::optional<rpp::write::SampleRange> parseRange(Arguments arguments) {
    constexpr std::string_view flag = "--spot-range";
    const auto text = flagValue(arguments, flag);
    if (!text) return std::nullopt;
    const auto ends = commaSeparated(text);
    if (ends.size() != 2) refuseValue(flag, fmt::format("\"{}\" is not two sample positions, in,out", *text));
    const auto in = parseInteger(ends[0]);
    const auto out = parseInteger(ends[1]);
    if (!in || !out) refuseValue(flag, fmt::format("\"{}\" is not two whole numbers of samples", *text));
    if (*in >= *out) refuseValue(flag, fmt::format("\"{}\" ends where or before it starts", *text));
    return rpp::write::SampleRange{*in, *out};
}

std::optional<double> parseCursor(Arguments arguments) {
    constexpr std::string_view flag = "--spot-at-cursor";
    const auto text = flagValue(arguments, flag);
    if (!text) return std::nullopt;
    const auto cursor = parseReal(*text);
    if (!cursor || !std::isfinite(*cursor)) refuseValue(flag, fmt::format("\"{}\" is not a number of seconds", *text));
    return cursor;
}

rpp::write::RoutingMode parseRoutingMode(Arguments arguments) {
    constexpr std::string_view flag = "--routingMode";
    const auto mode = flagValue(arguments, flag);
    if (!mode || mode == "direct" || mode == "0") return rpp::write::RoutingMode::direct;
    if (mode == "sendReceive" || mode == "1") return rpp::write::RoutingMode::sendReceive;
    refuseValue(flag, fmt::format("\"{}\" is neither direct (0) nor sendReceive (1)", *mode));
}

}  // namespace

RPPJob plainRPPJob(Arguments arguments) {
    return {.input = arguments[0],
            .output = arguments[1],
            .options = commandLineOptions(Settings()),
            .readingProgress = printIndented};
}

RPPJob parseRPPJob(Arguments arguments) {
    RPPJob job = plainRPPJob(arguments);
    job.options.copyAllAudio = arguments.has("--copyAllAudio");
    job.options.copyVideo = arguments.has("--copyVideo");
    job.options.trackData = parseTrackData(arguments);
    job.options.routingMode = parseRoutingMode(arguments);
    job.audioDir = flagValue(arguments, "--audioDir");
    if (const auto mediaDir = flagValue(arguments, "--mediaDir")) job.mediaDir = *mediaDir;
    job.relinkMap = parseObject<std::string>(arguments, "--relinkMap");

    for (const std::string& name : commaSeparated(flagValue(arguments, "--spot-tracks"))) {
        if (!name.empty()) job.spotTrackNames.insert(name);
    }
    job.spotRange = parseRange(arguments);
    job.spotAtCursorSeconds = parseCursor(arguments);
    return job;
}

PTXJob parsePTXJob(Arguments arguments) {
    PTXJob job{.input = arguments[0],
               .output = arguments[1],
               .standalone = !arguments.has("--no-standalone"),
               .copyVideo = arguments.has("--copyVideo"),
               .trackData = parseTrackData(arguments),
               .relinkMap = parseObject<std::string>(arguments, "--relinkMap")};
    job.useStoredFolderNames(Settings());
    return job;
}

std::optional<std::string> flagValue(Arguments arguments, std::string_view flag) {
    const auto rest = arguments.after(flag);
    if (!rest) return std::nullopt;
    if (rest->size() == 0) throw Error(fmt::format("{} needs a value after it", flag));
    return (*rest)[0];
}

void warnOfArgumentsNotTaken(Arguments arguments, std::string_view command, size_t operandCount,
                             std::span<const CommandFlag> flags, std::span<const CommandFlag> otherRoads) {
    for (size_t i = operandCount; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const auto flag = std::ranges::find(flags, word, &CommandFlag::name);
        if (flag == flags.end()) {
            logWarning("{} does not take \"{}\"; it is ignored", command, word);
            const auto other = std::ranges::find(otherRoads, word, &CommandFlag::name);
            if (other != otherRoads.end() && other->takesValue) ++i;
        } else if (flag->takesValue) {
            ++i;
        }
    }
    if (!std::ranges::any_of(flags, [](const CommandFlag& flag) { return flag.name == "--options"; })) return;
    // The keys are looked at only once the value is known to read.
    for (const auto& [key, value] : parseObject<bool>(arguments, "--options")) {
        if (std::ranges::find(windowOnlyToggles, key) != std::end(windowOnlyToggles)) {
            logWarning("--options: \"{}\" is set in the window only; it is ignored", key);
        } else if (!isCommandLineToggle(key)) {
            logWarning("--options: no option is named \"{}\"; it is ignored", key);
        }
    }
}

void printIndented(const std::string& text) { logText("  " + text); }

}  // namespace quorvel
