#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/channel_format.hpp"
#include "model/clip_fades.hpp"
#include "model/media_types.hpp"
#include "model/session_forms.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"

namespace quorvel {
namespace {

/// The output that every written session has.
constexpr const char* controlRoom = "CR";

/// The channels of the widest track.
constexpr size_t maxClipChannels = 16;

/// The sets of split-mono files that are merged on the way into a session.
constexpr size_t mergeableChannelCounts[] = {2, 5, 6};

/// Enters files into a session's pool as clips ask for them.
class Pool {
public:
    Pool(ZelSession& session, const std::optional<std::string>& audioDir) : session_(session), audioDir_(audioDir) {
        for (size_t index = 0; index < session.poolFiles.size(); ++index) {
            names_.reserve(session.poolFiles[index].displayName());
            indexes_.emplace(session.poolFiles[index].displayName(), index);
        }
    }

    ZelPoolFile& audioFile(const std::string& fileName) {
        return entry(fileName, findValue(session_.audioAbsPaths, fileName), audioDir_.value_or(""));
    }

    ZelPoolFile& videoFile(const ZelVideoClip& clip) {
        return entry(clip.sourceFile, clip.absolutePath ? &*clip.absolutePath : nullptr,
                     audioDir_ ? joinPath(parentPath(*audioDir_), "Video Files") : "");
    }

private:
    ZelPoolFile& entry(const std::string& fileName, const std::string* recordedPath, const std::string& folder) {
        const auto [known, isNew] = indexes_.try_emplace(fileName, session_.poolFiles.size());
        if (isNew) {
            const std::string* relinked = findValue(session_.pathOverrides, fileName);
            const std::string path = relinked ? *relinked : recordedPath ? *recordedPath : joinPath(folder, fileName);
            const std::string ending = isVideoPath(fileName) ? "." + pathExtension(fileName) : "";
            session_.poolFiles.push_back({.path = path, .name = names_.claim(fileStem(fileName), ending)});
        }
        return session_.poolFiles[known->second];
    }

