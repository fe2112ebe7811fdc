#include "rpp/write/track_layout.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <ranges>
#include <span>

#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::write {
namespace {

/// A place among the tracks to be written, or among the session's. A layout holds a few for each track, so they are
/// half as wide as an index; `writtenTracks` sees that every place fits, and every depth.
using Place = uint32_t;
constexpr Place noFolder = UINT32_MAX;

/// The tracks to be written, in session order, and the folder of each by its place among them.
struct Forest {
    /// Its place among them; `noFolder` for one that is not written.
    Place placeOf(const ZelTrack* track) const {
        // The entries follow the session's tracks, in the order of their addresses.
        const auto found = std::ranges::lower_bound(written, track, std::less<const ZelTrack*>(),
                                                    [&](Place entry) { return entries[entry].track; });
        if (found == written.end() || entries[*found].track != track) return noFolder;
        return static_cast<Place>(found - written.begin());
    }

    const TrackEntry& entry(Place place) const { return entries[written[place]]; }
    const ZelTrack& track(Place place) const { return *entry(place).track; }
    Place size() const { return static_cast<Place>(written.size()); }

    std::span<const TrackEntry> entries;
    std::vector<Place> written;  ///< The entries that are written, by their places among all.
    std::vector<Place> folders;
};

bool isWritten(const ZelTrack& track, const TrackDataOptions& toggles, const HardwareOutputs& hardware) {
    if (&track == hardware.mainRoutingFolder) return false;
    if (hasType(track, ptTrackType::aux)) return toggles.mainRoutingAssignments;
    constexpr const char* types[] = {ptTrackType::audio, ptTrackType::midi, ptTrackType::instrument,
                                     ptTrackType::video};
    return isOneOf(track.typeRaw, types) || hardware.hostFeeds.contains(&track);
}

Forest writtenTracks(const Conversion& conversion, const HardwareOutputs& hardware) {
    narrow<int32_t>(conversion.session.tracks.size(), "track count");
    Forest forest{.entries = conversion.entries};
    forest.written.reserve(conversion.entries.size());
    for (Place place = 0; place < forest.entries.size(); ++place) {
        if (isWritten(*forest.entries[place].track, conversion.toggles, hardware)) forest.written.push_back(place);
    }
    forest.written.shrink_to_fit();
    forest.folders.assign(forest.written.size(), noFolder);
    return forest;
}

/// The session's tracks by name, so that a name's track is found without a map of names: the first of each name,
/// as a map that takes the first would keep it.
class TracksByName {
public:
    explicit TracksByName(std::span<const ZelTrack> tracks) : tracks_(tracks), positions_(tracks.size()) {
        std::iota(positions_.begin(), positions_.end(), Place{0});
        std::ranges::stable_sort(positions_, {},
                                 [&](Place position) { return std::string_view(tracks_[position].name); });
    }

