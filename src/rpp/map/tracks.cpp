#include "rpp/map/tracks.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "media/tools.hpp"
#include "model/media_types.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "rpp/map/clips.hpp"
#include "rpp/map/lanes.hpp"
#include "rpp/map/midi_tracks.hpp"
#include "rpp/map/surround_panner.hpp"
#include "rpp/map/track_mix.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// The folders that are open at a place in the track list.
class FolderStack {
public:
    std::optional<SharedText> innermost() const { return open_.empty() ? std::nullopt : open_.back(); }

    /// A MIDI or video track cannot be a routing folder, so what it holds stays in the folder around it; an audio
    /// track that records from a bus stands for that bus.
    void pass(Mapping& mapping, const RPPTrack& source, const ZelTrack& track) {
        const bool holds =
            track.kind == ZelTrackKind::routingFolder || (track.kind == ZelTrackKind::audio && source.takesBusInput);
        if (source.folderState == folderStates::opens && !holds) reportFolderLeftOpen(mapping, track);
        passHolding(source, holds, track.name);
    }

    /// The same before the track is mapped, as if a track that opens a folder held it unless it plays MIDI.
    void passGuessing(const RPPTrack& source, const SharedText& name) {
        passHolding(source, source.folderState == folderStates::opens && !isMIDIOrInstrumentTrack(source), name);
    }

private:
    void passHolding(const RPPTrack& source, bool holds, const SharedText& name) {
        if (source.folderState == folderStates::opens) {
            open_.push_back(holds ? name : innermost());
        } else if (source.folderState == folderStates::closes) {
            const int64_t depth = source.folderDepthChange;
            const int64_t closed = std::max({int64_t{1}, depth, saturatingSubtract(0, depth)});
            open_.resize(std::max<int64_t>(std::ssize(open_) - closed, 0));
        }
    }

    void reportFolderLeftOpen(Mapping& mapping, const ZelTrack& track) const {
        const std::string around = innermost() ? fmt::format("folder '{}'", *innermost()) : "master";
        mapping.report.addWarning(
            "Folder", {track.name},
            fmt::format("A {} track cannot be a Pro Tools routing folder — the tracks inside it play straight into the "
                        "{}, and its fader and mute no longer reach them",
                        track.kind.rawText(), around));
    }

    std::vector<std::optional<SharedText>> open_;
};

/// The name that a track takes of `names`: its own where that is free, which is then shared rather than copied, or
/// else a new one, which `report` is told of where there is one.
SharedText claimTrackName(UniqueNames& names, RPPPreflightReport* report, const RPPTrack& source, size_t number) {
    if (source.name.empty()) return names.claim(fmt::format("Track {}", number));
    if (names.reserve(source.name)) return source.name;
    std::string renamed = names.claim(source.name);
    if (!report) return renamed;
    report->addInfo(
        "Name collision", {source.name},
        fmt::format("Duplicate track name — renamed to '{}' (Pro Tools requires unique track names)", renamed));
    return renamed;
}

int64_t overlappingItemCount(const RPPTrack& source) {
    std::vector<const RPPItem*> items;
    for (const RPPItem& item : source.items) {
        if (!item.file.empty() && !std::isnan(item.position)) items.push_back(&item);
    }
    std::ranges::stable_sort(items, {}, &RPPItem::position);
    int64_t count = 0;
    double latestEnd = std::numeric_limits<double>::lowest();
    for (const RPPItem* item : items) {
        if (item->position < latestEnd - 1e-9) ++count;
        latestEnd = std::max(latestEnd, item->position + item->length);
    }
    return count;
}

/// Pro Tools has no polarity switch on a track, so REAPER's is named rather than lost without a word.
void warnOfInvertedPolarity(Mapping& mapping, const RPPTrack& source, const SharedText& name) {
    if (!source.polarityInverted) return;
    mapping.report.addWarning(
        "Phase invert", {name},
        "Inverted track polarity — not carried to Pro Tools, which plays the track as it was "
        "recorded; invert it there with a plug-in, or render the track in Reaper before exporting");
}

