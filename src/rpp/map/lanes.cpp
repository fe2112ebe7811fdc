#include "rpp/map/lanes.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "rpp/map/clips.hpp"
#include "rpp/map/fades.hpp"
#include "rpp/map/track_format.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

constexpr int64_t mostLanes = 32;
constexpr double overlapTolerance = 1e-9;  ///< Seconds.

struct LanePlan {
    enum Mode {
        plain,           ///< Every item plays, wherever it lies.
        activeLaneOnly,  ///< The items of other lanes are dropped.
        lanes,           ///< Other lanes become playlists.
        takes,           ///< The active takes are lane 0, and any other take k goes to a playlist as lane k + 1.
    };

    Mode mode = plain;
    int64_t activeLane = 0;
    std::vector<std::string> names;

    bool makesPlaylists() const { return mode == lanes || mode == takes; }

    std::string nameOf(int64_t lane) const {
        const std::string* name = elementAt(names, lane);
        return name ? *name : fmt::format("Lane {}", lane);
    }
};

bool hasAudioTakes(const RPPItem& item) { return item.takeCount() > 1 && !item.isMIDI; }

LanePlan planFixedLanes(const RPPTrack& source, const SharedText& trackName, bool playlistsFromLanes) {
    LanePlan plan{.mode = playlistsFromLanes ? LanePlan::lanes : LanePlan::activeLaneOnly, .names = source.laneNames};
    const auto namesake = std::ranges::find(plan.names, source.name);
    plan.activeLane =
        firstSoloedLane(source).value_or(namesake == plan.names.end() ? 0 : namesake - plan.names.begin());

    const std::string prefix = trackName + ".";
    for (int64_t lane = 0; lane < std::ssize(plan.names); ++lane) {
        std::string& name = plan.names[lane];
        if (lane != plan.activeLane && !name.empty() && !name.starts_with(prefix)) name.insert(0, prefix);
    }
    return plan;
}

bool playsFixedLanes(const RPPTrack& source) {
    return source.freeMode == freeModes::fixedLanes && source.laneNames.size() > 1;
}

LanePlan planLanes(const RPPTrack& source, const SharedText& trackName, const TrackDataOptions& options) {
    if (playsFixedLanes(source)) return planFixedLanes(source, trackName, options.playlistsFromLanes);
    if (!makesTakePlaylists(source, options)) return {};
    LanePlan plan{.mode = LanePlan::takes, .names = {source.name.str()}};
    for (const RPPItem& item : source.items) {
        while (plan.names.size() <= item.takeCount()) plan.names.push_back(fmt::format("Take {}", plan.names.size()));
    }
    return plan;
}

/// A list made of a first name and the same run of names twice counts that run once.
size_t effectiveLaneCount(const std::vector<std::string>& names) {
    if (names.size() < 3 || names.size() % 2 == 0) return names.size();
    const auto repeat = names.begin() + (std::ssize(names) + 1) / 2;
    return std::equal(names.begin() + 1, repeat, repeat) ? (names.size() + 1) / 2 : names.size();
}

/// The spans in seconds that the clips of one lane cover, for telling in logarithmic time whether another overlaps
/// one of them. Two spans overlap where each starts before the other ends, by more than `overlapTolerance`.
class LaneSpans {
public:
    bool overlaps(double start, double end) const {
        // Of the spans that start early enough, the one that ends last is the one to ask.
        const auto later = latestEnds_.lower_bound(end - overlapTolerance);
        return later != latestEnds_.begin() && start < std::prev(later)->second;
    }

    void add(double start, double end) {
        const double lastEnd = end - overlapTolerance;
        // A span that never overlaps another cannot make the lane busy.
        if (std::isnan(start) || std::isnan(lastEnd)) return;
        // Only a span that ends later than every span that starts no later than it is kept: the ends grow with
        // the starts, and the last span to start before a point is the one that ends last among them.
        auto next = latestEnds_.upper_bound(start);
        if (next != latestEnds_.begin() && std::prev(next)->second >= lastEnd) return;
        next = latestEnds_.lower_bound(start);
        while (next != latestEnds_.end() && next->second <= lastEnd) next = latestEnds_.erase(next);
        latestEnds_.emplace_hint(next, start, lastEnd);
    }

private:
    std::map<double, double> latestEnds_;  ///< The end less the tolerance, by start.
};

/// Sorts the clips of one REAPER track by format and lane.
class ItemPlacer {
public:
    ItemPlacer(Mapping& mapping, const RPPTrack& source, const SharedText& name, std::vector<ZelTrack>& splits)
        : mapping_(mapping),
          source_(source),
          name_(name),
          splits_(splits),
          plan_(planLanes(source, name, mapping.options)),
          keepsLayersApart_(keepsLayersApart(source, mapping.options)),
          otherLanes_(splits.size()),
          layers_(splits.size()) {}

