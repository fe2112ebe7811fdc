/*
 * Replaces clips that show a compound clip, a nested timeline or a multicam clip with plain audio
 * tracks appended to the project. A first pass takes such clips off their tracks and leaves the
 * others in order; only then are they expanded, since appending to `project.tracks` during that
 * pass would invalidate the references it holds. Each sequence is parsed once and kept by its
 * identifier, and its tracks are copied for every place that shows them. A copied clip is moved
 * into the timeline's frames first, then given the container's gain, cut to its extent and given
 * its fades. Appended tracks are not searched again, which limits the depth to one level.
 */
#include "drp/project/nested_clips.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "drp/project/sequence.hpp"
#include "model/repeat_allowance.hpp"
#include "support/collections.hpp"
#include "support/utf8.hpp"
#include "timing/samples.hpp"

namespace quorvel::drp {
namespace {

using ItemsById = std::unordered_map<std::string, const DrpMpCompoundItem*>;

/// What a container's time map does besides its speed, for the line that says it is retimed.
std::string howItPlays(const DrpClip& container) {
    return container.unsteadyPlay.empty() ? "" : " (it " + container.unsteadyPlay + ")";
}

/// The audio of a sequence that clips show.
struct Sequence {
    std::vector<DrpTrack> tracks;
    double startFrame = 0;
};

/// A clip's gain at a frame of the timeline it lies on.
double gainAt(const DrpClip& clip, double frame) {
    // Keyframes count in source frames, so the timeline frame is converted first. Before the first
    // point and after the last the gain is held. Between them it is interpolated in dB: with 0 dB
    // at 10 and -6 dB at 20, position 15 gives -3 dB. `upper_bound` finds a point strictly beyond
    // the position, so the divisor cannot be zero even where two points share a position.
    const auto& points = clip.gainKeyframes;
    if (points.empty()) return clip.gainDb.value_or(0);
    const double position = frame - clip.start + clip.sourceIn;
    const auto next = std::ranges::upper_bound(points, position, {}, &DrpGainKeyframe::position);
    if (next == points.begin()) return next->gainDb;
    const DrpGainKeyframe& previous = *std::prev(next);
    if (next == points.end()) return previous.gainDb;
    return std::lerp(previous.gainDb, next->gainDb,
                     (position - previous.position) / (next->position - previous.position));
}

/// The container's gain comes on top of that of each clip inside it.
void addGain(DrpClip& clip, const DrpClip& container) {
    // The result has a point wherever either curve has one, each raised by the other curve's gain
    // at the same frame. It is built apart because `gainAt` still reads the clip's old keyframes
    // meanwhile.
    std::vector<DrpGainKeyframe> sum;
    for (const DrpClip* owner : {&std::as_const(clip), &container}) {
        for (const DrpGainKeyframe& point : owner->gainKeyframes) {
            // Goes through the timeline to bring the container's points into the clip's source
            // frames. With a container at 90 and a clip at 100 that starts 10 into its source,
            // container position 40 is frame 130 and clip position 40.
            const double frame = owner->start + point.position - owner->sourceIn;
            const double otherGain = gainAt(owner == &clip ? container : clip, frame);
            if (std::isfinite(frame)) sum.push_back({frame - clip.start + clip.sourceIn, point.gainDb + otherGain});
        }
    }
    // Stable, so that two points at one position, which form a step, keep their order.
    std::ranges::stable_sort(sum, {}, &DrpGainKeyframe::position);
    clip.gainKeyframes = std::move(sum);
    // This has to come last: `gainAt` falls back on the clip's `gainDb` where it has no keyframes,
    // and would otherwise count the container's static gain in the sums above.
    if (container.gainDb) clip.gainDb = clip.gainDb.value_or(0) + *container.gainDb;
}

// Fades are not combined: the longer one wins, and at equal length the clip keeps its own.
void keepLongerFade(HeapOptional<DrpFade>& fade, const HeapOptional<DrpFade>& other) {
    if (other && (!fade || fade->length < other->length)) fade = other;
}

/// Cuts a clip to what its container shows of it; false when that is nothing. At the container's edges, the
/// container's fades apply.
bool trimToContainer(DrpClip& clip, const DrpClip& container) {
    // Written as a negation so that a duration that is not a number is refused too.
    if (!(container.duration > 0)) return false;
    // Frames of the clip that stick out before and behind the container; negative where the clip
    // lies inside. A clip from 90 to 150 in a container from 100 to 140 has 10 at each end, and
    // becomes 40 frames long from 100, with `sourceIn` 10 further on.
    const double head = container.start - clip.start;
    const double tail = clip.end() - container.end();
    if (head > 0) {
        clip.start += head;
        clip.sourceIn += head;
        clip.duration -= head;
        // The part of the fade that was cut off is gone, so 10 frames cut from a fade of 25 leave
        // 15. A fade that lay wholly in the cut part is removed.
        if (clip.fadeIn && (clip.fadeIn->length -= head) <= 0) clip.fadeIn.reset();
    }
    if (tail > 0) {
        clip.duration -= tail;
        if (clip.fadeOut && (clip.fadeOut->length -= tail) <= 0) clip.fadeOut.reset();
    }
    // A clip that starts less than one frame after the container still counts as lying at its
    // edge; one further in keeps just its own fade.
    if (head > -1) keepLongerFade(clip.fadeIn, container.fadeIn);
    if (tail > -1) keepLongerFade(clip.fadeOut, container.fadeOut);
    return clip.duration > 0;
}

/// How far a clip that shows a sequence moves the sequence's clips, which lie in its time.
double shiftInto(const DrpClip& container, double sequenceStart) {
    // A clip 100 frames into a sequence that starts at 86400 lies at 86500. Shown by a container
    // at 1000 with `sourceIn` 50, it moves by -85450 to 1050.
    return container.start - container.sourceIn - sequenceStart;
}

/// Moves a track of a sequence to where a clip shows that sequence.
void placeInContainer(DrpTrack& track, const DrpClip& container, double sequenceStart) {
    const double shift = shiftInto(container, sequenceStart);
    std::vector<DrpClip> shown;
    for (DrpClip& clip : track.clips) {
        // The start has to move first, as the gain and the trimming compare it with the
        // container's place on the timeline.
        clip.start += shift;
        clip.flagBit1 = clip.flagBit1 || container.flagBit1;
        addGain(clip, container);
        if (trimToContainer(clip, container)) shown.push_back(std::move(clip));
    }
    track.clips = std::move(shown);
    for (DrpCrossfade& crossfade : track.crossfades) crossfade.start += shift;
}

// Holds what all expansions of one run share: the sequences already read and the allowance for
// repeated clips. It keeps references to its arguments, which must outlive it.
class Expansion {
public:
    Expansion(const SequencesById& texts, const MediaPoolIndex& pool, DrpProject& project)
        : texts_(texts), pool_(pool), project_(project) {}

