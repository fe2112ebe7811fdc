#include "ptx/read/placements.hpp"

#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// The older layout has a second form of placement, known by a position beyond 100 hours at 48 kHz. It opens with
/// its start, and has its region index inside the size field of the block.
namespace alternativeForm {
constexpr int64_t latestPosition = 17'280'000'000;
constexpr Field<uint32_t> start{0};
constexpr Field<uint16_t> regionIndexInHeader{4};
}  // namespace alternativeForm

/// The kinds of the older layout's placements: those of clips, and those that place nothing.
constexpr uint8_t olderClipKinds[] = {1, 2, 3};
constexpr uint8_t olderEmptyKinds[] = {0, 4};

std::optional<Placement> readPlacement(const Block& block) {
    const auto position = readPosition(block, placement::position);
    if (!position) return std::nullopt;
    return Placement{block.read(placement::isGroup) == 1 ? Placement::group : Placement::clip,
                     readOrZero(block, placement::regionIndex), *position, readOrZero(block, placement::muted) != 0,
                     readColor(block, placement::color)};
}

std::optional<Placement> readOlderClip(const Block& block) {
    auto clip = readPlacement(block);
    if (!clip) return std::nullopt;
    const int64_t start = readOrZero(block, alternativeForm::start);
    const bool isInSamples = clip->position.unit != PositionUnit::ticks;
    if (isInSamples && start != 0 && withoutTickOrigin(clip->position.value) > alternativeForm::latestPosition) {
        return Placement{clip->kind, *readField(block.bytes(), alternativeForm::regionIndexInHeader), {start}};
    }
    const uint8_t kind = readOrZero(block, placement::kind);
    if (isOneOf(kind, olderEmptyKinds)) return std::nullopt;
    if (!isOneOf(kind, olderClipKinds)) clip->damagedKind = Placement::DamagedKind{block.offset, kind};
    return clip;
}

}  // namespace

std::vector<Placement> readAudioPlacements(const Block& channel, bool isOlderLayout) {
    std::vector<Placement> placements;
    forEachPlacementList(channel, [&](const Block& list) {
        // The placement is read by its place in the list, as damage to its header is named where it is found.
        const auto block = list.opening();
        if (!block) return;
        const bool isFade = list.read(Field<uint8_t>{list.endOf(*block)}) == 1;
        auto found = isOlderLayout && !isFade ? readOlderClip(*block) : readPlacement(*block);
        if (!found) return;
        if (isFade) found->kind = Placement::fade;
        placements.push_back(*found);
    });
    return placements;
}

std::vector<PlacedRegion> readPlacedRegions(const std::vector<TrackPlaylists>& owners, ContentType wrapper,
                                            const std::vector<PTXRegion>& regions, Allowance& allowance) {
    std::vector<PlacedRegion> clips;
    for (const TrackPlaylists& owner : owners) {
        if (owner.track->kind == TrackKindCode::audio) continue;
        for (const PTXPlaylist& playlist : owner.playlists) {
            for (const Block& item : playlistItems(playlist.channels.front(), wrapper)) {
                const auto block = item.opening();
                const auto found = block ? readPlacement(*block) : std::nullopt;
                const PTXRegion* region = found ? elementAt(regions, found->index) : nullptr;
                if (!region) continue;
                allowance.spend(owner.track->name.size() + playlist.name.size() + region->name.size());
                clips.push_back({*owner.track, owner.clipLabel(playlist), *found, *region});
            }
        }
    }
    return clips;
}

}  // namespace quorvel::ptx::read
