#include "rpp/write/items.hpp"

#include <algorithm>

#include "model/channel_format.hpp"
#include "model/zel_clip.hpp"
#include "rpp/read/note_keys.hpp"
#include "rpp/read/reaper_codes.hpp"
#include "rpp/read/source_kinds.hpp"
#include "rpp/write/channel_codes.hpp"
#include "rpp/write/clip_groups.hpp"
#include "rpp/write/derived_audio.hpp"
#include "rpp/write/envelopes.hpp"
#include "rpp/write/midi_source.hpp"
#include "rpp/write/project_header.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

/// The kind of source that REAPER reads a file of this name through.
std::string_view sourceKind(std::string_view file) {
    const std::string extension = lowercaseExtension(file);
    for (const auto& [ending, kind] : audioSourceKinds) {
        if (extension == ending) return kind;
    }
    return waveSourceKind;
}

constexpr double maxFadeBend = 3;

/// The factor of a clip's gain. Pro Tools keeps silence as its lowest gain, which REAPER plays as a whisper.
double gainFactor(double dB) { return dB <= silentGainTenths / 10.0 ? 0 : linearGain(dB); }

/// The playlists of a track as fixed lanes.
class Lanes {
public:
    Lanes(const ZelTrack& track, const TrackDataOptions& toggles) : trackName_(track.name) {
        if (toggles.playlists && track.extras->playlistOrder && track.extras->playlistOrder->size() >= 2)
            names_ = *track.extras->playlistOrder;
        for (size_t lane = 0; lane < names_.size(); ++lane) laneByName_.emplace(names_[lane], lane);
    }

    void writeSettings(RPPElement track) const {
        if (names_.empty()) return;
        track.add("FREEMODE", 2);
        track.add("FIXEDLANES", 8, 0, 1, 0, 0);
        track.add("LANESOLO", 1, 0, 0, 0, 0, 0, 0, 0);
        track.add("LANENAME", names_);
        track.add("ITEMLANES", names_.size());
    }

    /// Puts an item on the lane of its playlist, which it names in a `std::optional` or a `HeapOptional`.
    template <typename OptionalName>
    void place(RPPElement item, const OptionalName& playlistName) const {
        if (names_.empty()) return;
        const double height = 1 / static_cast<double>(names_.size());
        const size_t lane = valueOr(laneByName_, playlistName ? *playlistName : trackName_);
        item.add("YPOS", static_cast<double>(lane) * height, height, 2);
    }

private:
    std::string_view trackName_;
    std::span<const std::string> names_;
    std::unordered_map<std::string_view, size_t> laneByName_;
};

RPPElement beginItem(RPPElement track, int64_t start, int64_t length, const Conversion& conversion) {
    const RPPElement item = track.addChild("ITEM");
    item.add("POSITION", conversion.timeAt(start));
    item.add("LENGTH", conversion.seconds(length));
    return item;
}

RPPElement beginItem(RPPElement track, const FadedClip& clip, const Conversion& conversion) {
    return beginItem(track, clip.start, saturatingSubtract(clip.end, clip.start), conversion);
}

/// The channels of its file that an item plays: from that of its first clip, as many as its clips take.
ChannelPick channelsPlayed(const ClipGroup& group) {
    const FadedClip& first = group.first();
    return {first.clip->chanSourceStart.value_or(first.lane()), channelsPlayedOf(group.members, first.file())};
}

/// Whether each clip of the group plays the channel of its file that lies on its own channel of the track.
bool playsChannelsInPlace(const ClipGroup& group) {
    return std::ranges::all_of(group.members, [](const FadedClip* member) {
        return member->clip->chanSourceStart.value_or(member->lane()) == member->lane();
    });
}