    /// The sequence that an item stands for, read when it is first asked for.
    const Sequence* sequenceOf(const DrpMpCompoundItem& item) {
        const SequenceTexts* texts = findValue(texts_, item.sequenceId);
        if (!texts || texts->document.empty()) return nullptr;
        // The map's elements stay where they are when it grows, so pointers returned earlier
        // remain valid while further sequences are read.
        const auto [found, isNew] = sequences_.try_emplace(item.sequenceId);
        if (isNew) {
            // The start is set to 0 because a `DrpSession` otherwise begins at 3600 seconds, and a
            // sequence whose settings name no start would have its clips moved by an hour.
            DrpSession settings{.frameRate = project_.session.frameRate, .timelineStartSeconds = 0};
            readSequenceSettings(texts->settings, settings);
            bool tracksEndOpen = false;
            found->second = {parseTimelineTracks(texts->document, pool_, tracksEndOpen),
                             std::round(framesOfSeconds(settings.timelineStartSeconds, settings.frameRate))};
            // Told before the other tracks are erased, so that unclosed clips on video tracks are
            // reported too, and just once however often the sequence is shown.
            warnOfUnclosedElements(found->second.tracks, tracksEndOpen, fmt::format("'{}'", item.name), project_);
            std::erase_if(found->second.tracks,
                          [](const DrpTrack& track) { return track.trackType != DrpTrack::TrackType::audio; });
        }
        return &found->second;
    }

