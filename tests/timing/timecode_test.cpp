/*
 * Turns seconds, frame counts, timecode text and sample positions into one another and compares
 * the results with worked values. The frame count is the common middle: seconds are rounded to a
 * frame that is then labelled, and text is parsed back to a frame. The rate from timecodeRate
 * fixes both the true speed and the labels, including those that drop frame leaves out. Reading is
 * strict and gives nullopt for a bad label, while writing turns a negative count into zero.
 */
#include <gmock/gmock.h>

#include "timing/timecode.hpp"

namespace quorvel {
namespace {

TEST(Timecode, SecondsAsTheTimecodeOfTheirNearestFrame) {
    struct Case {
        double seconds;
        double fps;
        bool drop;
        std::string_view text;
    };
    // Counted at the true rate in the session's own labels, as spot mode lands material.
    const Case cases[] = {
        {3661.5, 25, false, "01:01:01:13"},   {0.0625, 24, false, "00:00:00:02"}, {1, 29.97, false, "00:00:01:00"},
        {90000, 25, false, "01:00:00:00"},    {-1, 25, false, "00:00:00:00"},     {1.5, 29.97, false, "00:00:01:15"},
        {1.5, 23.976, false, "00:00:01:12"},  {0.5, 25, false, "00:00:00:13"},    {1e300, 25, false, "00:00:00:00"},
        {3600, 23.976, false, "00:59:56:10"}, {3600, 29.97, true, "01:00:00;00"}, {3600, 29.97, false, "00:59:56:12"},
        {60, 29.97, true, "00:00:59;28"}};
    // At 25 frames a second 3661.5 s is frame 91537.5, which rounds up to 91538 and is labelled
    // 01:01:01:13. At 23.976 an hour holds 86314 frames, but labels run 24 to the second, so the
    // label lags at 00:59:56:10.
    for (const auto& [seconds, fps, drop, text] : cases) {
        const ZelFrameRate rate = timecodeRate(fps, drop);
        // The fallback to frame 0 lets a time that gives no frame count share the expectation
        // 00:00:00:00.
        EXPECT_EQ(timecodeFromFrames(framesFromSeconds(seconds, rate).value_or(0), rate), text)
            << seconds << " " << fps;
    }
    // What follows the point is cut off, but a text of which nothing would be left stays as it is.
    EXPECT_EQ(trimTimecode("01:00:00:00.25"), "01:00:00:00");
    EXPECT_EQ(trimTimecode("."), ".");
    // Both separators split, and an empty field is kept instead of letting the later ones move up.
    EXPECT_THAT(splitTimecodeFields("01::02;03"), ::testing::ElementsAre("01", "", "02", "03"));
}

TEST(Timecode, ReadsOnlyTimecodesOfTheSessionAndWritesThem) {
    const ZelFrameRate at25 = timecodeRate(25, false);
    EXPECT_EQ(timecodeFromSeconds(3725.5, at25), "01:02:05:13");
    // Hours run past 24 here and in the unwrapped call, while timecodeFromFrames starts again at
    // 0: 2160000 frames at 24 are 25 hours and read 01:00:00:00.
    EXPECT_EQ(timecodeFromSeconds(90000, timecodeRate(24, false)), "25:00:00:00");
    EXPECT_EQ(timecodeFromFrames(2160000, timecodeRate(24, false)), "01:00:00:00");
    EXPECT_EQ(timecodeFromFramesUnwrapped(2160000, timecodeRate(24, false)), "25:00:00:00");
    EXPECT_EQ(timecodeFromFramesUnwrapped(-5, at25), "00:00:00:00");
    EXPECT_EQ(timecodeFromFrames(-5, at25), "00:00:00:00");
    // A rate that rounds to no label a second is counted with one, so three frames make three
    // seconds.
    EXPECT_EQ(timecodeFromFrames(3, timecodeRate(0.4, false)), "00:00:03:00");

    EXPECT_EQ(framesFromTimecode("01:00:00:00", at25), 90000);
    EXPECT_EQ(framesFromTimecode("01:00:00;00", at25), 90000) << "Pro Tools writes lengths so in drop-frame sessions";
    EXPECT_EQ(framesFromTimecode("01:00:00", at25), std::nullopt);
    // Out of range, signed, or a label that the rate does not have: no timecode of the session.
    const ZelFrameRate drop = timecodeRate(29.97, true);
    // Frame labels end one below the rate, so 25 is out of range at 25, and 24:00:00:01 lies past
    // the end of the day. At drop frame the labels ;00 and ;01 do not exist in minute 1.
    for (const auto& [timecode, rate] : {std::pair{"99:99:99:99", at25},
                                         {"-1", at25},
                                         {"-01:00:00:00", at25},
                                         {"00:00:99:99", at25},
                                         {"00:00:00:25", at25},
                                         {"24:00:00:01", at25},
                                         {"00:+1:00:00", at25},
                                         {"00::00:10:00", at25},
                                         {"01:00:00:00:", at25},
                                         {":01:00:00", at25},
                                         {"00:01:00;00", drop},
                                         {"00:01:00;01", drop}}) {
        EXPECT_EQ(framesFromTimecode(timecode, rate), std::nullopt) << timecode;
    }
    // Ten minutes have 18000 labels at 30 a second; nine of those minutes skip two, which leaves
    // 17982.
    EXPECT_EQ(framesFromTimecode("00:10:00;00", drop), 17982);
    EXPECT_EQ(framesFromTimecode("00:00:00:24", at25), 24);
}

TEST(Timecode, DropFrameSessionsCountAndWriteTheirOwnTimecode) {
    // A decimal rate is matched to its exact fraction, so the rounded 59.94 below becomes
    // 60000/1001.
    EXPECT_EQ(timecodeRate(29.97002997, true), (ZelFrameRate{30000, 1001, true}));
    EXPECT_EQ(timecodeRate(59.94, true), (ZelFrameRate{60000, 1001, true}));
    EXPECT_FALSE(timecodeRate(25, true).drop) << "only rates of 30 or 60 labels a second drop any";

    struct Case {
        double fps;
        bool drop;
        std::string_view timecode;
        int64_t frames;
    };
    // A minute skips two labels, or four at 59.94, unless its number is a multiple of ten.
    // 01:02:10;00 is 3730 s * 30 = 111900 labels, less 2 * (62 - 6) = 112, which gives 111788.
    const Case cases[] = {
        {29.97, true, "00:00:59;29", 1799},    {29.97, true, "00:01:00;02", 1800},
        {29.97, true, "00:10:00;00", 17982},   {29.97, true, "01:00:00;00", 107892},
        {29.97, true, "01:02:10;00", 111788},  {59.94, true, "00:01:00;04", 3600},
        {59.94, true, "01:00:00;00", 215784},  {59.94, true, "01:02:10;00", 223576},
        {29.97, false, "01:02:09:26", 111896}, {30, true, "00:01:00;02", 1800},
        {23.976, false, "01:00:00:00", 86400},
    };
    for (const auto& [fps, drop, timecode, frames] : cases) {
        const ZelFrameRate rate = timecodeRate(fps, drop);
        EXPECT_EQ(timecodeFromFrames(frames, rate), timecode) << fps;
        EXPECT_EQ(framesFromTimecode(timecode, rate), frames) << timecode;
    }
    const ZelFrameRate drop = timecodeRate(29.97, true);
    EXPECT_EQ(framesFromTimecode("01:00:00:00", drop), 107892) << "the separator does not decide the count";
    EXPECT_EQ(timecodeFromSeconds(3600, drop), "01:00:00;00");
    EXPECT_EQ(framesFromTimecode("24:00:00;00", drop), 2589408);
    EXPECT_EQ(timecodeFromFrames(2589408 + 1800, drop), "00:01:00;02") << "hours wrap at 24";

    for (const ZelFrameRate& rate : {drop, timecodeRate(59.94, true)}) {
        // The end of the day can itself be read, which the dereference relies on, and no count
        // below it wraps.
        const int64_t day = *framesFromTimecode("24:00:00:00", rate);
        // The prime step 997 shares no factor with the frames of a minute or of ten minutes, so
        // the probes land on shifting places around the dropped labels without walking the whole
        // day.
        for (int64_t frames = 0; frames < day; frames += 997) {
            EXPECT_EQ(framesFromTimecode(timecodeFromFrames(frames, rate), rate), frames) << frames;
        }
    }
}

TEST(Timecode, SamplesFromStartCountTheSessionsTimecodeAtTheTrueRate) {
    const auto rate = [](double fps, bool drop) { return timecodeRate(fps, drop); };
    struct Case {
        std::string timecode;
        std::string start;
        ZelFrameRate rate;
        std::optional<int64_t> samples;
    };
    // Samples are frames over the true rate: 00:00:01:12 at 25 is 37 frames, 1.48 s, 71040
    // samples. An unreadable start counts as zero, but an unreadable timecode gives nullopt. A
    // timecode before the start belongs to the next day, so one frame before it at 23.976 is a day
    // less a frame: 2073599 * 2002 samples.
    const Case cases[] = {
        {"00:00:01:12", "", rate(25, false), 71040},
        {"01:00:10;00", "01:00:00:00", rate(25, false), 480000},
        // The first label of a minute at drop frame is ;02 (;04 at 59.94): one minute of frames, 60.06 s.
        {"00:01:00;02", "00:00:00;00", rate(29.97, true), 2882880},
        {"00:01:00;04", "00:00:00;00", rate(59.94, true), 2882880},
        {"00:10:00;00", "", rate(29.97, true), 28799971},
        {"01:00:00:00", "nonsense", rate(29.97, false), 172972800},
        {"01:00:00:00", "01:00:00:00", rate(23.976, false), 0},
        // A session that starts before midnight runs on into the next day's timecode.
        {"00:00:10:00", "23:59:00:00", rate(25, false), 3360000},
        {"00:00:00;00", "23:50:00;00", rate(29.97, true), 28799971},
        {"23:58:59:23", "23:59:00:00", rate(23.976, false), 4151345198},
        {"00:01:12", "", rate(25, false), std::nullopt},
        {"00:00:00:01:12", "", rate(25, false), std::nullopt},
        {"00:0a:01:12", "", rate(25, false), std::nullopt},
        {"", "", rate(25, false), std::nullopt},
        {"00:00:01:00", "", rate(0, false), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(samplesFromStart(c.timecode, c.start, c.rate, 48000), c.samples) << c.timecode << " " << c.start;
    }
    EXPECT_EQ(samplesFromStart("00:00:01:00", "", rate(25, false), 0), std::nullopt);
}

TEST(Timecode, ASessionLengthIsReadAsStrictlyAsATimecodeButItsHoursMayPassADay) {
    // The result is in whole seconds; the frame field must be readable but is not counted, so
    // 01:30:15;12 gives 5415. The view of 12 characters takes in the NUL after the text, which
    // makes it unreadable.
    const std::pair<std::string_view, std::optional<int64_t>> cases[] = {
        {"24:00:00:00", 86400},
        {"01:30:15;12", 5415},
        {"30:00:00:00", 108000},
        {"00:00:00:00", 0},
        {"01:00:00", std::nullopt},
        {"01:60:00:00", std::nullopt},
        {"01:00:00:+1", std::nullopt},
        {"-1:00:00:00", std::nullopt},
        {std::string_view("01:00:00:00\0", 12), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(sessionLengthSeconds(text), seconds) << text;
    EXPECT_EQ(sessionLengthSeconds(sessionLengthTimecode(5415)), 5415);
    // An absent length is written as a full day.
    EXPECT_EQ(sessionLengthTimecode({}), "24:00:00:00");
}

}  // namespace
}  // namespace quorvel
