#include "ptx/read/clips.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "ptx/read/arrangement.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// One channel of one playlist, as the flat records name it.
struct ChannelName {
    const std::string& track;
    std::optional<std::string> playlist;
    int64_t channel;
};

struct Sources {
    const std::vector<PTXRegion>& regions;
    const std::vector<PTXPoolFile>& files;
    const std::vector<ClipGainEntry>& gains;

    std::string clipName(const PTXClipPlacement& clip) const {
        const PTXRegion* region = elementAt(regions, clip.regionIndex);
        return region ? region->name : fmt::format("region_{}", clip.regionIndex);
    }
};

/// Fills a clip that its track's list holds already, so that the record is built once, where it stays.
void fillClip(ZelNestedClip& clip, const PTXClipPlacement& placed, const ChannelName& where, const Sources& sources) {
    clip.name = sources.clipName(placed);
    clip.sourceFile.emplace();
    clip.start = placed.start;
    clip.end = placed.end;
    clip.sourceIn = placed.sourceIn;
    clip.muted = placed.muted;
    clip.color = placed.color;
    clip.chanTargetLane = where.channel;
    clip.gainDB = placed.groupGainDB;
    clip.playlistName = where.playlist;
    const PTXRegion* region = elementAt(sources.regions, placed.regionIndex);
    if (!region) return;
    if (const PTXPoolFile* file = elementAt(sources.files, region->fileIndex)) *clip.sourceFile = file->name;
    if (region->channel) clip.chanSourceStart = saturatingSubtract(*region->channel + 1, 1);
    const ClipGainEntry* gain = elementAt(sources.gains, region->gainIndex);
    if (!gain) return;
    clip.gainDB = gain->gainDB + placed.groupGainDB;
    if (gain->breakpoints.empty()) return;
    clip.gainBreakpoints = mapped(gain->breakpoints, [&](const ClipGainBreakpoint& point) {
        return VolumePoint{point.positionSamples, point.db + placed.groupGainDB};
    });
}

const char* fadeDirectionText(PTXFadeType type) {
    if (type == PTXFadeType::crossfade) return fadeDirection::crossfade;
    return type == PTXFadeType::in ? fadeDirection::in : fadeDirection::out;
}

/// The clip that a fade lies in, given how far its position may be off.
const PTXClipPlacement* clipOf(const PTXFade& fade, const std::vector<PTXClipPlacement>& clips, int64_t tolerance) {
    const bool isIn = fade.settings->type == PTXFadeType::in;
    const int64_t inside = saturatingAdd(fade.position, isIn ? tolerance : -tolerance - 1);
    const auto next = std::ranges::upper_bound(clips, inside, {}, &PTXClipPlacement::start);
    return next == clips.begin() ? nullptr : &*std::prev(next);
}

PTFade makeFade(const PTXFade& placed, const std::vector<PTXClipPlacement>& clips, const ChannelName& where,
                const Sources& sources) {
    // A position in ticks and a length in samples need not round to the sample at which the clip ends.
    const int64_t tolerance = placed.wasInTicks ? 4 : 0;
    const FadeSettingsEntry& settings = *placed.settings;
    const PTXClipPlacement* clip = clipOf(placed, clips, tolerance);

    int64_t start = placed.position;
    if (settings.type == PTXFadeType::crossfade) {
        start = saturatingSubtract(start, settings.offset);
    } else if (clip) {
        const int64_t edge = settings.type == PTXFadeType::in ? clip->start : clip->end;
        const int64_t apart = saturatingSubtract(edge, start);
        if (apart >= -tolerance && apart <= tolerance) start = edge;
    }
    return {.track = where.track,
            .region = clip ? sources.clipName(*clip) : "",
            .start = start,
            .end = saturatingAdd(start, settings.length),
            .duration = settings.length,
            .direction = fadeDirectionText(settings.type),
            .curve_slope = settings.curve,
            .shape = settings.shape,
            .playlistName = where.playlist,
            .channel_index = where.channel};
}

/// The clip groups that no clip stands for, once for all the channels that show them.
class EmptyGroups {
public:
    explicit EmptyGroups(const SessionClock& clock) : clock_(clock) {}

    void add(const Arrangement& arrangement, const ChannelName& where) {
        for (const PTXEmptyGroup& group : arrangement.emptyGroups) {
            if (!seen_.emplace(where.playlist.value_or(where.track), group.name, group.start).second) continue;
            const std::string playlist = where.playlist ? fmt::format(" (playlist '{}')", *where.playlist) : "";
            lines_.push_back(fmt::format("'{}'{}: clip group '{}' at {:.3f} s holds no audio and is left behind",
                                         where.track, playlist, group.name,
                                         static_cast<double>(group.start) / static_cast<double>(clock_.sampleRate())));
        }
    }

