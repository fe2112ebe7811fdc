#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/zel_session.hpp"

namespace quorvel {

/// What a value of a session may be for a Pro Tools session and a REAPER project alike.
struct ValueRange {
    std::string_view key;  ///< The key of the .zel file that holds it.
    double lowest = 0;
    double highest = 0;
    double fallback = 0;  ///< What stands for a value that is no number.

    bool holds(double value) const { return value >= lowest && value <= highest; }
    /// The nearest value inside; `fallback` for one that is no number.
    double nearest(double value) const;
};

/// The one table of the ranges that both writers take. Positions count samples; a session's file positions hold 40
/// bits, and REAPER's seconds hold them exactly. A marker may lie before the start, where each writer places it.
namespace valueRanges {
constexpr double mostSamples = 0x1p40 - 1;
constexpr ValueRange sampleRate{"sampleRate", 1, 768'000, 48'000};
constexpr ValueRange clipStart{"start", 0, mostSamples, 0};
constexpr ValueRange clipEnd{"end", 0, mostSamples, 0};
constexpr ValueRange sourceIn{"sourceIn", -mostSamples, mostSamples, 0};
constexpr ValueRange markerPosition{"position", -mostSamples, mostSamples, 0};
constexpr ValueRange lanePosition{"volume", 0, mostSamples, 0};
constexpr ValueRange gain{"gainDB", -std::numeric_limits<double>::infinity(), 144, 0};
constexpr ValueRange laneGain{"volume", -std::numeric_limits<double>::infinity(), 144, 0};
constexpr ValueRange clipGainPoint{"gainBreakpoints", -std::numeric_limits<double>::infinity(), 144, 0};
constexpr ValueRange tempo{"bpm", 1, 999, 120};
constexpr ValueRange sessionTempo{"tempo", 1, 999, 120};
constexpr ValueRange startTimecode{"startTcSeconds", 0, 86'400, 0};
}  // namespace valueRanges

/// Refuses a session whose sample rate lies outside its range with an `Error`, and brings every other value that lies
/// outside its range to the nearest inside, with a line for each key that names how many and the first.
std::vector<std::string> bringIntoRange(ZelSession& session);

}  // namespace quorvel