    void placeAll() {
        // Nearly every clip of a track that is not split by format plays.
        if (splits_.size() == 1) splits_.front().clips.reserve(source_.items.size());
        for (const RPPItem& item : source_.items) {
            if (item.file.empty() && !item.isMIDI && !hasAudioTakes(item)) {
                reportSkippedItem(mapping_, name_, item,
                                  "Item dropped — it plays no media file (an empty, text or generated item), which a "
                                  "Pro Tools clip cannot hold");
            } else if (plan_.mode == LanePlan::takes && hasAudioTakes(item)) {
                placeTakes(item);
            } else {
                // Only fixed lanes are alternatives; freely positioned items all play, but one that overlaps
                // another may have to leave the playlist that plays (`layerFor`).
                place(item, source_.freeMode == freeModes::fixedLanes ? item.lane : plan_.activeLane);
            }
        }
        if (droppedCount_ > 0) reportDroppedLanes();
        if (plan_.mode == LanePlan::lanes || plan_.mode == LanePlan::activeLaneOnly) reportOtherSoloedLanes();
        // Only a track that has nothing on its active lane plays another lane instead; a track split by format
        // whose active clips went to its other tracks leaves its alternatives on playlists.
        const bool playsOtherLane =
            plan_.mode == LanePlan::lanes &&
            std::ranges::all_of(splits_, [](const ZelTrack& split) { return split.clips.empty(); });
        for (size_t split = 0; split < splits_.size(); ++split) {
            finish(splits_[split], otherLanes_[split], playsOtherLane);
        }
        if (plan_.mode == LanePlan::lanes) addEmptyPlaylists();
    }

private:
    using ClipsByLane = std::map<int64_t, std::vector<ZelNestedClip>>;

    void placeTakes(const RPPItem& item) {
        const int64_t active = std::clamp<int64_t>(item.activeTakeIndex, 0, std::ssize(item.takes) - 1);
        RPPItem single = item;
        single.takes.clear();
        for (int64_t index = 0; index < std::ssize(item.takes); ++index) {
            // What the project keeps only for the take that plays is not another take's; the rest each take has.
            static_cast<RPPActiveTake&>(single) =
                index == active ? static_cast<const RPPActiveTake&>(item) : RPPActiveTake{item.takes[index]};
            static_cast<RPPTake&>(single) = item.takes[index];
            if (single.name.empty()) single.name = item.name;
            if (single.isMIDI) {
                reportSkippedItem(mapping_, name_, single,
                                  "MIDI take dropped — the takes of an audio item become playlists of audio, which "
                                  "hold no MIDI; explode the takes to tracks of their own in Reaper before convert");
                continue;
            }
            place(single, index == active ? 0 : index + 1);
        }
    }

    void place(const RPPItem& item, int64_t lane) {
        if (item.file.empty() || item.isMIDI) return;
        lanesWithMedia_.insert(lane);
        const size_t split = splitFor(item);
        if (keepsLayersApart_) lane = layerFor(split, item, lane);
        const bool plays = lane == plan_.activeLane || plan_.mode == LanePlan::plain;
        if (!plays && !plan_.makesPlaylists()) {
            ++droppedCount_;
            return;
        }
        if (auto clip = makeClip(mapping_, item, name_, splits_[split])) {
            (plays ? splits_[split].clips : otherLanes_[split][lane]).push_back(std::move(*clip));
        }
    }

    /// The lane itself when the item overlaps nothing there, else the first lane past those of the takes where it
    /// overlaps nothing: one playlist cannot hold two clips at once.
    int64_t layerFor(size_t split, const RPPItem& item, int64_t lane) {
        const double start = item.position;
        const double end = item.position + item.length;
        std::map<int64_t, LaneSpans>& layers = layers_[split];
        if (layers[lane].overlaps(start, end)) {
            lane = std::ssize(plan_.names);
            while (layers[lane].overlaps(start, end)) ++lane;
        }
        layers[lane].add(start, end);
        return lane;
    }

    size_t splitFor(const RPPItem& item) {
        const auto channels = mapping_.sources.effectiveChannelCount(item);
        if (!channels) return 0;
        const auto found = std::ranges::find(splits_, InternedText(channelFormatName(*channels)), &ZelTrack::format);
        return found == splits_.end() ? 0 : found - splits_.begin();
    }

