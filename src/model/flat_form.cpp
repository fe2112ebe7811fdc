#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/channel_format.hpp"
#include "model/flat_session.hpp"
#include "model/session_forms.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"

namespace quorvel {
namespace {

/// A pool file under the name that flat clips know it by.
struct NamedFile {
    std::string name;
    const std::string* path;  ///< The pool file's path, where the session now keeps it.
};
using FilesByPoolName = std::unordered_map<std::string, NamedFile>;

/// Names each pool file as flat clips know it, and gives its path to `pathOverrides` under that name. A pool file
/// whose path moves there keeps only the name of its file, which its display name is made of, so that a session of
/// many files holds each path once.
FilesByPoolName namePoolFiles(ZelSession& session) {
    FilesByPoolName files;
    UniqueNames names("_", 2);
    for (ZelPoolFile& file : session.poolFiles) {
        std::string fileName = lastPathComponent(file.path);
        const std::string stem = fileStem(fileName);
        NamedFile named{names.claim(stem, fileName.substr(stem.size())), &file.path};
        const auto [entry, isNew] = session.pathOverrides.try_emplace(named.name, std::move(file.path));
        if (isNew) {
            named.path = &entry->second;
            file.path = std::move(fileName);
        }
        files.insert_or_assign(file.displayName(), named);
        if (!file.name) files.emplace(stem, std::move(named));
    }
    return files;
}

const char* typeOf(const ZelTrackKind& kind) {
    switch (kind.which()) {
        case ZelTrackKind::aux:
        case ZelTrackKind::routingFolder: return ptTrackType::aux;
        case ZelTrackKind::midi: return ptTrackType::midi;
        case ZelTrackKind::instrument: return ptTrackType::instrument;
        case ZelTrackKind::video: return ptTrackType::video;
        default: return ptTrackType::audio;
    }
}

/// A crossfade on the left of two overlapping clips becomes a fade on each. Between two clips that meet at a cut
/// within it, it stays a crossfade, held by both as the Pro Tools reader gives it.
void splitCrossfades(std::vector<ZelNestedClip>& clips) {
    // Clips that are in order already are left so, rather than sorted through a buffer of half of them.
    if (!std::ranges::is_sorted(clips, {}, &ZelNestedClip::start))
        std::ranges::stable_sort(clips, {}, &ZelNestedClip::start);
    for (size_t i = 0; i < clips.size(); ++i) {
        for (ZelFade& fade : clips[i].fades) {
            // The fades of this form bend by their shape alone.
            if (const auto bend = fadeBend(fade)) fade.shape = *bend;
            const bool acrossCut = fade.direction == fadeDirection::crossfade && i + 1 < clips.size() &&
                                   clips[i + 1].start == clips[i].end && fade.start < clips[i].end &&
                                   saturatingAdd(fade.start, fade.duration) > clips[i].end;
            // One that starts before the clip, or with it where it meets the clip before, joins the two.
            const bool startsWithCut = fade.start == clips[i].start && i > 0 && clips[i - 1].end == clips[i].start;
            const bool atCut =
                fade.direction == fadeDirection::crossfade && (fade.start < clips[i].start || startsWithCut);
            if (atCut) continue;  // the one that the clip before handed on
            if (acrossCut) {
                clips[i + 1].fades.push_back(fade);
                continue;
            }
            if (fade.direction == fadeDirection::crossfade && i + 1 < clips.size()) {
                clips[i + 1].fades.emplace_back(fade).direction = fadeDirection::in;
            }
            if (fade.direction == fadeDirection::crossfade) fade.direction = fadeDirection::out;
            fade.start = fade.direction == fadeDirection::out ? clips[i].end : clips[i].start;
        }
    }
}

/// A pair of channels becomes one clip for each.
/// A clip that picks channels of its file starts from its first unless it says otherwise.
void startChannels(ZelNestedClip& clip) {
    if (clip.extras->chanSourceCount) clip.chanSourceStart = clip.chanSourceStart.value_or(0);
}

/// The clip, or a clip for each of the two channels that it picks.
bool picksTwoChannels(const ZelNestedClip& clip) { return clip.extras->chanSourceCount == 2; }

void addChannels(std::vector<ZelNestedClip>& clips, ZelNestedClip clip) {
    startChannels(clip);
    if (picksTwoChannels(clip)) {
        clips.emplace_back(clip).chanTargetLane = 0;
        clip.chanTargetLane = 1;
        clip.chanSourceStart = saturatingAdd(*clip.chanSourceStart, 1);
    }
    clips.push_back(std::move(clip));
}

std::vector<ZelNestedClip> placeMIDIClips(std::vector<ZelMIDIClip> clips, const TempoTimeline& timeline) {
    return mapped(clips, [&](ZelMIDIClip& clip) {
        return ZelNestedClip{.name = clip.name,
                             .start = timeline.ticksToSamples(clip.positionTick),
                             .end = timeline.ticksToSamples(saturatingAdd(clip.positionTick, clip.lengthTick)),
                             .muted = clip.muted,
                             .extras = ZelClipExtras{.midiNotes = std::move(clip.notes),
                                                     .midiControllers = std::move(clip.controllers),
                                                     .midiLengthTicks = clip.lengthTick}};
    });
}

/// Takes every playlist out of the track, its main one first.
std::vector<ZelPlaylist> takePlaylists(ZelTrack& track, const TempoTimeline& timeline) {
    std::vector<ZelPlaylist> playlists;
    playlists.push_back({track.name.str(), std::exchange(track.clips, {})});
    if (track.commonExtras.isMade()) {
        appendAll(playlists.front().clips,
                  placeMIDIClips(std::exchange(track.commonExtras.edit().midiClips, {}), timeline));
    }
    if (track.extras.isMade()) appendAll(playlists, std::exchange(track.extras.edit().playlists, {}));
    if (track.commonExtras.isMade()) {
        for (ZelMIDIPlaylist& playlist : std::exchange(track.commonExtras.edit().midiPlaylists, {})) {
            playlists.push_back({playlist.name, placeMIDIClips(std::move(playlist.clips), timeline)});
        }
    }
    return playlists;
}

ZelVideoClip videoClipOf(const ZelNestedClip& clip, std::string_view trackName, const NamedFile* file) {
    return {.trackName = std::string(trackName),
            .sourceFile = clip.sourceFile.value_or(""),
            .timelineStartSamples = clip.start,
            .sourceInSamples = clip.sourceIn,
            .durationSamples = saturatingSubtract(clip.end, clip.start),
            .playlistName = clip.playlistName.toOptional(),
            .absolutePath = file ? std::optional(*file->path) : std::nullopt};
}

void flattenClips(ZelTrack& track, ZelSession& session, const FilesByPoolName& files, const TempoTimeline& timeline) {
    std::vector<ZelPlaylist> playlists = takePlaylists(track, timeline);
    if (playlists.size() > 1)
        track.extras.edit().playlistOrder = mapped(playlists, [](const ZelPlaylist& list) { return list.name; });
    // A track of one playlist whose clips stay one each keeps their list. Else the track's clips are held beside
    // those of its playlists until they are all moved, so their list is made as long as it is to be at once, rather
    // than growing through lists of twice the length before it.
    size_t clipCount = 0;
    for (ZelPlaylist& playlist : playlists) {
        splitCrossfades(playlist.clips);
        for (const ZelNestedClip& clip : playlist.clips) clipCount += picksTwoChannels(clip) ? 2 : 1;
    }
    const bool isVideo = track.kind == ZelTrackKind::video;
    const bool keepsList = !isVideo && playlists.size() == 1 && clipCount == playlists.front().clips.size();
    if (!isVideo && !keepsList) track.clips.reserve(clipCount);
    for (ZelPlaylist& playlist : playlists) {
        for (ZelNestedClip& clip : playlist.clips) {
            const NamedFile* file = clip.sourceFile ? findValue(files, *clip.sourceFile) : nullptr;
            if (file) clip.sourceFile = file->name;
            if (track.extras->playlistOrder) clip.playlistName = playlist.name;
            if (isVideo) {
                session.videoClips.push_back(videoClipOf(clip, track.name, file));
            } else if (keepsList) {
                startChannels(clip);
            } else {
                addChannels(track.clips, std::move(clip));
            }
        }
    }
    if (keepsList) track.clips = std::move(playlists.front().clips);
}

/// The sub-paths that tracks feed become buses of their own.
void listSubPaths(ZelSession& session) {
    std::unordered_set<std::string> outputs;
    for (const ZelTrack& track : session.tracks) outputs.insert(track.commonExtras->output.value_or(""));

    std::vector<ZelBus> subPaths;
    int64_t nextID = 0;
    for (ZelBus& bus : session.buses) {
        bus.id = nextID++;
        bus.deviceSlots.clear();
        for (int64_t slot = 0; slot < channelCount(bus.format); ++slot) bus.deviceSlots.push_back(slot);
        for (const ZelSubPath& path : bus.subPaths) {
            if (!outputs.contains(path.name)) continue;
            subPaths.push_back(
                {.name = path.name, .format = path.format, .parentBusId = bus.id, .deviceSlots = path.channels});
        }
    }
    appendAll(session.buses, std::move(subPaths));
}

/// A flat session nests by signal flow, so a folder's MIDI and video tracks are given its bus. A track that mixes
/// audio (an audio or instrument track, an aux or a routing folder) without an output plays only through its sends, as
/// its main send is off, and keeps none.
void routeChildrenToFolders(std::vector<ZelTrack>& tracks) {
    constexpr ZelTrackKind::Case mixingAudio[] = {ZelTrackKind::audio, ZelTrackKind::instrument, ZelTrackKind::aux,
                                                  ZelTrackKind::routingFolder};
    std::unordered_map<std::string_view, ZelTrack*> unrouted;
    for (ZelTrack& track : tracks) {
        if (!track.commonExtras->output && !isOneOf(track.kind.which(), mixingAudio))
            unrouted.emplace(track.name, &track);
    }
    for (const ZelTrack& folder : tracks) {
        for (const SharedText& name : folder.commonExtras->children) {
            if (ZelTrack* child = valueOr(unrouted, name))
                child->commonExtras.edit().output = folder.commonExtras->input.toOptional();
        }
    }
}

/// The tracks that no other track holds.
std::unordered_set<std::string_view> topLevelNames(const std::vector<ZelTrack>& tracks) {
    std::unordered_set<std::string_view> names;
    for (const ZelTrack& track : tracks) names.insert(track.name);
    for (const ZelTrack& track : tracks) {
        for (const SharedText& child : track.commonExtras->children) names.erase(child);
    }
    return names;
}

/// Each hardware output becomes a physical output bus on its own channels. The one that a top-level folder plays
/// on is the main output: the writer then gives it to the project's master, in place of that folder.
void listHardwareOutputs(ZelSession& session) {
    if (session.hardwareBuses.empty()) return;
    const auto topLevel = topLevelNames(session.tracks);
    std::unordered_set<std::string_view> mainOutputs;
    for (const ZelTrack& track : session.tracks) {
        if (track.kind == ZelTrackKind::routingFolder && track.commonExtras->output && topLevel.contains(track.name)) {
            mainOutputs.insert(*track.commonExtras->output);
        }
    }
    for (ZelHardwareBus& output : std::exchange(session.hardwareBuses, {})) {
        session.buses.push_back({.name = output.name,
                                 .format = output.format,
                                 .channels = channelCount(output.format),
                                 .isPhysicalOutput = true,
                                 .isDefaultMonitor = mainOutputs.contains(output.name),
                                 .hwPathIndex = std::ssize(session.hardwarePaths)});
        session.hardwarePaths.push_back({.name = std::move(output.outputName), .channels = std::move(output.channels)});
    }
}

}  // namespace

void warnOfUncarriedClipSettings(const ZelTrack& track, ClipWriter writer) {
    std::set<std::string_view> losses;
    const auto note = [&](const ZelNestedClip& clip) {
        if (clip.playRate != 1) losses.insert("play rates");
        if (clip.pitchSemis != 0) losses.insert("pitch shifts");
        if (clip.clipPan != 0) losses.insert("clip pans");
        if (writer == ClipWriter::project && clip.loop && clip.extras->loopSection)
            losses.insert("loops of a section of a file");
        // Neither writer writes the takes that a clip holds beside the one that plays.
        if (!clip.extras->takes.empty()) losses.insert("takes");
    };
    std::ranges::for_each(track.clips, note);
    for (const ZelPlaylist& playlist : track.extras->playlists) std::ranges::for_each(playlist.clips, note);
    if (losses.empty()) return;
    logWarning("'{}': not carried into the {}: {}", track.name,
               writer == ClipWriter::project ? "REAPER project" : "Pro Tools session", joined(losses, ", "));
}

void warnOfUnlistedPlaylists(const ZelTrack& track) {
    if (!track.extras->playlistOrder) return;
    const std::unordered_set<std::string_view> listed(track.extras->playlistOrder->begin(),
                                                      track.extras->playlistOrder->end());
    std::map<std::string_view, size_t> unlisted;
    for (const ZelNestedClip& clip : track.clips) {
        if (clip.playlistName && !listed.contains(*clip.playlistName)) ++unlisted[*clip.playlistName];
    }
    for (const auto& [name, count] : unlisted) {
        logWarning("'{}': {} {} on playlist '{}', which the track does not list; {} placed on the playlist that plays",
                   track.name, counted(count, "clip"), isOrAre(count), name, count == 1 ? "it is" : "they are");
    }
}

void spreadStereoPan(ZelTrack& track) {
    if (track.extras->panR) return;
    if (!track.extras->pan) {
        track.extras.edit().pan = {{0, track.commonExtras->panStaticL.value_or(-100)}};
        track.extras.edit().panR = {{0, track.commonExtras->panStaticR.value_or(100)}};
        return;
    }
    track.extras.edit().panR = track.extras->pan;
    const auto side = [](int64_t balance, int64_t rest) {
        return std::clamp<int64_t>(saturatingAdd(saturatingMultiply(balance, 2), rest), -100, 100);
    };
    for (PanPoint& point : *track.extras.edit().pan) point.pan = side(point.pan, -100);
    for (PanPoint& point : *track.extras.edit().panR) point.pan = side(point.pan, 100);
}

ZelFlatSession inFlatForm(ZelSession session) {
    if (isInFlatForm(session)) {
        std::ranges::for_each(session.tracks, warnOfUnlistedPlaylists);
        return {std::move(session)};
    }
    const TempoTimeline timeline(session.tempoMap, session.sampleRate, session.tickOriginSample);
    const FilesByPoolName files = namePoolFiles(session);
    for (ZelTrack& track : session.tracks) {
        track.fromOrderedTracks = true;
        track.typeRaw = typeOf(track.kind);
        track.formatRaw = track.format;
        track.isTickBasedRaw = track.isTickBased;
        track.isRoutingFolder = track.kind == ZelTrackKind::routingFolder;
        flattenClips(track, session, files, timeline);
        if (track.format == "stereo") spreadStereoPan(track);
        if (track.kind == ZelTrackKind::midi && track.extras->mute) {
            for (MutePoint& point : *track.extras.edit().mute) point.pos = timeline.ticksToSamples(point.pos);
        }
        warnOfUncarriedClipSettings(track, ClipWriter::project);
    }
    routeChildrenToFolders(session.tracks);
    listHardwareOutputs(session);
    listSubPaths(session);
    session.hasRoutingData = true;
    if (!session.masterInserts.empty()) logWarning("The master's plug-ins are not carried into the REAPER project");
    return {std::move(session)};
}

bool isInFlatForm(const ZelSession& session) {
    return std::ranges::any_of(session.tracks,
                               [](const ZelTrack& track) { return track.fromOrderedTracks || track.typeRaw; });
}

}  // namespace quorvel
