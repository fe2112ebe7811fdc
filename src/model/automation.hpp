#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// The points of automation lanes. Positions are samples at the session's rate; `shape` is the source's curve code,
// carried unchanged from reader to writer.

namespace quorvel {

/// A lane's points in order. An absent lane is not the same as an empty one.
template <typename Point>
using Lane = std::optional<std::vector<Point>>;

/// The gain of silence.
constexpr double silenceDB = -std::numeric_limits<double>::infinity();

struct VolumePoint {
    int64_t pos = 0;
    double dB = 0;
    int64_t shape = 0;
    bool operator==(const VolumePoint&) const = default;
};

struct MutePoint {
    int64_t pos = 0;
    bool muted = false;
    bool operator==(const MutePoint&) const = default;
};

struct PanPoint {
    int64_t pos = 0;
    int64_t pan = 0;  ///< From -100, full left, to 100.
    int64_t shape = 0;
    bool operator==(const PanPoint&) const = default;
};

struct SurroundPoint {
    int64_t pos = 0;
    int64_t value = 0;
    int64_t shape = 0;
    bool operator==(const SurroundPoint&) const = default;
};

/// A plug-in parameter as Pro Tools stores it.
struct ParameterPoint {
    int64_t pos = 0;
    int64_t raw = 0;
    bool operator==(const ParameterPoint&) const = default;
};

/// A plug-in parameter as REAPER stores it.
struct ParameterLanePoint {
    int64_t pos = 0;
    double value = 0;
    int64_t shape = 0;
    bool operator==(const ParameterLanePoint&) const = default;
};

/// The lanes of a surround panner. Those ending in R serve the right channel of a stereo source.
template <typename Point, typename LevelPoint>
struct SurroundLanes {
    Lane<Point> frontPan, rearPan, frontRear, divergenceFront, divergenceRear, divergenceFR, centerPercent;
    Lane<LevelPoint> lfe;
    Lane<Point> frontPanR, rearPanR, frontRearR, divergenceFrontR, divergenceRearR, divergenceFRR, centerPercentR;
    Lane<LevelPoint> lfeR;
    Lane<Point> sidePercent, sidePercentR, size, sizeR, heightL, heightR;
    bool operator==(const SurroundLanes&) const = default;
};

/// Calls `visit` with the name of each of the 22 lanes, in order, and that lane of every panner given.
template <typename Visit, typename... Panners>
void forEachSurroundLane(Visit&& visit, Panners&... panners) {
    visit("frontPan", panners.frontPan...);
    visit("rearPan", panners.rearPan...);
    visit("frontRear", panners.frontRear...);
    visit("divergenceFront", panners.divergenceFront...);
    visit("divergenceRear", panners.divergenceRear...);
    visit("divergenceFR", panners.divergenceFR...);
    visit("centerPercent", panners.centerPercent...);
    visit("lfe", panners.lfe...);
    visit("frontPanR", panners.frontPanR...);
    visit("rearPanR", panners.rearPanR...);
    visit("frontRearR", panners.frontRearR...);
    visit("divergenceFrontR", panners.divergenceFrontR...);
    visit("divergenceRearR", panners.divergenceRearR...);
    visit("divergenceFRR", panners.divergenceFRR...);
    visit("centerPercentR", panners.centerPercentR...);
    visit("lfeR", panners.lfeR...);
    visit("sidePercent", panners.sidePercent...);
    visit("sidePercentR", panners.sidePercentR...);
    visit("size", panners.size...);
    visit("sizeR", panners.sizeR...);
    visit("heightL", panners.heightL...);
    visit("heightR", panners.heightR...);
}

/// The factor for a gain in dB, and back. Silence is 0, and a factor that is not positive is silence.
double linearGain(double dB);
double decibels(double factor);

/// The range of a Pro Tools fader in tenths of a dB; the lower end is silence.
constexpr int64_t silentGainTenths = -1440;
constexpr int64_t loudestGainTenths = 120;

/// A gain as Pro Tools stores it, and back. NaN counts as silence.
int64_t rawGainTenths(double dB);
double gainFromRawTenths(int64_t raw);

}  // namespace quorvel
