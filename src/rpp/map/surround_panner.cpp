/*
 * Turns a track's ReaSurroundPan into a surround panner on the session's track, and routes that
 * track to a bus of the panner's format. `mapSurroundPanners` sets the format, output and bus
 * before `convertPanner` runs, so the routing stands even where the panner is skipped.
 * `surroundPan` first puts static settings among the envelopes as single points, so that fixed and
 * automated values take one path into lanes. The table `inputs` ties parameter numbers to lanes
 * for all of this. `reconcileSurroundLanes` adapts a finished panner to the format of its bus.
 */
#include "rpp/map/surround_panner.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "platform/environment.hpp"
#include "rpp/map/automation.hpp"
#include "rpp/map/inserts.hpp"
#include "rpp/map/surround_state.hpp"
#include "rpp/map/track_format.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// The one format here whose panner takes the spread as a size; for the others it becomes three
// divergences.
constexpr std::string_view formatWithSize = "7.1.2";
constexpr int64_t centerParameter = 0;
constexpr int64_t sideParameter = 1;

using LaneMember = Lane<SurroundPoint> ZelSurroundPan::*;

/// The plug-in's parameters for one input, and the lanes that they feed.
struct Input {
    // `isPannerParameter` takes everything from `x` to `spread` as the input's own, so a row's
    // numbers must stay one unbroken run with these two at its ends.
    int64_t x, y, z, lfe, spread;
    LaneMember frontPan, rearPan, frontRear, height, center, side, size;
    LaneMember divergences[3];
};

using P = ZelSurroundPan;
// clang-format off
constexpr Input inputs[] = {
    {7, 8, 9, 10, 11,
     &P::frontPan, &P::rearPan, &P::frontRear, &P::heightL, &P::centerPercent, &P::sidePercent, &P::size,
     {&P::divergenceFront, &P::divergenceRear, &P::divergenceFR}},
    {16, 17, 18, 19, 20,
     &P::frontPanR, &P::rearPanR, &P::frontRearR, &P::heightR, &P::centerPercentR, &P::sidePercentR, &P::sizeR,
     {&P::divergenceFrontR, &P::divergenceRearR, &P::divergenceFRR}},
};
// clang-format on

struct PannerShape {
    // 1 for a mono track, 2 for a stereo one. It bounds the walk over `inputs`, so it must not
    // exceed the rows there.
    size_t inputCount;
    bool hasSize;
};

std::string surroundFormatFallback(int64_t channels) {
    if (channels < 0) return "9.1.6";
    return channels == 7 ? "5.1" : channelFormatName(std::max<int64_t>(channels, 2));
}

/// Gives each parameter that is off its default and not automated a constant envelope.
void applyStaticState(const ReaSurroundPanStaticState& state, ParameterEnvelopes& envelopes, PannerShape shape) {
    const auto seed = [&](int64_t parameter, double offDefault, double value) {
        // `offDefault` is the distance from the default and `value` what the envelope would hold.
        // `try_emplace` leaves an existing envelope alone, so automation wins over the static
        // value. A center amount of 1 is the default and adds nothing; 0.5 adds one point at time
        // 0, which later reads as 50 percent.
        if (std::abs(offDefault) > 0.001) envelopes.try_emplace(parameter, std::vector<RPPEnvPoint>{{0, value}});
    };
    seed(centerParameter, state.centerAmount - 1, state.centerAmount);
    seed(sideParameter, state.sideAmount - 1, state.sideAmount);
    // The saved state may hold fewer inputs than the track has channels, or more.
    for (size_t i = 0; i < std::min(shape.inputCount, state.inputs.size()); ++i) {
        const auto& values = state.inputs[i];
        // The state counts from -1 to 1, an envelope from 0 to 1: a pan of 0.5 becomes 0.75, which
        // `position` turns into 50.
        seed(inputs[i].x, values.panX, values.panX * 0.5 + 0.5);
        seed(inputs[i].y, values.panY, values.panY * 0.5 + 0.5);
        seed(inputs[i].z, values.panZ, values.panZ * 0.5 + 0.5);
        seed(inputs[i].spread, values.spread, shape.hasSize ? values.spread : 1 - values.spread);
        // The panner has a single LFE lane, fed by the first input. The factor undoes the 4 in
        // `lfeDecibels`: a gain of 1 is stored as 0.25 and comes out as 0 dB.
        if (i == 0) seed(inputs[i].lfe, values.lfeGain, values.lfeGain * 0.25);
    }
}

bool isPannerParameter(int64_t parameter) {
    const auto serves = [&](const Input& input) { return parameter >= input.x && parameter <= input.spread; };
    return parameter == centerParameter || parameter == sideParameter || std::ranges::any_of(inputs, serves);
}

int64_t percent(double value) { return saturatingRound(value * 100); }
int64_t invertedPercent(double value) { return percent(1 - value); }
// 0 becomes -100, 0.5 becomes 0 and 1 becomes 100.
int64_t position(double value) { return saturatingRound((value - 0.5) * 200); }

/// A quarter of the parameter's range is unity.
double lfeDecibels(double value) {
    // Rounded to tenths of a decibel, with `silentGainTenths` as the floor for values near 0. The
    // top of the range, 1, is a gain of 4 and gives 12.0 dB.
    return static_cast<double>(std::max(saturatingRound(decibels(4 * value) * 10), silentGainTenths)) / 10;
}

template <typename Point, typename Convert>
Lane<Point> parameterLane(const ParameterEnvelopes& envelopes, int64_t parameter, const TimeBase& time,
                          Convert convert) {
    const auto* envelope = findValue(envelopes, parameter);
    if (!envelope) return std::nullopt;
    auto lane = collapsedLane<Point>(*envelope, time, convert);
    // A lane that is there has at least one point; one without any counts as absent, which is what
    // `reconcileSurroundLanes` tests for.
    return lane.empty() ? Lane<Point>() : std::move(lane);
}

