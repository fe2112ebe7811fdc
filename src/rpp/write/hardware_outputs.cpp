/*
 * Works out which hardware channels the tracks of a session play to, and writes the project's
 * lines for them. `findHardwareOutputs` picks one bus as the main output, which the master stands
 * for, and gives tracks on other hardware buses outputs of their own; it then looks for the fader
 * or folder whose mix the master takes over. The write functions are separate and turn those
 * results into lines. Feeds that find no place in the project are collected as messages.
 */
#include "rpp/write/hardware_outputs.hpp"

#include <algorithm>
#include <tuple>

#include "model/channel_format.hpp"
#include "rpp/read/main_folder.hpp"
#include "rpp/read/note_keys.hpp"
#include "rpp/write/channel_codes.hpp"
#include "rpp/write/envelopes.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

/// Real sub-paths lie one level down; the limit ends a chain of parents that runs in a circle.
constexpr int maxSubPathDepth = 8;

// Buses without an ID sort after those that have one.
int64_t idOrLast(const ZelBus* bus) { return bus->id.value_or(INT64_MAX); }

bool isBound(const ZelBus* bus) { return bus->hwBindingName.has_value(); }

// Serves for one search: `find` fills `sideOutputs_` and `result_` step by step and gives the
// result away. The maps are keyed by views of bus names, so the session and the routing must
// outlive the finder.
class HardwareFinder {
public:
    // A single bus with a path index changes how the others are read: `busHardwareChannels` then
    // no longer takes device slots for channels.
    HardwareFinder(const Conversion& conversion, const Routing& routing)
        : conversion_(conversion),
          session_(conversion.session),
          routing_(routing),
          usesPathIndexes_(std::ranges::any_of(session_.buses, [](const ZelBus& bus) { return !!bus.hwPathIndex; })) {}

    HardwareOutputs find() && {
        std::vector<const ZelBus*> buses;
        for (const ZelBus& bus : session_.buses) {
            // Sub-paths are left out here, as their parent stands for them; their own channels are
            // looked up later, in `routeToBus`.
            auto channels = bus.isPhysicalOutput && !bus.parentBusId ? busHardwareChannels(bus) : std::nullopt;
            if (!channels) continue;
            buses.push_back(&bus);
            sideOutputs_.emplace(bus.name, std::move(*channels));
        }
        const bool bound = std::ranges::any_of(buses, isBound);
        // An unbound session needs one bus, whose channels go to the master. A bound one gets no
        // master channels, so with a single bus there would be nothing left to route to the side.
        if (buses.size() < (bound ? 2u : 1u)) return {};

        const ZelBus& mainBus = chooseMainBus(buses, bound);
        // The main bus leaves `sideOutputs_` before any routing, so that the lookups below find
        // only side outputs and a feed to the main bus is neither routed nor reported.
        const HardwareChannels mainChannels = std::move(sideOutputs_.extract(mainBus.name).mapped());
        routeOutputs(mainChannels);
        if (!bound) {
            for (const ZelTrack& track : session_.tracks) routeSends(track);
            result_.mainRoutingFolder = firstRoutingFolderOn(mainBus);
            result_.masterChannels = mainChannels;
        }
        // Comes last, since it reads `outputs` to see which tracks have a hardware output already.
        for (const TrackEntry& entry : conversion_.entries) nameFeedsLeftOut(*entry.track, bound);
        return std::move(result_);
    }

private:
    // Tries three sources in turn: the hardware path that the bus points to, its device slots, and
    // the channels of its parent. Gives nothing when none of them applies.
    std::optional<HardwareChannels> busHardwareChannels(const ZelBus& bus, int depth = 0) const {
        if (const auto* path = elementAt(session_.hardwarePaths, bus.hwPathIndex.value_or(-1))) return path->channels;
        if (!usesPathIndexes_ && bus.hwBindingName && !bus.deviceSlots.empty()) {
            // The slots may be fewer than the format's channels, and the run then goes on from the
            // last one: slot 3 with a stereo format gives 3 and 4. The test for empty slots above
            // is what makes `back()` valid.
            HardwareChannels channels = bus.deviceSlots;
            while (std::ssize(channels) < channelCount(bus.format))
                channels.push_back(saturatingAdd(channels.back(), 1));
            return channels;
        }
        const ZelBus* parent = routing_.parentOf(bus);
        if (!parent || !parent->isPhysicalOutput || depth == maxSubPathDepth) return std::nullopt;
        const auto parentChannels = busHardwareChannels(*parent, depth + 1);
        if (!parentChannels) return std::nullopt;
        // A sub-path takes those channels of its parent that stand where its slots stand in the
        // parent's list. Slots 5 and 6 under a parent with slots 3, 4, 5, 6 and channels 1, 2, 3,
        // 4 give 3 and 4. If a slot finds no match, the counts differ and the whole sub-path is
        // given up rather than shifted.
        auto channels = pickAtPositions(positionsInList(bus.deviceSlots, parent->deviceSlots), *parentChannels);
        if (channels.empty() || channels.size() != bus.deviceSlots.size()) return std::nullopt;
        return channels;
    }

