/*
 * Checks that frame rates survive the way into text and back, and that malformed labels are
 * refused.
 */
#include <gtest/gtest.h>

#include "timing/frame_rate.hpp"

namespace quorvel {
namespace {

TEST(FrameRate, EveryKnownRateSurvivesItsLabelAndItsName) {
    for (ZelFrameRate rate : ZelFrameRate::rateTable()) {
        for (const bool drop : {false, true}) {
            // `rate` is a copy, so the table keeps its own flag.
            rate.drop = drop;
            EXPECT_EQ(ZelFrameRate::parse(rate.label()), rate);
            EXPECT_EQ(ZelFrameRate::fromRateName(rate.rateName()), rate);
        }
    }
    EXPECT_EQ((ZelFrameRate{30000, 1001, true}.label()), "29.97 fps drop");
    EXPECT_EQ((ZelFrameRate{50000, 1001}.text()), "49.950");
    // In turn: no unit, no space, an unknown rate, and "drop" misplaced.
    for (const char* label : {"29.97", "29.97fps", "31 fps", "29.97 drop fps"})
        EXPECT_FALSE(ZelFrameRate::parse(label));
}

}  // namespace
}  // namespace quorvel
