#pragma once

#include <cmath>
#include <span>

#include "model/automation.hpp"
#include "rpp/map/time_base.hpp"

// Envelopes become lanes. REAPER stores a pan envelope with the opposite sign of a static pan.

namespace quorvel::rpp::map {

using Envelope = std::span<const read::RPPEnvPoint>;

/// The linear gain up to which a signal counts as silent.
constexpr double silentGain = 1e-6;

/// Whether a point's numbers are ones that can be calculated with.
bool isUsable(const read::RPPEnvPoint& point);

/// The shape of an envelope point that holds its value until the next point, where a lane goes on in a line.
constexpr int64_t squareShape = 1;

/// The envelope with a point after each square one that holds its value to `sampleSeconds` before the next usable
/// point, so that read as lines it steps where REAPER steps.
std::vector<read::RPPEnvPoint> withHeldSteps(Envelope envelope, double sampleSeconds);

/// The usable points of the envelope, those before the start replaced by one at the start with the value that the
/// envelope goes through there, read in lines. An envelope that lies before the start alone is kept as it is.
std::vector<read::RPPEnvPoint> fromTheStart(Envelope envelope);

/// One lane point for each usable envelope point within the time limit, with the value that `convert` gives; the lane
/// starts with the value that the envelope has at the start. A lane of points with a shape also holds the value of a
/// square point until the next, and steps where two points fall on one sample, the first a sample earlier when there is
/// room; a mute lane steps at every point. Of other neighbours on one sample, the last stays.
template <typename Point, typename Convert>
std::vector<Point> collapsedLane(Envelope envelope, const TimeBase& time, Convert convert) {
    constexpr bool hasShape = requires(Point point) { point.shape; };
    std::vector<read::RPPEnvPoint> held;
    if constexpr (hasShape) {
        held = fromTheStart(withHeldSteps(envelope, 1.0 / static_cast<double>(time.sampleRate())));
        envelope = held;
    }
    std::vector<Point> lane;
    lane.reserve(envelope.size());
    for (const read::RPPEnvPoint& point : envelope) {
        const auto position = time.lanePosition(point.time);
        if (!position || !isUsable(point)) continue;
        Point next{*position, convert(point.value)};
        if (!lane.empty() && lane.back().pos == *position) {
            bool isStep = false;
            if constexpr (hasShape) {
                next.shape = lane.back().shape;
                isStep = lane.back() != next && *position > 0 &&
                         (lane.size() < 2 || lane[lane.size() - 2].pos < *position - 1);
            }
            if (isStep) {
                --lane.back().pos;
            } else {
                lane.pop_back();
            }
        }
        if constexpr (hasShape) next.shape = point.shape;
        lane.push_back(next);
    }
    return lane;
}

/// A linear gain in dB, to the tenth that a Pro Tools fader is set in and no lower than its silence. One above its
/// loudest setting is kept as it is, for `bringIntoRange` to bring down with a line that names it.
double faderDecibels(double gain);

/// A pan from -1 to 1 in whole per cent, toward zero.
int64_t panPercent(double pan);

/// A lane that holds one pan throughout.
std::vector<PanPoint> constantPan(int64_t pan);

/// The positions of the two pan faders of a stereo signal.
struct PanPair {
    int64_t left;
    int64_t right;
};

/// The pair for a signal centred at `pan` that reaches `width` to either side.
PanPair widenedPan(double pan, double width);

/// The pair for a balance control, which pulls the far channel across.
PanPair balancePan(double balance);

std::vector<VolumePoint> volumePoints(Envelope envelope, const TimeBase& time);
std::vector<PanPoint> panPoints(Envelope envelope, const TimeBase& time);
std::vector<MutePoint> mutePoints(Envelope envelope, const TimeBase& time);
std::vector<MutePoint> mutePointsInTicks(Envelope envelope, const TimeBase& time);
std::vector<ParameterLanePoint> parameterPoints(Envelope envelope, const TimeBase& time);

/// The lane of the channel that lies `offset` beside the pan, with a corner wherever it meets an edge.
std::vector<PanPoint> widenedPanPoints(Envelope envelope, const TimeBase& time, double offset);

/// The lane of one `channel` of a balance envelope, with a corner wherever it crosses the centre.
std::vector<PanPoint> balancePanPoints(Envelope envelope, const TimeBase& time, int64_t PanPair::*channel);

/// A take's volume envelope over the `length` of its item, as clip gain counted from the start of the file.
Lane<VolumePoint> clipGainPoints(Envelope envelope, const TimeBase& time, double length, int64_t sourceIn,
                                 double dBOffset);

}  // namespace quorvel::rpp::map
