/*
 * Indexes a session's buses by name and id once, in the constructor, and answers later queries
 * from those maps. Track inputs and whole-bus outputs are folded from sub-path to parent, so both
 * ends of a connection meet under one name. The maps hold views of names and pointers into the
 * session, which must outlive this object and keep its buses and tracks in place. Without routing
 * data the maps stay empty.
 */
#include "rpp/write/routing.hpp"

#include <algorithm>

#include "model/channel_format.hpp"
#include "rpp/write/channel_codes.hpp"
#include "rpp/write/conversion.hpp"
#include "support/collections.hpp"

namespace quorvel::rpp::write {
namespace {

/// The buses that a name like "A.B.C" may be a channel of: "A", then "A.B".
std::vector<std::string_view> dottedPrefixes(std::string_view name) {
    const size_t firstDot = name.find('.');
    if (firstDot == std::string_view::npos) return {};
    // With a single dot both entries are the same: "A.B" gives "A" twice, which only repeats a
    // lookup.
    return {name.substr(0, firstDot), name.substr(0, name.rfind('.'))};
}

}  // namespace

Routing::Routing(const ZelSession& session) : hasRoutingData_(session.hasRoutingData) {
    if (!hasRoutingData_) return;
    for (const ZelBus& bus : session.buses) {
        busByName_.emplace(bus.name, &bus);
        if (bus.id) busById_.emplace(*bus.id, &bus);
        formatByName_[bus.name] = bus.format;
    }
    // Needs the buses' formats in place first, since a track's name takes on the format already
    // recorded for its input.
    for (const ZelTrack& track : session.tracks) {
        if (const auto format = track.commonExtras->input ? formatByName(*track.commonExtras->input) : std::nullopt) {
            formatByName_[track.name] = *format;
        }
    }
    findReceivers(session);
}

void Routing::findReceivers(const ZelSession& session) {
    for (const ZelTrack& track : session.tracks) {
        if (!track.commonExtras->input) continue;
        // If "A.L" is a sub-path of "A", a track that takes "A.L" is filed under "A".
        const std::string_view bus = wholeBus(*track.commonExtras->input);
        if (!isPhysicalOutput(bus)) busReceivers_[bus].push_back(&track);
    }
    // Must follow the whole first pass, which leaves sub-paths without entries of their own. A
    // list inherited here can pass on to a bus later in the loop.
    for (const ZelBus& bus : session.buses) {
        if (receivers(bus.name).empty()) busReceivers_[bus.name] = inheritedReceivers(bus);
    }
}

TrackList Routing::inheritedReceivers(const ZelBus& bus) const {
    std::vector<std::string_view> wholes = dottedPrefixes(bus.name);
    if (const ZelBus* parent = parentOf(bus)) wholes.insert(wholes.begin(), parent->name);
    for (const std::string_view whole : wholes) {
        const auto tracks = receivers(whole);
        // The first pass also files tracks under inputs that no bus is listed for, so a name with
        // receivers may still be no bus.
        if (findBus(whole) && !tracks.empty()) return {tracks.begin(), tracks.end()};
    }
    return {};
}

const ZelBus* Routing::findBus(std::string_view name) const { return valueOr(busByName_, name); }

const ZelBus* Routing::parentOf(const ZelBus& bus) const {
    return bus.parentBusId ? valueOr(busById_, *bus.parentBusId) : nullptr;
}

std::string_view Routing::wholeBus(std::string_view name) const {
    const ZelBus* bus = findBus(name);
    // Climbs one level only; an unlisted name, or a parent id that matches no bus, leaves the name
    // as it is.
    const ZelBus* parent = bus ? parentOf(*bus) : nullptr;
    return parent ? parent->name : name;
}

std::optional<std::string_view> Routing::outputBus(const ZelTrack& track) const {
    if (!hasRoutingData_ || !track.commonExtras->output) return std::nullopt;
    return wholeBus(*track.commonExtras->output);
}

std::optional<std::string_view> Routing::outputFormat(const ZelTrack& track) const {
    const auto bus = outputBus(track);
    return bus ? formatByName(*bus) : std::nullopt;
}

const ZelBus* Routing::outputSubPath(const ZelTrack& track) const {
    const ZelBus* bus = track.commonExtras->output ? findBus(*track.commonExtras->output) : nullptr;
    // A parent id is enough here, even if no bus has it, so callers that need the parent look it
    // up themselves.
    return bus && bus->parentBusId ? bus : nullptr;
}

int64_t Routing::outputChannelOffset(const ZelTrack& track) const {
    const ZelBus* subPath = outputSubPath(track);
    const ZelBus* parent = subPath ? parentOf(*subPath) : nullptr;
    if (!parent) return 0;
    const auto channels =
        pickAtPositions(positionsInList(subPath->deviceSlots, parent->deviceSlots), reaperChannelOrder(parent->format));
    // REAPER's channel order may differ from the slot order, so the lowest channel need not come
    // first: channels 4 and 2 give 2.
    return channels.empty() ? 0 : std::ranges::min(channels);
}

std::optional<std::string_view> Routing::formatByName(std::string_view name) const {
    const auto* format = findValue(formatByName_, name);
    return format ? std::optional(*format) : std::nullopt;
}

std::string_view Routing::trackFormat(const ZelTrack& track) const {
    return hasType(track, ptTrackType::aux) ? formatByName(track.name).value_or(ownFormat(track)) : ownFormat(track);
}

int64_t Routing::outputChannelCode(const ZelTrack& track) const {
    if (const auto output = outputBus(track)) {
        if (const ZelBus* bus = findBus(*output)) return sendChannelCode(bus->format);
        // For an unlisted "A.B.C", "A" is tried before "A.B"; if neither is listed, the track's
        // own width decides.
        for (const std::string_view prefix : dottedPrefixes(*output)) {
            if (const ZelBus* bus = findBus(prefix)) return sendChannelCode(bus->format);
        }
    }
    return sendChannelCode(trackFormat(track));
}

bool Routing::isPhysicalOutput(std::string_view name) const {
    const ZelBus* bus = findBus(name);
    return bus && bus->isPhysicalOutput;
}

std::span<const ZelTrack* const> Routing::receivers(std::string_view bus) const {
    const TrackList* tracks = findValue(busReceivers_, bus);
    return tracks ? *tracks : std::span<const ZelTrack* const>();
}

}  // namespace quorvel::rpp::write
