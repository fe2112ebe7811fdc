/*
 * Turns tempo maps into lists of segments, each with the tick and the time at which its tempo
 * starts, so that a conversion is a binary search and one linear step from a segment's start. One
 * class takes changes placed in ticks and accumulates seconds, the other takes changes placed in
 * seconds and accumulates ticks. The searches rely on the ascending order that the constructors
 * set up by sorting first.
 */
#include "timing/tempo.hpp"

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"

namespace quorvel {

int64_t ticksPerBar(const ZelMeterPoint& meter) {
    // A whole note has 3840000 ticks, so 6/8 gives 6 × 3840000 / 8 = 2880000.
    return std::max<int64_t>(saturatingMultiply(meter.num, 4 * ticksPerQuarterNote) / std::max<int64_t>(meter.denom, 1),
                             1);
}

double TempoTimeline::Segment::secondsAt(int64_t laterTick) const {
    return static_cast<double>(saturatingSubtract(laterTick, tick)) / ticksPerQuarterNote * 60 / bpm + seconds;
}

TempoTimeline::TempoTimeline(std::vector<ZelTempoPoint> tempoMap, int64_t sampleRate, int64_t originSample)
    : sampleRate_(static_cast<double>(std::max<int64_t>(sampleRate, 1))) {
    std::erase_if(tempoMap, [](const ZelTempoPoint& point) { return !(std::isfinite(point.bpm) && point.bpm > 0); });
    std::ranges::stable_sort(tempoMap, {}, &ZelTempoPoint::tick);

    // This segment exists even without points, so the searches can start at the second one and
    // step back without a check.
    segments_.push_back(
        {0, static_cast<double>(originSample) / sampleRate_, tempoMap.empty() ? defaultBPM : tempoMap.front().bpm});
    for (const ZelTempoPoint& point : tempoMap) {
        // Points before tick 0 move to it in their order, so the last of them governs from there.
        const int64_t tick = std::max<int64_t>(point.tick, 0);
        segments_.push_back({tick, segments_.back().secondsAt(tick), point.bpm});
    }
}

double TempoTimeline::ticksToSeconds(int64_t tick) const {
    // On a boundary this picks the earlier segment, which gives the same time, as the later one's
    // start was computed from it.
    const auto next = std::ranges::lower_bound(segments_.begin() + 1, segments_.end(), tick, {}, &Segment::tick);
    return std::prev(next)->secondsAt(tick);
}

int64_t TempoTimeline::ticksToSamples(int64_t tick) const {
    return saturatingRound(ticksToSeconds(tick) * sampleRate_);
}

int64_t TempoTimeline::secondsToTicks(double seconds) const {
    const auto next = std::ranges::lower_bound(segments_.begin() + 1, segments_.end(), seconds, {}, &Segment::seconds);
    const Segment& segment = *std::prev(next);
    return saturatingAdd(segment.tick,
                         saturatingRound(segment.bpm * (seconds - segment.seconds) / 60 * ticksPerQuarterNote));
}

int64_t TempoTimeline::samplesToTicks(int64_t sample) const {
    return secondsToTicks(static_cast<double>(sample) / sampleRate_);
}

double TimedTempoMap::Segment::tickAt(double seconds) const {
    return tick + bpm / 60 * (seconds - time) * ticksPerQuarterNote;
}

TimedTempoMap::TimedTempoMap(std::vector<TimedTempo> changes, double tempoWithoutChanges)
    : tempoWithoutChanges_(tempoWithoutChanges) {
    std::ranges::stable_sort(changes, {}, &TimedTempo::seconds);
    for (const TimedTempo& change : changes) {
        // The first change defines tick 0. With 120 BPM at second 2 and another tempo at second 4,
        // the second segment starts at tick 3840000.
        segments_.push_back(
            {change.seconds, change.bpm, segments_.empty() ? 0 : segments_.back().tickAt(change.seconds)});
    }
}

std::optional<int64_t> TimedTempoMap::ticks(double seconds) const {
    if (!std::isfinite(seconds)) return std::nullopt;
    if (segments_.empty()) return checkedRound(Segment{0, tempoWithoutChanges_, 0}.tickAt(seconds));
    const auto next = std::ranges::lower_bound(segments_, seconds, {}, &Segment::time);
    // A time at or before the first change has no segment before it, so the first one is extended
    // backwards.
    return checkedRound((next == segments_.begin() ? next : std::prev(next))->tickAt(seconds));
}

}  // namespace quorvel