    void expandContainer(const DrpMpCompoundItem& item, const DrpClip& container) {
        // The caller must have made sure that the item's sequence can be read; `expandNestedClips`
        // collects no other containers.
        const Sequence& sequence = *sequenceOf(item);
        if (!(container.duration > 0)) {
            project_.warn(fmt::format("container '{}' at {:.0f} has no length — its clips are not placed", item.name,
                                      std::floor(container.start)));
            return;
        }
        if (container.speed != 1 || !container.unsteadyPlay.empty()) {
            project_.warn(fmt::format("container '{}' is retimed{} — its clips are placed at normal speed", item.name,
                                      howItPlays(container)));
        }
        size_t produced = 0;
        // A copy, because other containers may show the same sequence and need its tracks unmoved.
        for (DrpTrack track : sequence.tracks) {
            placeInContainer(track, container, sequence.startFrame);
            if (track.clips.empty()) continue;
            repeats_.take(std::ssize(track.clips),
                          fmt::format("The compound clip '{}' at frame {:.0f}", item.name, std::floor(container.start)),
                          "decompose the compound clip in Resolve");
            track.name = audioTrackName(item.name, track.index, track.userDefinedName);
            // The first clip left after trimming decides the channel count of the whole track.
            const auto channels = pool_.channelCount(track.clips.front().mediaRef);
            if (!channels) {
                project_.warn(
                    fmt::format("container '{}' inner track '{}' source has no MediaPool channelCount — track dropped",
                                item.name, track.name));
                continue;
            }
            // The number rises for kept tracks alone, so dropped ones leave no gap in the
            // identifiers.
            track.dbId = fmt::format("expanded-{}-{}", item.dbId, produced++);
            track.channelCount = *channels;
            track.containerName = item.name;
            project_.tracks.push_back(std::move(track));
        }
        ++project_.compoundExpansionCount;
    }

    // Takes all cuts of one multicam together, since each angle becomes a single track that holds
    // its clips from every cut.
    void expandMulticam(const DrpMpCompoundItem& item, std::vector<DrpClip> cuts) {
        const Sequence* sequence = sequenceOf(item);
        if (!sequence) {
            project_.warn(fmt::format("multicam '{}' has no sequence in the archive — {} cut(s) dropped", item.name,
                                      cuts.size()));
            return;
        }
        std::erase_if(cuts, [&](const DrpClip& cut) {
            if (cut.mediaTrackIndex && cut.duration > 0) return false;
            project_.warn(fmt::format("multicam '{}' cut at {:.0f} has no {} — cut dropped", item.name,
                                      std::floor(cut.start), cut.mediaTrackIndex ? "length" : "MediaTrackIdx"));
            return true;
        });
        for (const DrpClip& cut : cuts) {
            if (cut.speed == 1 && cut.unsteadyPlay.empty()) continue;
            project_.warn(fmt::format("multicam '{}' cut at {:.0f} is retimed{} — its clips are placed at normal speed",
                                      item.name, std::floor(cut.start), howItPlays(cut)));
        }
        // Numbers just the angles that are kept: if the second of three is dropped, the third
        // becomes number 2. Whether an angle is live is still decided by its index in the
        // sequence.
        int64_t usable = 0;
        for (const DrpTrack& angle : sequence->tracks) {
            const DrpClip source = angle.clips.empty() ? DrpClip{} : angle.clips.front();
            if (const auto channels = pool_.channelCount(source.mediaRef)) {
                addAngleTrack(item, *sequence, angle, ++usable, *channels, cuts);
            } else {
                project_.warn(
                    fmt::format("multicam '{}' angle '{}' source {} has no MediaPool channelCount — angle dropped",
                                item.name, angle.userDefinedName, truncatedUTF8(source.mediaRef, 8)));
            }
        }
        ++project_.multicamExpansionCount;
    }

private:
    /// Every cut shows every angle as a compound clip shows its sequence, and is muted where another angle is live:
    /// each cut plays the clips of the angle's track that lie under it, at their places in the multicam's time.
    void addAngleTrack(const DrpMpCompoundItem& item, const Sequence& sequence, const DrpTrack& angle, int64_t number,
                       int64_t channels, const std::vector<DrpClip>& cuts) {
        const std::string label =
            angle.userDefinedName.empty() ? fmt::format("Angle {}", number) : angle.userDefinedName;
        DrpTrack shown{.dbId = fmt::format("mc-{}-angle{}", item.dbId, number - 1),
                       .name = audioTrackName(item.name, number, label),
                       .index = number,
                       .subType = angle.subType,
                       .channelCount = channels,
                       .containerName = item.name};
        for (const DrpClip& cut : cuts) {
            // `mediaTrackIndex` counts from 0 and a track's index from 1, so a cut with 1 plays
            // the angle with index 2.
            const bool isLive = cut.mediaTrackIndex == angle.index - 1;
            // The cut is copied because its disabled flag differs from angle to angle;
            // `placeInContainer` hands the flag on to the clips.
            DrpClip container = cut;
            container.flagBit1 = cut.flagBit1 || !isLive;
            // Only the clips that lie under the cut are copied, so that a long edit does not copy every angle whole.
            const double shift = shiftInto(cut, sequence.startFrame);
            DrpTrack underCut;
            for (const DrpClip& clip : angle.clips) {
                // Both comparisons are strict, so a clip that merely touches the cut's edge is
                // left out.
                if (clip.start + shift < cut.end() && clip.end() + shift > cut.start) underCut.clips.push_back(clip);
            }
            placeInContainer(underCut, container, sequence.startFrame);
            repeats_.take(std::ssize(underCut.clips),
                          fmt::format("The multicam clip '{}' at frame {:.0f}", item.name, std::floor(cut.start)),
                          "flatten the multicam clip in Resolve");
            // Silence under an angle that is not live changes nothing audible, so that case is not
            // reported.
            if (isLive && underCut.clips.empty()) {
                project_.warn(
                    fmt::format("multicam '{}' cut at {:.0f} finds no clip of its live angle '{}' under it "
                                "— it plays nothing",
                                item.name, std::floor(cut.start), label));
            }
            // A cut can cover several clips of an angle. The first gets the plain identifier, the
            // next ones "-1", "-2" and so on behind it.
            for (size_t part = 0; part < underCut.clips.size(); ++part) {
                DrpClip& clip = shown.clips.emplace_back(std::move(underCut.clips[part]));
                clip.dbId = fmt::format("mc-{}-a{}-{:.0f}{}", item.dbId, number - 1, std::floor(cut.start),
                                        part == 0 ? "" : fmt::format("-{}", part));
                clip.name = fmt::format("{} ({})", item.name, label);
            }
        }
        project_.tracks.push_back(std::move(shown));
    }

