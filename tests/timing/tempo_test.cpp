#include <gtest/gtest.h>

#include "timing/tempo.hpp"

namespace quorvel {
namespace {

TEST(TempoTimeline, ConvertsBothWaysAcrossTempoChanges) {
    const TempoTimeline timeline({{4 * ticksPerQuarterNote, 60}, {0, 120}, {100, 0}}, 48000, 1000);
    const std::pair<int64_t, int64_t> quartersAndSamples[] = {{-1, -23000}, {0, 1000}, {4, 97000}, {5, 145000}};
    for (const auto& [quarters, samples] : quartersAndSamples) {
        EXPECT_EQ(timeline.ticksToSamples(quarters * ticksPerQuarterNote), samples);
        EXPECT_EQ(timeline.samplesToTicks(samples), quarters * ticksPerQuarterNote);
    }
}

}  // namespace
}  // namespace quorvel
