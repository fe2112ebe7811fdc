/*
 * Chooses one channel format for a track whose items may differ in width, and splits the track
 * where its clips need several. A surround panner's input count comes first, then the first item
 * with a file, then the receives or the declared channel count. The chosen format is settled
 * before the width warning and the splits, as both use it. A track with a panner is not split.
 */
#include "rpp/map/track_format.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <set>

#include "model/channel_format.hpp"
#include "rpp/map/lanes.hpp"
#include "rpp/map/split_mono_pairs.hpp"
#include "rpp/map/surround_state.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// Also fixes the size of the format table, which is indexed by the channel count.
constexpr int64_t mostChannels = 16;
// The width of "7.1.2"; anything above it is reported.
constexpr int64_t mostSupportedChannels = 10;

std::optional<std::string> receiveFormat(const RPPTrack& track) {
    if (track.receives.empty()) return std::nullopt;
    const int64_t channels = receiveChannelCount(track.receives.front());
    const auto agrees = [&](const RPPAuxRecv& receive) { return receiveChannelCount(receive) == channels; };
    // Receives of different widths suggest no common format, so the declared one is used instead.
    if (channels > mostChannels || !std::ranges::all_of(track.receives, agrees)) return std::nullopt;
    return channelFormatName(channels);
}

/// The format that NCHAN and PANMODE suggest.
std::string declaredFormat(const RPPTrack& track) {
    const bool isNarrow = track.channelCount >= 0 && track.channelCount <= 2;
    // With 0 to 2 channels, balance and stereo pan give mono and any other mode stereo. With 3,
    // the pan mode is heeded only when the track opens no folder; a mode not named here then gives
    // "3.0".
    if (isNarrow || (track.channelCount <= 3 && track.folderState != folderStates::opens)) {
        if (track.panMode == panModes::balance || track.panMode == panModes::stereoPan) return "mono";
        if (isNarrow || track.panMode == panModes::dualPan) return "stereo";
    }
    return channelFormatName(track.channelCount < 0 ? mostChannels : track.channelCount);
}

std::optional<int64_t> firstMediaItemChannelCount(SourceFiles& sources, const RPPTrack& track) {
    // Items without a file have no width to offer and are passed over.
    const auto first = std::ranges::find_if(track.items, [](const RPPItem& item) { return !item.file.empty(); });
    if (first == track.items.end()) return std::nullopt;
    const auto channels = sources.effectiveChannelCount(*first);
    // The two sides of a split-mono recording play as one clip of both channels, which a mono track would not hold.
    if (channels == 1 && playsOneSideOfAPair(track, *first)) return 2;
    return channels;
}

/// The formats of the clips that the track's items give: of the takes that play, and of the others where they go to
/// playlists.
std::set<std::string> clipFormats(SourceFiles& sources, const RPPTrack& track, const TrackDataOptions& options) {
    // The set holds each format once and in sorted order, which also fixes the order of the
    // splits.
    std::set<std::string> formats;
    const auto add = [&](const RPPTake& take) {
        if (const auto channels = sources.effectiveChannelCount(take)) formats.insert(channelFormatName(*channels));
    };
    // Without playlists only the take that plays becomes a clip, so a hidden take of another width
    // must not cause a split.
    const bool placesTakes = makesTakePlaylists(track, options);
    for (const RPPItem& item : track.items) {
        add(item);
        if (placesTakes && item.takeCount() > 1) std::ranges::for_each(item.takes, add);
    }
    return formats;
}

void warnWhenTooWide(Mapping& mapping, const RPPTrack& track, const SharedText& name,
                     std::optional<int64_t> pannerInputs, const std::string& keptFormat) {
    int64_t channels = 0;
    for (const RPPItem& item : track.items) {
        channels = std::max(channels, mapping.sources.effectiveChannelCount(item).value_or(0));
    }
    // An empty count compares as less, so this holds only for a panner with more than 10 inputs.
    // With 12 inputs over stereo items the warning says 12 channels, kept as "7.1.4".
    if (pannerInputs > mostSupportedChannels) channels = *pannerInputs;
    // The declared count matters only when neither a panner nor an item tells the width.
    if (!pannerInputs && channels == 0) channels = track.channelCount;
    if (channels <= mostSupportedChannels) return;
    mapping.report.addWarning(reportCategories::wideTrack, {name},
                              fmt::format("Track has {} channels — converter currently supports max 7.1.2. The "
                                          "track is kept as {} ({} channels).",
                                          channels, keptFormat, channelCount(keptFormat)));
}