/// Writes the item's channel mode and name, and returns whether it plays other channels of its file than its clips
/// do: a mode picks one channel or two neighbours, and without one the item plays the file's channels in order.
bool writeChannelModeAndName(RPPElement item, const ClipGroup& group, std::string_view format, AudioFiles& audio) {
    const int64_t trackChannels = channelsOrStereo(format);
    const ZelNestedClip& clip = *group.first().clip;
    // A merged file and a copy of a file in REAPER's order hold the channels of the whole clip.
    bool dropsSuffix = group.source == ClipGroup::Source::merged ||
                       (group.source == ClipGroup::Source::extracted && group.members.size() > 2);
    bool isMisplaced = false;
    if (group.source == ClipGroup::Source::own && clip.chanSourceStart) {
        const int64_t fileChannels = audio.channelCount(group.first().file());
        // An item that is panned to one side stands for one channel of its track. One that plays all of a file as
        // wide as itself says nothing, and any other says which channels it plays, so that a reader without the
        // file, which takes it to be as wide as the track, plays the same.
        const int64_t itemChannels = group.pan == 0 ? trackChannels : 1;
        const ChannelPick played = channelsPlayed(group);
        const auto mode = channelModeOfPick(played);
        if (mode && (played != ChannelPick{0, fileChannels} || fileChannels != itemChannels)) {
            item.add("CHANMODE", *mode);
        }
        // The channels of a track that REAPER orders apart play the file as it is where its order is REAPER's, and
        // else a copy, which could not be made when the item still plays its own file.
        const auto reordered = channelsInREAPEROrder(group, format, audio);
        isMisplaced = reordered ? !playsFileInOrder(*reordered) : !mode && !playsChannelsInPlace(group);
        dropsSuffix = fileChannels > 1;
    }
    const std::string_view name = clip.name ? *clip.name : std::string_view();
    item.add("NAME", dropsSuffix ? splitMonoBaseName(name) : name);
    return isMisplaced;
}

/// A fade is no longer than the item that holds it, `itemLength` samples.
/// Writes a fade of the item, and counts it when it has a length: what is written of a length above zero reads back as
/// one.
void writeFade(RPPElement item, std::string_view key, const PTFade* fade, int direction, int64_t itemLength,
               const Conversion& conversion) {
    if (!fade || !conversion.toggles.fadeSettings) return;
    const double length = conversion.seconds(std::min(fadeLength(*fade), std::max<int64_t>(itemLength, 0)));
    if (length > 0) item.countFade();
    // An S-curve is REAPER's own, as deep as the session's; any other fade is a line with a bend.
    if (fade->curve_slope == ZelFadeCurve::sCurve) {
        const double shape = sCurveShapeOf(saturatingRound(fade->shape));
        item.add(key, shape, length, 0, 1, 0, 0, direction);
        return;
    }
    const double bend = std::clamp(fade->shape, -maxFadeBend, maxFadeBend);
    item.add(key, static_cast<int64_t>(RPPFadeShape::linear), length, 0, 1, 0, bend, direction);
}

/// An item that starts with a crossfade notes where the cut of its clip lay, which the overlap does not tell. Where a
/// project loses the note, the cut comes back in the middle of the overlap.
void writeCrossfadeCut(RPPElement item, const FadedClip& placed, const Conversion& conversion) {
    const PTFade* fade = placed.fadeIn;
    const int64_t cut = placed.clip->start;
    if (!fade || fade->direction != fadeDirection::crossfade || cut <= placed.start || cut >= placed.end) return;
    item.addChild("EXT").add(crossfadeCutKey, conversion.seconds(cut - placed.start));
}

/// The points of a clip lie in its file, those of an item count from its start.
void writeGainEnvelope(RPPElement envelope, const FadedClip& clip, const Conversion& conversion) {
    beginEnvelope(envelope, PointStyle::linear);
    for (const VolumePoint& point : *clip.clip->gainBreakpoints) {
        envelope.add("PT", conversion.seconds(saturatingSubtract(point.pos, clip.sourceIn)), gainFactor(point.dB), 0);
    }
}

/// The link of the file that the item before played, which the next one mostly plays too.
struct LinkSeen {
    std::string_view file;
    std::optional<std::string_view> link;
    std::string_view kind;
};

/// The items of a track, and those among them that play other channels of their files than the session does.
struct AudioItemsSeen {
    LinkSeen link;
    size_t misplacedChannels = 0;
};

