/*
 * Routes each track that is not video to its folder's bus, to no output at all, or to the control
 * room. A first pass gives every folder that is fed a bus as its input; a second sets the outputs
 * of the tracks, which name those buses. A track that feeds its folder from a higher channel gets
 * a sub-path of the bus, and a stereo one there also a pan within its pair. All of it is written
 * into the mapping's tracks and buses, with a warning where a span does not fit.
 */
#include "rpp/map/folder_routing.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <unordered_set>

#include "model/channel_format.hpp"
#include "rpp/map/automation.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// A speaker, with its channel on a Pro Tools bus.
struct Speaker {
    std::string_view name;
    int64_t channel;
};

/// The speakers of a format in REAPER's order; none for a format whose order is not known.
std::vector<Speaker> speakersInReaperOrder(std::string_view format) {
    const std::span<const int64_t> order = reaperChannelOrder(format);
    const std::span<const std::string_view> names = channelNames(std::ssize(order));
    std::vector<Speaker> speakers(order.size());
    for (size_t channel = 0; channel < order.size(); ++channel) {
        // The order gives each Pro Tools channel its place in REAPER, so this inverts it: with 0,
        // 2, 1, place 1 holds channel 2 and place 2 channel 1. It must hold each place once.
        speakers[order[channel]] = {names[channel], static_cast<int64_t>(channel)};
    }
    return speakers;
}

/// The channels of `bus` that a signal of `format` covers from REAPER's channel `offset`; empty when it overhangs.
std::optional<ZelSubPath> subPathAt(const ZelBus& bus, int64_t offset, const std::string& format) {
    const std::vector<Speaker> speakers = speakersInReaperOrder(bus.format);
    const int64_t count = channelCount(format);
    // Signed, so a bus with fewer speakers than the format, or with none known, has a limit below
    // zero. Stereo on six channels fits up to offset 4.
    if (offset > std::ssize(speakers) - count) return std::nullopt;
    ZelSubPath subPath{.name = bus.name, .format = format, .isRouted = true};
    for (const Speaker& speaker : std::span(speakers).subspan(offset, count)) {
        subPath.name.append(subPath.channels.empty() ? "." : "+").append(speaker.name);
        subPath.channels.push_back(speaker.channel);
    }
    return subPath;
}

/// On a pair of its folder's channels, a stereo track keeps its place and width between those two.
void panWithinPair(const RPPTrack& source, ZelTrack& track) {
    constexpr double edge = 0.999;
    // Leaves a track that already reaches both edges: pan 0 with width 1 spans -1 to 1 and
    // returns, while width 0.5 goes on.
    if (!(source.pan - source.width > -edge || source.pan + source.width < edge)) return;
    const auto [left, right] = widenedPan(source.pan, source.width);
    track.commonExtras.edit().panStaticL = left;
    track.commonExtras.edit().panStaticR = right;
    if (track.extras->pan || track.extras->panR) return;
    track.extras.edit().pan = constantPan(left);
    track.extras.edit().panR = constantPan(right);
}

void routeToChannelOffset(Mapping& mapping, MappedTrack& child, ZelBus& bus) {
    ZelTrack& track = child.track;
    const int64_t offset = child.source->mainSend.parentChannels;
    auto subPath = subPathAt(bus, offset, track.format);
    // The caller has already set the full bus as output, which stays.
    if (!subPath) {
        return mapping.report.addWarning(
            "Parent channel offset", {},
            fmt::format("'{}' feeds parent '{}' at channel {}+ but the span doesn't fit the {} bus — routed to the "
                        "full bus instead.",
                        track.name, *child.folder, saturatingAdd(offset, 1), bus.format));
    }
    track.commonExtras.edit().output = subPath->name;
    // Children on the same channels share one sub-path.
    if (std::ranges::count(bus.subPaths, subPath->name, &ZelSubPath::name) == 0) {
        bus.subPaths.push_back(std::move(*subPath));
    }
    if (track.format == "stereo" && track.extras->surroundPan.empty()) panWithinPair(*child.source, track);
}

void makeFolderBuses(Mapping& mapping) {
    std::unordered_set<std::string_view> fedFolders;
    for (const MappedTrack& child : mapping.tracks) {
        // Children whose main send is off count too.
        if (child.folder && child.track.kind != ZelTrackKind::video) fedFolders.insert(*child.folder);
    }
    for (MappedTrack& folder : mapping.tracks) {
        if (!fedFolders.contains(folder.track.name)) continue;
        folder.track.commonExtras.edit().input = busName(folder.track.name);
        mapping.buses.ensure(*folder.track.commonExtras->input, folder.track.format);
    }
}

}  // namespace

void routeFolders(Mapping& mapping) {
    // The loop dereferences the bus it finds, so the buses must exist first.
    makeFolderBuses(mapping);
    for (MappedTrack& mappedTrack : mapping.tracks) {
        ZelTrack& track = mappedTrack.track;
        const RPPTrack::MainSend& mainSend = mappedTrack.source->mainSend;
        if (track.kind == ZelTrackKind::video) continue;
        if (mainSend.enabled == 0) {
            track.commonExtras.edit().output.reset();
        } else if (mappedTrack.folder) {
            track.commonExtras.edit().output = busName(*mappedTrack.folder);
            // At offset 0 the track keeps the full bus.
            if (mainSend.enabled == 1 && mainSend.parentChannels > 0 && track.kind != ZelTrackKind::midi) {
                routeToChannelOffset(mapping, mappedTrack, *mapping.buses.find(*track.commonExtras->output));
            }
        } else if (!track.commonExtras->output && track.kind != ZelTrackKind::midi) {
            track.commonExtras.edit().output = controlRoomName;
        }
    }
}

}  // namespace quorvel::rpp::map
