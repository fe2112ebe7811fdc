/*
 * Turns the words of a command line into the jobs that the conversions run, and warns of words
 * that a command does not take. Values are read through flagValue, and a value of the wrong form
 * ends in an Error that names its flag, so a job is returned only once its values have read. The
 * job parsers drop option keys that match no toggle without a word; warnOfArgumentsNotTaken reads
 * the same value itself and is where those keys are reported. The job builders index the first two
 * arguments unchecked, so callers must have made sure of both operands.
 */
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

/// The object that a flag's value spells, all of whose values are of one type; throws `Error` naming the flag when
/// the value is not such an object.
template <typename Value>
std::map<std::string, Value> parseObject(Arguments arguments, std::string_view flag) {
    // Stays outside the try, so that the error for a flag with nothing after it keeps its own
    // wording instead of being wrapped as a value that does not read.
    const auto text = flagValue(arguments, flag);
    if (!text) return {};
    try {
        return objectOfOneKind<Value>(*text);
    } catch (const Error& error) {
        refuseValue(flag, error.what());
    }
}

TrackDataOptions parseTrackData(Arguments arguments) {
    std::vector<std::string> ignored;
    return commandLineTrackData(parseObject<bool>(arguments, "--options"), ignored);
}

// Empty pieces are dropped before trimming, so "a,,b" gives two values while "a, ,b" gives three,
// the middle one empty.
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
    // Both ends hold a number here, because refuseValue never returns. "48000,96000" passes;
    // "48000,48000" is refused as an empty range.
    if (*in >= *out) refuseValue(flag, fmt::format("\"{}\" ends where or before it starts", *text));
    return rpp::write::SampleRange{*in, *out};
}

std::optional<double> parseCursor(Arguments arguments) {
    constexpr std::string_view flag = "--spot-at-cursor";
    const auto text = flagValue(arguments, flag);
    if (!text) return std::nullopt;
    const auto cursor = parseReal(*text);
    // Infinity and NaN are refused even if they read as numbers; a negative position passes.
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

// The convert command also calls this just to check the values, whatever the input's kind, and
// discards the job. A side effect added here would therefore run for every road, and twice for a
// .ptx.
RPPJob parseRPPJob(Arguments arguments) {
    RPPJob job = plainRPPJob(arguments);
    job.options.copyAllAudio = arguments.has("--copyAllAudio");
    job.options.copyVideo = arguments.has("--copyVideo");
    job.options.trackData = parseTrackData(arguments);
    job.options.routingMode = parseRoutingMode(arguments);
    job.audioDir = flagValue(arguments, "--audioDir");
    // Assigned only when given, so that the job otherwise keeps its default, unlike the two copy
    // switches above, which are overwritten either way.
    if (const auto mediaDir = flagValue(arguments, "--mediaDir")) job.mediaDir = *mediaDir;
    job.relinkMap = parseObject<std::string>(arguments, "--relinkMap");

    for (const std::string& name : commaSeparated(flagValue(arguments, "--spot-tracks"))) {
        // A piece of blanks alone is empty after trimming and must not become a track name.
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

// The next word is taken as it stands, even one that begins with dashes.
std::optional<std::string> flagValue(Arguments arguments, std::string_view flag) {
    const auto rest = arguments.after(flag);
    if (!rest) return std::nullopt;
    if (rest->size() == 0) throw Error(fmt::format("{} needs a value after it", flag));
    return (*rest)[0];
}

void warnOfArgumentsNotTaken(Arguments arguments, std::string_view command, size_t operandCount,
                             std::span<const CommandFlag> flags, std::span<const CommandFlag> otherRoads) {
    // With "in.rpp out.ptx --mediaDir /m", the flag at index 2 draws a warning and index 3 is
    // skipped as its value, so "/m" draws none. After a wholly unknown word nothing is skipped,
    // and the next word is judged by itself. A flag that lacks its value at the end merely ends
    // the loop; flagValue is what throws for it.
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
    // Without this return, a command that ignores "--options" would still fail here on a malformed
    // value.
    if (!std::ranges::any_of(flags, [](const CommandFlag& flag) { return flag.name == "--options"; })) return;
    // The keys are looked at only once the value is known to read.
    std::vector<std::string> ignored;
    commandLineTrackData(parseObject<bool>(arguments, "--options"), ignored);
    for (const std::string& warning : ignored) logWarning("{}", warning);
}

void printIndented(const std::string& text) { logText("  " + text); }

}  // namespace quorvel
