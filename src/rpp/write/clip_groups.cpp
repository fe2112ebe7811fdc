#include "rpp/write/clip_groups.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "model/channel_format.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

std::string_view firstEnding(std::string_view name, std::initializer_list<std::string_view> endings) {
    const auto* found = std::ranges::find_if(endings, [&](std::string_view ending) { return name.ends_with(ending); });
    return found == endings.end() ? std::string_view() : *found;
}

/// An item can pick two neighbouring channels of a file, but no other pair.
bool isScatteredPair(const ClipGroup& group) {
    if (group.members.size() != 2) return false;
    const auto& left = group.members[0]->clip->chanSourceStart;
    const auto& right = group.members[1]->clip->chanSourceStart;
    return left && right && *right != *left && *right != saturatingAdd(*left, 1);
}

/// The parts of a group whose clips play from more than one source, in the order of their first clips; none for a
/// group whose clips all play from one, which stays whole without a copy of its clips.
std::vector<ClipGroup> splitBySource(const ClipGroup& group) {
    // Clips that lie on no particular channel are whole clips, stacked by chance.
    const bool areChannels = group.members.back()->clip->chanTargetLane.has_value();
    const bool byLane = isScatteredPair(group);
    std::vector<ClipGroup> parts;
    std::map<std::tuple<std::string_view, int64_t, int64_t, bool>, size_t> partIndex;
    for (size_t i = 0; i < group.members.size(); ++i) {
        const FadedClip* clip = group.members[i];
        // Channels of one file that start at different places in it are items of their own, as whole clips are.
        const std::tuple key(clip->file(), byLane ? clip->lane() : 0, clip->sourceIn,
                             !areChannels && clip->clip->muted);
        const auto [entry, isNew] = partIndex.emplace(key, partIndex.size());
        if (partIndex.size() == 1) continue;  // one source so far
        // The clips before the first of a second source are all of the first.
        if (parts.empty()) parts.push_back({GroupMembers(std::span(group.members.data(), i))});
        if (isNew) parts.emplace_back();
        parts[entry->second].members.push_back(clip);
    }
    return parts;
}

void splitUnjoinedGroups(TrackEntry& entry) {
    const int64_t channels = channelCount(ownFormat(*entry.track));
    // The parts of each group that is split, by the group's place, so that the new list is made at its full size.
    std::vector<std::pair<size_t, std::vector<ClipGroup>>> splits;
    const std::span<ClipGroup> groups = entry.items();
    size_t itemCount = groups.size();
    size_t unplaced = 0;
    for (size_t place = 0; place < groups.size(); ++place) {
        ClipGroup& group = groups[place];
        if (group.source != ClipGroup::Source::own) continue;
        if (group.members.size() == 1) {
            // A clip on one channel of a stereo track, with none on the other beside it, is heard on its side alone;
            // on one of a wider track it plays in front, as the parts of a split group do.
            if (!group.first().clip->chanTargetLane) continue;
            if (channels == 2) group.pan = group.first().lane() == 0 ? -1 : 1;
            if (channels > 2) ++unplaced;
            continue;
        }
        std::vector<ClipGroup> parts = splitBySource(group);
        const auto isOneLane = [](const ClipGroup& part) { return part.first().lane() == part.members.back()->lane(); };
        if (parts.size() > 1 && !isOneLane(group)) {
            for (ClipGroup& part : parts) {
                if (channels == 2 && isOneLane(part)) part.pan = part.first().lane() == 0 ? -1 : 1;
            }
            if (channels > 2) ++unplaced;
        }
        // A group of one source stays as it is, so that a track whose groups all stay holds no second list.
        if (parts.empty()) continue;
        itemCount += parts.size() - 1;
        splits.emplace_back(place, std::move(parts));
    }
    if (!splits.empty()) {
        std::vector<ClipGroup> items;
        items.reserve(itemCount);
        auto split = splits.begin();
        for (size_t place = 0; place < groups.size(); ++place) {
            if (split != splits.end() && split->first == place) {
                appendAll(items, std::move(split++->second));
            } else {
                items.push_back(std::move(groups[place]));
            }
        }
        entry.setItems(std::move(items));
    }
    if (unplaced > 0) {
        logWarning("'{}': {} could not be merged; their channels are separate items that all play in front",
                   entry.track->name, counted(unplaced, "clip"));
    }
}

}  // namespace

void makeClipGroups(Conversion& conversion) {
    for (TrackEntry& entry : conversion.entries) {
        if (playsMIDI(*entry.track) || hasType(*entry.track, ptTrackType::video)) continue;
        const ChannelGroups groups = groupChannels(entry.clips());
        std::vector<ClipGroup> items;
        items.reserve(groups.size());
        for (size_t group = 0; group < groups.size(); ++group) items.push_back({GroupMembers(groups[group])});
        entry.setItems(std::move(items));
    }
}

void splitUnjoinedGroups(Conversion& conversion) {
    for (TrackEntry& entry : conversion.entries) splitUnjoinedGroups(entry);
}

std::string splitMonoBaseName(std::string_view name) {
    const std::string_view extension = firstEnding(name, {".wav", ".WAV", ".aif", ".AIF", ".aiff", ".AIFF"});
    name.remove_suffix(extension.size());
    // The channels up to 5.1.
    if (const size_t dot = name.rfind('.'); dot != name.npos) {
        if (isOneOf(name.substr(dot + 1), channelNames(channelCount("5.1")))) name.remove_suffix(name.size() - dot);
    }
    return std::string(name).append(extension);
}

}  // namespace quorvel::rpp::write
