/*
 * Works out which tracks of the project receive audio from which others, and writes the result as
 * REAPER receives. The session routes by bus name, while a REAPER receive sits on the receiving
 * track and names its source by index. findReceives therefore gathers receives by receiving track
 * from shared buses, track outputs and sends, and writeReceive later turns each into an AUXRECV
 * line with its envelopes. The indexes are places in the layout, so the tracks must be written in
 * that same order. What receives cannot express ends up in warnings or in the project's notes.
 */
#include "rpp/write/receives.hpp"

#include <map>
#include <set>

#include "rpp/write/channel_codes.hpp"
#include "rpp/write/envelopes.hpp"
#include "rpp/write/hardware_outputs.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

// A bus whose format is not known counts as stereo. The channel code made here is that of the bus;
// addOutput replaces it with the code of the track's output.
Receive receiveOverBus(size_t sourceIndex, std::string_view bus, const Routing& routing) {
    const std::string_view format = routing.formatByName(bus).value_or("stereo");
    return {sourceIndex, sendChannelCode(format), format == "mono"};
}

constexpr uint32_t notPlaced = UINT32_MAX;

/// The place in the project of each of the session's tracks, by its place in the session; `notPlaced` for one that
/// the project leaves out. The layout sees that every place fits.
class ProjectPlaces {
public:
    // A track's place in the session is found by pointer distance, so each entry of the layout
    // must point into this very span and not at a copy of a track. The constructor starts with all
    // tracks unplaced and fills in those that the layout holds.
    ProjectPlaces(std::span<const ZelTrack> tracks, const TrackLayout& layout)
        : tracks_(tracks), places_(tracks.size(), notPlaced) {
        for (uint32_t place = 0; place < layout.tracks.size(); ++place) {
            places_[static_cast<size_t>(layout.tracks[place].entry->track - tracks.data())] = place;
        }
    }

    // The track must be an element of the session's own list, as the index is again its distance
    // from the first one.
    uint32_t of(const ZelTrack& track) const { return places_[static_cast<size_t>(&track - tracks_.data())]; }

    /// Calls `take` with each placed track and its place, in session order.
    template <typename Take>
    void forEach(Take take) const {
        for (size_t position = 0; position < places_.size(); ++position) {
            if (places_[position] != notPlaced) take(tracks_[position], places_[position]);
        }
    }

private:
    // Only a view, so the session's tracks must outlive this object and stay where they are.
    std::span<const ZelTrack> tracks_;
    std::vector<uint32_t> places_;
};

// Pairs each placed source of a bus with each of its receivers: two sources and three receivers
// make six receives. This step depends on no toggle.
void addSharedBuses(ReceivesByTrack& receives, const Routing& routing, const TrackLayout& layout,
                    const ProjectPlaces& places) {
    for (const MultiReceiverBus& bus : layout.multiReceiverBuses) {
        for (const ZelTrack* source : bus.sourceTracks) {
            const uint32_t place = places.of(*source);
            // Without a place in the project there is no index that a receive could name.
            if (place == notPlaced) continue;
            const Receive receive = receiveOverBus(place, bus.busName, routing);
            for (const ZelTrack* receiver : bus.receiverTracks) receives[receiver].push_back(receive);
        }
    }
}

void addOutput(ReceivesByTrack& receives, const Routing& routing, const ZelTrack& source, size_t index) {
    if (!source.commonExtras->output) return;
    Receive receive = receiveOverBus(index, *source.commonExtras->output, routing);
    receive.sourceChannels = routing.outputChannelCode(source);
    for (const ZelTrack* receiver : routing.receivers(*source.commonExtras->output)) {
        // A track that takes the bus it plays to would otherwise receive from itself.
        if (receiver != &source) receives[receiver].push_back(receive);
    }
}

/// A send plays into the first track but its own that takes its bus. The session plays it into each of them, so the
/// others are named, once for each bus that sends reach.
void addSends(ReceivesByTrack& receives, const Routing& routing, const ZelTrack& source, size_t index,
              std::set<std::string_view>& busesNamed, std::vector<std::string>& notHeard) {
    for (const ZelSend& send : source.extras->sends) {
        std::vector<const ZelTrack*> receivers;
        std::ranges::copy_if(routing.receivers(send.bus), std::back_inserter(receivers),
                             [&](const ZelTrack* receiver) { return receiver != &source; });
        if (receivers.empty()) continue;
        // The receive keeps a pointer to the send, from which writeReceive takes level, pan and
        // mute, so the session must outlive the receives.
        receives[receivers.front()].emplace_back(receiveOverBus(index, send.bus, routing)).send = &send;
        // The order of the two tests matters: a bus is marked as named only when a receiver is in
        // fact left out. If A and B take a bus, a send from A reaches just B and marks nothing; a
        // later one from C plays into A and names B, and further sends to that bus add no text.
        if (receivers.size() == 1 || !busesNamed.insert(send.bus).second) continue;
        notHeard.push_back(
            fmt::format("Bus '{}': the sends to it play only into '{}' in the REAPER project, not into '{}', which the "
                        "session plays them into as well",
                        send.bus, receivers.front()->name,
                        joined(mapped(std::span(receivers).subspan(1),
                                      [](const ZelTrack* track) { return std::string_view(track->name); }),
                               "', '")));
    }
}

