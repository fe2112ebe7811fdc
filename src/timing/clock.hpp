#pragma once

#include <cstdint>
#include <string>

// Clock texts of whole seconds. A timeline's clock runs on past a day; a time of day wraps at midnight.

namespace quorvel {

constexpr double secondsPerDay = 86400;

/// Whole seconds as "HH:MM:SS", each field of two digits at least; the hours go on past 24: "100:00:00".
std::string hoursMinutesSeconds(int64_t seconds);

/// Whole seconds as the time of day "HH:MM:SS" that they reach from midnight, a day later back at "00:00:00".
std::string timeOfDay(int64_t seconds);

}  // namespace quorvel
