/*
 * Builds small pieces of a Pro Tools session spec: tracks, buses, markers, automation lanes,
 * surround panners and sends. The lane makers all yield points of a position and a raw value, and
 * the surround panners are made by handing such a maker to one shared template, which picks the
 * lanes by bus format and gives each its range. The stress filler combines these for a whole
 * track. Nothing is kept between calls; the folder search at the end works on maps alone.
 */
#include "devtools/building_blocks.hpp"

#include <set>

namespace quorvel::devtools {
namespace {

constexpr int64_t panLeft = -100;
constexpr int64_t panRight = 100;
constexpr int64_t percentLow = 0;
constexpr int64_t percentHigh = 100;

/// Which lanes a panner towards a bus of a format has, the same for every maker.
struct PannerLanes {
    bool rearAndFrontRear = false;
    bool rearDivergence = false;
    bool lfe = false;
};

// Formats are matched by their exact text. Any other, such as "stereo", gives no panner at all,
// which differs from "3.0", whose panner has just the three lanes that every panner gets.
std::optional<PannerLanes> pannerLanes(std::string_view format) {
    if (format == "3.0") return PannerLanes{};
    if (format == "4.0" || format == "5.0") return PannerLanes{true, true, false};
    if (format == "5.1") return PannerLanes{true, true, true};
    return std::nullopt;
}

/// The panner of `format` with each lane made by `lane(low, high)`.
template <typename MakeLane>
std::optional<PTXSurroundPanSpec> surroundPanOf(std::string_view format, MakeLane lane) {
    const auto lanes = pannerLanes(format);
    if (!lanes) return std::nullopt;
    PTXSurroundPanSpec pan;
    pan.frontPan = lane(panLeft, panRight);
    pan.divergenceFront = lane(percentLow, percentHigh);
    pan.centerPercent = lane(percentLow, percentHigh);
    if (lanes->rearAndFrontRear) {
        pan.rearPan = lane(panLeft, panRight);
        pan.frontRear = lane(panLeft, panRight);
    }
    if (lanes->rearDivergence) {
        pan.divergenceRear = lane(percentLow, percentHigh);
        pan.divergenceFR = lane(percentLow, percentHigh);
    }
    if (lanes->lfe) pan.lfe = lane(silentGainTenths, loudestGainTenths);
    return pan;
}

}  // namespace

PTXSessionSpec interleavedSession() {
    PTXSessionSpec spec;
    spec.interleaved = true;
    return spec;
}

PTXTrackSpec plainTrack(std::string name, ZelTrackKind kind, std::string format, std::optional<std::string> output) {
    PTXTrackSpec track;
    track.name = std::move(name);
    track.type = std::move(kind);
    track.format = std::move(format);
    track.commonExtras.edit().output = std::move(output);
    return track;
}

PTXBusSpec plainBus(std::string name, std::string format, std::vector<PTXSubPathSpec> subPaths) {
    return {std::move(name), std::move(format), noBusColor, std::move(subPaths)};
}

// Points keep the order they are given in; nothing sorts them.
SpecLane laneOf(std::initializer_list<std::pair<int64_t, int64_t>> points) {
    std::vector<SpecPoint> lane;
    lane.reserve(points.size());
    for (const auto& [pos, raw] : points) lane.push_back({pos, raw, 0});
    return lane;
}

ZelMarker markerAt(std::string name, int64_t position, RGB color, std::optional<int64_t> number) {
    ZelMarker marker;
    marker.name = std::move(name);
    marker.position = position;
    marker.color = color;
    marker.number = number;
    return marker;
}

// With a unit of 10 the points lie at 0, 19, 20 and 70. The repeat of `first` at 19 confines the
// change to `second` to one position; `third` has no such repeat before it. The unit must be at
// least 1, as 0 would put the second point at -1.
SpecLane makeStepLane(int64_t first, int64_t second, int64_t third, int64_t unit) {
    return laneOf({{0, first}, {2 * unit - 1, first}, {2 * unit, second}, {7 * unit, third}});
}

// A count of 4 and a step of 10 give first, second, first, second at 0, 10, 20 and 30. A count of
// 0 gives an empty lane; a negative one would become a huge size in `reserve`.
SpecLane makeAlternatingLane(int64_t first, int64_t second, int64_t count, int64_t step) {
    std::vector<SpecPoint> lane;
    lane.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) lane.push_back({step * i, i % 2 == 0 ? first : second, 0});
    return lane;
}

std::optional<PTXSurroundPanSpec> makeRampSurroundPan(std::string_view format, int64_t end) {
    return surroundPanOf(format, [end](int64_t low, int64_t high) { return laneOf({{0, low}, {end, high}}); });
}

std::optional<PTXSurroundPanSpec> makeAlternatingSurroundPan(std::string_view format, int64_t count, int64_t step) {
    return surroundPanOf(
        format, [count, step](int64_t low, int64_t high) { return makeAlternatingLane(low, high, count, step); });
}

void addStressAutomationAndSends(PTXTrackSpec& track, int64_t count, int64_t step,
                                 const std::vector<std::string>& slotLetters, const std::vector<std::string>& sendBuses,
                                 const std::map<std::string, std::string>& busFormats) {
    const auto volume = [&] { return makeAlternatingLane(silentGainTenths, loudestGainTenths, count, step); };
    const auto mute = [&] { return makeAlternatingLane(0, 1, count, step); };
    const auto pan = [&] { return makeAlternatingLane(panLeft, panRight, count, step); };

    track.volume = volume();
    track.mute = mute();
    if (track.format == "mono" || track.format == "stereo") track.pan = pan();

    for (size_t k = 0; k < slotLetters.size(); ++k) {
        PTXSendSpec send;
        // Buses are reused in turn: three slots over two buses take buses 0, 1 and 0. `sendBuses`
        // may be empty only if `slotLetters` is too, since the remainder is taken by its size.
        send.bus = sendBuses.at(k % sendBuses.size());
        const auto format = busFormats.find(send.bus);
        // A bus without a known format counts as mono, so its send gets volume and mute but
        // neither kind of pan.
        const std::string busFormat = format == busFormats.end() ? "mono" : format->second;
        send.volume = volume();
        send.mute = mute();
        if (busFormat == "stereo") send.pan = pan();
        send.surround = makeAlternatingSurroundPan(busFormat, count, step);
        track.sends[slotLetters[k]] = std::move(send);
    }
}

std::optional<std::string> nearestRoutingFolder(const std::string& name,
                                                const std::map<std::string, std::optional<std::string>>& parents,
                                                const std::map<std::string, std::string>& kinds) {
    // Starting with the name itself makes a folder that is its own parent end the search at once,
    // as any longer loop does when it comes round.
    std::set<std::string> seen{name};
    auto entry = parents.find(name);
    while (entry != parents.end() && entry->second && !entry->second->empty()) {
        const std::string& parent = *entry->second;
        if (!seen.insert(parent).second) return std::nullopt;
        // The kind is tested before the next step up, so a parent with no entry of its own in
        // `parents` can still be the answer. Folders of other kinds are passed over.
        const auto kind = kinds.find(parent);
        if (kind != kinds.end() && kind->second == "routing_folder") return parent;
        entry = parents.find(parent);
    }
    return std::nullopt;
}

}  // namespace quorvel::devtools
