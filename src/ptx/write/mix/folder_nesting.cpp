/*
 * Rewrites the list that tells which tracks lie in which routing folder. Member names become
 * places in the span of tracks, the folders are ordered, and the result replaces the whole payload
 * of the membership block in one planned edit. Places index `tracks` and `Members` alike, so both
 * must keep the same order.
 */
#include "ptx/write/mix/folder_nesting.hpp"

#include <unordered_map>

#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// For each track, the places of its members; only a routing folder has any.
using Members = std::vector<std::vector<size_t>>;

Members resolveMembers(std::span<const TrackStrip> tracks) {
    std::unordered_map<std::string_view, size_t> places;
    // `emplace` keeps the first track of a name, so a later namesake is not found as a member.
    for (size_t i = 0; i < tracks.size(); ++i) places.emplace(tracks[i].track.name, i);
    return mapped(tracks, [&](const TrackStrip& folder) {
        std::vector<size_t> members;
        if (folder.track.type != ZelTrackKind::routingFolder) return members;
        for (const SharedText& name : folder.track.commonExtras->children) {
            if (const size_t* place = findValue(places, name)) members.push_back(*place);
        }
        return members;
    });
}

/// Each folder once, behind the folders inside it. Folders may nest too deeply for recursion, or in a circle.
std::vector<size_t> collectFoldersPostOrder(const Members& members) {
    struct OpenFolder {
        size_t place;
        size_t nextMember = 0;
    };
    std::vector<size_t> order;
    std::vector<OpenFolder> open;
    std::vector<bool> isVisited(members.size());
    const auto visit = [&](size_t place) {
        if (!members[place].empty() && !isVisited[place]) open.push_back({place});
        // Marking a place as it is entered ends circles: if A and B hold each other, A opens B, B
        // finds A visited, and the order is B, A.
        isVisited[place] = true;
    };
    for (size_t root = 0; root < members.size(); ++root) {
        for (visit(root); !open.empty();) {
            auto& [place, nextMember] = open.back();
            if (nextMember < members[place].size()) {
                // The count moves on before `visit` can grow `open`, which may invalidate `place`
                // and `nextMember`; neither is used afterwards.
                visit(members[place][nextMember++]);
            } else {
                order.push_back(place);
                open.pop_back();
            }
        }
    }
    return order;
}

Bytes trackReference(const TrackStrip& track) { return concat(zeros(5), marked(stripIdentifier(track.strip))); }

}  // namespace

void planFolderNesting(ImageEdits& edits, const Block& membership, std::span<const TrackStrip> tracks) {
    const Members members = resolveMembers(tracks);
    const std::vector<size_t> folders = collectFoldersPostOrder(members);
    // Without such folders the block keeps its old list.
    if (folders.empty()) return;
    Bytes list = concat(u32(std::ssize(folders)));
    // For A holding B and C, and B holding D, the list reads 2, B, 1, D, A, 2, B, C.
    for (const size_t folder : folders) {
        appendParts(list, trackReference(tracks[folder]), u32(std::ssize(members[folder])));
        for (const size_t member : members[folder]) append(list, trackReference(tracks[member]));
    }
    edits.splice(membership, 0, membership.payload.size(), std::move(list));
}

}  // namespace quorvel::ptx::write