    void reportDroppedLanes() {
        mapping_.report.addInfo("Playlists off", {name_},
                                fmt::format("{} on alternate lanes dropped (Lanes → Playlists disabled in the "
                                            "filter — only the active lane converts)",
                                            counted(droppedCount_, "clip")));
    }

    /// Every lane whose bit is set plays in REAPER, where a Pro Tools track plays one playlist: the soloed lanes
    /// past the first that hold media are named.
    void reportOtherSoloedLanes() {
        std::vector<std::string> others;
        const int64_t count = std::max<int64_t>(laneCount(source_, source_.laneNames.size()), 1);
        for (int64_t lane = 0; lane < count; ++lane) {
            const bool soloed = (source_.laneSolo >> lane & 1U) != 0;
            if (soloed && lane != plan_.activeLane && lanesWithMedia_.contains(lane)) {
                others.push_back(fmt::format("'{}'", plan_.nameOf(lane)));
            }
        }
        // A track with nothing on its active lane plays another lane in its place (`finish`).
        if (others.empty() || !lanesWithMedia_.contains(plan_.activeLane)) return;
        const bool one = others.size() == 1;
        const std::string active = plan_.nameOf(plan_.activeLane);
        const bool kept = plan_.mode == LanePlan::lanes;
        mapping_.report.addWarning(
            "Soloed lanes", {name_},
            fmt::format("{} {} {} soloed beside '{}', so {} in Reaper too — a Pro Tools track plays one playlist, "
                        "so only '{}' plays and {}; comp the lanes into one in Reaper before convert",
                        one ? "Lane" : "Lanes", joined(others, ", "), one ? "is" : "are", active,
                        one ? "it plays" : "they play", active,
                        one ? (kept ? "it is kept as a playlist" : "it is dropped")
                            : (kept ? "they are kept as playlists" : "they are dropped")));
    }

    /// A track without clips on its active lane plays the first lane that has some, when `playsOtherLane`.
    void finish(ZelTrack& track, ClipsByLane& otherLanes, bool playsOtherLane) const {
        track.clips = reconcilingCrossfades(std::move(track.clips), mapping_, name_);
        if (plan_.makesPlaylists()) track.extras.edit().activePlaylistIndex = plan_.activeLane;
        for (auto& [lane, clips] : otherLanes) {
            if (track.clips.empty() && playsOtherLane) {
                track.clips = reconcilingCrossfades(std::move(clips), mapping_, name_);
            } else {
                track.extras.edit().playlists.push_back(
                    {plan_.nameOf(lane), reconcilingCrossfades(std::move(clips), mapping_, name_)});
            }
        }
    }

    void addEmptyPlaylists() {
        const int64_t count = laneCount(source_, effectiveLaneCount(source_.laneNames));
        for (int64_t lane = 0; lane < count; ++lane) {
            const auto holdsClips = [&](const ClipsByLane& lanes) { return lanes.contains(lane); };
            if (lane == plan_.activeLane || std::ranges::any_of(otherLanes_, holdsClips)) continue;
            splits_.front().extras.edit().playlists.push_back({plan_.nameOf(lane)});
        }
    }

    Mapping& mapping_;
    const RPPTrack& source_;
    const SharedText& name_;
    std::vector<ZelTrack>& splits_;
    LanePlan plan_;
    bool keepsLayersApart_;
    std::vector<ClipsByLane> otherLanes_;               ///< For each of `splits_`.
    std::vector<std::map<int64_t, LaneSpans>> layers_;  ///< For each of `splits_`, by lane.
    std::set<int64_t> lanesWithMedia_;
    int64_t droppedCount_ = 0;
};

}  // namespace

bool makesTakePlaylists(const RPPTrack& source, const TrackDataOptions& options) {
    return !playsFixedLanes(source) && options.playlistsFromTakes && std::ranges::any_of(source.items, hasAudioTakes);
}

bool keepsLayersApart(const RPPTrack& track, const TrackDataOptions& options) {
    return track.freeMode == freeModes::freePositioning && makesTakePlaylists(track, options);
}

int64_t laneCount(const RPPTrack& track, size_t fallback) {
    return std::clamp<int64_t>(track.itemLaneCount.value_or(fallback), 0, mostLanes);
}

std::optional<int64_t> firstSoloedLane(const RPPTrack& track) {
    const int64_t lane = std::countr_zero(track.laneSolo);
    return lane < std::max<int64_t>(laneCount(track, track.laneNames.size()), 1) ? std::optional(lane) : std::nullopt;
}

void placeItems(Mapping& mapping, const RPPTrack& source, const SharedText& name, std::vector<ZelTrack>& splits) {
    ItemPlacer(mapping, source, name, splits).placeAll();
}

}  // namespace quorvel::rpp::map