void warnOfFreePositioning(Mapping& mapping, const RPPTrack& source, const SharedText& name) {
    const int64_t count = source.freeMode == freeModes::freePositioning ? overlappingItemCount(source) : 0;
    if (count == 0) return;
    if (keepsLayersApart(source, mapping.options)) {
        return mapping.report.addWarning(
            "Free item positioning", {name},
            fmt::format("Track uses free item positioning with {}. Pro Tools has no equivalent — "
                        "each clip that overlaps another goes to a playlist of its own, beside those of the takes, "
                        "and plays only when that playlist is chosen.",
                        counted(count, "overlapping clip")));
    }
    mapping.report.addWarning(
        "Free item positioning", {name},
        fmt::format("Track uses free item positioning with {}. Pro Tools has no equivalent — "
                    "overlapping clips share one playlist and PT trims them on open. In Reaper, switch the track to "
                    "fixed item lanes (\"Explode takes/lanes\") so the layers convert to PT playlists.",
                    counted(count, "overlapping clip")));
}

ZelTrackKind chooseKind(Mapping& mapping, const RPPTrack& source, const SharedText& name) {
    RPPPreflightReport& report = mapping.report;
    const int64_t videoCount = std::ranges::count_if(
        source.items, [&](const RPPItem& item) { return mapping.sources.spelledKind(item).isVideo; });
    const int64_t otherCount = std::ssize(source.items) - videoCount;
    if (videoCount > 0 && otherCount == 0) return ZelTrackKind::video;
    if (videoCount > 0) {
        report.addWarning(
            "Mixed audio + video", {name},
            fmt::format("Track has {} video items and {} audio items — PT requires separate tracks. V1: video items "
                        "will be routed through the audio pipeline as broken references; downgrade not yet "
                        "implemented. Workaround: split into two Reaper tracks before converting.",
                        videoCount, otherCount));
    }
    if (source.takesBusInput) return ZelTrackKind::audio;
    if (source.folderState == folderStates::opens) return ZelTrackKind::routingFolder;
    return source.receives.empty() && !source.notedAsAux ? ZelTrackKind::audio : ZelTrackKind::aux;
}

void warnOfMasterOffset(RPPPreflightReport& report, const RPPTrack& source, const SharedText& name) {
    if (source.mainSend.enabled != 1 || source.mainSend.parentChannels <= 0) return;
    report.addWarning("Parent channel offset", {},
                      fmt::format("'{}' sends to master channels {}+ — Pro Tools master routing has no channel offset; "
                                  "track routed to the full main path.",
                                  name, saturatingAdd(source.mainSend.parentChannels, 1)));
}

/// A track of `base` for each split, under its name and in its format, which takes the split's own name and pans as a
/// track of its format. The name of `base` is not copied for them, since each has one of its own.
std::vector<ZelTrack> splitTracks(Mapping& mapping, const RPPTrack& source, TrackLayout& layout, ZelTrack& base,
                                  const SharedText& ownName) {
    SharedText baseName = std::exchange(base.name, {});
    std::vector<ZelTrack> tracks;
    tracks.reserve(layout.splits.size());
    for (TrackLayout::Split& split : layout.splits) {
        ZelTrack& track = tracks.emplace_back(base);
        if (split.name) {
            track.name = std::move(*split.name);
        } else {
            track.name = ownName;
        }
        track.format = split.format;
        remapSplitPan(mapping, source, layout, track);
    }
    base.name = std::move(baseName);
    return tracks;
}