    ZelSession& session_;
    const std::optional<std::string>& audioDir_;
    UniqueNames names_;
    std::unordered_map<std::string, size_t> indexes_;
};

/// A crossfade goes on the left one of its clips only.
std::vector<ZelFade> ownFades(const FadedClip& clip) {
    std::vector<ZelFade> fades;
    const auto add = [&](const PTFade& fade, int64_t start) {
        fades.push_back({.direction = fade.direction,
                         .start = start,
                         .duration = fadeLength(fade),
                         .curveSlope = fade.curve_slope,
                         .shape = fade.shape});
    };
    if (clip.fadeIn && clip.fadeIn->direction == fadeDirection::in) add(*clip.fadeIn, clip.start);
    if (clip.fadeOut)
        add(*clip.fadeOut, clip.fadeOut->direction == fadeDirection::out ? clip.end : clip.fadeOut->start);
    return fades;
}

/// The file's channel on each channel of the track, for clips of one file whose channels no start and count give: all
/// but those that lie on every channel of the track in order, playing one channel of the file or its channels in order.
/// On a track whose channels REAPER orders otherwise, the file's channels in order are named too: a clip that names
/// none plays a file as wide as the track in REAPER's order.
std::optional<std::vector<int64_t>> channelsOfLanes(std::span<const FadedClip* const> channels,
                                                    std::string_view format) {
    const int64_t trackChannels = channelCount(format);
    // A clip that names no channel plays its own channel of the track.
    const auto channelOf = [](const FadedClip* channel) {
        return channel->clip->chanSourceStart.value_or(channel->lane());
    };
    const int64_t first = channelOf(channels.front());
    const bool playsOne =
        std::ranges::all_of(channels, [&](const FadedClip* channel) { return channelOf(channel) == first; });
    bool isGiven = std::ssize(channels) == trackChannels;
    for (int64_t lane = 0; isGiven && lane < std::ssize(channels); ++lane) {
        const FadedClip* channel = channels[static_cast<size_t>(lane)];
        isGiven = channel->lane() == lane && (playsOne || channelOf(channel) == saturatingAdd(first, lane));
    }
    if (isGiven && (playsOne || std::ranges::is_sorted(reaperChannelOrder(format)))) return std::nullopt;
    std::vector<int64_t> ofLane(static_cast<size_t>(std::max(trackChannels, channels.back()->lane() + 1)), -1);
    for (const FadedClip* channel : channels) {
        if (channel->lane() >= 0) ofLane[static_cast<size_t>(channel->lane())] = channelOf(channel);
    }
    return ofLane;
}

/// One clip for the channels of one. Their split-mono files all enter the pool, where they are merged by name.
ZelNestedClip foldChannels(std::span<const FadedClip* const> channels, std::string_view format, Pool& pool) {
    const FadedClip& first = *channels.front();
    // The clip keeps its own edges: a crossfade that is not centred on the cut says where it starts.
    ZelNestedClip clip = *first.clip;
    clip.fades = ownFades(first);
    clip.chanTargetLane.reset();
    clip.sourceFile = pool.audioFile(std::string(first.file())).name;
    for (const FadedClip* channel : channels) {
        ZelPoolFile& file = pool.audioFile(std::string(channel->file()));
        const int64_t reached = saturatingAdd(channel->clip->chanSourceStart.value_or(0), 1);
        file.channelsHint =
            std::max({file.channelsHint.value_or(1), channelsPlayedOf(channels, channel->file()), reached});
    }
    // Lanes that all play one channel of one file, as those of a mono file on a wider track do, play it alone.
    const bool isOneChannel = channels.size() > 1 &&
                              std::ranges::count(channels, first.file(), &FadedClip::file) == std::ssize(channels) &&
                              channelsPlayedOf(channels, first.file()) == 1;
    if (isOneChannel) {
        clip.setSourceStart(clip.chanSourceStart.value_or(0));
        clip.setSourceCount(1);
    } else if (first.file() != channels.back()->file()) {
        // The sides of a split-mono pair: the clip plays as many channels as it has sides, found by their names
        // when the pool cannot merge them.
        clip.chanSourceStart.reset();
        clip.setSourceCount(std::ssize(channels));
    } else if (clip.chanSourceStart.value_or(0) > 0) {
        clip.extras.edit().chanSourceCount = std::ssize(channels);
    }
    if (std::ranges::count(channels, first.file(), &FadedClip::file) == std::ssize(channels)) {
        if (auto ofLane = channelsOfLanes(channels, format)) clip.extras.edit().chanSourceOfLane = *ofLane;
    }
    return clip;
}

/// "Gtr" for "Gtr.L.wav".
std::string recordingName(const FadedClip* clip) { return fileStem(fileStem(clip->file())); }

/// Whether channels of several files lie as the sides of one clip that the session writer finds by their names: as
/// many as a merge takes, from the track's first channel on, each the file of one recording named after its channel.
bool liesAsSides(std::span<const FadedClip* const> channels, std::string_view format) {
    if (!isOneOf(channels.size(), mergeableChannelCounts)) return false;
    const std::vector<std::string> suffixes = splitMonoSuffixes(channelCount(format));
    const std::string recording = recordingName(channels.front());
    for (size_t lane = 0; lane < channels.size(); ++lane) {
        const FadedClip* channel = channels[lane];
        if (lane >= suffixes.size() || std::cmp_not_equal(channel->lane(), lane) ||
            fileStem(channel->file()) != recording + suffixes[lane]) {
            return false;
        }
    }
    return true;
}

std::vector<ZelNestedClip> foldAudioClips(const ZelTrack& track, Pool& pool) {
    const std::vector<PTFade> fades = collectClipFades(track);
    std::vector<FadedClip> channels(track.clips.begin(), track.clips.end());
    std::erase_if(channels, [](const FadedClip& clip) { return clip.file().empty(); });
    if (const size_t count = track.clips.size() - channels.size()) {
        logWarning("'{}': {} without a file {} not carried", track.name, counted(count, "clip"), isOrAre(count));
    }
    matchFades(channels, fades, false);

    std::vector<ZelNestedClip> clips;
    const ChannelGroups groups = groupChannels(channels);
    std::vector<const FadedClip*> group;
    for (size_t index = 0; index < groups.size(); ++index) {
        group.assign(groups[index].begin(), groups[index].end());
        const auto sameLane = [](const FadedClip* a, const FadedClip* b) { return a->lane() == b->lane(); };
        group.erase(std::unique(group.begin(), group.end(), sameLane), group.end());
        // Channels of several files that do not lie as the sides of one clip are clips of their own, each on its
        // channel of the track, so that none plays another's file or channel.
        const bool isOneFile = std::ranges::count(group, group.front()->file(), &FadedClip::file) == std::ssize(group);
        if (!isOneFile && !liesAsSides(group, track.format)) {
            for (const FadedClip*& channel : group)
                clips.push_back(foldChannels(std::span(&channel, 1), track.format, pool));
            continue;
        }
        // Channels that start at different places in their files are clips of their own, each on its channels.
        std::ranges::stable_sort(group, {}, [](const FadedClip* channel) { return channel->sourceIn; });
        for (auto part = group.begin(); part != group.end();) {
            const auto next = std::find_if(
                part, group.end(), [&](const FadedClip* channel) { return channel->sourceIn != (*part)->sourceIn; });
            const std::span channels(part, std::min<size_t>(next - part, maxClipChannels));
            clips.push_back(foldChannels(channels, track.format, pool));
            part = next;
        }
    }
    return clips;
}

std::vector<ZelNestedClip> placeVideoClips(const std::vector<const ZelVideoClip*>& clips, Pool& pool) {
    return mapped(clips, [&](const ZelVideoClip* clip) {
        ZelPoolFile& file = pool.videoFile(*clip);
        const int64_t reached = saturatingAdd(clip->sourceInFrames, clip->durationFrames);
        if (reached > file.durationFrames.value_or(0)) file.durationFrames = reached;
        return ZelNestedClip{.name = fileStem(clip->sourceFile),
                             .sourceFile = file.name,
                             .start = clip->timelineStartSamples,
                             .end = saturatingAdd(clip->timelineStartSamples, clip->durationSamples),
                             .sourceIn = clip->sourceInSamples,
                             .playlistName = clip->playlistName};
    });
}

/// Leaves the track the clips of its own playlist, and makes playlists of the others.
void sortIntoPlaylists(ZelTrack& track, std::vector<ZelNestedClip> clips) {
    std::unordered_map<std::string, size_t> indexes;
    for (const std::string& name : track.extras->playlistOrder.value_or(std::vector<std::string>())) {
        if (name == track.extras->playlistOrder->front()) continue;
        if (indexes.emplace(name, track.extras->playlists.size()).second) {
            track.extras.edit().playlists.push_back({name});
        }
    }
    track.clips.clear();
    for (ZelNestedClip& clip : clips) {
        const size_t* index = clip.playlistName ? findValue(indexes, *clip.playlistName) : nullptr;
        (index ? track.extras.edit().playlists[*index].clips : track.clips).push_back(std::move(clip));
    }
}

std::vector<ZelMIDIClip> inMusicalTime(const std::vector<ZelNestedClip>& clips, const TempoTimeline& timeline) {
    return mapped(clips, [&](const ZelNestedClip& clip) {
        const int64_t position = timeline.samplesToTicks(clip.start);
        return ZelMIDIClip{
            clip.name.value_or("MIDI"),
            position,
            clip.extras->midiLengthTicks.value_or(saturatingSubtract(timeline.samplesToTicks(clip.end), position)),
            clip.muted,
            clip.extras->midiNotes.value_or(std::vector<ZelMIDINote>()),
            clip.extras->midiControllers.value_or(std::vector<ZelMIDIController>())};
    });
}

void moveIntoMusicalTime(ZelTrack& track, const TempoTimeline& timeline) {
    appendAll(track.commonExtras.edit().midiClips, inMusicalTime(std::exchange(track.clips, {}), timeline));
    for (const ZelPlaylist& playlist : std::exchange(track.extras.edit().playlists, {})) {
        track.commonExtras.edit().midiPlaylists.push_back({playlist.name, inMusicalTime(playlist.clips, timeline)});
    }
    // An instrument's mute is that of its fader, whose lane counts samples as an audio track's does.
    if (!track.extras->mute || track.kind != ZelTrackKind::midi) return;
    for (MutePoint& point : *track.extras.edit().mute) point.pos = timeline.samplesToTicks(point.pos);
}

/// The writer would make audio tracks of these.
void dropUnwritableTracks(std::vector<ZelTrack>& tracks) {
    std::unordered_set<SharedText> dropped;
    std::erase_if(tracks, [&](const ZelTrack& track) {
        constexpr ZelTrackKind::Case kinds[] = {ZelTrackKind::folder, ZelTrackKind::master, ZelTrackKind::vca};
        if (track.isRoutingFolder || !isOneOf(track.kind.which(), kinds)) return false;
        logWarning("'{}': a {} track is not carried into the Pro Tools session", track.name, track.kindText());
        dropped.insert(track.name);
        return true;
    });
    for (ZelTrack& track : tracks) {
        if (!track.commonExtras.isMade()) continue;
        track.commonExtras.edit().children.eraseIf([&](const SharedText& name) { return dropped.contains(name); });
    }
}

/// Moves the buses that are sub-paths into their parents.
void nestSubPaths(std::vector<ZelBus>& buses) {
    std::unordered_map<int64_t, ZelBus*> parents;
    for (ZelBus& bus : buses) {
        if (bus.id && !bus.parentBusId) parents.emplace(*bus.id, &bus);
    }
    for (const ZelBus& bus : buses) {
        ZelBus* parent = bus.parentBusId ? valueOr(parents, *bus.parentBusId) : nullptr;
        if (!parent) continue;
        parent->subPaths.push_back(
            {bus.name, bus.format, positionsInList(bus.deviceSlots, parent->deviceSlots), {}, true});
    }
    std::erase_if(buses, [&](const ZelBus& bus) { return bus.parentBusId && parents.contains(*bus.parentBusId); });
}

/// The outputs of another studio's device mean nothing in a new session, so all that fed them plays in the control
/// room.
void replacePhysicalOutputs(ZelSession& session) {
    std::unordered_set<std::string> physical;
    std::erase_if(session.buses, [&](const ZelBus& bus) {
        if (!bus.isPhysicalOutput && bus.name != controlRoom) return false;
        physical.insert(bus.name);
        for (const ZelSubPath& path : bus.subPaths) physical.insert(path.name);
        return true;
    });
    std::unordered_set<std::string> fed;
    for (ZelTrack& track : session.tracks) {
        if (track.commonExtras->output && physical.contains(*track.commonExtras->output))
            fed.insert(*track.commonExtras->output);
        // An audio track of a session read with its routing that has no output plays only through its sends, as
        // it does in a project written from it; one of a session read without plays on the control room.
        if (track.commonExtras->output ? physical.contains(*track.commonExtras->output)
                                       : track.kind == ZelTrackKind::audio && !session.hasRoutingData)
            track.commonExtras.edit().output = controlRoom;
        if (track.commonExtras->input && physical.contains(*track.commonExtras->input))
            track.commonExtras.edit().input.reset();
        const size_t lost =
            (track.commonExtras.isMade() ? track.commonExtras.edit().extraOutputs.eraseIf(
                                               [&](const auto& name) { return physical.contains(name); })
                                         : 0) +
            (track.extras.isMade()
                 ? track.extras.edit().sends.eraseIf([&](const ZelSend& send) { return physical.contains(send.bus); })
                 : 0);
        if (lost > 0)
            logWarning("'{}': {} to hardware outputs {} not carried", track.name, counted(lost, "send"), isOrAre(lost));
    }
    if (fed.size() > 1) logWarning("The tracks on {} hardware outputs now all play on '{}'", fed.size(), controlRoom);
}

}  // namespace

ZelPooledSession inPooledForm(ZelSession session, const std::optional<std::string>& audioDir) {
    if (!isInFlatForm(session)) return {std::move(session)};
    if (session.tempoMap.empty() && session.tempo) session.tempoMap = {{0, *session.tempo}};
    const TempoTimeline timeline(session.tempoMap, session.sampleRate, session.tickOriginSample);
    std::unordered_map<std::string_view, std::vector<const ZelVideoClip*>> videoClips;
    for (const ZelVideoClip& clip : session.videoClips) videoClips[clip.trackName].push_back(&clip);

    dropUnwritableTracks(session.tracks);
    Pool pool(session, audioDir);
    for (ZelTrack& track : session.tracks) {
        if (track.isRoutingFolder) track.kind = ZelTrackKind::routingFolder;
        warnOfUnlistedPlaylists(track);
        if (track.kind.holdsMIDI()) {
            sortIntoPlaylists(track, std::move(track.clips));
            moveIntoMusicalTime(track, timeline);
        } else if (track.kind == ZelTrackKind::video) {
            sortIntoPlaylists(track, placeVideoClips(valueOr(videoClips, track.name), pool));
        } else {
            sortIntoPlaylists(track, foldAudioClips(track, pool));
        }
        track.fromOrderedTracks = false;
        track.typeRaw.reset();
    }
    session.videoClips.clear();
    nestSubPaths(session.buses);
    replacePhysicalOutputs(session);
    return {std::move(session)};
}

}  // namespace quorvel
