/*
 * Checks the strips and automation lanes that the writer generates, mostly byte for byte. Tests
 * with a corpus unscramble a saved session, pick a strip by its place, generate one from matching
 * values and compare the hex text of chosen parts. The lookup tests search generated strips filled
 * with awkward numbers. The lane tests compare encoded bytes, or read a lane back and measure how
 * far its curve has moved.
 */
#include <cmath>

#include "ptx/format/container.hpp"
#include "ptx/read/lanes.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "ptx/write/strips/strip_generator.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "support/collections.hpp"
#include "support/error.hpp"
#include "support/log.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// Mono and stereo use the same name, so their difference of 39 bytes comes from the format alone.
TEST(StripGenerator, StripsHaveTheLengthsThatProToolsGivesThem) {
    const std::pair<StripSpec, size_t> cases[] = {
        {{ZelTrackKind::audio, "mono", "Audio 1", {}, 0, 1, 0, true}, 2023},
        {{ZelTrackKind::audio, "stereo", "Audio 1", {}, 0, 1, 0, true}, 2062},
        {{ZelTrackKind::midi, "mono", "MIDI 1"}, 743},
        {{ZelTrackKind::video, "mono", "Video 1"}, 381},
    };
    for (const auto& [strip, length] : cases) EXPECT_EQ(makeChannelStrip(strip).size(), length) << strip.name;
}

TEST(StripGenerator, HeadAndViewAreThoseOfARealAudioTrack) {
    SKIP_WITHOUT_CORPUS();
    Bytes session = readFile(test::corpusPath("ptx/v2024.10-drums.ptx"));
    // A session is scrambled on disk, and its blocks can be found only after this change in place.
    toggleScrambling(session);
    const Block real = requireBlock(session, ContentType::channelStripList).items().all().at(6);
    const std::string_view name = requireChild(stripHead(real), {ContentType::nameRecord}).text(0)->text;

    // Name, identifier and numbers are taken from the real strip, at place 6, so that a difference
    // can come only from the generated structure.
    const Bytes bytes = makeChannelStrip({ZelTrackKind::audio, "mono", name, stripIdentifier(real), 6, 7, 6});
    const Block made = *blockAt(bytes, 0);
    EXPECT_EQ(hexText(stripHead(made).bytes()), hexText(stripHead(real).bytes()));
    EXPECT_EQ(hexText(stripViewParent(made).bytes()), hexText(stripViewParent(real).bytes()));
}

TEST(StripGenerator, PannersAreThoseOfRealMonoAndStereoTracks) {
    SKIP_WITHOUT_CORPUS();
    const std::tuple<std::string_view, size_t, std::string_view> cases[] = {
        {"ptx/v2024.10-drums.ptx", 6, "mono"},
        {"ptx/v2021.3-film.ptx", 1, "stereo"},
    };
    for (const auto& [file, index, format] : cases) {
        Bytes session = readFile(test::corpusPath(file));
        toggleScrambling(session);
        const Block real = requireBlock(session, ContentType::channelStripList).items().all().at(index);
        // Name and identifier are not copied from the real track here: the panners have to match
        // whatever the track is called.
        const Bytes bytes = makeChannelStrip({ZelTrackKind::audio, format, "Audio 1", {}, 0, 1, 0, true});
        const FaderParts made = faderParts(ownFader(*blockAt(bytes, 0)));
        const FaderParts saved = faderParts(ownFader(real));
        EXPECT_EQ(hexText(made.leftPanner.bytes()), hexText(saved.leftPanner.bytes())) << file;
        EXPECT_EQ(hexText(made.rightPanner.bytes()), hexText(saved.rightPanner.bytes())) << file;
    }
}

