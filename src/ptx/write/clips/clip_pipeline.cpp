#include "ptx/write/clips/clip_pipeline.hpp"

#include <algorithm>

#include "ptx/format/session_layout.hpp"
#include "ptx/write/clips/clip_gain.hpp"
#include "ptx/write/clips/crossfades.hpp"
#include "ptx/write/clips/fade_settings.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/pool/audio_regions.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint32_t highestFadeCounter = 3;

/// A placement with what orders it: clips go by their start, each between the fade at its start and its other fades.
struct UnifiedEntry {
    enum Rank { leadingFade, clip, trailingFade };

    std::pair<int64_t, Rank> order;
    Placement placement;
};
using ChannelEntries = std::vector<UnifiedEntry>;

Placement placedAt(int64_t position, std::optional<int64_t> tickPosition) {
    return {.position = tickPosition.value_or(position),
            .unit = tickPosition ? PositionUnit::ticks : PositionUnit::samples};
}

/// Calls `use` with a placement as the member of a playlist's list, as a part.
template <typename Use>
decltype(auto) withListedPlacement(const Placement& placement, Use use) {
    return withPlacement(placement, [&](const auto& block) {
        return use(blockPart(ContentType::clipPlacementList, 3, block, raw(placement.isFade, 1, 1)));
    });
}

/// A placement as a playlist keeps it until the image has grown by its list: a large session has hundreds of
/// thousands.
struct ListedPlacement {
    int64_t position;
    uint32_t index;
    PositionUnit unit;
    PalettePair color;
    bool muted : 1;
    bool isFade : 1;

    explicit ListedPlacement(const Placement& placement)
        : position(placement.position),
          index(narrow<uint32_t>(placement.index, "region index")),
          unit(placement.unit),
          color(placement.color.value_or(noPaletteColor)),
          muted(placement.muted),
          isFade(placement.isFade) {}

    Placement placement() const {
        return {.index = index, .position = position, .unit = unit, .color = color, .muted = muted, .isFade = isFade};
    }
};
static_assert(sizeof(ListedPlacement) == 16);

/// Sorts the entries as a stable sort would, given the channel's clips and then its fades. These mostly come in order
/// already, so each run is sorted only when it is not, and then the two are merged.
void sortEntries(ChannelEntries& entries, size_t clipCount) {
    const auto byOrder = [](const UnifiedEntry& left, const UnifiedEntry& right) { return left.order < right.order; };
    const auto fades = entries.begin() + static_cast<ptrdiff_t>(clipCount);
    if (!std::is_sorted(entries.begin(), fades, byOrder)) std::stable_sort(entries.begin(), fades, byOrder);
    if (!std::is_sorted(fades, entries.end(), byOrder)) std::stable_sort(fades, entries.end(), byOrder);
    std::inplace_merge(entries.begin(), fades, entries.end(), byOrder);
}

/// The count and the placements of a channel's playlist, from its clips and then its fades. A large session has
/// hundreds of thousands, which are kept as records until the image has grown by them.
WrittenLater placementList(ChannelEntries& entries, size_t clipCount) {
    sortEntries(entries, clipCount);
    size_t size = Stored<uint32_t>::width;
    std::vector<ListedPlacement> placements;
    placements.reserve(entries.size());
    for (const UnifiedEntry& entry : entries) {
        size += withListedPlacement(entry.placement, [](const auto& part) { return partSize(part); });
        placements.emplace_back(entry.placement);
    }
    return {size, [placements = std::move(placements)](Bytes& image, size_t at) {
                const auto count = u32(std::ssize(placements));
                format::writePart(image, at, ByteView(count));
                for (const ListedPlacement& placement : placements) {
                    withListedPlacement(placement.placement(), [&](const auto& part) { writePart(image, at, part); });
                }
            }};
}

void bumpFadeCounter(Bytes& image) {
    const auto holder = findBlock(image, ContentType::editTools);
    const auto count = holder ? holder->read(fadeCounter) : std::nullopt;
    if (count && *count < highestFadeCounter) patch(image, *holder, fadeCounter, *count + 1);
}

Block fadeBlock(ByteView image) {
    const auto fades = findBlock(image, ContentType::fades);
    if (!fades) throw PTXFeatureWriterError("fade settings container not found");
    return *fades;
}

/// Gathers all that the clips add to an image, for a single edit.
class ClipPipeline {
public:
    ClipPipeline(Bytes& image, const PTXSessionSpec& spec)
        : image_(image), tempo_(spec.tempoMap, spec.sampleRate, spec.tickOriginSample), regions_(image) {
        for (const Block& channel :
             requireBlock(image, ContentType::channelPlaylists).items(ContentType::channelPlaylist)) {
            channelsByName_[channel.text(0).value().text].push_back(channel);
        }
    }

