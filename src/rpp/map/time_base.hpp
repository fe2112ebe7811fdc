#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rpp/read/envelope.hpp"
#include "timing/tempo.hpp"

namespace quorvel::rpp::map {

/// Turns a project's seconds into a session's samples and ticks. A result is empty when it is no 64-bit number.
class TimeBase {
public:
    /// `sampleRate` is positive and all tempo points are finite. `defaultBPM` counts only when there are none.
    TimeBase(int64_t sampleRate, const std::vector<read::RPPTempoPoint>& tempoPoints, double defaultBPM);

    int64_t sampleRate() const { return sampleRate_; }

    /// The nearest sample (`nearestSample`).
    std::optional<int64_t> samples(double seconds) const;

    /// The sample of an automation point: 0 before the start; empty beyond a day or what 32 bits can hold.
    std::optional<int64_t> lanePosition(double seconds) const;

    /// The nearest tick. Each tempo holds until the next point, and the first also before it.
    std::optional<int64_t> ticks(double seconds) const { return tempo_.ticks(seconds); }

private:
    int64_t sampleRate_;
    TimedTempoMap tempo_;
};

}  // namespace quorvel::rpp::map