TEST(StripGenerator, AnInstrumentStripHoldsWhatARealOneHolds) {
    SKIP_WITHOUT_CORPUS();
    Bytes session = readFile(test::corpusPath("ptx/v2020.9-song.ptx"));
    toggleScrambling(session);
    const Block real = requireBlock(session, ContentType::channelStripList).items().all().at(3);
    // Ends the test at once, because the parts compared below are those of an instrument strip.
    ASSERT_EQ(real.type, ContentType::instrumentStrip);
    const std::string_view name = requireChild(stripHead(real), {ContentType::nameRecord}).text(0)->text;

    const Bytes bytes = makeChannelStrip({ZelTrackKind::instrument, "stereo", name, stripIdentifier(real), 3, 2, 1});
    const Block made = *blockAt(bytes, 0);
    EXPECT_EQ(hexText(stripHead(made).bytes()), hexText(stripHead(real).bytes()));
    const auto childBytes = [](const Block& strip, std::initializer_list<ContentType> path) {
        return hexText(requireChild(strip, path).bytes());
    };
    EXPECT_EQ(childBytes(made, {ContentType{0x206F}}), childBytes(real, {ContentType{0x206F}}));
    // The MIDI controls are alike but for the number that they share with the strip's first number.
    constexpr Field<uint32_t> stripNumber{21};
    // Splits the controls into the part that must match and the number that may differ: it copies
    // the block, reads the number at byte 21, counted from the block's start and not its payload,
    // and zeroes it in the copy.
    const auto controls = [&](const Block& strip) {
        const ByteView view = requireChild(strip, {ContentType::midiControls, ContentType{0x2036}}).bytes();
        Bytes bytes(view.begin(), view.end());
        const uint32_t number = *readField(bytes, stripNumber);
        writeField(bytes, stripNumber, uint32_t{0});
        return std::pair(hexText(bytes), number);
    };
    EXPECT_EQ(controls(made).first, controls(real).first);
    EXPECT_EQ(controls(made).second, 31U);
    // Both list the second MIDI timeline alone, and have no input.
    for (const Block& strip : {made, real}) {
        // The 11 bytes lie directly before the MIDI view, so they are found by counting back from
        // where that child starts in the payload.
        const size_t end = strip.startOf(requireChild(strip, {ContentType::midiView}));
        EXPECT_EQ(hexText(strip.payload.subspan(end - 11, 11)), hexText(*bytesFromHex("01000000 0100 01000000 01")));
        EXPECT_EQ(inputPlace(strip).length, 27U);
    }
}

TEST(StripLookup, NumbersThatLookLikeBlocksHideNothing) {
    // The byte 0x5A is planted throughout: it starts the identifier, it is each Z of the name, it
    // is the number 90, and it is the low byte of 346 (0x15A). The lookups must still find the
    // right part.
    const Identifier identifier{0x5A, 1, 0, 9, 0, 0, 0, 42};
    for (const ZelTrackKind kind :
         {ZelTrackKind::audio, ZelTrackKind::aux, ZelTrackKind::midi, ZelTrackKind::instrument, ZelTrackKind::video}) {
        for (const int64_t number : {34, 42, 90, 346}) {
            const Bytes bytes = makeChannelStrip({kind, "7.1.4", "JAZZ", identifier, number, number, number});
            const Block strip = *blockAt(bytes, 0);
            EXPECT_EQ(stripIdentifier(strip), identifier);
            const Block view = stripView(strip);
            // Confirms the offset by a value known to stand one byte after it, whatever numbers
            // the strip was given.
            EXPECT_EQ(readLE<int16_t>(view.payload, timebaseOffset(view) + 1), -2);
            if (strip.type == ContentType::instrumentStrip) {
                EXPECT_EQ(outputList(strip), std::nullopt);
                EXPECT_EQ(inputPlace(strip).length, 27U);  // No input: an empty name.
                // An instrument strip has no separate body, so the lookup returns the strip
                // itself.
                EXPECT_EQ(stripBody(strip).offset, strip.offset);
            } else if (carriesAudio(strip)) {
                // The output list is the last thing in the body, so both must end at the same
                // byte.
                EXPECT_EQ(outputList(strip)->end(), stripBody(strip).end());
            }
        }
    }
}

TEST(LaneEncoding, PointsAreSortedLimitedAndStartAtZero) {
    // The leading value holds from the start; position and value pairs follow, low byte first. A
    // single point at 0 is just its value: -1440 is fa60, stored as 60fa. For a first point at
    // 48000 (bb80) its value is also put in front. Values are limited to 16 bits, so 40000 becomes
    // ff7f and -40000 becomes 0080, and two points at one position keep their given order. A
    // negative position moves to 0.
    const std::pair<std::vector<SpecPoint>, std::string_view> cases[] = {
        {{{0, -1440}}, "60fa"},
        {{{48000, -60}}, "c4ff 80bb0000 c4ff"},
        {{{9, 40000}, {0, 1}, {9, -40000}}, "0100 09000000 ff7f 09000000 0080"},
        {{{-5, 1}, {2, 0}}, "0100 00000000 0100 02000000 0000"},
    };
    const LogCapture log;
    for (const auto& [points, values] : cases) {
        const Bytes lane = laneBlock(points, {"lane"});
        // The leading value starts at byte 35 of the block, and two zero bytes follow the last
        // point.
        EXPECT_EQ(hexText(clampedSlice(lane, 35)), hexText(*bytesFromHex(values)) + "0000");
    }
    EXPECT_THAT(log.text(), testing::HasSubstr("WARNING"));
    // A point that 32 bits of samples cannot hold is dropped; the rest of the lane stays.
    constexpr int64_t beyond = int64_t{1} << 32;
    EXPECT_EQ(laneBlock({{0, 1}, {beyond - 1, 2}, {beyond, 3}}, {"lane"}),
              laneBlock({{0, 1}, {beyond - 1, 2}}, {"lane"}));
    // When the only point is too late to store, its value still becomes the resting value of the
    // lane.
    EXPECT_EQ(laneBlock({{beyond, 3}}, {"lane"}), restingLaneBlock(3));
    EXPECT_THAT(log.text(), testing::HasSubstr("WARNING: lane: 1 automation points later than 4294967295 samples"));
    // Exactly 65536 points are accepted; the next test goes beyond that.
    EXPECT_NO_THROW(laneBlock(std::vector<SpecPoint>(65536), {"lane"}));
}