std::optional<ZelSurroundPan> surroundPan(const RPPPlugin& plugin, const TimeBase& time, PannerShape shape) {
    // A copy, since static values are added to it and the plug-in is not to change.
    ParameterEnvelopes envelopes = plugin.parameterEnvelopes;
    if (const auto state = readSurroundPanStaticState(plugin)) applyStaticState(*state, envelopes, shape);
    // Comes after the static values are in, so a panner that was set by hand and has no automation
    // is still mapped.
    if (std::ranges::none_of(envelopes, isPannerParameter, &ParameterEnvelopes::value_type::first)) return std::nullopt;

    const auto lane = [&](int64_t parameter, int64_t (*convert)(double)) {
        return parameterLane<SurroundPoint>(envelopes, parameter, time, convert);
    };
    ZelSurroundPan panner;
    panner.lfe = parameterLane<VolumePoint>(envelopes, inputs[0].lfe, time, lfeDecibels);
    for (const Input& input : std::span(inputs, shape.inputCount)) {
        panner.*input.center = lane(centerParameter, percent);
        panner.*input.side = lane(sideParameter, percent);
        // One parameter moves the front and the rear together, so both lanes get the same points.
        panner.*input.frontPan = panner.*input.rearPan = lane(input.x, position);
        panner.*input.frontRear = lane(input.y, position);
        panner.*input.height = lane(input.z, percent);
        // Only one of the two kinds is filled, and `reconcileSurroundLanes` tells by that which
        // format the panner was made for.
        if (shape.hasSize) {
            panner.*input.size = lane(input.spread, percent);
        } else {
            for (const LaneMember member : input.divergences) panner.*member = lane(input.spread, invertedPercent);
        }
    }
    return panner;
}

void convertPanner(Mapping& mapping, const RPPPlugin& plugin, const std::string& format, ZelTrack& track) {
    // Reads the track's output, which `mapSurroundPanners` must have set by then.
    const auto skip = [&](const std::string& reason) {
        mapping.report.addWarning(
            "ReaSurroundPan", {track.name},
            fmt::format("Routed to '{}' but panner skipped ({})", *track.commonExtras->output, reason));
    };
    if (environmentVariable("QUORVEL_SKIP_SURROUND_PAN") == "1") return skip("QUORVEL_SKIP_SURROUND_PAN=1");
    // The table has rows for two inputs, so wider tracks are not mapped, and a stereo output has
    // no surround panner to map to.
    if ((track.format != "mono" && track.format != "stereo") || format == "stereo") {
        return skip(fmt::format("input {} → output {}", track.format, format));
    }
    auto panner = surroundPan(plugin, mapping.time, {track.format == "stereo" ? 2u : 1u, format == formatWithSize});
    if (!panner) return skip("no automation or static values");
    // An assignment: if a track has several such plug-ins, the last one converted is the one that
    // stays.
    track.extras.edit().surroundPan = {std::move(*panner)};
    mapping.report.addInfo(
        "ReaSurroundPan", {track.name},
        fmt::format("Mapped to PT {} surround panner; output → '{}'", format, *track.commonExtras->output));
}

// Takes the lane by value, so the caller's stays as it is. 30 becomes 70, and a second pass would
// bring back 30.
Lane<SurroundPoint> invertedPercentLane(std::vector<SurroundPoint> lane) {
    for (SurroundPoint& point : lane) point.value = 100 - point.value;
    return lane;
}

}  // namespace

void mapSurroundPanners(Mapping& mapping, MappedTrack& target) {
    const auto speakerFormat = surroundPanOutputFormat(*target.source);
    // The fallback counts the track's channels, and is used only if the plug-in's output format
    // cannot be named.
    const std::string format = speakerFormat.value_or(surroundFormatFallback(target.source->channelCount));
    for (const RPPPlugin* plugin : surroundPanners(*target.source)) {
        if (!speakerFormat) {
            mapping.report.addWarning("ReaSurroundPan output", {target.track.name},
                                      fmt::format("VST output format not Atmos-mappable (Auro 3D / ITU layout?) — "
                                                  "fell back to NCHAN heuristic = '{}'",
                                                  format));
        }
        target.pannerFormat = format;
        // The order matters: `ensure` and `convertPanner` both read the output that is set here.
        target.track.commonExtras.edit().output = busName("Master " + format);
        mapping.busesInTurn().ensure(*target.track.commonExtras->output, format);
        convertPanner(mapping, *plugin, format, target.track);
    }
}

void reconcileSurroundLanes(ZelSurroundPan& panner, std::string_view busFormat) {
    for (const Input& input : inputs) {
        auto& size = panner.*input.size;
        // The first divergence speaks for all three, which are filled from one parameter.
        const auto& divergence = panner.*input.divergences[0];
        if (busFormat == formatWithSize && divergence && !size) {
            // The size is made before the divergences are cleared, because `divergence` refers to
            // one of them. On a 7.1.2 bus, a divergence of 70 becomes a size of 30. An input that
            // already has the kind its bus needs, or neither, is left alone.
            size = invertedPercentLane(*divergence);
            for (const LaneMember member : input.divergences) (panner.*member).reset();
        } else if (busFormat != formatWithSize && size && !divergence) {
            // Each divergence gets its own copy of the inverted size, which may be cleared only
            // after the last of them.
            for (const LaneMember member : input.divergences) panner.*member = invertedPercentLane(*size);
            size.reset();
        }
    }
}

}  // namespace quorvel::rpp::map