    /// The position of the first of the session's tracks that has the name, if one has.
    std::optional<Place> find(std::string_view name) const {
        const auto found = std::ranges::lower_bound(
            positions_, name, {}, [&](Place position) { return std::string_view(tracks_[position].name); });
        if (found == positions_.end() || std::string_view(tracks_[*found].name) != name) return std::nullopt;
        return *found;
    }

private:
    std::span<const ZelTrack> tracks_;
    std::vector<Place> positions_;
};

/// Whether any of the tracks holds others, which the session's own folders are.
bool holdsFolders(std::span<const ZelTrack> tracks) {
    return std::ranges::any_of(tracks, [](const ZelTrack& track) { return !track.commonExtras->children.empty(); });
}

// The session's own folders.

/// The children of a track that is not written belong to the nearest folder that is.
void nestBySessionFolders(Forest& forest, const ZelSession& session) {
    if (!holdsFolders(session.tracks)) return;
    const TracksByName byName(session.tracks);
    // A name's track is claimed by the first folder that names it.
    std::vector<bool> claimed(session.tracks.size());
    for (Place folder = 0; folder < forest.size(); ++folder) {
        TrackList pending{&forest.track(folder)};
        while (!pending.empty()) {
            const ZelTrack* parent = pending.back();
            pending.pop_back();
            for (const SharedText& name : parent->commonExtras->children) {
                const auto position = byName.find(name);
                if (!position || claimed[*position]) continue;
                claimed[*position] = true;
                const ZelTrack* child = &session.tracks[*position];
                const Place place = forest.placeOf(child);
                if (place == noFolder) pending.push_back(child);
                if (place != noFolder && place > folder) forest.folders[place] = folder;
            }
        }
    }
}

/// The order stays, so a folder reaches from its own track to its last descendant.
std::vector<PlacedTrack> placeInSessionOrder(const Forest& forest) {
    std::vector<Place> lastDescendant(forest.size());
    for (Place track = forest.size(); track-- > 0;) {
        const Place folder = forest.folders[track];
        if (folder != noFolder)
            lastDescendant[folder] = std::max({lastDescendant[folder], lastDescendant[track], track});
    }
    std::vector<PlacedTrack> placed;
    placed.reserve(forest.size());
    std::vector<Place> openUntil;
    for (Place track = 0; track < forest.size(); ++track) {
        while (!openUntil.empty() && openUntil.back() < track) openUntil.pop_back();
        placed.push_back({.entry = &forest.entry(track), .depth = static_cast<int32_t>(openUntil.size())});
        openUntil.push_back(lastDescendant[track]);
    }
    return placed;
}

// Folders that stand for buses.

TrackList usableReceivers(std::string_view bus, const Routing& routing) {
    TrackList usable;
    for (const ZelTrack* track : routing.receivers(bus)) {
        if (hasType(*track, ptTrackType::aux) || routing.findBus(*track->commonExtras->input)) usable.push_back(track);
    }
    return usable;
}

void nestByOutputs(Forest& forest, TrackLayout& layout, const ZelSession& session, const Routing& routing) {
    std::vector<MultiReceiverBus> buses;
    std::unordered_map<std::string_view, size_t> busIndexes;
    for (const ZelTrack& track : session.tracks) {
        if (!track.commonExtras->output) continue;
        const auto [known, isNew] = busIndexes.emplace(*track.commonExtras->output, buses.size());
        if (isNew)
            buses.push_back({*track.commonExtras->output, {}, usableReceivers(*track.commonExtras->output, routing)});
        buses[known->second].sourceTracks.push_back(&track);
    }
    for (MultiReceiverBus& bus : buses) {
        if (bus.receiverTracks.size() == 1) {
            for (const ZelTrack* source : bus.sourceTracks) {
                Place* folder = elementAt(forest.folders, forest.placeOf(source));
                if (folder) *folder = forest.placeOf(bus.receiverTracks.front());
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
            if (Place* folder = elementAt(forest.folders, forest.placeOf(feed))) *folder = forest.placeOf(host);
        }
    }
}

/// A track that plays into no bus of its own goes nowhere through a folder, so it may keep its place in the session's
/// own folder; with its main send off, nothing of it reaches the folder. The nearest folder that is written holds it.
void nestSilentTracksInSessionFolders(Forest& forest, const ZelSession& session) {
    if (!holdsFolders(session.tracks)) return;
    const TracksByName byName(session.tracks);
    // By the position of the first track of each name, the first track that holds that name.
    std::vector<Place> parents(session.tracks.size(), noFolder);
    for (Place position = 0; position < session.tracks.size(); ++position) {
        for (const SharedText& child : session.tracks[position].commonExtras->children) {
            const auto named = byName.find(child);
            if (named && parents[*named] == noFolder) parents[*named] = position;
        }
    }
    const auto parentOf = [&](const ZelTrack& track) -> const ZelTrack* {
        const Place parent = parents[*byName.find(track.name)];
        return parent == noFolder ? nullptr : &session.tracks[parent];
    };
    for (Place index = 0; index < forest.size(); ++index) {
        const ZelTrack& track = forest.track(index);
        const bool playsOnItsOwn = hasType(track, ptTrackType::audio) || playsMIDI(track);
        if (track.commonExtras->output || !playsOnItsOwn || forest.folders[index] != noFolder) continue;
        const ZelTrack* parent = parentOf(track);
        // A folder that is not written passes its children to its own; a loop of names ends the search.
        for (size_t steps = 0; parent && forest.placeOf(parent) == noFolder && steps < session.tracks.size(); ++steps) {
            parent = parentOf(*parent);
        }
        if (parent && forest.placeOf(parent) != noFolder && parent != &track) {
            forest.folders[index] = forest.placeOf(parent);
        }
    }
}

/// Takes one track of each routing loop out of its folder, and returns the top-level track above every track.
std::vector<Place> openLoops(Forest& forest) {
    std::vector<Place> roots(forest.size(), noFolder);
    std::vector<bool> visited(forest.size());
    std::vector<Place> path;
    for (Place start = 0; start < roots.size(); ++start) {
        path.clear();
        Place top = start;
        while (!visited[top]) {
            visited[top] = true;
            path.push_back(top);
            if (forest.folders[top] != noFolder) top = forest.folders[top];
        }
        if (roots[top] == noFolder) {
            forest.folders[top] = noFolder;
            roots[top] = top;
        }
        for (const Place track : path) roots[track] = roots[top];
    }
    return roots;
}

/// The top-level tracks in session order, but with the receivers of shared buses ahead of the first source.
std::vector<Place> orderOfRoots(const Forest& forest, const std::vector<Place>& roots, const TrackLayout& layout) {
    std::vector<bool> receives(roots.size());
    std::vector<bool> feeds(roots.size());
    const auto markRoots = [&](const TrackList& tracks, std::vector<bool>& marks) {
        for (const ZelTrack* track : tracks) {
            if (const Place* root = elementAt(roots, forest.placeOf(track))) marks[*root] = true;
        }
    };
    for (const MultiReceiverBus& bus : layout.multiReceiverBuses) {
        markRoots(bus.receiverTracks, receives);
        markRoots(bus.sourceTracks, feeds);
    }

    std::vector<Place> order;
    std::vector<Place> receivers;
    for (Place track = 0; track < roots.size(); ++track) {
        if (roots[track] == track) (receives[track] ? receivers : order).push_back(track);
    }
    const auto firstSource = std::ranges::find_if(order, [&](Place root) { return feeds[root]; });
    order.insert(firstSource, receivers.begin(), receivers.end());
    return order;
}

/// The tracks in each folder, in session order: those of one folder follow each other in one list. Where no track is
/// in a folder it holds nothing.
class FolderContents {
public:
    explicit FolderContents(const Forest& forest) {
        if (std::ranges::count(forest.folders, noFolder) == std::ssize(forest.folders)) return;
        ends_.resize(forest.size());
        for (const Place folder : forest.folders) {
            if (folder != noFolder) ++ends_[folder];
        }
        Place end = 0;
        for (Place& count : ends_) count = end += count;
        tracks_.resize(end);
        // Filled from the last track back, so each folder's tracks keep their order.
        for (Place track = forest.size(); track-- > 0;) {
            if (const Place folder = forest.folders[track]; folder != noFolder) tracks_[--ends_[folder]] = track;
        }
        // Each folder's count has become where its tracks start, which is where those of the one before end.
        if (!ends_.empty()) {
            std::rotate(ends_.begin(), ends_.begin() + 1, ends_.end());
            ends_.back() = end;
        }
    }

    std::span<const Place> of(Place folder) const {
        if (ends_.empty()) return {};
        const Place start = folder == 0 ? 0 : ends_[folder - 1];
        return std::span(tracks_).subspan(start, ends_[folder] - start);
    }

private:
    std::vector<Place> ends_;    ///< Where the tracks of each folder end in `tracks_`.
    std::vector<Place> tracks_;  ///< The tracks that are in a folder.
};

std::vector<PlacedTrack> collectFolderOrder(Forest& forest, const std::vector<Place>& rootOrder) {
    const FolderContents contents(forest);
    release(forest.folders);
    std::vector<PlacedTrack> placed;
    placed.reserve(forest.size());
    // Each top-level track is followed by all that it holds, every folder by its own tracks in their order.
    std::vector<std::pair<Place, int32_t>> pending;
    for (const Place root : rootOrder) {
        pending.emplace_back(root, 0);
        while (!pending.empty()) {
            const auto [track, depth] = pending.back();
            pending.pop_back();
            const std::span<const Place> inside = contents.of(track);
            for (auto held = inside.rbegin(); held != inside.rend(); ++held) pending.emplace_back(*held, depth + 1);
            placed.push_back({.entry = &forest.entry(track), .depth = depth});
        }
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
        std::vector<Place> order;
        {
            // Each stage gives back what it needs no more before the next one grows.
            const std::vector<Place> roots = openLoops(forest);
            order = orderOfRoots(forest, roots, layout);
        }
        layout.tracks = collectFolderOrder(forest, order);
    } else {
        if (session.hasRoutingData && conversion.toggles.routingFolderNesting) nestBySessionFolders(forest, session);
        layout.tracks = placeInSessionOrder(forest);
    }

    int32_t nextDepth = 0;
    for (auto track = layout.tracks.rbegin(); track != layout.tracks.rend(); ++track) {
        track->depthChange = nextDepth - track->depth;
        nextDepth = track->depth;
    }
    return layout;
}

}  // namespace quorvel::rpp::write