// Evaluates a lane at any position, between points as well, under the given reading. Using it for
// both the stored and the expected points means that only the points can cause a difference.
int64_t valueAt(const std::vector<SpecPoint>& points, int64_t position, LaneReading reading) {
    return laneValueAt<SpecPoint, int64_t>(points, position, &SpecPoint::pos, &SpecPoint::raw, reading);
}

// A lane holds at most 65536 points. Those that change nothing go first, without a message. If
// that is not enough, others go at the price of a small deviation, and the log tells how many.
TEST(LaneEncoding, ALaneOfMorePointsThanItCanCountKeepsItsShape) {
    struct Case {
        std::string_view name;
        LaneReading reading;
        int64_t (*value)(int64_t);
        int64_t tolerance;  ///< 0 where the points that go change nothing.
    };
    // Steps change at every seventh point, so most repeat. Stairs stop rising at 32767, where 16
    // bits end. Ramps need only their corners, at -440 and -1440. The fourth case is limited to
    // two flat stretches. The last adds 1 to each odd point of a sine, which leaves too few points
    // to drop for nothing.
    const Case cases[] = {
        {"steps", LaneReading::stepOn, [](int64_t i) -> int64_t { return i / 7 % 2; }, 0},
        {"stairs", LaneReading::stepOn, [](int64_t i) { return i; }, 0},
        {"ramps", LaneReading::linear, [](int64_t i) { return std::abs(i % 2000 - 1000) - 1440; }, 0},
        {"beyond 16 bits", LaneReading::linear, [](int64_t i) { return i < 35000 ? 40000 + i : -40000 - i; }, 0},
        {"recorded", LaneReading::linear, [](int64_t i) { return std::lround(1400 * std::sin(i / 700.0)) + i % 2; }, 2},
    };
    // 4464 more than a lane can hold. The last position is below 7,000,000, so no point is lost
    // for being too late.
    constexpr int64_t count = 70000;
    constexpr int64_t spacing = 100;
    for (const auto& [name, reading, value, tolerance] : cases) {
        std::vector<SpecPoint> given;
        std::vector<SpecPoint> stored;
        for (int64_t i = 0; i < count; ++i) {
            given.push_back({i * spacing, value(i)});
            // The expected curve has its values limited to 16 bits already, so that the tolerance
            // measures dropped points alone.
            stored.push_back({i * spacing, clampedTo<int16_t>(value(i))});
        }
        const LogCapture log;
        for (const bool isInTicks : {false, true}) {
            const LaneUse use{std::string(name), reading};
            const Bytes lane = isInTicks ? tickLaneBlock(given, TempoTimeline({}, 48000), use) : laneBlock(given, use);
            const auto points = mapped(read::readLanePoints<int16_t>(blockAt(lane, 0)->payload), [&](auto point) {
                // A lane in ticks stores positions with an origin added, which has to come off
                // before they compare with the given ones.
                return SpecPoint{isInTicks ? read::withoutTickOrigin(point.pos) : point.pos, point.value};
            });
            EXPECT_LE(points.size(), 65536u) << name;
            if (tolerance > 0) {
                EXPECT_EQ(points.size(), 65536u) << name;
            }
            // The end of the lane must survive, since its value holds for all that follows.
            EXPECT_EQ(points.back(), stored.back()) << name;
            int64_t worst = 0;
            // Steps of 25 look at each point and at three places between it and the next, where a
            // dropped point would show.
            for (int64_t at = 0; at <= count * spacing; at += spacing / 4) {
                worst = std::max(worst, std::abs(valueAt(points, at, reading) - valueAt(stored, at, reading)));
            }
            EXPECT_LE(worst, tolerance) << name;
        }
        if (tolerance == 0) {
            // Nothing is logged when the curve is unchanged, even in the case whose values were
            // limited to 16 bits.
            EXPECT_EQ(log.text(), "") << name;
        } else {
            EXPECT_THAT(log.text(),
                        testing::HasSubstr(fmt::format("WARNING: {}: {} of {} automation points were dropped", name,
                                                       count - 65536, count)));
        }
    }
}

}  // namespace
}  // namespace quorvel::ptx::write
