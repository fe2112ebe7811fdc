#include "rpp/write/track_layout.hpp"

#include <algorithm>
#include <functional>
#include <span>

#include "support/collections.hpp"

namespace quorvel::rpp::write {
namespace {

constexpr size_t noFolder = SIZE_MAX;

/// The tracks to be written, in session order, and the folder of each by its index among them.
struct Forest {
    /// Its index among them, by its place among the session's tracks; `noFolder` for one that is not written.
    size_t indexOf(const ZelTrack* track) const {
        const std::less<const ZelTrack*> before;
        if (before(track, sessionTracks.data()) || !before(track, sessionTracks.data() + sessionTracks.size())) {
            return noFolder;
        }
        return indexes[static_cast<size_t>(track - sessionTracks.data())];
    }

    std::span<const ZelTrack> sessionTracks;
    std::vector<const TrackEntry*> entries;
    std::vector<size_t> indexes;  ///< By the place of each of the session's tracks.
    std::vector<size_t> folders;
};

bool isWritten(const ZelTrack& track, const TrackDataOptions& toggles, const HardwareOutputs& hardware) {
    if (&track == hardware.mainRoutingFolder) return false;
    if (hasType(track, ptTrackType::aux)) return toggles.mainRoutingAssignments;
    constexpr const char* types[] = {ptTrackType::audio, ptTrackType::midi, ptTrackType::instrument,
                                     ptTrackType::video};
    return isOneOf(track.typeRaw, types) || hardware.hostFeeds.contains(&track);
}

Forest writtenTracks(const Conversion& conversion, const HardwareOutputs& hardware) {
    Forest forest{.sessionTracks = conversion.session.tracks};
    forest.entries.reserve(conversion.entries.size());
    forest.indexes.assign(forest.sessionTracks.size(), noFolder);
    for (const TrackEntry& entry : conversion.entries) {
        if (!isWritten(*entry.track, conversion.toggles, hardware)) continue;
        forest.indexes[static_cast<size_t>(entry.track - forest.sessionTracks.data())] = forest.entries.size();
        forest.entries.push_back(&entry);
    }
    forest.folders.assign(forest.entries.size(), noFolder);
    return forest;
}

// The session's own folders.

/// The children of a track that is not written belong to the nearest folder that is.
void nestBySessionFolders(Forest& forest, const ZelSession& session) {
    std::unordered_map<std::string_view, const ZelTrack*> unclaimed;
    unclaimed.reserve(session.tracks.size());
    for (const ZelTrack& track : session.tracks) unclaimed.emplace(track.name, &track);

    for (size_t folder = 0; folder < forest.entries.size(); ++folder) {
        TrackList pending{forest.entries[folder]->track};
        while (!pending.empty()) {
            const ZelTrack* parent = pending.back();
            pending.pop_back();
            for (const SharedText& name : parent->children) {
                const auto child = unclaimed.extract(name);
                if (!child) continue;
                const size_t index = forest.indexOf(child.mapped());
                if (index == noFolder) pending.push_back(child.mapped());
                if (index != noFolder && index > folder) forest.folders[index] = folder;
            }
        }
    }
}

/// The order stays, so a folder reaches from its own track to its last descendant.
std::vector<PlacedTrack> placeInSessionOrder(const Forest& forest) {
    std::vector<size_t> lastDescendant(forest.entries.size());
    for (size_t track = forest.entries.size(); track-- > 0;) {
        const size_t folder = forest.folders[track];
        if (folder != noFolder)
            lastDescendant[folder] = std::max({lastDescendant[folder], lastDescendant[track], track});
    }
    std::vector<PlacedTrack> placed;
    placed.reserve(forest.entries.size());
    std::vector<size_t> openUntil;
    for (size_t track = 0; track < forest.entries.size(); ++track) {
        while (!openUntil.empty() && openUntil.back() < track) openUntil.pop_back();
        placed.push_back({.entry = forest.entries[track], .depth = std::ssize(openUntil)});
        openUntil.push_back(lastDescendant[track]);
    }
    return placed;
}

// Folders that stand for buses.

TrackList usableReceivers(std::string_view bus, const Routing& routing) {
    TrackList usable;
    for (const ZelTrack* track : routing.receivers(bus)) {
        if (hasType(*track, ptTrackType::aux) || routing.findBus(*track->input)) usable.push_back(track);
    }
    return usable;
}

void nestByOutputs(Forest& forest, TrackLayout& layout, const ZelSession& session, const Routing& routing) {
    std::vector<MultiReceiverBus> buses;
    std::unordered_map<std::string_view, size_t> busIndexes;
    for (const ZelTrack& track : session.tracks) {
        if (!track.output) continue;
        const auto [known, isNew] = busIndexes.emplace(*track.output, buses.size());
        if (isNew) buses.push_back({*track.output, {}, usableReceivers(*track.output, routing)});
        buses[known->second].sourceTracks.push_back(&track);
    }
    for (MultiReceiverBus& bus : buses) {
        if (bus.receiverTracks.size() == 1) {
            for (const ZelTrack* source : bus.sourceTracks) {
                size_t* folder = elementAt(forest.folders, forest.indexOf(source));
                if (folder) *folder = forest.indexOf(bus.receiverTracks.front());
            }
        } else if (!bus.receiverTracks.empty()) {
            layout.multiReceiverSources.insert(bus.sourceTracks.begin(), bus.sourceTracks.end());
            layout.multiReceiverBuses.push_back(std::move(bus));
        }
    }
}

void nestInHosts(Forest& forest, const HardwareOutputs& hardware) {
    for (const auto& [host, feeds] : hardware.hostFeeds) {
        for (const ZelTrack* feed : feeds) {
            if (size_t* folder = elementAt(forest.folders, forest.indexOf(feed))) *folder = forest.indexOf(host);
        }
    }
}

/// A track that plays into no bus of its own goes nowhere through a folder, so it may keep its place in the session's
/// own folder; with its main send off, nothing of it reaches the folder. The nearest folder that is written holds it.
void nestSilentTracksInSessionFolders(Forest& forest, const ZelSession& session) {
    std::unordered_map<std::string_view, const ZelTrack*> parents;
    for (const ZelTrack& track : session.tracks) {
        for (const SharedText& child : track.children) parents.emplace(child, &track);
    }
    for (size_t index = 0; index < forest.entries.size(); ++index) {
        const ZelTrack& track = *forest.entries[index]->track;
        const bool playsOnItsOwn = hasType(track, ptTrackType::audio) || playsMIDI(track);
        if (track.output || !playsOnItsOwn || forest.folders[index] != noFolder) continue;
        const ZelTrack* parent = valueOr(parents, std::string_view(track.name), nullptr);
        // A folder that is not written passes its children to its own; a loop of names ends the search.
        for (size_t steps = 0; parent && forest.indexOf(parent) == noFolder && steps < session.tracks.size(); ++steps) {
            parent = valueOr(parents, std::string_view(parent->name), nullptr);
        }
        if (parent && forest.indexOf(parent) != noFolder && parent != &track) {
            forest.folders[index] = forest.indexOf(parent);
        }
    }
}

/// Takes one track of each routing loop out of its folder, and returns the top-level track above every track.
std::vector<size_t> openLoops(Forest& forest) {
    std::vector<size_t> roots(forest.entries.size(), noFolder);
    std::vector<bool> visited(forest.entries.size());
    for (size_t start = 0; start < roots.size(); ++start) {
        std::vector<size_t> path;
        size_t top = start;
        while (!visited[top]) {
            visited[top] = true;
            path.push_back(top);
            if (forest.folders[top] != noFolder) top = forest.folders[top];
        }
        if (roots[top] == noFolder) {
            forest.folders[top] = noFolder;
            roots[top] = top;
        }
        for (const size_t track : path) roots[track] = roots[top];
    }
    return roots;
}

/// The top-level tracks in session order, but with the receivers of shared buses ahead of the first source.
std::vector<size_t> orderOfRoots(const Forest& forest, const std::vector<size_t>& roots, const TrackLayout& layout) {
    std::vector<bool> receives(roots.size());
    std::vector<bool> feeds(roots.size());
    const auto markRoots = [&](const TrackList& tracks, std::vector<bool>& marks) {
        for (const ZelTrack* track : tracks) {
            if (const size_t* root = elementAt(roots, forest.indexOf(track))) marks[*root] = true;
        }
    };
    for (const MultiReceiverBus& bus : layout.multiReceiverBuses) {
        markRoots(bus.receiverTracks, receives);
        markRoots(bus.sourceTracks, feeds);
    }

    std::vector<size_t> order;
    std::vector<size_t> receivers;
    for (size_t track = 0; track < roots.size(); ++track) {
        if (roots[track] == track) (receives[track] ? receivers : order).push_back(track);
    }
    const auto firstSource = std::ranges::find_if(order, [&](size_t root) { return feeds[root]; });
    order.insert(firstSource, receivers.begin(), receivers.end());
    return order;
}

std::vector<PlacedTrack> collectFolderOrder(const Forest& forest, const std::vector<size_t>& rootOrder) {
    std::vector<std::vector<size_t>> children(forest.entries.size());
    for (size_t track = 0; track < children.size(); ++track) {
        if (forest.folders[track] != noFolder) children[forest.folders[track]].push_back(track);
    }
    std::vector<PlacedTrack> placed;
    placed.reserve(forest.entries.size());
    std::vector<int64_t> depths(children.size());
    std::vector<size_t> pending(rootOrder.rbegin(), rootOrder.rend());
    while (!pending.empty()) {
        const size_t track = pending.back();
        const size_t folder = forest.folders[track];
        pending.pop_back();
        pending.insert(pending.end(), children[track].rbegin(), children[track].rend());
        if (folder != noFolder) depths[track] = depths[folder] + 1;
        placed.push_back(
            {forest.entries[track], folder == noFolder ? nullptr : forest.entries[folder]->track, depths[track]});
    }
    return placed;
}

}  // namespace

TrackLayout layOutTracks(const Conversion& conversion, const Routing& routing, const HardwareOutputs& hardware) {
    const ZelSession& session = conversion.session;
    Forest forest = writtenTracks(conversion, hardware);
    TrackLayout layout;
    layout.isDirect = session.hasRoutingData && conversion.toggles.mainRoutingAssignments &&
                      conversion.composer.options.routingMode == RoutingMode::direct;
    if (layout.isDirect) {
        nestByOutputs(forest, layout, session, routing);
        nestInHosts(forest, hardware);
        if (session.hasRoutingData && conversion.toggles.routingFolderNesting) {
            nestSilentTracksInSessionFolders(forest, session);
        }
        const std::vector<size_t> roots = openLoops(forest);
        layout.tracks = collectFolderOrder(forest, orderOfRoots(forest, roots, layout));
    } else {
        if (session.hasRoutingData && conversion.toggles.routingFolderNesting) nestBySessionFolders(forest, session);
        layout.tracks = placeInSessionOrder(forest);
    }

    int64_t nextDepth = 0;
    for (auto track = layout.tracks.rbegin(); track != layout.tracks.rend(); ++track) {
        track->depthChange = nextDepth - track->depth;
        nextDepth = track->depth;
    }
    return layout;
}

}  // namespace quorvel::rpp::write
