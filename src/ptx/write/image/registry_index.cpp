#include "ptx/write/image/registry_index.hpp"

#include <algorithm>
#include <span>

#include "ptx/format/codes.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using PTXRegistry::Entry;
using Path = std::vector<PTXRegistry::PathElement>;
using enum ContentType;

constexpr ContentType type(uint16_t code) { return ContentType{code}; }

/// The lists whose members the registry names one by one.
constexpr ContentType indexedLists[] = {volumeList,       playlistList,     channelPlaylists, videoPlaylistList,
                                        midiTimelines,    type(0x2424),     type(0x2426),     trackList,
                                        trackListFilters, channelStripList, playlistsEnd,     playlistListEnd};

/// The deeper blocks that have an entry of their own, each from the top level down. Unused places are zero.
constexpr ContentType deepPaths[][6] = {
    {playlistList, playlistListEnd},
    {type(0x1040), type(0x1041), type(0x1042)},
    {channelPlaylists, playlistsEnd},
    {editWindow, windowState, type(0x2501)},
    {editWindow, windowState, trackRows, type(0x2581), editTools},
    {editWindow, windowState, trackRows, type(0x2581), type(0x2066)},
    {midiEventList, midiEventListFilter},
    {type(0x207B), type(0x4530)},
    {groupPlaylists, channelPlaylists},
    {groupPlaylists, channelPlaylists, playlistsEnd},
    {type(0x242E), midiTimelines},
    {type(0x2430), videoPlaylistList},
    {windowLayout, windowConfiguration, windowState, type(0x2501)},
    {windowLayout, windowConfiguration, windowState, trackRows, type(0x2581), editTools},
    {windowLayout, windowConfiguration, windowState, trackRows, type(0x2581), type(0x2066)},
};

uint32_t offsetOf(const Block& block) { return narrow<uint32_t>(block.offset, "size of the session"); }

bool isList(ContentType type) { return isOneOf(type, indexedLists); }

/// The path to a top-level block, or through its member number `index`.
Path pathTo(const Block& block, size_t index = 0) {
    return {{block.type, PTXRegistry::noParent, isList(block.type), narrow<uint32_t>(index, "number of tracks")}};
}

Path extended(Path path, const Block& parent, ContentType child) {
    path.push_back({child, offsetOf(parent), isList(child)});
    return path;
}

/// An entry that names a block and then each of `members`.
Entry listEntry(Path path, const Block& block, std::span<const Block> members = {}) {
    Entry entry{std::move(path), {{offsetOf(block)}}};
    for (const Block& member : members) entry.items.push_back({offsetOf(member)});
    return entry;
}

/// Adds the entry for the blocks that `route` leads to from `block`, if there are any. Where it leads through several
/// parents, the path names the last.
void addDeepEntry(std::vector<Entry>& entries, const Block& block, std::span<const ContentType> route) {
    Path path = pathTo(block);
    std::vector<Block> found{block};
    for (const ContentType type : route) {
        if (type == ContentType{}) break;
        path = extended(std::move(path), found.back(), type);
        for (const Block& parent : std::exchange(found, {})) {
            appendAll(found, (isList(parent.type) ? parent.items(type) : parent.children(type)).all());
        }
        if (found.empty()) return;
    }
    entries.push_back({std::move(path), {mapped(found, offsetOf)}});
}

/// The track entries that stand back to back from `entry` on.
std::vector<Block> entryRun(const Block& list, std::optional<Block> entry) {
    std::vector<Block> run;
    for (; entry && entry->type == trackEntry; entry = list.childAt(list.endOf(*entry))) run.push_back(*entry);
    return run;
}

void addFilterEntries(std::vector<Entry>& entries, const Path& listPath, const Block& list) {
    if (const auto filters = list.child(trackListFilters)) {
        Path path = extended(listPath, list, trackListFilters);
        const auto members = filters->items().all();
        entries.push_back(listEntry(path, *filters, members));
        for (const Block& member : members) {
            ++path.back().index;
            entries.push_back(listEntry(extended(path, *filters, member.type), member));
        }
    }
    if (const auto block = list.child(type(0x2716))) {
        entries.push_back(listEntry(extended(listPath, list, block->type), *block));
    }
}

/// The track list holds its entries twice. The second run counts as its members; the first is recorded in one item.
/// Pro Tools knows a track by its place in the list, counted from 1 with video tracks first, as it knows a strip.
void addTrackListEntries(std::vector<Entry>& entries, const Block& list) {
    const auto first = entryRun(list, list.child(trackEntry));
    const auto second =
        entryRun(list, first.empty() ? std::nullopt : list.childAt(list.endOf(first.back()) + listCount.end()));

    entries.push_back(listEntry(pathTo(list), list, second));
    if (!first.empty()) {
        entries.push_back({extended(pathTo(list), list, trackEntry), {mapped(first, offsetOf)}});
        entries.back().path.front().isList = false;
    }
    for (size_t i = 0; i < second.size(); ++i) {
        entries.push_back(listEntry(extended(pathTo(list, i + 1), list, trackEntry), second[i]));
    }
    addFilterEntries(entries, pathTo(list, second.size()), list);
}

/// The slots of a strip stand in its body, or in an instrument strip, which has none, directly in the strip.
void addStripEntries(std::vector<Entry>& entries, const Block& list) {
    const auto strips = list.items().all();
    entries.push_back(listEntry(pathTo(list), list, strips));
    for (size_t i = 0; i < strips.size(); ++i) {
        const Block& strip = strips[i];
        Path path = extended(pathTo(list, i + 1), list, strip.type);
        std::optional<Block> holder = strip;
        if (const auto body = strip.childAt(0); body && body->type == stripBody) {
            path = extended(std::move(path), strip, stripBody);
            holder = body;
        } else if (strip.type != instrumentStrip) {
            continue;  // A video or MIDI strip has no slots, and so no entry.
        }
        if (const auto slots = holder->child(insertSlots)) {
            entries.push_back(listEntry(extended(std::move(path), *holder, insertSlots), *slots));
        }
    }
}

void addEntries(std::vector<Entry>& entries, const Block& block) {
    if (block.type == trackList) return addTrackListEntries(entries, block);
    if (block.type == channelStripList) return addStripEntries(entries, block);

    auto members = isList(block.type) ? block.items().all() : std::vector<Block>{};
    std::erase_if(members, [](const Block& member) { return isList(member.type); });
    entries.push_back(listEntry(pathTo(block), block, members));
    for (const auto& path : deepPaths) {
        if (path[0] == block.type) addDeepEntry(entries, block, std::span(path).subspan(1));
    }
}

ContentType topLevelType(const Entry& entry) { return entry.path.front().type; }

}  // namespace

void appendRegistry(Bytes& image, std::vector<Entry> kept) {
    std::vector<Entry> added;
    for (const Block& block : topLevelBlocks(image)) {
        if (!std::ranges::binary_search(kept, block.type, {}, topLevelType)) addEntries(added, block);
    }
    appendAll(kept, std::move(added));
    std::ranges::stable_sort(kept, {}, topLevelType);
    PTXRegistry::appendEntries(image, kept);
}

}  // namespace quorvel::ptx::write