    // The default monitor wins if at least one track plays to it. Failing that, an unbound session
    // takes the bus with the lowest ID. `buses` must not be empty.
    const ZelBus& chooseMainBus(const std::vector<const ZelBus*>& buses, bool bound) const {
        std::unordered_map<std::string_view, int64_t> feeds;
        for (const ZelTrack& track : session_.tracks) {
            if (const auto bus = routing_.outputBus(track)) ++feeds[*bus];
        }
        for (const ZelBus* bus : buses) {
            if (bus->isDefaultMonitor && feeds.contains(bus->name)) return *bus;
        }
        if (!bound) return *std::ranges::min(buses, {}, idOrLast);
        // The count is negated so that the minimum is the bus with the most tracks; ties go to the
        // lower `channels`, then to the lower ID. With 8 tracks on one bus and 3 on another, -8
        // beats -3.
        return *std::ranges::min(buses, {}, [&](const ZelBus* bus) {
            return std::tuple(-valueOr(feeds, bus->name), bus->channels, idOrLast(bus));
        });
    }

    void routeOutputs(const HardwareChannels& mainChannels) {
        std::unordered_map<std::string_view, TrackList> routes;
        for (const TrackEntry& entry : conversion_.entries) {
            const auto bus = routing_.outputBus(*entry.track);
            const HardwareChannels* channels = bus ? findValue(sideOutputs_, *bus) : nullptr;
            // A side bus on the very channels of the main one needs no route, as its tracks get
            // there through the master.
            if (channels && *channels != mainChannels) routes[*bus].push_back(entry.track);
        }
        for (auto& [bus, tracks] : routes) routeToBus(std::move(tracks), sideOutputs_.at(bus));
    }

    void routeToBus(TrackList tracks, const HardwareChannels& channels) {
        const auto isMaster = [](const ZelTrack* track) { return hasType(*track, ptTrackType::master); };
        const auto master = std::ranges::find_if(tracks, isMaster);
        // In direct mode the first master fader on the bus carries the hardware output, and the
        // other tracks become its feeds instead of getting outputs themselves. The pointer is
        // copied first, because erasing invalidates the iterator.
        if (master != tracks.end() && conversion_.composer.options.routingMode == RoutingMode::direct) {
            const ZelTrack* host = *master;
            tracks.erase(master);
            result_.outputs[host] = channels;
            result_.hostFeeds[host] = std::move(tracks);
            return;
        }
        // Without such a host, each track gets the output itself, and master faders are passed
        // over. A track may play to a sub-path, so its own bus is asked for channels before those
        // of the whole bus are used.
        for (const ZelTrack* track : tracks) {
            if (isMaster(track)) continue;
            result_.outputs[track] =
                busHardwareChannels(*routing_.findBus(*track->commonExtras->output)).value_or(channels);
        }
    }

    // A track has one entry, so each send that reaches a side output replaces the one before.
    void routeSends(const ZelTrack& track) {
        for (const ZelSend& send : track.extras->sends) {
            const HardwareChannels* channels = findValue(sideOutputs_, routing_.wholeBus(send.bus));
            if (!channels) continue;
            // Only a level that rests can go into the line; where there is no single point, the
            // gain is 1.
            const VolumePoint* level = onlyPoint(send.volume);
            result_.sends[&track] = {*channels, modeOf(send), send.muted || !send.active,
                                     level ? linearGain(level->dB) : 1};
        }
        // An extra output changes just the channels. After a send it keeps that send's mode, mute
        // and level; without one, it starts from the defaults of a `HardwareSend`.
        for (const std::string& output : track.commonExtras->extraOutputs) {
            const HardwareChannels* channels = findValue(sideOutputs_, routing_.wholeBus(output));
            if (channels) result_.sends[&track].channels = *channels;
        }
    }

