#include "rpp/map/sends.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "model/channel_format.hpp"
#include "rpp/map/automation.hpp"
#include "rpp/map/track_format.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

constexpr int64_t preFXMode = 1;
constexpr int64_t preFaderMode = 3;
constexpr int64_t firstChannelMask = 1023;

/// The session tracks that were made of one REAPER track, and how many receives take its audio.
struct TrackGroup {
    std::vector<ZelTrack*> tracks;
    int64_t sendCount = 0;
};

/// Whether the receive takes any of the track's audio: REAPER sends none, at most MIDI, from channel -1.
bool carriesAudio(const RPPAuxRecv& receive) { return receive.sourceChannels >= 0; }

std::vector<TrackGroup> groupBySource(Mapping& mapping) {
    const std::vector<RPPTrack>& sources = mapping.project.tracks;
    std::vector<TrackGroup> groups(sources.size());
    for (MappedTrack& made : mapping.tracks) groups[made.source - sources.data()].tracks.push_back(&made.track);
    for (const RPPTrack& source : sources) {
        for (const RPPAuxRecv& receive : source.receives) {
            TrackGroup* sender = elementAt(groups, receive.sourceTrack);
            if (sender && carriesAudio(receive)) ++sender->sendCount;
        }
    }
    return groups;
}

void mapSendPan(const RPPAuxRecv& receive, const TimeBase& time, bool isStereo, ZelSend& send) {
    const bool automated = !receive.panEnvelope.empty();
    if (isStereo) {
        const auto lane = [&](int64_t PanPair::*channel) {
            return automated ? balancePanPoints(receive.panEnvelope, time, channel)
                             : constantPan(balancePan(receive.pan).*channel);
        };
        send.pan = lane(&PanPair::left);
        send.panR = lane(&PanPair::right);
    } else if (automated) {
        send.pan = panPoints(receive.panEnvelope, time);
    } else if (std::abs(receive.pan) > 0.001) {
        send.pan = constantPan(panPercent(receive.pan));
    }
}

void addSend(Mapping& mapping, const RPPAuxRecv& receive, const std::string& bus, ZelTrack& track) {
    if (std::ssize(track.extras->sends) == sendSlotCount) {
        return mapping.report.addWarning(
            "Sends", {track.name}, fmt::format("More than 10 sends — send to '{}' dropped (PT has slots A-J)", bus));
    }
    ZelSend send{.slot = std::ssize(track.extras->sends),
                 .bus = bus,
                 .preFader = receive.mode == preFXMode || receive.mode == preFaderMode,
                 .muted = receive.muted,
                 .preFX = receive.mode == preFXMode};
    send.volume = receive.volumeEnvelope.empty() ? std::vector{VolumePoint{.dB = faderDecibels(receive.volume)}}
                                                 : volumePoints(receive.volumeEnvelope, mapping.time);
    mapSendPan(receive, mapping.time, track.format == "stereo", send);
    if (auto mute = mutePoints(receive.muteEnvelope, mapping.time); mute.size() > 1) {
        send.mute = std::move(mute);
    } else if (!mute.empty() && mute.front().muted) {
        send.muted = true;
    }
    track.extras.edit().sends.push_back(std::move(send));
}

/// Whether the receive hands the signal on as the track's fader leaves it: at unity, centred, never muted.
bool passesSignalUnchanged(const RPPAuxRecv& receive) {
    constexpr double tolerance = 0.001;
    return receive.mode == 0 && std::abs(receive.volume - 1) <= tolerance && std::abs(receive.pan) <= tolerance &&
           !receive.muted && receive.volumeEnvelope.empty() && receive.panEnvelope.empty() &&
           receive.muteEnvelope.empty();
}

/// The channels, counted from 1, that a receive feeds: "3/4" for a pair, "3" for one, "3-8" for more.
std::string destinationSpan(const RPPAuxRecv& receive) {
    const int64_t first = (receive.destChannels & firstChannelMask) + 1;
    const int64_t count = receiveChannelCount(receive);
    if (count == 1) return fmt::format("channel {}", first);
    return fmt::format("channels {}{}{}", first, count == 2 ? "/" : "-", first + count - 1);
}

