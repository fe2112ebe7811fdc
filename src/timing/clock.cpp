/*
 * Splits whole seconds into clock fields by integer division; only the time of day reduces its
 * hours modulo 24.
 */
#include "timing/clock.hpp"

#include <fmt/core.h>

namespace quorvel {

std::string hoursMinutesSeconds(int64_t seconds) {
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string timeOfDay(int64_t seconds) {
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

}  // namespace quorvel
