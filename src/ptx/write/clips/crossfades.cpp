#include "ptx/write/clips/crossfades.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "support/numbers.hpp"

namespace quorvel::ptx::write {
namespace {

int64_t endOf(const ClipExtent& extent) { return saturatingAdd(extent.start, extent.length); }

bool isCrossfade(const PTXFadeSpec& fade) { return fade.type == PTXFadeType::crossfade; }

/// What becomes of one fade of a clip.
struct Choice {
    enum Kind { atEdge, across, alone, repeated };
    Kind kind = atEdge;
    size_t meeting = 0;  ///< For `across`: between the clip of this rank and the next.
};

/// A crossfade between two neighbours, and where it lies.
struct Join {
    const PlannedClip* owner;
    const PTXFadeSpec* fade;
    int64_t cut = 0;
    int64_t start = 0;
};

class FadeLayout {
public:
    FadeLayout(PlannedPlaylist& playlist, const TempoTimeline& tempo) : tempo_(tempo) {
        clips_.reserve(playlist.clips.size());
        for (PlannedClip& clip : playlist.clips) {
            if (!clip.source) continue;
            clips_.push_back(&clip);
            fadeCount_ += clip.spec.fades.size();
        }
        std::ranges::stable_sort(clips_, {}, [](const PlannedClip* clip) { return clip->extent.start; });
        joins_.resize(clips_.empty() ? 0 : clips_.size() - 1);
        repeatSeen_.resize(clips_.size());
    }

    std::vector<PlacedFade> layOut() && {
        std::vector<Choice> choices;  // For each fade of each clip in turn.
        choices.reserve(fadeCount_);
        for (size_t rank = 0; rank < clips_.size(); ++rank) {
            for (const PTXFadeSpec& fade : clips_[rank]->spec.fades) choices.push_back(choose(rank, fade));
        }
        cutClips();

        std::vector<PlacedFade> placed;
        placed.reserve(choices.size());
        auto choice = choices.cbegin();
        for (const PlannedClip* clip : clips_) {
            for (const PTXFadeSpec& fade : clip->spec.fades) {
                const Choice& made = *choice++;
                if (made.kind == Choice::repeated) continue;
                const std::optional<Join>* join = made.kind == Choice::across ? &joins_[made.meeting] : nullptr;
                if (join && *join) {
                    placed.push_back({clip, &fade, (*join)->cut, saturatingSubtract((*join)->cut, (*join)->start)});
                } else {
                    placed.push_back({clip, &fade, edgePosition(fade, clip->extent)});
                }
            }
        }
        return placed;
    }

private:
    static int64_t edgePosition(const PTXFadeSpec& fade, const ClipExtent& clip) {
        if (fade.type == PTXFadeType::in) return clip.start;
        const int64_t end = endOf(clip);
        return fade.type == PTXFadeType::out ? end : std::max(clip.start, saturatingSubtract(end, fade.length));
    }

    const ClipExtent& extentAt(size_t rank) const { return clips_[rank]->extent; }

    /// Whether the clip of this rank and the next meet, the later one starting within the earlier and ending after it.
    bool meets(size_t meeting) const {
        const ClipExtent& earlier = extentAt(meeting);
        const ClipExtent& later = extentAt(meeting + 1);
        return later.start > earlier.start && later.start <= endOf(earlier) && endOf(later) > endOf(earlier);
    }

    int64_t overlapAt(size_t meeting) const { return endOf(extentAt(meeting)) - extentAt(meeting + 1).start; }

    /// Whether the crossfade says that it starts where this meeting needs it to.
    bool covers(size_t meeting, const PTXFadeSpec& fade) const {
        if (!fade.start) return false;
        const int64_t overlap = overlapAt(meeting);
        if (overlap > 0) return *fade.start == extentAt(meeting + 1).start;
        const int64_t cut = extentAt(meeting + 1).start;
        return *fade.start <= cut && *fade.start >= saturatingSubtract(cut, fade.length);
    }

    /// How far the crossfade's start lies from that of one centred on the meeting.
    int64_t offCentre(size_t meeting, const PTXFadeSpec& fade) const {
        const int64_t later = extentAt(meeting + 1).start;
        const int64_t middle = saturatingAdd(later, std::max<int64_t>(overlapAt(meeting), 0) / 2);
        const int64_t apart = saturatingSubtract(*fade.start, saturatingSubtract(middle, fade.length / 2));
        return apart < 0 ? saturatingSubtract(0, apart) : apart;
    }

