/*
 * Builds a session's clip and fade records from what the `Arranger` works out for each channel,
 * and puts the damage met on the way into lines of text. `readAudioClips` reads the audio tracks
 * in parallel, each into a `TrackClips` of its own, then merges them on one thread in track order,
 * so the output does not depend on which thread finishes first. The small collector classes remove
 * duplicates and count, and turn into text only after the merge. The threads share read-only
 * sources and the allowance, from which they spend in batches. `readVideoClips` is a plain loop
 * that works in frames and converts to samples.
 */
#include "ptx/read/clips.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "ptx/read/arrangement.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// One channel of one playlist, as the flat records name it.
struct ChannelName {
    // Refers to the name in the track's own record, which must outlive each copy of this;
    // `ChannelDamage` still holds copies when the tracks are merged.
    const std::string& track;
    std::optional<std::string> playlist;
    int64_t channel;
};

// Holds references alone, so the lists must outlive it and the collectors that keep it.
struct Sources {
    const std::vector<PTXRegion>& regions;
    const std::vector<PTXPoolFile>& files;
    const std::vector<ClipGainEntry>& gains;

    // An index that the list does not hold still gives a name, such as "region_7" for 7.
    std::string clipName(const PTXClipPlacement& clip) const {
        const PTXRegion* region = elementAt(regions, clip.regionIndex);
        return region ? region->name : fmt::format("region_{}", clip.regionIndex);
    }
};

/// Fills a clip that its track's list holds already, so that the record is built once, where it stays.
void fillClip(ZelNestedClip& clip, const PTXClipPlacement& placed, const ChannelName& where, const Sources& sources) {
    clip.name = sources.clipName(placed);
    // Set even if no file is found: `SilentClips` takes the empty text as having no file, and
    // `appendChannel` reads its size without a check.
    clip.sourceFile.emplace();
    clip.start = placed.start;
    clip.end = placed.end;
    clip.sourceIn = placed.sourceIn;
    clip.muted = placed.muted;
    clip.color = placed.color;
    clip.chanTargetLane = where.channel;
    // Stands for clips whose region names no gain entry that the list holds; otherwise the sum
    // below replaces it.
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
    // The points carry the group gain as well: with an entry at -3 dB and groups at +2 dB the clip
    // gets -1, and a point at -6 becomes -4. Their positions stay those of the entry.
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
    // A clip's end is exclusive, so anything but a fade-in looks one sample before its position.
    // With clips at 0 to 1000 and 1000 to 2000, a fade-in at 1000 finds the second, while a
    // fade-out there looks at 999 and finds the first. The tolerance widens this to 1004 and 995.
    const bool isIn = fade.settings->type == PTXFadeType::in;
    const int64_t inside = saturatingAdd(fade.position, isIn ? tolerance : -tolerance - 1);
    // Needs clips in order of their starts. It takes the last one that starts at or before the
    // point and does not check that it reaches that far; null means that none starts so early.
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
        // The offset is how far a crossfade starts before its position: at 1000 with an offset of
        // 100 and a length of 200 it runs from 900 to 1100.
        start = saturatingSubtract(start, settings.offset);
    } else if (clip) {
        const int64_t edge = settings.type == PTXFadeType::in ? clip->start : clip->end;
        const int64_t apart = saturatingSubtract(edge, start);
        // Only a near miss is moved to the edge. For a clip that starts at 1000, a fade-in placed
        // in ticks at 1003 moves to 1000, and one at 1005 stays. A position in samples has no
        // tolerance and so is never changed here.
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

    void add(const std::vector<PTXEmptyGroup>& groups, const ChannelName& where) {
        for (const PTXEmptyGroup& group : groups) {
            // The two channels of a stereo track show the same group at the same start; the first
            // adds the line and the second is passed over. The playlist's name, or the track's if
            // it has none, keeps equal groups elsewhere apart.
            if (!seen_.emplace(where.playlist.value_or(where.track), group.name, group.start).second) continue;
            const std::string playlist = where.playlist ? fmt::format(" (playlist '{}')", *where.playlist) : "";
            lines_.push_back(fmt::format("'{}'{}: clip group '{}' at {:.3f} s holds no audio and is left behind",
                                         where.track, playlist, group.name,
                                         static_cast<double>(group.start) / static_cast<double>(clock_.sampleRate())));
        }
    }

    // Moves the lines out, so it can only be called on an object that is given up.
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
        // A negative index means that the region has no clip gain, which is no damage; only one
        // past the end of the list counts.
        if (region && region->gainIndex >= 0 && !elementAt(sources_.gains, region->gainIndex)) {
            regions_.insert(placed.regionIndex);
        }
    }

    /// Takes in what another found, of the same sources.
    void add(UnheldGains&& other) { regions_.merge(other.regions_); }

    std::optional<std::string> line() const {
        if (regions_.empty()) return std::nullopt;
        return fmt::format(
            "The session is damaged: {} name a clip gain beyond the {} that its list holds; their clips play at "
            "0 dB",
            counted(regions_.size(), "region"), sources_.gains.size());
    }