    /// A track of the project has one hardware output beside its main send, on the last of the session's feeds that
    /// reach one (its extra outputs after its sends), and none beside an output of its own, nor any while the
    /// session's outputs are bound to its device.
    void nameFeedsLeftOut(const ZelTrack& track, bool bound) {
        const auto isHardware = [&](std::string_view bus) { return sideOutputs_.contains(routing_.wholeBus(bus)); };
        std::vector<std::string_view> left;
        if (conversion_.toggles.sendRoutingAssignments) {
            for (const ZelSend& send : track.extras->sends) {
                if (isHardware(send.bus)) left.emplace_back(send.bus);
            }
        }
        for (const std::string& output : track.commonExtras->extraOutputs) {
            if (isHardware(output)) left.emplace_back(output);
        }
        // The last entry is the feed that `routeSends` kept, because both go through the sends
        // first and the extra outputs after. With sends to A and B and an extra output C, C is
        // carried while A and B are named.
        if (!bound && !result_.outputs.contains(&track) && !left.empty()) left.pop_back();
        if (left.empty()) return;
        result_.feedsLeftOut.push_back(
            fmt::format("'{}': what it plays to the hardware output{} '{}' is not carried — "
                        "the REAPER project plays nothing of it there",
                        track.name, left.size() == 1 ? "" : "s", joined(left, "', '")));
    }

    const ZelTrack* firstRoutingFolderOn(const ZelBus& bus) const {
        for (const ZelTrack& track : session_.tracks) {
            if (track.isRoutingFolder && routing_.outputBus(track) == bus.name) return &track;
        }
        return nullptr;
    }

    const Conversion& conversion_;
    const ZelSession& session_;
    const Routing& routing_;
    bool usesPathIndexes_;
    std::unordered_map<std::string_view, HardwareChannels> sideOutputs_;  ///< The hardware buses but the main one.
    HardwareOutputs result_;
};

void writeOutputLine(RPPElement chunk, std::string_view key, const HardwareSend& send, int64_t channel, bool flagged,
                     int64_t source) {
    // Channels count from 1 here and from 0 in the line: channel 3 is written as 2, or as the flag
    // plus 2 when flagged.
    const int64_t destination = saturatingAdd(channel, (flagged ? monoChannelFlag : 0) - 1);
    chunk.add(key, destination, int{send.mode}, send.volume, 0, send.muted, 0, source, "-1:U", -1);
}

/// The first master fader on the output that the session monitors, unless a folder stands for it.
const ZelTrack* findMainMasterFader(const Conversion& conversion, const Routing& routing,
                                    const HardwareOutputs& hardware) {
    for (const TrackEntry& entry : conversion.entries) {
        const ZelTrack* track = entry.track;
        // A master fader that hosts a side output is already spoken for and cannot stand for the
        // master as well.
        if (!hasType(*track, ptTrackType::master) || hardware.hostFeeds.contains(track)) continue;
        const auto bus = routing.outputBus(*track);
        const ZelBus* output = bus ? routing.findBus(*bus) : nullptr;
        if (output && output->isPhysicalOutput && output->isDefaultMonitor) return track;
    }
    return nullptr;
}

/// The only pan of a lane, by default `fallback`; none when the lane moves.
std::optional<int64_t> staticPan(const Lane<PanPoint>& lane, int64_t fallback) {
    if (!lane || lane->empty()) return fallback;
    return lane->size() == 1 ? std::optional(lane->front().pan) : std::nullopt;
}

/// The balance, from -1 to 1, that REAPER's master plays a track's pan as: a mono one's place, or the stereo pair with
/// one side where it rests and the other moved in; none for any other.
std::optional<double> masterBalance(const ZelTrack& track) {
    // A missing lane counts as resting: at -100 and 100 for the two sides of a stereo pair, at 0
    // for a mono track.
    const auto left = staticPan(track.extras->pan, track.extras->panR ? -100 : 0);
    const auto right = staticPan(track.extras->panR, 100);
    if (!left || !right) return std::nullopt;
    if (!track.extras->panR) return static_cast<double>(*left) / 100;
    // With the left side at rest, a right side at 40 gives (40 - 100) / 200 = -0.3. With the right
    // side at rest, a left side at -20 gives 0.4. A pair with both at rest gives 0, and one with
    // both moved in has no balance.
    if (*left == -100) return static_cast<double>(*right - 100) / 200;
    if (*right == 100) return static_cast<double>(*left + 100) / 200;
    return std::nullopt;
}

/// Whether nothing of the track's mix but its level and balance would be lost on REAPER's master.
bool mixesOnlyItsLevel(const ZelTrack& track) {
    // A mute lane does not count against the track as long as none of its points mutes.
    const bool neverMuted = !track.extras->mute || std::ranges::none_of(*track.extras->mute, &MutePoint::muted);
    return neverMuted && track.extras->sends.empty() && track.commonExtras->extraOutputs.empty() &&
           track.extras->surroundPan.empty() && masterBalance(track);
}

