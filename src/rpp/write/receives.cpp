#include "rpp/write/receives.hpp"

#include <map>
#include <set>

#include "rpp/write/channel_codes.hpp"
#include "rpp/write/envelopes.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

Receive receiveOverBus(size_t sourceIndex, std::string_view bus, const Routing& routing) {
    const std::string_view format = routing.formatByName(bus).value_or("stereo");
    return {sourceIndex, sendChannelCode(format), format == "mono"};
}

void addSharedBuses(ReceivesByTrack& receives, const Routing& routing, const TrackLayout& layout,
                    const std::map<const ZelTrack*, size_t>& indexes) {
    for (const MultiReceiverBus& bus : layout.multiReceiverBuses) {
        for (const ZelTrack* source : bus.sourceTracks) {
            const size_t* index = findValue(indexes, source);
            if (!index) continue;
            const Receive receive = receiveOverBus(*index, bus.busName, routing);
            for (const ZelTrack* receiver : bus.receiverTracks) receives[receiver].push_back(receive);
        }
    }
}

void addOutput(ReceivesByTrack& receives, const Routing& routing, const ZelTrack& source, size_t index) {
    if (!source.output) return;
    Receive receive = receiveOverBus(index, *source.output, routing);
    receive.sourceChannels = routing.outputChannelCode(source);
    for (const ZelTrack* receiver : routing.receivers(*source.output)) {
        if (receiver != &source) receives[receiver].push_back(receive);
    }
}

void addSends(ReceivesByTrack& receives, const Routing& routing, const ZelTrack& source, size_t index) {
    for (const ZelSend& send : source.extras->sends) {
        const auto receivers = routing.receivers(send.bus);
        if (receivers.empty()) continue;
        receives[receivers.front()].emplace_back(receiveOverBus(index, send.bus, routing)).send = &send;
    }
}

/// A receive has one pan, so two lanes that move together become their mean.
EnvelopePoints sendPan(const ZelSend& send) {
    EnvelopePoints points = envelopePoints(send.pan, &PanPoint::pan);
    if (send.panR && send.panR->size() == points.size()) {
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].value = (points[i].value + static_cast<double>((*send.panR)[i].pan)) / 2;
        }
    }
    return points;
}

std::string nameList(const TrackList& tracks) {
    return joined(mapped(tracks, [](const ZelTrack* track) { return track->name; }), ", ");
}

std::vector<std::string> subPathNotes(const ZelSession& session, const Routing& routing) {
    std::map<std::string_view, std::vector<std::string_view>> subPathsByParent;
    for (const ZelBus& bus : session.buses) {
        if (const ZelBus* parent = routing.parentOf(bus)) subPathsByParent[parent->name].push_back(bus.name);
    }
    std::vector<std::string> notes;
    for (const auto& [parent, names] : subPathsByParent) {
        // Every session has these two.
        if (parent == "CR" && std::set(names.begin(), names.end()) == std::set<std::string_view>{"CR.L", "CR.R"})
            continue;
        notes.push_back(fmt::format(
            "Bus \"{}\": {} sub-path(s) detected ({}). Reaper has no sub-path concept; routing was simplified to the "
            "parent bus.",
            parent, names.size(), joined(names, ", ")));
    }
    return notes;
}

}  // namespace

ReceivesByTrack findReceives(const Conversion& conversion, const Routing& routing, const TrackLayout& layout) {
    // The tracks lie in one list, so this map runs in session order.
    std::map<const ZelTrack*, size_t> indexes;
    for (const PlacedTrack& placed : layout.tracks) indexes.emplace(placed.entry->track, indexes.size());

    ReceivesByTrack receives;
    addSharedBuses(receives, routing, layout, indexes);
    if (conversion.toggles.mainRoutingAssignments && !layout.isDirect) {
        for (const auto& [track, index] : indexes) addOutput(receives, routing, *track, index);
    }
    if (conversion.toggles.sendRoutingAssignments) {
        for (const auto& [track, index] : indexes) addSends(receives, routing, *track, index);
    }
    return receives;
}

void writeReceive(RPPElement track, const Receive& receive, const Conversion& conversion) {
    const ZelSend atUnity;
    const ZelSend& send = receive.send ? *receive.send : atUnity;
    const TrackDataOptions& toggles = conversion.toggles;
    const VolumePoint* level = toggles.sendVolumeAutomation ? onlyPoint(send.volume) : nullptr;
    const EnvelopePoints pan = toggles.sendPanAutomation ? sendPan(send) : EnvelopePoints();
    const bool followsMute = send.active && toggles.sendMuteAutomation;
    const bool muted = !send.active || (followsMute && send.muted && !isAutomated(send.mute));

    track.add("AUXRECV", receive.sourceIndex, int{send.preFader ? preFader : postFader},
              level ? linearGain(level->dB) : 1, pan.size() == 1 ? pan.front().value / 100 : 0, muted, 0, 0,
              receive.sourceChannels, receive.isMonoBus ? monoChannelFlag : 0, -1, 0, -1);
    if (toggles.sendVolumeAutomation && isAutomated(send.volume)) {
        writeVolumeEnvelope(track.addChild("AUXVOLENV"), envelopePoints(send.volume, &VolumePoint::dB), 0, conversion);
    }
    if (followsMute && isAutomated(send.mute)) {
        writeMuteEnvelope(track.addChild("AUXMUTEENV"), send.mute, std::nullopt, conversion);
    }
    if (pan.size() >= 2) writePanEnvelope(track.addChild("AUXPANENV"), pan, PointStyle::linearInFull, conversion);
}

void writeRoutingNotes(RPPElement project, const Conversion& conversion, const Routing& routing,
                       const TrackLayout& layout) {
    if (!conversion.toggles.mainRoutingAssignments) return;
    std::vector<std::string> notes = mapped(layout.multiReceiverBuses, [](const MultiReceiverBus& bus) {
        return fmt::format("Bus \"{}\": {} receive from {} via Send/Receive (multi-receiver bus)", bus.busName,
                           nameList(bus.receiverTracks), nameList(bus.sourceTracks));
    });
    appendAll(notes, subPathNotes(conversion.session, routing));
    if (notes.empty()) return;

    const RPPElement chunk = project.addChild("NOTES", 0, 2);
    for (const std::string& note : notes) chunk.addRawLine("|" + note);
}

}  // namespace quorvel::rpp::write
