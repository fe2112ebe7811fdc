/*
 * Checks tick and sample conversion over a list of tempo points in both directions, and the length
 * of a bar in ticks for ordinary, zero, negative and overflowing meters.
 */
#include <gtest/gtest.h>

#include "timing/tempo.hpp"

namespace quorvel {
namespace {

TEST(TempoTimeline, ConvertsBothWaysAcrossTempoChanges) {
    // The points are given out of order, and the one with tempo 0 must change nothing. Tick 0 lies
    // at sample 1000; a quarter lasts 24000 samples at 120 and 48000 at 60, so quarter 5 lands at
    // 1000 + 4 * 24000 + 48000 = 145000.
    const TempoTimeline timeline({{4 * ticksPerQuarterNote, 60}, {0, 120}, {100, 0}}, 48000, 1000);
    const std::pair<int64_t, int64_t> quartersAndSamples[] = {{-1, -23000}, {0, 1000}, {4, 97000}, {5, 145000}};
    for (const auto& [quarters, samples] : quartersAndSamples) {
        EXPECT_EQ(timeline.ticksToSamples(quarters * ticksPerQuarterNote), samples);
        EXPECT_EQ(timeline.samplesToTicks(samples), quarters * ticksPerQuarterNote);
    }
}

TEST(Meter, ABarLastsItsBeatsOfItsNoteValue) {
    // A bar is num * 4 / denom quarters: 7/16 gives 7/4. A denominator below 1 counts as 1, and
    // the result is held between 1 and INT64_MAX.
    const std::pair<ZelMeterPoint, int64_t> cases[] = {{{0, 1, 4, 4}, 4 * ticksPerQuarterNote},
                                                       {{0, 1, 3, 4}, 3 * ticksPerQuarterNote},
                                                       {{0, 1, 6, 8}, 3 * ticksPerQuarterNote},
                                                       {{0, 1, 7, 16}, 7 * ticksPerQuarterNote / 4},
                                                       {{0, 1, 5, 2}, 10 * ticksPerQuarterNote},
                                                       {{0, 1, 1, 64}, ticksPerQuarterNote / 16},
                                                       {{0, 1, 0, 4}, 1},
                                                       {{0, 1, -3, 4}, 1},
                                                       {{0, 1, 4, 0}, 16 * ticksPerQuarterNote},
                                                       {{0, 1, 4, -1}, 16 * ticksPerQuarterNote},
                                                       {{0, 1, INT64_MAX, 1}, INT64_MAX},
                                                       {{0, 1, INT64_MIN, 1}, 1}};
    for (const auto& [meter, ticks] : cases) EXPECT_EQ(ticksPerBar(meter), ticks) << meter.num << "/" << meter.denom;
}

}  // namespace
}  // namespace quorvel
