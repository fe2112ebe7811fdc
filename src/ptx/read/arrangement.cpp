/*
 * Turns the placements on a channel into flat lists of clips and fades at sample positions. A
 * group placement leads from `arrange` to `expandGroup`, which arranges the group's own playlist
 * one level deeper, moves the result to where the group stands and cuts it to the group's range.
 * Results so travel outwards and gather shift, gain and mute at each level. Every level spends
 * from the shared allowance before it reads, so a playlist that several groups use is charged at
 * each use.
 */
#include "ptx/read/arrangement.hpp"

#include <algorithm>

#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

// The channel itself is depth 0, so groups nested 16 deep still expand and one met at depth 16 is
// dropped. This ends the recursion when a group's playlist places that same group again.
constexpr size_t deepestGroup = 16;

std::vector<Block> readGroupChannels(const PTXParser& parser) {
    const auto outer = parser.find(ContentType::groupPlaylists);
    const auto list = outer ? outer->child(ContentType::channelPlaylists) : std::nullopt;
    return list ? list->items(ContentType::channelPlaylist).all() : std::vector<Block>{};
}

}  // namespace

Arranger::Arranger(const PTXParser& parser, const SessionClock& clock, const std::vector<PTXRegion>& regions,
                   const std::vector<ClipGainEntry>& gains, Allowance& allowance)
    : clock_(clock),
      regions_(regions),
      gains_(gains),
      allowance_(allowance),
      isOlderLayout_(parser.isOlderLayout()),
      fadeSettings_(readFadeSettings(parser)),
      groups_(readRegions(parser, ContentType::groupRegions, ContentType::groupRegion)),
      groupChannels_(readGroupChannels(parser)) {}

// Sorting waits for the outermost level, as expanded groups append their clips span by span.
// `clipOf` in clips.cpp does a binary search that relies on this order; the fades stay unsorted.
Arrangement Arranger::arrange(const Block& channel) const {
    Arrangement arrangement = arrange(channel, 0);
    std::ranges::stable_sort(arrangement.clips, {}, &PTXClipPlacement::start);
    return arrangement;
}

Arrangement Arranger::arrange(const Block& channel, size_t depth) const {
    allowance_.spend(channel.span());
    // The members of a group are placed in its own time, which is samples counted like ticks.
    const auto startOf = [&](const Placement& placement) {
        return withoutTickOrigin(clock_.toSamples(placement.position));
    };

    const auto placements = readAudioPlacements(channel, isOlderLayout_);
    std::vector<int64_t> starts;
    starts.reserve(placements.size());
    for (const Placement& placement : placements) {
        // Fades are kept out, as a start in this list cuts the clip before it.
        if (placement.kind != Placement::fade) starts.push_back(startOf(placement));
    }
    std::ranges::sort(starts);

    Arrangement out;
    out.clips.reserve(starts.size());
    for (const Placement& placement : placements) {
        const int64_t start = startOf(placement);
        if (placement.kind == Placement::fade) {
            const FadeSettingsEntry* settings = elementAt(fadeSettings_, placement.index);
            const bool isInTicks = placement.position.unit == PositionUnit::ticks;
            if (settings && settings->length > 0) {
                out.fades.push_back({start, settings, isInTicks});
            } else if (settings) {
                out.unreadFades.push_back(settings);
            }
            continue;
        }
        const PTXRegion* region = elementAt(placement.kind == Placement::group ? groups_ : regions_, placement.index);
        // A clip whose region the list does not hold plays nothing, and the walk for damage names it.
        if (!region) continue;
        int64_t end = saturatingAdd(start, region->length);
        // A clip ends where the next one starts: 1000 samples placed at 0 end at 600 if another
        // placement starts there. The search is for a strictly later start, so two clips that both
        // start at 0 do not cut each other to nothing.
        if (const auto next = std::ranges::upper_bound(starts, start); next != starts.end()) end = std::min(end, *next);

        if (placement.damagedKind) out.damagedKinds.push_back(*placement.damagedKind);
        if (placement.kind == Placement::clip) {
            out.clips.push_back(
                {placement.index, start, end, region->sourceOffset, 0, placement.muted, placement.color});
        } else if (depth < deepestGroup) {
            const size_t clipsBefore = out.clips.size();
            expandGroup(placement, {start, end}, depth, out);
            if (depth == 0 && out.clips.size() == clipsBefore) out.emptyGroups.push_back({region->name, start});
        }
    }
    return out;
}

void Arranger::expandGroup(const Placement& placement, Range range, size_t depth, Arrangement& out) const {
    const PTXRegion& group = groups_[static_cast<size_t>(placement.index)];
    const ClipGainEntry* gain = elementAt(gains_, group.gainIndex);
    // The group's source offset is the point of its own time that falls on `range.start`. With a
    // start of 48000 and an offset of 1000 the shift is 47000, and a member at 1500 lands on
    // 48500.
    const int64_t shift = saturatingSubtract(range.start, withoutTickOrigin(group.sourceOffset));
    const auto moved = [&](int64_t position) { return saturatingAdd(position, shift); };

    for (const Block& span : group.spans) {
        allowance_.spend(span.span());
        const Block* channel = elementAt(groupChannels_, readOrZero(span, clipSpan::playlistIndex));
        if (!channel) continue;
        const int64_t from = std::max(range.start, moved(withoutTickOrigin(readOrZero(span, clipSpan::start))));
        const int64_t to = std::min(range.end, moved(withoutTickOrigin(readOrZero(span, clipSpan::end))));

        const Arrangement members = arrange(*channel, depth + 1);
        for (PTXClipPlacement clip : members.clips) {
            const int64_t uncutStart = moved(clip.start);
            // What is cut off the front moves the source position along: a member moved to 900 but
            // cut at 1000 starts 100 samples further into its source.
            clip.start = std::max(uncutStart, from);
            clip.end = std::min(moved(clip.end), to);
            clip.sourceIn = saturatingAdd(clip.sourceIn, saturatingSubtract(clip.start, uncutStart));
            clip.groupGainDB += gain ? gain->gainDB : 0;
            clip.muted = clip.muted || placement.muted;
            if (clip.start < clip.end) out.clips.push_back(clip);
        }
        for (PTXFade fade : members.fades) {
            fade.position = moved(fade.position);
            // Both ends count as inside, since a fade-out's position is an end and may equal that
            // of the span.
            if (fade.position >= from && fade.position <= to) out.fades.push_back(fade);
        }
        appendAll(out.unreadFades, members.unreadFades);
        appendAll(out.damagedKinds, members.damagedKinds);
    }
}

}  // namespace quorvel::ptx::read