void splitByFormat(Mapping& mapping, const RPPTrack& track, const SharedText& name, TrackLayout& layout) {
    const std::set<std::string> formats = clipFormats(mapping.sources, track, mapping.options);
    // With one format or none, the single split that `planLayout` has set stays.
    if (formats.size() < 2) return;
    // Returns before any name is claimed, so the folder remains one track.
    if (track.folderState == folderStates::opens) {
        return mapping.report.addWarning(
            reportCategories::mixedFormatFolder, {name},
            fmt::format("Folder track contains clips of {} formats — split skipped (folder semantics). Track uses {}; "
                        "extra channels truncated.",
                        formats.size(), layout.format));
    }
    // Replaces the entry for the track itself, so each track now carries a claimed name. Mono and
    // stereo clips on "Gtr" ask for "Gtr_mono" and "Gtr_stereo".
    layout.splits.clear();
    for (const std::string& format : formats) {
        layout.splits.push_back({format, mapping.namesInTurn().claim(fmt::format("{}_{}", name, format))});
    }
    mapping.report.addInfo(reportCategories::mixedFormatTrack, {name},
                           fmt::format("Track has clips in {0} formats ({1}) — splitting into {0} PT tracks ('{2}' …).",
                                       formats.size(), joined(formats, ", "), *layout.splits.front().name));
}

}  // namespace

int64_t receiveChannelCount(const RPPAuxRecv& receive) {
    // Below 1024 the width bits are all zero, and the receive feeds a pair.
    if (receive.destChannels < 1024) return 2;
    // The shift binds before the mask: 4096 >> 10 is 4 channels. A larger value whose width bits
    // are zero counts as one channel.
    return std::max<int64_t>(receive.destChannels >> 10 & 1023, 1);
}

// A width without a layout of its own takes the next larger one: 7 gives "7.1", 9 gives "7.1.2",
// 11 gives "7.1.4".
std::string channelFormatName(int64_t channels) {
    constexpr const char* formats[mostChannels + 1] = {"stereo", "mono",  "stereo", "3.0",   "4.0",   "5.0",
                                                       "5.1",    "7.1",   "7.1",    "7.1.2", "7.1.2", "7.1.4",
                                                       "7.1.4",  "9.1.4", "9.1.4",  "9.1.6", "9.1.6"};
    return formats[std::clamp<int64_t>(channels, 0, mostChannels)];
}

TrackLayout planLayout(Mapping& mapping, const RPPTrack& track, const SharedText& name) {
    const auto pannerInputs = surroundPanInputCount(track);
    TrackLayout layout{.hasPannerInputs = pannerInputs.has_value()};
    if (pannerInputs) {
        layout.format = layout.formatWithoutItems = channelFormatName(*pannerInputs);
    } else {
        layout.formatWithoutItems = receiveFormat(track).value_or(declaredFormat(track));
        // Receives count only for a track without items. One with items starts from its declared
        // format, which stays when no item's width can be read.
        layout.format = track.items.empty() ? layout.formatWithoutItems : declaredFormat(track);
        if (const auto channels = firstMediaItemChannelCount(mapping.sources, track)) {
            layout.format = channelFormatName(*channels);
        }
    }
    warnWhenTooWide(mapping, track, name, pannerInputs, layout.format);
    layout.splits = {{layout.format, std::nullopt}};
    // The panner's inputs fix the format, so clips of other widths do not split the track.
    if (!pannerInputs) splitByFormat(mapping, track, name, layout);
    return layout;
}

}  // namespace quorvel::rpp::map