    const SequencesById& texts_;
    const MediaPoolIndex& pool_;
    DrpProject& project_;
    std::unordered_map<std::string, Sequence> sequences_;
    RepeatAllowance repeats_;  ///< What the clips that show a sequence place of its clips.
};

// The maps point into the project's media pool, whose item lists must not change while they are
// used. Where an identifier occurs twice, the later item wins.
void addById(const std::vector<DrpMpCompoundItem>& items, ItemsById& byId) {
    for (const DrpMpCompoundItem& item : items) byId[item.dbId] = &item;
}

}  // namespace

void expandNestedClips(const SequencesById& sequences, const MediaPoolIndex& pool, DrpProject& project) {
    ItemsById containers;
    ItemsById multicams;
    addById(project.mediaPool.compoundItems, containers);
    addById(project.mediaPool.timelineItems, containers);
    addById(project.mediaPool.multicamItems, multicams);

    Expansion expansion(sequences, pool, project);
    std::vector<DrpClip> containerClips;
    // An ordered map, so that the multicam tracks are appended in the same order on every run.
    std::map<std::string, std::vector<DrpClip>> cutsByMulticam;
    // The clips that stay are moved up in place, so that no track's clips are held twice.
    for (DrpTrack& track : project.tracks) {
        size_t kept = 0;
        for (DrpClip& clip : track.clips) {
            const DrpMpCompoundItem* container = valueOr(containers, clip.mediaRef);
            // Multicams are tested first and leave their track in any case; `expandMulticam`
            // reports one without a sequence. A container whose sequence cannot be read stays on
            // its track like an ordinary clip.
            if (multicams.contains(clip.mediaRef)) {
                cutsByMulticam[clip.mediaRef].push_back(std::move(clip));
            } else if (clip.isPoolReference() && container && expansion.sequenceOf(*container)) {
                containerClips.push_back(std::move(clip));
            } else {
                // Avoids moving a clip onto itself, which could leave its strings and vectors
                // empty.
                if (&clip != &track.clips[kept]) track.clips[kept] = std::move(clip);
                ++kept;
            }
        }
        track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(kept), track.clips.end());
    }
    for (const DrpClip& clip : containerClips) expansion.expandContainer(*containers.at(clip.mediaRef), clip);
    for (auto& [dbId, cuts] : cutsByMulticam) expansion.expandMulticam(*multicams.at(dbId), std::move(cuts));
}

}  // namespace quorvel::drp
