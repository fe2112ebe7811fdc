#include "model/track_builder.hpp"

#include <algorithm>

#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"

namespace quorvel {
namespace {

/// How far outside a crossfade the edge of a clip may lie, in samples, and still belong to it.
constexpr int64_t crossfadeWindow = 2000;

/// The clips or fades that pay for a thread beside the caller's.
constexpr size_t recordsToAThread = 4096;

/// Where a clip or a fade ends.
template <typename Record>
int64_t endOf(const Record& record) {
    return record.end.value_or(saturatingAdd(record.start, record.duration.value_or(0)));
}

/// The fades of one playlist, for finding those of a clip in logarithmic time.
class FadeIndex {
public:
    void add(const PTFade& fade, size_t index) {
        if (fade.direction == fadeDirection::in) fadeIns_.emplace(fade.start, index);
        if (fade.direction == fadeDirection::out) fadeOuts_.emplace(fade.start, index);
        if (fade.direction == fadeDirection::crossfade) crossfades_.push_back({fade.start, endOf(fade), index});
    }

    /// To be called behind the last `add`.
    void finish() {
        std::ranges::sort(crossfades_, {}, &Crossfade::start);
        int64_t latestEnd = INT64_MIN;
        for (Crossfade& crossfade : crossfades_) crossfade.latestEnd = latestEnd = std::max(latestEnd, crossfade.end);
    }

    /// The indexes of the fades at the edges of a clip, ascending, in place of those that `found` held.
    void fadesForClip(int64_t start, int64_t end, std::vector<size_t>& found) const {
        found.clear();
        for (auto [at, last] = fadeIns_.equal_range(start); at != last; ++at) found.push_back(at->second);
        for (auto [at, last] = fadeOuts_.equal_range(end); at != last; ++at) found.push_back(at->second);
        appendCrossfades(found, saturatingSubtract(end, crossfadeWindow), end);
        appendCrossfades(found, start, saturatingAdd(start, crossfadeWindow));
        std::ranges::sort(found);
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }

private:
    struct Crossfade {
        int64_t start;
        int64_t end;
        size_t index;
        int64_t latestEnd = 0;  ///< Of this crossfade and all that start before it.
    };

    /// Appends the crossfades that touch the range.
    void appendCrossfades(std::vector<size_t>& found, int64_t from, int64_t to) const {
        auto at = std::ranges::lower_bound(crossfades_, from, {}, &Crossfade::latestEnd);
        for (; at != crossfades_.end() && at->start <= to; ++at) {
            if (at->end >= from) found.push_back(at->index);
        }
    }

