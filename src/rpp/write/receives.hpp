#pragma once

#include "rpp/write/track_layout.hpp"

namespace quorvel::rpp::write {

/// What a track hears of another one, by way of a bus.
struct Receive {
    size_t sourceIndex;  ///< The other track's place in the project.
    int64_t sourceChannels;
    bool isMonoBus;
    const ZelSend* send = nullptr;  ///< Null when the bus is the other track's output.
};

using ReceivesByTrack = std::unordered_map<const ZelTrack*, std::vector<Receive>>;

/// The receives for the outputs that no folder carries, followed by those for sends.
/// Adds to `sendsNotHeard` a line for each bus whose sends reach only the first of the tracks that take it, which a
/// run logs and a preflight foresees.
ReceivesByTrack findReceives(const Conversion& conversion, const Routing& routing, const TrackLayout& layout,
                             std::vector<std::string>& sendsNotHeard);

/// An `AUXRECV` line, and the envelopes of its send.
void writeReceive(RPPElement track, const Receive& receive, const Conversion& conversion);

/// The project's `NOTES` on the routing that had to change its form, if any did.
void writeRoutingNotes(RPPElement project, const Conversion& conversion, const Routing& routing,
                       const TrackLayout& layout);

}  // namespace quorvel::rpp::write
