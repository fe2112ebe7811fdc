#include "rpp/map/time_base.hpp"

#include <algorithm>
#include <cmath>

#include "model/tempo.hpp"
#include "rpp/read/project.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {

double TimeBase::Segment::tickAt(double seconds) const {
    return tick + bpm / 60 * (seconds - time) * ticksPerQuarterNote;
}

TimeBase::TimeBase(int64_t sampleRate, std::vector<RPPTempoPoint> tempoPoints, double defaultBPM)
    : sampleRate_(sampleRate), defaultBPM_(defaultBPM) {
    std::ranges::stable_sort(tempoPoints, {}, &RPPTempoPoint::time);
    for (const RPPTempoPoint& point : tempoPoints) {
        segments_.push_back({point.time, point.bpm, segments_.empty() ? 0 : segments_.back().tickAt(point.time)});
    }
}

std::optional<int64_t> TimeBase::samples(double seconds) const { return nearestSample(seconds, sampleRate_); }

std::optional<int64_t> TimeBase::lanePosition(double seconds) const {
    const double limit = std::min(secondsPerDay, UINT32_MAX / static_cast<double>(sampleRate_));
    if (!std::isfinite(seconds) || seconds > limit) return std::nullopt;
    return samples(std::max(seconds, 0.0));
}

std::optional<int64_t> TimeBase::ticks(double seconds) const {
    if (!std::isfinite(seconds)) return std::nullopt;
    if (segments_.empty()) return checkedRound(Segment{0, defaultBPM_, 0}.tickAt(seconds));
    const auto next = std::ranges::lower_bound(segments_, seconds, {}, &Segment::time);
    return checkedRound(next == segments_.begin() ? 0 : std::prev(next)->tickAt(seconds));
}

}  // namespace quorvel::rpp::map