/// Folders and aux tracks hold no clips. Makes audio tracks of `splits`, and adds the bare `owner` behind them.
void separateClips(Mapping& mapping, ZelTrack owner, const TrackLayout& layout, std::vector<ZelTrack>& splits) {
    size_t clipCount = 0;
    for (const ZelTrack& split : splits) clipCount += split.clips.size();
    if (clipCount == 0) return;

    if (splits.size() == 1) splits.front().name = mapping.namesInTurn().claim(owner.name + "_Audio");
    for (ZelTrack& split : splits) split.kind = ZelTrackKind::audio;
    const std::string names = joined(mapped(splits, [](const ZelTrack& split) { return split.name; }), "', '");
    if (owner.kind == ZelTrackKind::routingFolder) {
        mapping.report.addWarning(
            reportCategories::folderWithClips, {owner.name},
            fmt::format("Reaper folder track carries {} — emitted as a sibling audio track '{}' before "
                        "the routing folder so clips are preserved (Pro Tools routing folders cannot hold clips).",
                        counted(clipCount, "audio clip"), names));
    } else {
        owner.format = layout.formatWithoutItems;
        mapping.report.addWarning(
            "Aux with clips", {owner.name},
            fmt::format("Reaper track with receives carries {} — emitted as a sibling audio track '{}' "
                        "before the aux track so clips are preserved (Pro Tools aux tracks cannot hold clips).",
                        counted(clipCount, "audio clip"), names));
    }
    splits.push_back(std::move(owner));
}

void addAudioTracks(Mapping& mapping, const RPPTrack& source, const SharedText& name,
                    const std::optional<SharedText>& folder) {
    TrackLayout layout = planLayout(mapping, source, name);
    MappedTrack base{makeTrack(mapping, source, name, chooseKind(mapping, source, name)), &source, folder};
    if (!folder) warnOfMasterOffset(mapping.report, source, name);
    mapTrackMix(mapping, source, layout, base.track);
    mapSurroundPanners(mapping, base);

    const bool holdsNoClips = base.track.kind == ZelTrackKind::routingFolder || base.track.kind == ZelTrackKind::aux;
    std::vector<ZelTrack> tracks;
    if (!holdsNoClips && layout.splits.size() == 1 && !layout.splits.front().name) {
        tracks.push_back(std::move(base.track));
        tracks.front().format = layout.splits.front().format;
    } else {
        tracks = splitTracks(mapping, source, layout, base.track, name);
    }
    placeItems(mapping, source, name, tracks);
    if (holdsNoClips) separateClips(mapping, std::move(base.track), layout, tracks);
    for (ZelTrack& track : tracks) mapping.tracks.push_back({std::move(track), &source, folder, base.pannerFormat});
}

/// Audio tracks beside the track `name`, named after it, that play the items of `source` through the same fader.
std::vector<ZelTrack> audioTracksBeside(Mapping& mapping, const RPPTrack& source, const SharedText& name) {
    const std::string besideName = mapping.namesInTurn().claim(name + "_Audio");
    TrackLayout layout = planLayout(mapping, source, besideName);
    ZelTrack base = makeTrack(mapping, source, besideName, ZelTrackKind::audio);
    base.extras.edit().besideTrack = name;
    mapTrackMix(mapping, source, layout, base);
    std::vector<ZelTrack> tracks = splitTracks(mapping, source, layout, base, besideName);
    placeItems(mapping, source, besideName, tracks);
    return tracks;
}

std::string namesOf(const std::vector<ZelTrack>& tracks) {
    return joined(mapped(tracks, [](const ZelTrack& track) { return track.name; }), "', '");
}

/// A Pro Tools instrument or MIDI track holds no audio, so the audio items of a track that plays MIDI go to audio
/// tracks of their own beside it.
void addAudioBeside(Mapping& mapping, const RPPTrack& source, const SharedText& name,
                    const std::optional<SharedText>& folder) {
    const auto isAudio = [](const RPPItem& item) { return !item.isMIDI && !item.file.empty(); };
    const int64_t count = std::ranges::count_if(source.items, isAudio);
    if (count == 0) return;
    std::vector<ZelTrack> tracks = audioTracksBeside(mapping, source, name);
    mapping.report.addWarning(
        "Audio beside MIDI", {name},
        fmt::format("Reaper track plays MIDI and carries {} — emitted as a sibling audio track '{}' "
                    "beside it so the audio is preserved (Pro Tools instrument and MIDI tracks cannot hold audio "
                    "clips).",
                    counted(count, "audio item"), namesOf(tracks)));
    for (ZelTrack& track : tracks) mapping.tracks.push_back({std::move(track), &source, folder});
}