/// A receive has one pan, so two lanes that move together become their mean.
EnvelopePoints sendPan(const ZelSend& send) {
    EnvelopePoints points = envelopePoints(send.pan, &PanPoint::pan);
    // Points are paired by index and keep the times of the first lane: -100 and 40 become -30. If
    // the lanes differ in their number of points, the first stands alone.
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
    // The map orders the notes by the parent's name, while the sub-paths under each parent keep
    // the session's order.
    std::map<std::string_view, std::vector<std::string_view>> subPathsByParent;
    for (const ZelBus& bus : session.buses) {
        if (const ZelBus* parent = routing.parentOf(bus)) subPathsByParent[parent->name].push_back(bus.name);
    }
    std::vector<std::string> notes;
    for (const auto& [parent, names] : subPathsByParent) {
        // Every session has these two.
        if (parent == "CR" && std::set(names.begin(), names.end()) == std::set<std::string_view>{"CR.L", "CR.R"})
            continue;
        // The CR bus is passed over only when its sub-paths are exactly the usual two; with a
        // third one, all three are listed.
        notes.push_back(fmt::format(
            "Bus \"{}\": {} sub-path(s) detected ({}). Reaper has no sub-path concept; routing was simplified to the "
            "parent bus.",
            parent, names.size(), joined(names, ", ")));
    }
    return notes;
}

}  // namespace

// The order of the steps is the order of the receives on each track: shared buses, then outputs,
// then sends. Texts about sends that some receivers miss are appended to sendsNotHeard.
ReceivesByTrack findReceives(const Conversion& conversion, const Routing& routing, const TrackLayout& layout,
                             std::vector<std::string>& sendsNotHeard) {
    const ProjectPlaces places(conversion.session.tracks, layout);
    ReceivesByTrack receives;
    addSharedBuses(receives, routing, layout, places);
    // Outputs make receives only where the layout is not direct; shared buses and sends do not
    // depend on that.
    if (conversion.toggles.mainRoutingAssignments && !layout.isDirect) {
        places.forEach([&](const ZelTrack& track, size_t place) { addOutput(receives, routing, track, place); });
    }
    if (conversion.toggles.sendRoutingAssignments) {
        // Kept across all tracks, so that a bus is named once for the whole project and not once
        // for each sending track.
        std::set<std::string_view> busesNamed;
        places.forEach([&](const ZelTrack& track, size_t place) {
            addSends(receives, routing, track, place, busesNamed, sendsNotHeard);
        });
    }
    return receives;
}

void writeReceive(RPPElement track, const Receive& receive, const Conversion& conversion) {
    // Stands in for the send of a receive that comes from an output or a shared bus, so that both
    // kinds run through the same code with default values.
    const ZelSend atUnity;
    const ZelSend& send = receive.send ? *receive.send : atUnity;
    const TrackDataOptions& toggles = conversion.toggles;
    const VolumePoint* level = toggles.sendVolumeAutomation ? onlyPoint(send.volume) : nullptr;
    const EnvelopePoints pan = toggles.sendPanAutomation ? sendPan(send) : EnvelopePoints();
    const bool followsMute = send.active && toggles.sendMuteAutomation;
    // An inactive send is written as muted whatever the toggles say, and it gets no mute envelope
    // that could open it again. For an active send with automated mute the flag stays off and the
    // envelope decides.
    const bool muted = !send.active || (followsMute && send.muted && !isAutomated(send.mute));

    // Level and pan go into this line only where they are constant. A single pan point is scaled
    // from percent, so -30 becomes -0.3; with two or more points the line holds 0 and the pan
    // envelope carries the movement.
    track.add("AUXRECV", receive.sourceIndex, int{modeOf(send)}, level ? linearGain(level->dB) : 1,
              pan.size() == 1 ? pan.front().value / 100 : 0, muted, 0, 0, receive.sourceChannels,
              receive.isMonoBus ? monoChannelFlag : 0, -1, 0, -1);
    // The envelope chunks do not say which receive they belong to, so they have to follow their
    // own AUXRECV line before the next one is written.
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
    // Shared buses did become receives, and their notes only record that; the sub-path notes after
    // them tell what was simplified.
    std::vector<std::string> notes = mapped(layout.multiReceiverBuses, [](const MultiReceiverBus& bus) {
        return fmt::format("Bus \"{}\": {} receive from {} via Send/Receive (multi-receiver bus)", bus.busName,
                           nameList(bus.receiverTracks), nameList(bus.sourceTracks));
    });
    appendAll(notes, subPathNotes(conversion.session, routing));
    // Leaves the project without an empty notes chunk.
    if (notes.empty()) return;

    const RPPElement chunk = project.addChild("NOTES", 0, 2);
    // In a REAPER project each line of notes text starts with a bar, which sets it apart from the
    // chunk's own syntax.
    for (const std::string& note : notes) chunk.addRawLine("|" + note);
}

}  // namespace quorvel::rpp::write