/// The folder that a session made of a REAPER project plays everything through, standing for its master: a routing
/// folder that listens to the master's bus, lies in no other folder and plays on the monitor path or nowhere.
const ZelTrack* findFolderOfTheMaster(const Conversion& conversion, const Routing& routing) {
    if (conversion.composer.options.routingMode != RoutingMode::direct) return nullptr;
    const ZelSession& session = conversion.session;
    // Children are listed by name, so a track counts as a child as soon as any track lists its
    // name.
    const auto isChild = [&](const ZelTrack& track) {
        return std::ranges::any_of(session.tracks, [&](const ZelTrack& other) {
            return std::ranges::find(other.commonExtras->children, track.name) != other.commonExtras->children.end();
        });
    };
    for (const TrackEntry& entry : conversion.entries) {
        const ZelTrack& track = *entry.track;
        if (!track.isRoutingFolder || track.commonExtras->input != masterBusName || isChild(track)) continue;
        const auto bus = routing.outputBus(track);
        const ZelBus* output = bus ? routing.findBus(*bus) : nullptr;
        // A folder without an output bus passes; one with a bus must play to a physical output.
        if (bus && !(output && output->isPhysicalOutput)) continue;
        // The first folder that fits decides. If its mix would be lost on the master, the search
        // ends with none and does not try a later folder.
        return mixesOnlyItsLevel(track) ? &track : nullptr;
    }
    return nullptr;
}

}  // namespace

// The order matters: the fader is sought after the finder has run, because hosts of side outputs
// are excluded, and the folder is tried only when neither a routing folder nor a fader was found.
// That folder then fills both roles.
HardwareOutputs findHardwareOutputs(const Conversion& conversion, const Routing& routing) {
    if (!conversion.session.hasRoutingData || !conversion.toggles.mainRoutingAssignments) return {};
    HardwareOutputs outputs = HardwareFinder(conversion, routing).find();
    outputs.mainMasterFader = findMainMasterFader(conversion, routing, outputs);
    if (!outputs.mainRoutingFolder && !outputs.mainMasterFader) {
        outputs.mainRoutingFolder = outputs.mainMasterFader = findFolderOfTheMaster(conversion, routing);
    }
    return outputs;
}

void writeMasterHardwareOutput(RPPElement project, const HardwareChannels& channels) {
    if (channels.empty()) return;
    const int64_t count = std::ssize(channels);
    // A single channel is flagged as mono; the send's other values are the defaults.
    writeOutputLine(project, "MASTERHWOUT", {}, channels.front(), count == 1, multichannelCode(count));
}

void writeMasterFader(RPPElement project, const ZelTrack* fader, const Conversion& conversion) {
    if (!fader) return;
    const bool hasVolume = conversion.toggles.mainVolumeAutomation;
    // `level` is null when volume is switched off or the lane has no single point. The line then
    // has a gain of 1, and a lane that moves is written as the envelope below.
    const VolumePoint* level = hasVolume ? onlyPoint(fader->extras->volume) : nullptr;
    const double balance = conversion.toggles.mainPanAutomation ? masterBalance(*fader).value_or(0) : 0;
    project.add("MASTER_VOLUME", level ? linearGain(level->dB) : 1, balance, -1, -1, 1);
    if (hasVolume && isAutomated(fader->extras->volume)) {
        writeVolumeEnvelope(project.addChild("MASTERVOLENV2"), envelopePoints(fader->extras->volume, &VolumePoint::dB),
                            conversion.normalizationOffset, conversion);
    }
    // The name is noted even when both volume and pan are switched off.
    project.addChild("EXT").add(masterFaderKey, fader->name);
}

void writeHardwareOutput(RPPElement track, const HardwareSend& send) {
    const HardwareChannels& channels = send.channels;
    const int64_t count = std::ssize(channels);
    // The subtraction saturates, so that extreme channel numbers cannot overflow.
    const auto isGap = [](int64_t channel, int64_t next) { return saturatingSubtract(next, channel) != 1; };
    // Channels in an unbroken rising run, such as 3, 4, 5, 6, fit in one line that names the first
    // and a code for the count. A pair is the one width written without the flag.
    if (count > 0 && std::ranges::adjacent_find(channels, isGap) == channels.end()) {
        writeOutputLine(track, "HWOUT", send, channels.front(), count != 2, multichannelCode(count));
        return;
    }
    // Otherwise each channel gets a mono line with the next source channel: 1, 2, 5 become three
    // lines, fed by the track's first, second and third channels. An empty list writes nothing.
    int64_t source = monoChannelFlag;
    for (const int64_t channel : channels) writeOutputLine(track, "HWOUT", send, channel, true, source++);
}

// Pre-FX takes precedence when a send is marked as both pre-FX and pre-fader.
SendMode modeOf(const ZelSend& send) { return send.preFX ? preFX : send.preFader ? preFader : postFader; }

}  // namespace quorvel::rpp::write
