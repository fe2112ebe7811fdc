/*
 * Checks the conversions between frames, samples and seconds, which give doubles that the tests
 * round themselves. saturatingRound serves where a count is expected, checkedRound where there
 * should be none. Fixed cases pin exact values, and sweeps over the rate table check that a count
 * returns from its round trip unchanged.
 */
#include <gtest/gtest.h>

#include "support/numbers.hpp"
#include "timing/frame_rate.hpp"
#include "timing/samples.hpp"

namespace quorvel {
namespace {

TEST(Samples, CountFramesAtTheTrueRate) {
    const double ntsc = ZelFrameRate{30000, 1001}.framesPerSecond();
    struct Case {
        double frames;
        double sampleRate;
        double framesPerSecond;
        int64_t samples;
    };
    // At 30000/1001, 30 frames last 1.001 s, or 48048 samples at 48 kHz; a single frame is 1601.6
    // samples, rounded to 1602.
    const Case cases[] = {{1, 48000, 24, 2000},     {30, 48000, ntsc, 48048},       {1, 48000, ntsc, 1602},
                          {-25, 44100, 25, -44100}, {108000, 96000, 30, 345600000}, {0.5, 48000, 25, 960}};
    for (const auto& [frames, sampleRate, framesPerSecond, samples] : cases) {
        EXPECT_EQ(saturatingRound(samplesOfFrames(frames, sampleRate, framesPerSecond)), samples) << frames;
        // The way back starts from the rounded samples, so 1602 gives slightly more than one frame
        // and has to be rounded too.
        EXPECT_EQ(saturatingRound(framesOfSamples(static_cast<double>(samples), sampleRate, framesPerSecond)),
                  saturatingRound(frames))
            << frames;
    }
    // Neither a rate of zero nor 1e300 frames gives a count that fits int64_t.
    EXPECT_FALSE(checkedRound(samplesOfFrames(1, 48000, 0)));
    EXPECT_FALSE(checkedRound(samplesOfFrames(1e300, 48000, 24)));
}

TEST(Samples, AFrameCountComesBackThroughSamplesAtEveryKnownRate) {
    for (const ZelFrameRate& rate : ZelFrameRate::rateTable()) {
        const double framesPerSecond = rate.framesPerSecond();
        const int64_t day = saturatingRound(86400 * framesPerSecond);
        for (const double sampleRate : {44100.0, 48000.0, 96000.0, 192000.0}) {
            // The step shares no factor with rates such as 24, 25 or 30, so the counts fall on
            // varying places within a second. At 24 fps a day of 2073600 frames takes 2080 steps.
            for (int64_t frames = 0; frames <= day; frames += 997) {
                const double samples = samplesOfFrames(static_cast<double>(frames), sampleRate, framesPerSecond);
                // Rounding moves a position by half a sample at most, far less than half a frame:
                // at 44100 Hz and 24 fps a frame is 1837.5 samples. ASSERT stops at the first miss
                // instead of reporting thousands.
                ASSERT_EQ(saturatingRound(framesOfSamples(static_cast<double>(saturatingRound(samples)), sampleRate,
                                                          framesPerSecond)),
                          frames)
                    << rate.label() << " at " << sampleRate;
            }
        }
    }
}

TEST(Samples, FramesRecountAtAnotherRateAndAgainstSeconds) {
    EXPECT_EQ(saturatingRound(framesAtRate(86400, 24, 25)), 90000);
    EXPECT_EQ(saturatingRound(framesAtRate(90000, 25, 24)), 86400);
    // 1 × 24 / 30 is 0.8, which rounds up to 1.
    EXPECT_EQ(saturatingRound(framesAtRate(1, 30, 24)), 1);
    EXPECT_EQ(saturatingRound(framesOfSeconds(3600, 25)), 90000);
    EXPECT_EQ(saturatingRound(framesOfSeconds(1.001, ZelFrameRate{30000, 1001}.framesPerSecond())), 30);
    EXPECT_FALSE(checkedRound(framesOfSeconds(1e300, 24)));
    EXPECT_EQ(secondsOfFrames(90000, 25), 3600);
    for (const ZelFrameRate& rate : ZelFrameRate::rateTable()) {
        // Uses the nominal rate, where the sweep through samples uses the true one.
        const double framesPerSecond = rate.nominalFramesPerSecond();
        for (const int64_t frames : {int64_t{1}, int64_t{107892}, int64_t{2591999}}) {
            const double seconds = secondsOfFrames(static_cast<double>(frames), framesPerSecond);
            EXPECT_EQ(saturatingRound(framesOfSeconds(seconds, framesPerSecond)), frames) << rate.label();
        }
    }
}

}  // namespace
}  // namespace quorvel
