/*
 * Converts project seconds into session samples and hands the tempo points to the tempo map that
 * answers for ticks.
 */
#include "rpp/map/time_base.hpp"

#include <algorithm>
#include <cmath>

#include "rpp/read/project.hpp"
#include "support/numbers.hpp"
#include "timing/clock.hpp"

namespace quorvel::rpp::map {
using namespace read;

namespace {

std::vector<TimedTempo> timedTempos(const std::vector<RPPTempoPoint>& points) {
    std::vector<TimedTempo> tempos;
    tempos.reserve(points.size());
    for (const RPPTempoPoint& point : points) tempos.push_back({point.time, point.bpm});
    return tempos;
}

}  // namespace

TimeBase::TimeBase(int64_t sampleRate, const std::vector<RPPTempoPoint>& tempoPoints, double defaultBPM)
    : sampleRate_(sampleRate), tempo_(timedTempos(tempoPoints), defaultBPM) {}

std::optional<int64_t> TimeBase::samples(double seconds) const { return nearestSample(seconds, sampleRate_); }

std::optional<int64_t> TimeBase::lanePosition(double seconds) const {
    // At 48000 Hz 32 bits last about 89478 seconds, so the day is the limit; at 96000 Hz they end
    // at about 44739.
    const double limit = std::min(secondsPerDay, UINT32_MAX / static_cast<double>(sampleRate_));
    // Tested before the clamp, so that negative infinity gives nothing instead of 0.
    if (!std::isfinite(seconds) || seconds > limit) return std::nullopt;
    return samples(std::max(seconds, 0.0));
}

}  // namespace quorvel::rpp::map
