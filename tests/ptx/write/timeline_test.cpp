/*
 * Checks what a built session keeps of its timeline: the tempo and meter maps, the markers and the
 * timebase of the tracks. Tests fill a PTXSessionSpec, pass it to buildChecked and then look at
 * the session that readBack returns, at blocks in the built image or at the log. Maps that cannot
 * be stored surface as an Error from buildChecked itself, while a marker that has to be altered is
 * still written, so its new values and the log are both checked.
 */
#include <algorithm>
#include <ranges>

#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using test::buildChecked;
using test::sessionOf;
using test::trackSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr int64_t bar = 4 * ticksPerQuarterNote;

ZelMarker marker(std::string name, int64_t position, std::optional<int64_t> number = {}) {
    ZelMarker result;
    result.name = std::move(name);
    result.position = position;
    result.number = number;
    return result;
}

TEST(Timeline, MapsReadBackInOrderAndBothCopiesAgree) {
    PTXSessionSpec spec = sessionOf({trackSpec("A")});
    spec.tempoMap.clear();
    // Runs from bar 299 at tempo 389.5 down to bar 0 at 90.5, so the spec is in reverse order of
    // time and the read map matches only if the points were sorted by tick.
    for (int64_t i = 300; i-- > 0;) spec.tempoMap.push_back({i * bar, 90.5 + static_cast<double>(i)});
    spec.meterMap = {{bar, 2, 7, 8}, {0, 1, 4, 4}};
    const auto built = buildChecked(spec);

    const ZelSession session = built.readBack();
    EXPECT_TRUE(std::ranges::equal(session.tempoMap, spec.tempoMap | std::views::reverse));
    EXPECT_THAT(session.meterMap, ElementsAre(spec.meterMap[1], spec.meterMap[0]));
    for (const auto& [ruler, map] : {std::pair(ContentType::tempoRuler, ContentType::tempoMap),
                                     std::pair(ContentType::meterRuler, ContentType::meterMap)}) {
        // Compares the whole blocks byte for byte, since a reader that takes only one of the two
        // would not notice that the other differs.
        EXPECT_EQ(toBytes(requireChild(requireBlock(built.image, ruler), {map}).bytes()),
                  toBytes(requireBlock(built.image, map).bytes()));
    }
}

TEST(Timeline, RefusesMapsThatCannotBeStored) {
    const struct {
        std::vector<ZelTempoPoint> tempo;
        std::vector<ZelMeterPoint> meter;
        std::string_view message;
    } cases[] = {
        {{{5, 100}}, {{}}, "First tempo entry must be at tick=0"},
        {{{0, 100}, {INT64_MAX, 90}}, {{}}, "out of range"},
        {{{0, 0}}, {{}}, "Invalid tempo"},
        {{}, {}, "meterMap must not be empty"},
        {{}, {{0, 1, -3, 4}}, "meter numerator"},
        {{}, {{0, 1, 0, 4}, {960000, 2, 3, 0}}, "Invalid meter 0/4 at tick=0"},
    };
    // Only the maps are set, and the message tells which check refused them. The last case holds
    // two bad meters, 0/4 at tick 0 and 3/0 at tick 960000, and expects the first to be named.
    for (const auto& [tempo, meter, message] : cases) {
        PTXSessionSpec spec;
        spec.tempoMap = tempo;
        spec.meterMap = meter;
        EXPECT_THAT([&] { buildChecked(spec); }, ThrowsMessage<Error>(HasSubstr(message)));
    }
}

TEST(Timeline, MarkersReadBack) {
    PTXSessionSpec spec = sessionOf({trackSpec("A"), trackSpec(std::string(199, 'Z'))});
    // The position 5'000'000'000 is past the 4'294'967'295 that 32 bits hold, so a narrowed
    // position would not read back.
    spec.markers = {marker("Far", 5'000'000'000, 9), marker("", 100),
                    marker("Early", -1, 70000),      marker("Bar 2", 0),
                    marker("Reel", 48000),           marker("Point", 48000)};
    spec.markers[1].color = RGB{1, 2, 3};
    // The tick position wins over the sample position: the marker still has position 0 here, yet
    // reads back at sample 96000.
    spec.markers[3].tickPosition = bar;
    spec.markers[4].end = 96000;
    // An end equal to the start makes no range, so this marker must not be logged as one.
    spec.markers[5].end = 48000;
    const auto built = buildChecked(spec);

    const auto markers = built.readBack().markers;
    const auto facts =
        mapped(markers, [](const ZelMarker& each) { return std::tuple(each.name, each.position, each.number); });
    // A marker without a usable number takes its place in the spec, counted from 1: the unnamed
    // one is second and gets 2, and 'Early' gets 3 in place of 70000. Its position of -1 becomes
    // 0.
    EXPECT_THAT(facts, ::testing::UnorderedElementsAre(std::tuple("Far", 5'000'000'000, 9), std::tuple("", 100, 2),
                                                       std::tuple("Early", 0, 3), std::tuple("Bar 2", 96000, 4),
                                                       std::tuple("Reel", 48000, 5), std::tuple("Point", 48000, 6)));
    EXPECT_THAT(markers, ::testing::Contains(::testing::Field(&ZelMarker::color, RGB{1, 2, 3})));
    EXPECT_THAT(built.log, ::testing::AllOf(HasSubstr("before the session start"), HasSubstr("number 70000")));
    // A range is held as a marker at its start, and said to be, where the writer dropped its end without a word.
    EXPECT_THAT(built.log, HasSubstr("marker 'Reel' spans samples 48000 to 96000"));
    EXPECT_THAT(built.log, ::testing::Not(HasSubstr("'Point' spans")));
}

TEST(Timeline, TimebasesReadBack) {
    PTXSessionSpec spec = sessionOf({trackSpec("Wide", ZelTrackKind::audio, "5.1"), trackSpec("Aux", ZelTrackKind::aux),
                                     trackSpec("Ticks", ZelTrackKind::audio, "stereo"), trackSpec("Samples")});
    spec.tracks[1].isTickBased = spec.tracks[2].isTickBased = true;
    spec.mainTimeScale = 0;
    const auto built = buildChecked(spec);

    const ZelSession session = built.readBack();
    EXPECT_EQ(session.mainTimeScale, 0);
    EXPECT_THAT(mapped(session.tracks, std::mem_fn(&ZelTrack::isTickBasedRaw)), ElementsAre(false, true, true, false));
    const auto channels = requireBlock(built.image, ContentType::channelPlaylists).items(ContentType::channelPlaylist);
    // The timebase is the last byte but one of a channel's entry, 1 for samples and 2 for ticks.
    // The six channels of 'Wide' come first, then two of 'Ticks' and one of 'Samples'; 'Aux' is
    // tick-based too but adds no entry.
    EXPECT_THAT(mapped(channels.all(), [](const Block& each) { return each.payload.rbegin()[1]; }),
                ElementsAre(1, 1, 1, 1, 1, 1, 2, 2, 1));
}

}  // namespace
}  // namespace quorvel::ptx::write