/// A Pro Tools video track holds no audio, so the sound of the videos of a video track goes to audio tracks of its own
/// beside it. A video whose sound cannot be told is named.
void addSoundOfVideo(Mapping& mapping, const RPPTrack& source, const SharedText& name,
                     const std::optional<SharedText>& folder) {
    RPPTrack sounding = source;
    std::erase_if(sounding.items, [&](const RPPItem& item) {
        if (item.file.empty() || !isVideoPath(item.file)) return true;
        const SourceFile& file = mapping.sources.of(item);
        if (file.channels) return false;
        if (isRegularFile(file.path) && !isFFprobeInstalled()) {
            mapping.report.addWarning("Video sound", {name, mediaBaseName(item), item.position},
                                      "The sound of the video, if it has any, is not carried — ffprobe is not "
                                      "installed, so its audio streams cannot be read. Install ffmpeg.");
        }
        return true;
    });
    if (sounding.items.empty()) return;
    std::vector<ZelTrack> tracks = audioTracksBeside(mapping, sounding, name);
    mapping.report.addInfo("Video sound", {name},
                           fmt::format("Reaper video track plays the sound of {} — carried as audio "
                                       "clips on a sibling audio track '{}' beside it (Pro Tools video tracks hold no "
                                       "audio).",
                                       counted(sounding.items.size(), "video item"), namesOf(tracks)));
    for (ZelTrack& track : tracks) mapping.tracks.push_back({std::move(track), &source, folder});
}

/// Whether the pool plays a MIDI source that lies among the track's items, which a later track may share.
bool lendsToPool(const MIDIPool& pool, const RPPTrack& track) {
    return std::ranges::any_of(track.items, [&](const RPPItem& item) {
        const auto* pooled = item.midi.poolID.empty() ? nullptr : findValue(pool, std::string_view(item.midi.poolID));
        return pooled && *pooled == &item.midi;
    });
}

void releaseItems(RPPTrack& track) { release(track.items); }

/// Maps `source` into `mapping.tracks` and returns the place there of the track that plays it, which the folders that
/// the tracks after it lie in go by.
size_t mapTrack(Mapping& mapping, const MIDIPool& midiPool, const RPPTrack& source, const SharedText& name,
                const std::optional<SharedText>& folder) {
    warnOfFreePositioning(mapping, source, name);
    warnOfInvertedPolarity(mapping, source, name);
    for (const RPPItem& item : source.items) reportAllTakesPlaying(mapping, name, item);
    if (isMIDIOrInstrumentTrack(source)) {
        mapping.tracks.push_back({makeMIDITrack(mapping, midiPool, source, name), &source, folder});
        const size_t played = mapping.tracks.size() - 1;
        addAudioBeside(mapping, source, name, folder);
        return played;
    }
    addAudioTracks(mapping, source, name, folder);
    const size_t played = mapping.tracks.size() - 1;
    if (mapping.tracks[played].track.kind == ZelTrackKind::video) addSoundOfVideo(mapping, source, name, folder);
    return played;
}

/// A track mapped beside others under the name and in the folder that it was guessed to have, with what it reported,
/// the files it entered and the tracks made of it.
struct MappedBeside {
    SharedText name;
    std::optional<SharedText> folder;
    RPPPreflightReport report;
    MediaPool pool;
    std::vector<MappedTrack> tracks;
    size_t played = 0;  ///< As `mapTrack` gives it.
};