private:
    const Sources& sources_;
    // A set, so a region that many clips play counts once, also after the tracks are merged.
    std::set<int64_t> regions_;
};

/// The fade entries that do not read, by the number of fades that name them.
class UnreadFades {
public:
    void add(const std::vector<const FadeSettingsEntry*>& entries) {
        // The entry's byte position is the key, so fades on different tracks that name one entry
        // add up in one line, and the lines come out in the order of the file.
        for (const FadeSettingsEntry* entry : entries) ++fades_[entry->at];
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
    void add(const std::vector<Placement::DamagedKind>& kinds) { found_.insert(kinds.begin(), kinds.end()); }

    std::optional<std::string> line() const {
        if (found_.empty()) return std::nullopt;
        // Bounds the length of the line while the count stays exact: of 7 placements five are
        // named, followed by "and 2 more".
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
    // Groups that share a playlist report the same placement repeatedly; the set keeps one of each
    // and puts them in a fixed order, whichever track comes first.
    std::set<Placement::DamagedKind> found_;
};

/// The clips left out as they play no audio: of no length, or of no file of the session's. Whatever damage makes
/// one, none is written without a line.
class SilentClips {
public:
    explicit SilentClips(const SessionClock& clock) : leftOut_(clock) {}

    /// Whether the clip is one; then it is counted.
    bool holds(const ZelNestedClip& clip, const ChannelName& where) {
        // Must run after `fillClip`, which sets the range and the source file that are tested
        // here.
        if (clip.end > clip.start && clip.sourceFile && !clip.sourceFile->empty()) return false;
        leftOut_.add(clip.name.value_or(""), where.track, clip.start);
        return true;
    }

    void add(SilentClips&& other) { leftOut_.add(std::move(other.leftOut_)); }

    std::optional<std::string> line() const {
        return leftOut_.line("clip", "play no audio, as they have no length or no file of the session's");
    }

private:
    LeftOutClips leftOut_;
};

/// What a channel shows of the session's damage, which is taken in the order of the channels once all are read.
struct ChannelDamage {
    // Kept by channel rather than put into the collectors at once, as those are shared by all
    // tracks and are filled only after the parallel part.
    ChannelName where;
    std::vector<PTXEmptyGroup> emptyGroups;
    std::vector<const FadeSettingsEntry*> unreadFades;
    std::vector<Placement::DamagedKind> damagedKinds;
};

/// What the channels of one audio track hold, read beside those of the other tracks.
struct TrackClips {
    TrackClips(const std::string& name, const Sources& sources, const SessionClock& clock)
        : clips{name, {}}, unheldGains(sources), silentClips(clock) {}

    PTTrackClips clips;
    std::vector<ChannelDamage> damage;  ///< Of the channels that show any.
    UnheldGains unheldGains;
    SilentClips silentClips;
};

void appendChannel(TrackClips& out, Arrangement& arrangement, const ChannelName& where, const Sources& sources,
                   AllowanceBatches& allowance) {
    const size_t nameBytes = where.track.size() + (where.playlist ? where.playlist->size() : 0);
    std::vector<ZelNestedClip>& clips = out.clips.clips;
    for (const PTXClipPlacement& placed : arrangement.clips) {
        out.unheldGains.add(placed);
        // Built in place and taken off again if it is silent, which spares a move of the record.
        // After `pop_back` the reference `clip` is dead, hence the `continue`.
        ZelNestedClip& clip = clips.emplace_back();
        fillClip(clip, placed, where, sources);
        if (out.silentClips.holds(clip, where)) {
            clips.pop_back();
            continue;
        }
        const size_t points = clip.gainBreakpoints ? clip.gainBreakpoints->size() : 0;
        // Charges the record with its texts and gain points, since a few placements can unfold
        // into many such copies. Clips left out above cost nothing here.
        allowance.spend(sizeof clip + nameBytes + clip.name->size() + clip.sourceFile->size() +
                        points * sizeof(VolumePoint));
    }
    for (const PTXFade& placed : arrangement.fades) {
        // Searches the clips of this one channel, which are in time order; the output list joins
        // all channels and playlists of the track and is not sorted as a whole.
        const PTFade& fade = out.clips.fades.emplace_back(makeFade(placed, arrangement.clips, where, sources));
        allowance.spend(sizeof fade + nameBytes + fade.region->size());
    }
    if (!arrangement.emptyGroups.empty() || !arrangement.unreadFades.empty() || !arrangement.damagedKinds.empty()) {
        // Moves the lists out of the arrangement, which is not used again after this.
        out.damage.push_back({where, std::move(arrangement.emptyGroups), std::move(arrangement.unreadFades),
                              std::move(arrangement.damagedKinds)});
    }
}

/// Every channel of a track is arranged first, so that its list is made once at its full size.
TrackClips readTrackClips(const TrackPlaylists& owner, const Arranger& arranger, const Sources& sources,
                          const ClipContext& context) {
    TrackClips read(owner.track->name, sources, context.clock);
    std::vector<std::pair<ChannelName, Arrangement>> channels;
    size_t channelCount = 0;
    for (const PTXPlaylist& playlist : owner.playlists) channelCount += playlist.channels.size();
    channels.reserve(channelCount);
    size_t clipCount = 0;
    for (const PTXPlaylist& playlist : owner.playlists) {
        // Channels are numbered from 0 anew in each playlist.
        ChannelName where{owner.track->name, owner.clipLabel(playlist), 0};
        for (const Block& channel : playlist.channels) {
            // `where` is copied into the list before its channel number goes up, so each entry
            // keeps its own.
            clipCount += channels.emplace_back(where, arranger.arrange(channel)).second.clips.size();
            ++where.channel;
        }
    }
    // An upper bound, as silent clips are taken out again; the list does not grow beyond it and so
    // is not copied on the way.
    read.clips.clips.reserve(clipCount);
    AllowanceBatches allowance(context.allowance);
    for (auto& [where, arrangement] : channels) appendChannel(read, arrangement, where, sources, allowance);
    // Charges the rest that did not fill a batch. Without it, up to a batch for each track would
    // go uncounted.
    allowance.settle();
    return read;
}

}  // namespace

// Counts every clip but stops making texts after the first `mostNamed`, so heavy damage costs no
// memory for names.
void LeftOutClips::add(std::string_view clip, std::string_view track, int64_t start) {
    if (++count_ > mostNamed) return;
    named_.push_back(fmt::format("'{}' on '{}' at {:.3f} s", clip, track,
                                 static_cast<double>(start) / static_cast<double>(clock_.sampleRate())));
}

void LeftOutClips::add(LeftOutClips&& other) {
    // Keeps its own names first and fills up from the other, so the order of the merges decides
    // which clips are named.
    for (std::string& named : other.named_) {
        if (named_.size() < mostNamed) named_.push_back(std::move(named));
    }
    // Adds the full count, which includes clips that the other did not name.
    count_ += other.count_;
}

// `why` has to go on from the counted noun, as in "3 clips play no audio", because ", and are left
// out" follows it.
std::optional<std::string> LeftOutClips::line(std::string_view noun, std::string_view why) const {
    if (count_ == 0) return std::nullopt;
    const std::string more = count_ > mostNamed ? fmt::format(" and {} more", count_ - mostNamed) : "";
    return fmt::format("The session is damaged: {} {}, and are left out: {}{}.", counted(count_, noun), why,
                       joined(named_, ", "), more);
}

AudioClips readAudioClips(const ClipContext& context, const std::vector<PTXRegion>& regions,
                          const std::vector<PTXPoolFile>& files) {
    // Declared before the arranger and the sources, which both keep a reference to it.
    const auto gains = readClipGainEntries(context.parser);
    const Arranger arranger(context.parser, context.clock, regions, gains, context.allowance);
    const Sources sources{regions, files, gains};

    // The tracks are read side by side, each on its own, and taken in their order; a small session's are read on this
    // thread alone. Only the allowance can fail, and its failure is the same whichever track meets it.
    constexpr size_t placedBytesToAThread = size_t{1} << 20U;
    std::vector<const TrackPlaylists*> audioTracks;
    // The size of the placement blocks stands for the work to be done and sets the number of
    // threads, at one mebibyte to a thread.
    size_t placedBytes = 0;
    for (const TrackPlaylists& owner : context.owners) {
        if (owner.track->kind != TrackKindCode::audio) continue;
        audioTracks.push_back(&owner);
        for (const PTXPlaylist& playlist : owner.playlists) {
            for (const Block& channel : playlist.channels) placedBytes += channel.span();
        }
    }
    // Each thread writes only the slot of its own track, so the slots need no lock. They are
    // optional because a `TrackClips` cannot be made without its sources and clock.
    std::vector<std::optional<TrackClips>> read(audioTracks.size());
    parallelFor(
        audioTracks.size(),
        [&](size_t i) { read[i].emplace(readTrackClips(*audioTracks[i], arranger, sources, context)); },
        threadsForWork(placedBytes, placedBytesToAThread));

    AudioClips result;
    result.tracks.reserve(read.size());
    EmptyGroups emptyGroups(context.clock);
    UnheldGains unheldGains(sources);
    UnreadFades unreadFades;
    SilentClips silentClips(context.clock);
    DamagedKinds damagedKinds;
    // One thread takes the tracks in order, so which duplicate comes first and which clips are
    // named is the same on every run.
    for (std::optional<TrackClips>& track : read) {
        result.tracks.push_back(std::move(track->clips));
        for (const ChannelDamage& channel : track->damage) {
            unreadFades.add(channel.unreadFades);
            damagedKinds.add(channel.damagedKinds);
            emptyGroups.add(channel.emptyGroups, channel.where);
        }
        unheldGains.add(std::move(track->unheldGains));
        silentClips.add(std::move(track->silentClips));
        // Frees what is left of the track at once, rather than holding all tracks until the loop
        // ends.
        track.reset();
    }
    result.emptyGroups = std::move(emptyGroups).take();
    result.unheldGains = unheldGains.line();
    result.damage = unreadFades.lines();
    if (auto line = damagedKinds.line()) result.damage.push_back(std::move(*line));
    if (auto line = silentClips.line()) result.damage.push_back(std::move(*line));
    return result;
}

VideoClips readVideoClips(const ClipContext& context, const std::vector<PTXPoolFile>& files) {
    const auto regions = readRegions(context.parser, ContentType::videoRegions, ContentType::videoRegion);
    const SessionClock& clock = context.clock;

    std::vector<ZelVideoClip> clips;
    LeftOutClips unheld(clock);
    for (const auto& [track, playlistName, placement, region] :
         readPlacedRegions(context.owners, ContentType::videoPlacement, regions, context.allowance)) {
        // The position is taken as a count of frames without a look at its unit, unlike audio
        // placements, which go through `toSamples`.
        const int64_t startFrame = placement.position.value;
        const int64_t start = clock.framesToSamples(startFrame);
        const PTXPoolFile* file = elementAt(files, region.fileIndex);
        if (!file) {
            // The clip is left out but counted, so that the damage line can name it.
            unheld.add(region.name, track.name, start);
            continue;
        }
        context.allowance.spend(2 * file->name.size());
        // The length in samples is the distance between the converted ends, not the converted
        // length, so that adjoining clips meet without a gap. If a frame is 1601.6 samples and
        // rounds to the nearest, the second frame runs from 1602 to 3203 and gets 1601, where its
        // length alone would give 1602.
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
    return {std::move(clips), unheld.line("video clip", "name a file that the session does not hold")};
}

}  // namespace quorvel::ptx::read
