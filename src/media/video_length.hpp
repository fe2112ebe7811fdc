#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

/// The rate at which video is placed for a rate name, as the reader counts it: 30000/1001 for "29.97" and "29.97drop",
/// and 24 for an unknown one.
double videoFramesPerSecond(std::string_view rateName);

/// The length of a QuickTime or MP4 file in seconds; 0 when it cannot be told.
double videoSeconds(const std::string& path);

/// The length of a QuickTime or MP4 file in frames at that rate; 0 when it cannot be told.
int64_t videoFrameCount(const std::string& path, std::string_view rateName);

}  // namespace quorvel