/// Null where the track needs its turn.
std::unique_ptr<MappedBeside> mapBeside(const Mapping& mapping, const MIDIPool& midiPool, const RPPTrack& source,
                                        SharedText name, std::optional<SharedText> folder) {
    auto made = std::make_unique<MappedBeside>(MappedBeside{.name = std::move(name), .folder = std::move(folder)});
    SourceFiles sources = mapping.sources.readerBeside(made->report);
    Mapping beside{.project = mapping.project,
                   .options = mapping.options,
                   .report = made->report,
                   .sources = sources,
                   .repeats = mapping.repeats,
                   .time = mapping.time,
                   .videoFramesPerSecond = mapping.videoFramesPerSecond,
                   .besideOthers = true};
    try {
        made->played = mapTrack(beside, midiPool, source, made->name, made->folder);
    } catch (...) {
        // What mapping it in its turn throws, it throws there again.
        return nullptr;
    }
    made->pool = std::move(beside.pool);
    made->tracks = std::move(beside.tracks);
    return made;
}

/// Tracks mapped side by side at a time, for each thread: enough to keep them all busy, and few enough that the items
/// of those not taken in yet take little room.
constexpr size_t tracksAtATimePerThread = 4;

}  // namespace

void mapTracks(Mapping& mapping) {
    mapping.trackNames.reserve(mainFolderName(mapping.project));
    std::vector<RPPTrack>* owned = mapping.ownedProject ? &mapping.ownedProject->tracks : nullptr;
    const std::vector<RPPTrack>& sources = mapping.project.tracks;
    const MIDIPool midiPool = collectMIDIPool(mapping.project);
    // The tracks are mapped side by side under the names and in the folders that they would have if no track took
    // another name, and are then taken in in order where they have them and took nothing of what the tracks before
    // them change; any other is mapped in its turn. Either way each is mapped as if on its own, one after another.
    UniqueNames guessedNames;
    guessedNames.reserve(mainFolderName(mapping.project));
    FolderStack folders;
    FolderStack guessedFolders;
    const size_t threads = machineThreads();
    const size_t atATime = threads * tracksAtATimePerThread;
    for (size_t first = 0; first < sources.size(); first += atATime) {
        const size_t end = std::min(sources.size(), first + atATime);
        std::vector<std::unique_ptr<MappedBeside>> beside(end - first);
        std::vector<std::pair<SharedText, std::optional<SharedText>>> guesses;
        guesses.reserve(end - first);
        for (size_t index = first; index < end; ++index) {
            SharedText name = claimTrackName(guessedNames, nullptr, sources[index], index + 1);
            guesses.emplace_back(name, guessedFolders.innermost());
            guessedFolders.passGuessing(sources[index], name);
        }
        parallelFor(
            beside.size(),
            [&](size_t at) {
                beside[at] = mapBeside(mapping, midiPool, sources[first + at], guesses[at].first, guesses[at].second);
            },
            threads);
        for (size_t index = first; index < end; ++index) {
            const RPPTrack& source = sources[index];
            const SharedText name = claimTrackName(mapping.trackNames, &mapping.report, source, index + 1);
            const std::optional<SharedText> folder = folders.innermost();
            const std::unique_ptr<MappedBeside> made = std::move(beside[index - first]);
            size_t played = 0;
            if (made && made->name == name && made->folder == folder && mapping.pool.takeIn(std::move(made->pool))) {
                played = mapping.tracks.size() + made->played;
                std::ranges::move(made->report.entries, std::back_inserter(mapping.report.entries));
                std::ranges::move(made->tracks, std::back_inserter(mapping.tracks));
            } else {
                played = mapTrack(mapping, midiPool, source, name, folder);
            }
            folders.pass(mapping, source, mapping.tracks[played].track);
            // Nothing after this reads the items of a track but the MIDI pool, which may still lend from them.
            if (owned && !lendsToPool(midiPool, source)) releaseItems((*owned)[index]);
            // The items were read on threads of their own, whose memory the session's records do not take up: half
            // way, the pages of those given up so far go back to the system.
            if (owned && index + 1 == sources.size() / 2) releaseFreedMemory();
        }
    }
    if (owned) std::ranges::for_each(*owned, releaseItems);
}

}  // namespace quorvel::rpp::map