    Choice choose(size_t rank, const PTXFadeSpec& fade) {
        if (!isCrossfade(fade) || fade.length < 0) return {};
        std::array<size_t, 2> meetings{};  // The one at the clip's end first, then the one at its start.
        size_t found = 0;
        if (rank + 1 < clips_.size() && meets(rank)) meetings[found++] = rank;
        if (rank > 0 && meets(rank - 1)) meetings[found++] = rank - 1;
        const std::span<const size_t> sides(meetings.data(), found);

        const auto take = [&](size_t meeting) {
            if (joins_[meeting]) return Choice{Choice::repeated, meeting};
            joins_[meeting] = Join{clips_[rank], &fade};
            return Choice{Choice::across, meeting};
        };
        // Of two meetings that it could cover, the one that has it nearer the middle.
        std::optional<size_t> covered;
        for (const size_t meeting : sides) {
            if (!covers(meeting, fade)) continue;
            if (!covered || offCentre(meeting, fade) < offCentre(*covered, fade)) covered = meeting;
        }
        if (covered) return take(*covered);
        // The clip before lists a crossfade of this length at this meeting: this is the same one.
        if (rank > 0 && joins_[rank - 1] && joins_[rank - 1]->fade->length == fade.length &&
            joins_[rank - 1]->owner == clips_[rank - 1] && !repeatSeen_[rank]) {
            repeatSeen_[rank] = true;
            return {Choice::repeated, rank - 1};
        }
        for (const size_t meeting : sides) {
            if (!joins_[meeting] && overlapAt(meeting) == fade.length) return take(meeting);
        }
        for (const size_t meeting : sides) {
            if (!joins_[meeting]) return take(meeting);
        }
        return {Choice::alone};
    }

    /// Where the cut lies and where the crossfade starts, from the clips as they are before any is cut.
    void findCuts() {
        for (size_t meeting = 0; meeting < joins_.size(); ++meeting) {
            std::optional<Join>& join = joins_[meeting];
            if (!join) continue;
            const int64_t length = join->fade->length;
            const int64_t later = extentAt(meeting + 1).start;
            const int64_t overlap = overlapAt(meeting);
            if (overlap > 0) {
                join->start = later;
                join->cut = saturatingAdd(later, std::min(length, overlap) / 2);
            } else {
                join->cut = later;
                const std::optional<int64_t> start = join->fade->start;
                const bool startFits = start && *start <= later && *start >= saturatingSubtract(later, length);
                join->start = startFits ? *start : saturatingSubtract(later, length / 2);
            }
        }
    }

    void cutClips() {
        findCuts();
        for (size_t meeting = 0; meeting < joins_.size(); ++meeting) {
            std::optional<Join>& join = joins_[meeting];
            if (!join) continue;
            ClipExtent& earlier = clips_[meeting]->extent;
            ClipExtent& later = clips_[meeting + 1]->extent;
            // A clip shorter than the crossfades at both of its ends keeps the first of them only.
            if (join->cut <= earlier.start) {
                join.reset();
                continue;
            }
            earlier.length = join->cut - earlier.start;
            const int64_t moved = join->cut - later.start;
            if (moved == 0) continue;
            later.start = join->cut;
            later.length -= moved;
            later.sourceIn = saturatingAdd(later.sourceIn, moved);
            if (later.tickPosition) later.tickPosition = tempo_.samplesToTicks(later.start);
        }
    }

    const TempoTimeline& tempo_;
    std::vector<PlannedClip*> clips_;
    std::vector<std::optional<Join>> joins_;  ///< One for each pair of neighbours.
    std::vector<bool> repeatSeen_;            ///< For each clip, whether it repeated the crossfade of the one before.
    size_t fadeCount_ = 0;
};

}  // namespace

std::vector<PlacedFade> layOutFades(PlannedPlaylist& playlist, const TempoTimeline& tempo) {
    return FadeLayout(playlist, tempo).layOut();
}

}  // namespace quorvel::ptx::write