    std::vector<std::string> take() && { return std::move(lines_); }

private:
    const SessionClock& clock_;
    std::set<std::tuple<std::string, std::string, int64_t>> seen_;
    std::vector<std::string> lines_;
};

/// The regions that clips play whose clip gain entry lies beyond those of the list.
class UnheldGains {
public:
    explicit UnheldGains(const Sources& sources) : sources_(sources) {}

    void add(const PTXClipPlacement& placed) {
        const PTXRegion* region = elementAt(sources_.regions, placed.regionIndex);
        if (region && region->gainIndex >= 0 && !elementAt(sources_.gains, region->gainIndex)) {
            regions_.insert(placed.regionIndex);
        }
    }

    std::optional<std::string> line() const {
        if (regions_.empty()) return std::nullopt;
        return fmt::format(
            "The session is damaged: {} name a clip gain beyond the {} that its list holds; their clips play at "
            "0 dB",
            counted(regions_.size(), "region"), sources_.gains.size());
    }

private:
    const Sources& sources_;
    std::set<int64_t> regions_;
};

/// The fade entries that do not read, by the number of fades that name them.
class UnreadFades {
public:
    void add(const Arrangement& arrangement) {
        for (const FadeSettingsEntry* entry : arrangement.unreadFades) ++fades_[entry->at];
    }

    std::vector<std::string> lines() const {
        return mapped(fades_, [](const auto& entry) {
            const auto [at, fades] = entry;
            return fmt::format(
                "The session is damaged: the fade entry block 0x{:04X} at byte {} does not read as a fade (its kind "
                "or its length), so {} that {} it {} not read.",
                static_cast<uint16_t>(ContentType::fadeSettingsEntry), at, counted(fades, "fade"),
                fades == 1 ? "names" : "name", fades == 1 ? "was" : "were");
        });
    }

private:
    std::map<size_t, size_t> fades_;
};

/// The clips of the older layout whose kind byte no placement has, each once, however many groups place it.
class DamagedKinds {
public:
    void add(const Arrangement& arrangement) {
        found_.insert(arrangement.damagedKinds.begin(), arrangement.damagedKinds.end());
    }

    std::optional<std::string> line() const {
        if (found_.empty()) return std::nullopt;
        constexpr size_t mostNamed = 5;
        std::vector<std::string> named;
        for (const Placement::DamagedKind& each : found_) {
            if (named.size() == mostNamed) break;
            named.push_back(fmt::format("kind {} at byte {}", each.kind, each.at));
        }
        const std::string more =
            found_.size() > mostNamed ? fmt::format(" and {} more", found_.size() - mostNamed) : "";
        return fmt::format(
            "The session is damaged: {} of block 0x{:04X} {} a kind that no placement has ({}{}); {} read as the "
            "clip that stands there.",
            counted(found_.size(), "clip placement"), static_cast<uint16_t>(ContentType::clipPlacement),
            found_.size() == 1 ? "states" : "state", joined(named, ", "), more,
            found_.size() == 1 ? "it was" : "each was");
    }

private:
    std::set<Placement::DamagedKind> found_;
};

/// The clips left out as they play no audio: of no length, or of no file of the session's. Whatever damage makes
/// one, none is written without a line.
class SilentClips {
public:
    explicit SilentClips(const SessionClock& clock) : clock_(clock) {}

    /// Whether the clip is one; then it is counted.
    bool holds(const ZelNestedClip& clip, const ChannelName& where) {
        if (clip.end > clip.start && clip.sourceFile && !clip.sourceFile->empty()) return false;
        if (++count_ <= mostNamed) {
            named_.push_back(fmt::format("'{}' on '{}' at {:.3f} s", clip.name.value_or(""), where.track,
                                         static_cast<double>(clip.start) / static_cast<double>(clock_.sampleRate())));
        }
        return true;
    }

    std::optional<std::string> line() const {
        if (count_ == 0) return std::nullopt;
        const std::string more = count_ > mostNamed ? fmt::format(" and {} more", count_ - mostNamed) : "";
        return fmt::format(
            "The session is damaged: {} play no audio, as they have no length or no file of the session's, and "
            "are left out: {}{}.",
            counted(count_, "clip"), joined(named_, ", "), more);
    }

private:
    static constexpr size_t mostNamed = 5;
    const SessionClock& clock_;
    size_t count_ = 0;
    std::vector<std::string> named_;
};