RPPElement writeAudioItem(RPPElement track, const ClipGroup& group, const ZelTrack& owner, const Conversion& conversion,
                          const ProjectMedia& media, AudioItemsSeen& items) {
    const TrackDataOptions& toggles = conversion.toggles;
    const FadedClip& placed = group.first();
    const ZelNestedClip& clip = *placed.clip;
    const bool hasGainEnvelope = toggles.clipGain && isAutomated(clip.gainBreakpoints);

    const RPPElement item = beginItem(track, placed, conversion);
    item.add("SOFFS", conversion.seconds(placed.sourceIn));
    // A clip that repeats its whole file loops as REAPER's items do; a project holds no section of a file to repeat.
    item.add("LOOP", clip.loop && !clip.extras->loopSection ? 1 : 0);
    if (owner.isTickBasedRaw.value_or(false)) item.add("BEAT", 2);
    if (toggles.clipMute && clip.muted) item.add("MUTE", 1);
    if (toggles.clipColors && clip.color) item.add("COLOR", colorValue(*clip.color), "R");
    if (writeChannelModeAndName(item, group, ownFormat(owner), media.audio)) {
        ++items.misplacedChannels;
    }
    item.add("VOLPAN", toggles.clipGain && !hasGainEnvelope ? gainFactor(clip.gainDB.value_or(0)) : 1,
             static_cast<double>(group.pan), 1, -1, 1);
    const int64_t length = saturatingSubtract(placed.end, placed.start);
    writeFade(item, "FADEIN", placed.fadeIn, 1, length, conversion);
    writeFade(item, "FADEOUT", placed.fadeOut, -1, length, conversion);
    if (toggles.fadeSettings) writeCrossfadeCut(item, placed, conversion);
    if (group.source == ClipGroup::Source::own) {
        LinkSeen& seen = items.link;
        if (!seen.link || seen.file != placed.file()) {
            const std::string_view link = media.audioLinks.paths.at(placed.file());
            seen = {placed.file(), link, sourceKind(link)};
        }
        item.addChild("SOURCE", seen.kind).add("FILE", *seen.link);
    } else {
        item.addChild("SOURCE", sourceKind(*group.filePath)).add("FILE", *group.filePath);
    }
    if (hasGainEnvelope) writeGainEnvelope(item.addChild("VOLENV"), placed, conversion);
    return item;
}

RPPElement writeMIDIItem(RPPElement track, const FadedClip& placed, const ZelTrack& owner,
                         const Conversion& conversion) {
    const RPPElement item = beginItem(track, placed, conversion);
    item.add("LOOP", 0);
    item.add("MUTE", placed.clip->muted, 0);
    item.add("NAME", placed.clip->name.value_or(owner.name.str()));
    item.add("BEAT", 1);
    item.add("GUID", NewGUID{});
    writeMIDISource(item, *placed.clip);
    return item;
}

RPPElement writeVideoItem(RPPElement track, const VideoItem& video, const Conversion& conversion) {
    const ZelVideoClip& clip = *video.clip;
    const RPPElement item = beginItem(track, clip.timelineStartSamples, clip.durationSamples, conversion);
    item.add("LOOP", 0);
    item.add("NAME", clip.sourceFile);
    item.add("VOLPAN", 1, 0, 1, -1);
    item.add("SOFFS", conversion.seconds(clip.sourceInSamples));
    item.add("CHANMODE", 0);
    item.add("GUID", NewGUID{});
    item.addChild("SOURCE", "VIDEO").add("FILE", video.filePath);
    return item;
}

}  // namespace

void writeLanesAndItems(RPPElement track, const TrackEntry& entry, const Conversion& conversion,
                        const ProjectMedia& media) {
    const ZelTrack& owner = *entry.track;
    const Lanes lanes(owner, conversion.toggles);
    lanes.writeSettings(track);
    if (playsMIDI(owner)) {
        for (const FadedClip& clip : entry.clips()) {
            lanes.place(writeMIDIItem(track, clip, owner, conversion), clip.clip->playlistName);
        }
    } else if (hasType(owner, ptTrackType::video)) {
        for (const VideoItem& video : media.videoItems.at(owner.name)) {
            lanes.place(writeVideoItem(track, video, conversion), video.clip->playlistName);
        }
    } else if (conversion.toggles.clipsAndMedia) {
        AudioItemsSeen seen;
        for (const ClipGroup& group : entry.items()) {
            lanes.place(writeAudioItem(track, group, owner, conversion, media, seen), group.first().clip->playlistName);
        }
        if (seen.misplacedChannels > 0) {
            logWarning(
                "'{}': {} cannot pick the channels that the session plays of a file; REAPER plays that file's "
                "channels in order from the first",
                owner.name, counted(seen.misplacedChannels, "item"));
        }
    }
}

}  // namespace quorvel::rpp::write
