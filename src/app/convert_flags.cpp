#include "app/convert_flags.hpp"

#include <algorithm>
#include <cmath>

#include "convert/session_files.hpp"
#include "support/json.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

/// The object that a flag's value spells, if all its values are of one type.
template <typename Value>
std::map<std::string, Value> parseObject(const std::optional<std::string>& text) {
    if (!text) return {};
    try {
        return parseJson(*text).get<std::map<std::string, Value>>();
    } catch (const JsonError&) {
    } catch (const Json::type_error&) {
    }
    return {};
}

TrackDataOptions parseTrackData(Arguments arguments) {
    auto given = parseObject<bool>(arguments.value("--options"));
    // Only the window offers these two.
    given.erase("playlistsFromLanes");
    given.erase("playlistsFromTakes");

    TrackDataOptions options;
    for (const auto& [name, member] : trackDataToggles()) {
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

std::optional<rpp::write::SampleRange> parseRange(const std::vector<std::string>& ends) {
    if (ends.size() != 2) return std::nullopt;
    const auto in = parseInteger(ends[0]);
    const auto out = parseInteger(ends[1]);
    if (!in || !out || *in >= *out) return std::nullopt;
    return rpp::write::SampleRange{*in, *out};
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
    if (const auto mode = arguments.value("--routingMode"); mode == "sendReceive" || mode == "1") {
        job.options.routingMode = rpp::write::RoutingMode::sendReceive;
    }
    job.audioDir = arguments.value("--audioDir");
    if (const auto mediaDir = arguments.value("--mediaDir")) job.outputDir = folderOf(*mediaDir);
    job.relinkMap = parseObject<std::string>(arguments.value("--relinkMap"));

    for (const std::string& name : commaSeparated(arguments.value("--spot-tracks"))) {
        if (!name.empty()) job.spotTrackNames.insert(name);
    }
    job.spotRange = parseRange(commaSeparated(arguments.value("--spot-range")));
    const auto cursor = parseReal(arguments.value("--spot-at-cursor").value_or(""));
    if (cursor && std::isfinite(*cursor)) job.spotAtCursorSeconds = cursor;
    return job;
}

PTXJob parsePTXJob(Arguments arguments) {
    PTXJob job{.input = arguments[0],
               .output = arguments[1],
               .standalone = !arguments.has("--no-standalone"),
               .copyVideo = arguments.has("--copyVideo"),
               .trackData = parseTrackData(arguments),
               .relinkMap = parseObject<std::string>(arguments.value("--relinkMap"))};
    job.useStoredFolderNames(Settings());
    return job;
}

void printIndented(const std::string& text) { logText("  " + text); }

}  // namespace quorvel