/// What is found of the session's damage as its channels are taken.
struct ChannelDamage {
    UnheldGains& unheldGains;
    UnreadFades& unreadFades;
    SilentClips& silentClips;
    DamagedKinds& damagedKinds;
};

void appendChannel(AudioClips& out, const Arrangement& arrangement, const ChannelName& where, const Sources& sources,
                   Allowance& allowance, ChannelDamage damage) {
    const size_t nameBytes = where.track.size() + (where.playlist ? where.playlist->size() : 0);
    std::vector<ZelNestedClip>& clips = out.tracks.back().clips;
    damage.unreadFades.add(arrangement);
    damage.damagedKinds.add(arrangement);
    for (const PTXClipPlacement& placed : arrangement.clips) {
        damage.unheldGains.add(placed);
        ZelNestedClip& clip = clips.emplace_back();
        fillClip(clip, placed, where, sources);
        if (damage.silentClips.holds(clip, where)) {
            clips.pop_back();
            continue;
        }
        const size_t points = clip.gainBreakpoints ? clip.gainBreakpoints->size() : 0;
        allowance.spend(sizeof clip + nameBytes + clip.name->size() + clip.sourceFile->size() +
                        points * sizeof(VolumePoint));
    }
    for (const PTXFade& placed : arrangement.fades) {
        const PTFade& fade = out.fades.emplace_back(makeFade(placed, arrangement.clips, where, sources));
        allowance.spend(sizeof fade + nameBytes + fade.region->size());
    }
}

}  // namespace

AudioClips readAudioClips(const ClipContext& context, const std::vector<PTXRegion>& regions,
                          const std::vector<PTXPoolFile>& files) {
    const auto gains = readClipGainEntries(context.parser);
    const Arranger arranger(context.parser, context.clock, regions, gains, context.allowance);

    // Every channel of a track is arranged first, so that its list is made once at its full size.
    AudioClips result;
    EmptyGroups emptyGroups(context.clock);
    const Sources sources{regions, files, gains};
    UnheldGains unheldGains(sources);
    UnreadFades unreadFades;
    SilentClips silentClips(context.clock);
    DamagedKinds damagedKinds;
    std::vector<std::pair<ChannelName, Arrangement>> channels;
    for (const TrackPlaylists& owner : context.owners) {
        if (owner.track->kind != TrackKindCode::audio) continue;
        channels.clear();
        size_t clipCount = 0;
        for (const PTXPlaylist& playlist : owner.playlists) {
            ChannelName where{owner.track->name, owner.clipLabel(playlist), 0};
            for (const Block& channel : playlist.channels) {
                clipCount += channels.emplace_back(where, arranger.arrange(channel)).second.clips.size();
                ++where.channel;
            }
        }
        result.tracks.push_back({owner.track->name, {}});
        result.tracks.back().clips.reserve(clipCount);
        for (const auto& [where, arrangement] : channels) {
            appendChannel(result, arrangement, where, sources, context.allowance,
                          {unheldGains, unreadFades, silentClips, damagedKinds});
            emptyGroups.add(arrangement, where);
        }
    }
    result.emptyGroups = std::move(emptyGroups).take();
    result.unheldGains = unheldGains.line();
    result.damage = unreadFades.lines();
    if (auto line = damagedKinds.line()) result.damage.push_back(std::move(*line));
    if (auto line = silentClips.line()) result.damage.push_back(std::move(*line));
    return result;
}

std::vector<ZelVideoClip> readVideoClips(const ClipContext& context, const std::vector<PTXPoolFile>& files) {
    const auto regions = readRegions(context.parser, ContentType::videoRegions, ContentType::videoRegion);
    const SessionClock& clock = context.clock;

    std::vector<ZelVideoClip> clips;
    for (const auto& [track, playlistName, placement, region] :
         readPlacedRegions(context.owners, ContentType::videoPlacement, regions, context.allowance)) {
        const PTXPoolFile* file = elementAt(files, region.fileIndex);
        if (!file) continue;
        context.allowance.spend(2 * file->name.size());
        const int64_t startFrame = placement.position.value;
        const int64_t start = clock.framesToSamples(startFrame);
        clips.push_back(
            {.trackName = track.name,
             .sourceFile = file->name,
             .timelineStartFrames = startFrame,
             .timelineStartSamples = start,
             .sourceInFrames = region.sourceOffset,
             .sourceInSamples = clock.framesToSamples(region.sourceOffset),
             .durationFrames = region.length,
             .durationSamples = saturatingSubtract(clock.framesToSamples(startFrame + region.length), start),
             .playlistName = playlistName,
             .absolutePath = file->path});
    }
    return clips;
}

}  // namespace quorvel::ptx::read