/// The channels that a track plays on. A REAPER track has at least two, so one that is mono in the session still
/// plays channel 2.
int64_t playedChannels(const ZelTrack& track) { return std::max<int64_t>(channelCount(track.format), 2); }

std::string makeReceiveBus(BusList& buses, const ZelTrack& receiver) {
    std::string name = busName(receiver.name);
    for (int64_t number = 2; buses.find(name); ++number) name = fmt::format("{} {}", busName(receiver.name), number);
    buses.ensure(name, receiver.format);
    return name;
}

void routeReceive(Mapping& mapping, const RPPAuxRecv& receive, const TrackGroup& sender, const ZelTrack& receiver) {
    const SharedText& senderName = sender.tracks.back()->name;
    if (!carriesAudio(receive)) {
        return mapping.report.addWarning(
            "Sends", {senderName},
            fmt::format("Send to '{}' dropped — it takes none of the track's audio in Reaper (at most its MIDI), "
                        "and a Pro Tools send carries audio only",
                        receiver.name));
    }
    if (receiver.kind == ZelTrackKind::routingFolder) {
        return mapping.report.addWarning(
            "Sends", {senderName},
            fmt::format("Send to folder '{}' dropped — only the tracks inside a routing folder feed it",
                        receiver.name));
    }
    const std::string& bus = *receiver.commonExtras->input;
    // A receive that lands only past the channels the receiving track plays on, such as the key input of a
    // side-chained effect on channels 3/4 of a stereo track, is never heard through that track; as a send it would be.
    const int64_t played = playedChannels(receiver);
    if (receive.destChannels > 0 && (receive.destChannels & firstChannelMask) >= played) {
        return mapping.report.addWarning(
            "Sends", {senderName},
            fmt::format("Send to '{}' dropped — it feeds {} of '{}', which plays on only channels 1{}{} (a "
                        "side-chain input, not heard through the track)",
                        bus, destinationSpan(receive), receiver.name, played == 2 ? "/" : "-", played));
    }
    if (const int64_t first = receive.sourceChannels & firstChannelMask; receive.sourceChannels > 0 && first != 0) {
        mapping.report.addWarning("Sends", {senderName},
                                  fmt::format("Send to '{}' takes the track's channels from {} on — Pro Tools sends "
                                              "the track's main signal instead",
                                              bus, first + 1));
    }
    // A hardware output would take the place of the track's output, so beside one the receive stays a send. An output
    // has no level, pan or mute of its own, so a receive that has them stays a send too, the track's output off.
    const RPPTrack& source = mapping.project.tracks[receive.sourceTrack];
    const bool isOnlyOutput = source.mainSend.enabled == 0 && sender.sendCount == 1 && source.hardwareOutputs.empty() &&
                              passesSignalUnchanged(receive);
    for (ZelTrack* track : sender.tracks) {
        if (track->kind == ZelTrackKind::midi) {
            mapping.report.addWarning("Sends", {track->name},
                                      fmt::format("Send to '{}' dropped — a Pro Tools MIDI track has no audio to send; "
                                                  "one that plays through an instrument plug-in becomes an "
                                                  "instrument track",
                                                  bus));
        } else if (isOnlyOutput) {
            track->commonExtras.edit().output = bus;
        } else {
            addSend(mapping, receive, bus, *track);
        }
    }
}

}  // namespace

void routeSends(Mapping& mapping) {
    const std::vector<TrackGroup> groups = groupBySource(mapping);
    for (size_t index = 0; index < groups.size(); ++index) {
        const std::vector<RPPAuxRecv>& receives = mapping.project.tracks[index].receives;
        if (receives.empty()) continue;
        ZelTrack& receiver = *groups[index].tracks.back();
        if (receiver.kind == ZelTrackKind::midi) {
            mapping.report.addWarning(
                "Sends", {receiver.name},
                fmt::format("{} dropped — a Pro Tools MIDI track takes no audio", counted(receives.size(), "receive")));
            continue;
        }
        if (receiver.kind != ZelTrackKind::routingFolder)
            receiver.commonExtras.edit().input = makeReceiveBus(mapping.buses, receiver);
        for (const RPPAuxRecv& receive : receives) {
            const TrackGroup* sender = elementAt(groups, receive.sourceTrack);
            if (sender) routeReceive(mapping, receive, *sender, receiver);
        }
    }
}

}  // namespace quorvel::rpp::map