    std::unordered_multimap<int64_t, size_t> fadeIns_;
    std::unordered_multimap<int64_t, size_t> fadeOuts_;
    std::vector<Crossfade> crossfades_;
};

/// A track and one of its playlists.
using PlaylistKey = std::pair<std::string, std::string>;

template <typename Record>
PlaylistKey playlistOf(const Record& record) {
    return {record.track, record.playlistName.value_or(record.track)};
}

bool isSamePlaylist(const PTFade& a, const PTFade& b) {
    return a.track == b.track && a.playlistName.value_or(a.track) == b.playlistName.value_or(b.track);
}

std::map<PlaylistKey, FadeIndex> indexFades(const std::vector<const PTFade*>& fades) {
    std::map<PlaylistKey, FadeIndex> indexes;
    // The fades of one playlist mostly follow each other: each playlist's runs of them, in order, are indexed side by
    // side with the other playlists'.
    std::map<FadeIndex*, std::vector<std::pair<size_t, size_t>>> runs;
    for (size_t from = 0, to = 0; from < fades.size(); from = to) {
        while (++to < fades.size() && isSamePlaylist(*fades[to], *fades[to - 1])) {
        }
        runs[&indexes[playlistOf(*fades[from])]].emplace_back(from, to);
    }
    const std::vector<std::pair<FadeIndex*, std::vector<std::pair<size_t, size_t>>>> byPlaylist(runs.begin(),
                                                                                                runs.end());
    parallelFor(
        byPlaylist.size(),
        [&](size_t playlist) {
            const auto& [index, itsRuns] = byPlaylist[playlist];
            for (const auto& [from, to] : itsRuns) {
                for (size_t i = from; i < to; ++i) index->add(*fades[i], i);
            }
            index->finish();
        },
        threadsForWork(fades.size(), recordsToAThread));
    return indexes;
}

ZelFade makeZelFade(const PTFade& fade, size_t index) {
    return {.sourceIndex = static_cast<int64_t>(index),
            .direction = fade.direction,
            .start = fade.start,
            .duration = fade.duration.value_or(saturatingSubtract(endOf(fade), fade.start)),
            .curveSlope = fade.curve_slope,
            .shape = fade.shape,
            .region = fade.region};
}

}  // namespace

void fillZelNestedClip(ZelNestedClip& clip, PTClip&& source) {
    clip.name = std::move(source.region);
    clip.sourceFile = std::move(source.source_file);
    clip.start = source.start;
    clip.end = endOf(source);
    clip.sourceIn = source.source_in.value_or(0);
    clip.muted = source.muted;
    clip.color = source.clip_color;
    clip.chanTargetLane = source.channel_index;
    if (source.source_file_channel) clip.chanSourceStart = saturatingSubtract(*source.source_file_channel, 1);
    clip.gainDB = source.clip_gain_db;
    if (source.clip_gain_breakpoints) {
        clip.gainBreakpoints = mapped(*source.clip_gain_breakpoints, [](const ClipGainBreakpoint& point) {
            return VolumePoint{point.positionSamples, point.db};
        });
    }
    // Only a clip of MIDI makes the extras.
    if (source.midiNotes || source.midiControllers || source.midiLengthTicks) {
        ZelClipExtras& extras = clip.extras.edit();
        extras.midiNotes = std::move(source.midiNotes);
        extras.midiControllers = std::move(source.midiControllers);
        extras.midiLengthTicks = source.midiLengthTicks;
    }
    clip.playlistName = std::move(source.playlistName);
}

namespace {

/// Gives a clip the fades at its edges. `found` is room for their indexes, kept from clip to clip.
void attachFades(ZelNestedClip& clip, const FadeIndex& index, const std::vector<const PTFade*>& fades,
                 std::vector<size_t>& found) {
    index.fadesForClip(clip.start, clip.end, found);
    const auto isOnClipChannel = [&](size_t i) {
        const auto& channel = fades[i]->channel_index;
        return !channel || channel == clip.chanTargetLane;
    };
    clip.fades.reserve(clip.fades.size() + static_cast<size_t>(std::ranges::count_if(found, isOnClipChannel)));
    for (const size_t i : found) {
        if (isOnClipChannel(i)) clip.fades.push_back(makeZelFade(*fades[i], i));
    }
}

/// Takes a track's list out of `lists`; an empty one counts as absent.
template <typename Element>
std::optional<std::vector<Element>> takeList(ListsByTrack<Element>& lists, const std::string& name) {
    auto* list = findValue(lists, name);
    return list && !list->empty() ? std::optional(std::move(*list)) : std::nullopt;
}

void applyInfo(ZelTrack& track, const PTTrackInfo& info) {
    if (info.type) track.kind = trackKind(*info.type);
    if (info.format) track.format = *info.format;
    track.isTickBased = info.isTickBased.value_or(false);
    track.typeRaw = info.type;
    track.formatRaw = info.format;
    track.isTickBasedRaw = info.isTickBased;
    track.fromOrderedTracks = true;
}

void applyRouting(ZelTrack& track, PTXTrackRouting routing) {
    // A track that plays into nothing, is fed by nothing and holds no tracks or notes is left without common extras.
    if (routing.output || !routing.extraOutputs.empty() || routing.input || !routing.children.empty() ||
        !routing.notes.empty() || track.commonExtras.isMade()) {
        track.commonExtras.edit().output = std::move(routing.output);
        track.commonExtras.edit().extraOutputs = std::move(routing.extraOutputs);
        track.commonExtras.edit().input = std::move(routing.input);
        track.commonExtras.edit().children = std::move(routing.children);
        track.commonExtras.edit().notes = std::move(routing.notes);
    }
    track.extras.edit().sends = std::move(routing.sends);
    track.extras.edit().surroundPan = std::move(routing.surroundPan);
    track.extras.edit().inserts = std::move(routing.inserts);
    track.isRoutingFolder = routing.isRoutingFolder;
    track.extras.edit().color = routing.color;
    track.soloSafe = routing.soloSafe;
    track.solo = routing.solo;
    track.hidden = routing.hidden;
    track.active = routing.active;
}

/// A track with all that the records hold under its name, but for its clips and its entry in the track list.
ZelTrack makeZelTrack(const std::string& name, PTTrackRecords& records) {
    ZelTrack track{{.name = name, .format = "stereo"}};
    if (auto* routing = findValue(records.routing, name)) applyRouting(track, std::move(*routing));
    if (const auto volume = takeList(records.automation.volume, name)) {
        track.extras.edit().volume = mapped(*volume, [](const PTAutomationPoint& point) {
            return VolumePoint{point.pos, point.human.value_or(0)};
        });
    }
    track.extras.edit().pan = takeList(records.automation.pan, name);
    track.extras.edit().panR = takeList(records.automation.panR, name);
    track.extras.edit().mute = takeList(records.automation.mute, name);
    track.extras.edit().playlistOrder = takeList(records.playlistGroups, name);
    return track;
}

}  // namespace

std::vector<const PTFade*> numberedFades(const PTTrackRecords& records) {
    size_t count = records.fades.size();
    for (const PTTrackClips& built : records.builtClips) count += built.fades.size();
    std::vector<const PTFade*> fades;
    fades.reserve(count);
    for (const PTTrackClips& built : records.builtClips) {
        for (const PTFade& fade : built.fades) fades.push_back(&fade);
    }
    for (const PTFade& fade : records.fades) fades.push_back(&fade);
    return fades;
}

std::vector<ZelTrack> buildZelTracks(PTTrackRecords records) {
    std::vector<ZelTrack> tracks;
    std::unordered_map<std::string, size_t> places;
    const auto placeOf = [&](const std::string& name) {
        const auto [place, isNew] = places.try_emplace(name, tracks.size());
        if (isNew) tracks.push_back(makeZelTrack(name, records));
        return place->second;
    };
    for (const auto& [name, info] : records.tracks) applyInfo(tracks[placeOf(name)], info);

    const std::vector<const PTFade*> fades = numberedFades(records);
    const auto fadeIndexes = indexFades(fades);
    // The clips that each list of built clips brings to its track, which take their fades side by side.
    struct BuiltRun {
        const std::string& track;
        size_t place;
        size_t first;
        size_t end;
    };
    std::vector<BuiltRun> builtRuns;
    size_t builtCount = 0;
    for (PTTrackClips& built : records.builtClips) {
        if (built.clips.empty()) continue;
        const size_t place = placeOf(built.track);
        std::vector<ZelNestedClip>& clips = tracks[place].clips;
        const size_t first = clips.size();
        if (clips.empty()) {
            clips = std::move(built.clips);
        } else {
            appendAll(clips, std::move(built.clips));
        }
        builtRuns.push_back({built.track, place, first, clips.size()});
        builtCount += clips.size() - first;
    }
    const size_t attachThreads = threadsForWork(builtCount, recordsToAThread);
    parallelFor(
        builtRuns.size(),
        [&](size_t run) {
            const BuiltRun& built = builtRuns[run];
            std::vector<ZelNestedClip>& clips = tracks[built.place].clips;
            std::vector<size_t> found;
            // The clips of one playlist follow each other.
            const HeapOptional<std::string>* playlist = nullptr;
            const FadeIndex* index = nullptr;
            for (size_t i = built.first; i < built.end; ++i) {
                if (!playlist || clips[i].playlistName != *playlist) {
                    playlist = &clips[i].playlistName;
                    index = findValue(fadeIndexes, PlaylistKey{built.track, playlist->value_or(built.track)});
                }
                if (index) attachFades(clips[i], *index, fades, found);
            }
        },
        attachThreads);

    std::vector<size_t> found;

    // The tracks that only clips name come in the order of their first clips; each list is made at its full size.
    const auto trackOfClip = mapped(records.clips, [&](const PTClip& clip) { return placeOf(clip.track); });
    std::vector<size_t> clipCounts(tracks.size());
    for (const size_t place : trackOfClip) ++clipCounts[place];
    for (size_t place = 0; place < tracks.size(); ++place) {
        tracks[place].clips.reserve(tracks[place].clips.size() + clipCounts[place]);
    }

    for (size_t i = 0; i < records.clips.size(); ++i) {
        PTClip& source = records.clips[i];
        const FadeIndex* index = findValue(fadeIndexes, playlistOf(source));
        ZelNestedClip& clip = tracks[trackOfClip[i]].clips.emplace_back();
        fillZelNestedClip(clip, std::move(source));
        if (index) attachFades(clip, *index, fades, found);
    }
    return tracks;
}

ZelTrackKind trackKind(std::string_view typeText) {
    constexpr std::pair<const char*, ZelTrackKind::Case> kinds[] = {
        {ptTrackType::audio, ZelTrackKind::audio},
        {ptTrackType::aux, ZelTrackKind::aux},
        {ptTrackType::folder, ZelTrackKind::folder},
        {ptTrackType::master, ZelTrackKind::master},
        {ptTrackType::vca, ZelTrackKind::vca},
        {ptTrackType::midi, ZelTrackKind::midi},
        {ptTrackType::instrument, ZelTrackKind::instrument},
        {ptTrackType::video, ZelTrackKind::video},
    };
    for (const auto& [text, kind] : kinds) {
        if (typeText == text) return kind;
    }
    return ZelTrackKind::fromRawText(typeText);
}

}  // namespace quorvel
