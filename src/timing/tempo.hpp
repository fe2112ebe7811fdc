#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// Musical positions are counted as Pro Tools counts them.
constexpr int64_t ticksPerQuarterNote = 960000;

/// The tempo of a session that states none.
constexpr double defaultBPM = 120;

/// A tempo from a place on, in beats per minute.
struct ZelTempoPoint {
    int64_t tick = 0;
    double bpm = defaultBPM;
    bool linear = false;  ///< The tempo ramps to the next point instead of jumping.
    bool operator==(const ZelTempoPoint&) const = default;
};

/// A time signature from a place on.
struct ZelMeterPoint {
    int64_t tick = 0;
    int64_t bar = 1;    ///< The bar that starts there, counted from 1.
    int64_t num = 4;    ///< Beats in a bar.
    int64_t denom = 4;  ///< The note value of a beat.
    /// The number that a file gives for `num` or `denom` where no 64-bit whole number holds it, as the file gives it,
    /// so that the refusal of such a meter quotes the file rather than the limit that the number was taken as.
    std::optional<std::string> numAsRead;
    std::optional<std::string> denomAsRead;
    bool operator==(const ZelMeterPoint&) const = default;
};

/// The ticks in one bar of `meter`, at least 1. A meter whose note value is not positive counts whole notes.
int64_t ticksPerBar(const ZelMeterPoint& meter);

/// Converts between musical and real time through a tempo map, in logarithmic time. Each tempo holds until the next
/// point, and the first one also before its own.
class TempoTimeline {
public:
    /// The points may come in any order; those without a positive, finite tempo are ignored. Tick 0 lies at
    /// `originSample`.
    TempoTimeline(std::vector<ZelTempoPoint> tempoMap, int64_t sampleRate, int64_t originSample = 0);

    double ticksToSeconds(int64_t tick) const;
    int64_t ticksToSamples(int64_t tick) const;
    int64_t secondsToTicks(double seconds) const;
    int64_t samplesToTicks(int64_t sample) const;

private:
    struct Segment {
        int64_t tick;
        double seconds;
        double bpm;

        double secondsAt(int64_t laterTick) const;
    };

    std::vector<Segment> segments_;
    double sampleRate_;
};

/// A tempo from a time on, in seconds.
struct TimedTempo {
    double seconds = 0;
    double bpm = defaultBPM;
};

/// Converts real time to musical time through tempo changes placed in seconds, as a REAPER project places them. Each
/// tempo holds until the next change, and the first one also before it: the project's tick 0 is that change, and
/// what lies before it counts negative ticks. Without changes, one tempo holds from second 0.
class TimedTempoMap {
public:
    /// The changes may come in any order, and are all finite; `tempoWithoutChanges` counts only when there are none.
    TimedTempoMap(std::vector<TimedTempo> changes, double tempoWithoutChanges);

    /// The nearest tick; empty when it is no 64-bit number.
    std::optional<int64_t> ticks(double seconds) const;

private:
    struct Segment {
        double time;
        double bpm;
        double tick;

        double tickAt(double seconds) const;
    };

    double tempoWithoutChanges_;
    std::vector<Segment> segments_;
};

}  // namespace quorvel