    ImageEdits plan(std::vector<PlannedPlaylist>& playlists) && {
        size_t clipChannels = 0;
        for (const PlannedPlaylist& each : playlists) clipChannels += each.clips.size() * each.channelSuffixes.size();
        regions_.reserve(clipChannels);
        for (PlannedPlaylist& playlist : playlists) addPlaylist(playlist);

        const std::string counts =
            fmt::format("clips={} fades={} gains={}", regions_.addedCount(), fades_.count, gains_.count);
        std::move(regions_).addTo(edits_);
        if (fades_.count > 0) {
            appendMembers(edits_, fadeBlock(image_), std::move(fades_));
            bumpFadeCounter(image_);
        }
        appendMembers(edits_, requireBlock(image_, ContentType::clipGain), std::move(gains_));
        logLine("  Unified: {}", counts);
        return std::move(edits_);
    }

private:
    void addPlaylist(PlannedPlaylist& playlist) {
        const std::vector<PlacedFade> fades = layOutFades(playlist, tempo_);
        std::vector<ChannelEntries> channels(playlist.channelSuffixes.size());
        std::vector<size_t> clipCounts(channels.size());
        for (int64_t channel = 0; channel < std::ssize(channels); ++channel) {
            channels[channel].reserve(playlist.clips.size() + fades.size());
            for (const ClipOp& op : collectClipOps(playlist, channel)) {
                addClips(channels[channel], op, playlist, channel);
            }
            clipCounts[channel] = channels[channel].size();
        }
        for (const PlacedFade& fade : fades) addFade(channels, fade);
        const std::vector<Block>& blocks = channelsByName_[playlist.name];
        for (size_t channel = 0; channel < channels.size(); ++channel) {
            const Block& target = blocks.at(channel);
            edits_.spliceLater(target, target.text(0).value().end, listCount.end(),
                               placementList(channels[channel], clipCounts[channel]));
        }
    }

    void addClips(ChannelEntries& entries, const ClipOp& op, const PlannedPlaylist& playlist, int64_t channel) {
        if (!op.source) {
            logWarning("clip '{}' not found in pool", withoutMediaExtension(op.clips.front()->spec.sourceFile));
            return;
        }
        for (const PlannedClip* clip : op.clips) {
            Placement placement = placedAt(clip->extent.start, clip->extent.tickPosition);
            // The region of a file's channel has that channel's name, which a file in REAPER's order gives another
            // channel of the track: such a clip is named after its own.
            const bool isNamedAsPlayed = op.sourceChannel == channel || !playsInREAPEROrder(*clip, playlist);
            placement.index = regionOf(*clip, *op.source, op.sourceChannel,
                                       playlist.channelSuffixes[static_cast<size_t>(channel)], isNamedAsPlayed);
            placement.color = clip->spec.color;
            placement.muted = clip->spec.muted;
            entries.push_back({{clip->extent.start, UnifiedEntry::clip}, placement});
        }
    }

    int64_t regionOf(const PlannedClip& clip, const PooledAudio& source, int64_t sourceChannel,
                     const std::string& suffix, bool isNamedAsPlayed) {
        if (clip.isWholeFile() && isNamedAsPlayed) return source.wholeFileRegions[sourceChannel];
        regionName_.assign(clip.name).append(suffix);
        RegionDerivative region{regionName_, clip.extent.sourceIn, clip.extent.length, clip.extent.start};
        if (clip.spec.gain) region.clipGainIndex = gains_.add(makeClipGainEntry(*clip.spec.gain, clip.name));
        return regions_.addDerivative(region, {source.fileIndex, sourceChannel});
    }

    void addFade(std::vector<ChannelEntries>& channels, const PlacedFade& placed) {
        const PlannedClip& clip = *placed.clip;
        const PTXFadeSpec& fade = *placed.fade;
        if (fade.length < 0) {
            logWarning("a fade of clip '{}' has the negative length {}; left out", clip.name, fade.length);
            return;
        }
        const int64_t position = placed.position;
        std::optional<int64_t> tickPosition = clip.extent.tickPosition;
        if (tickPosition && fade.type != PTXFadeType::in) tickPosition = tempo_.samplesToTicks(position);
        Placement placement = placedAt(position, tickPosition);
        placement.isFade = true;

        settings_.clear();
        appendFadeSettingsEntry(settings_, fade, placed.offset);
        const auto rank = position == clip.extent.start ? UnifiedEntry::leadingFade : UnifiedEntry::trailingFade;
        for (int64_t channel = 0; channel < std::ssize(channels) && reachesChannel(clip.spec, channel); ++channel) {
            placement.index = fades_.add(settings_);
            channels[channel].push_back({{clip.extent.start, rank}, placement});
        }
    }

    Bytes& image_;
    TempoTimeline tempo_;
    std::unordered_map<std::string_view, std::vector<Block>> channelsByName_;
    AudioRegions regions_;
    Members fades_;
    Bytes settings_;          ///< The entry of the fade being added, for each channel that it reaches.
    std::string regionName_;  ///< That of the region being added, which the regions keep a copy of.
    Members gains_;
    ImageEdits edits_;
};

}  // namespace

ImageEdits planUnifiedClips(Bytes& image, const PTXSessionSpec& spec, std::vector<PlannedPlaylist> playlists) {
    if (playlists.empty()) return {};
    return ClipPipeline(image, spec).plan(playlists);
}

}  // namespace quorvel::ptx::write
