/*
 * Builds sessions from specs, writes them to a temporary file and compares what outside readers
 * report with what was asked for. Each test fills in a spec, hands it to `writeAndRead` and gets
 * back the facts as JSON together with the faults that were found. The spec goes in by value, so a
 * test can still compare against its own copy afterwards. Volumes are whole tenths in a spec and
 * decimals in the facts, which is why the comparisons divide or multiply by ten.
 */
#include <unistd.h>

#include <cmath>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "ptx/write/built_session.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"

// What the readers written apart from ours make of the mix that the writer writes.

namespace quorvel::ptx::write {

using namespace format;

namespace {

using test::firstValue;
using test::isKnownElsewhere;
using test::sessionOf;
using test::trackSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Kind = ZelTrackKind;

/// Writes the session to a file, as the program does, and reads it with `ptx-facts`.
struct WrittenSession {
    // The file is already removed when a caller gets this, so the path only tells which name was
    // used.
    std::string path;
    // Tests that look deep into this first assert that it is not null, since `at()` on a null
    // value throws.
    Json facts;
    // Holds what is left after the faults that `isKnownElsewhere` accepts are taken out, so empty
    // means nothing new.
    std::vector<std::string> faults;
};

// The process id in the file name keeps test processes that run side by side apart; within one
// process, each test has to pass a name of its own.
WrittenSession writeAndRead(PTXSessionSpec spec, std::string_view name) {
    const std::string path = joinPath(temporaryDirectory(), fmt::format("quorvel-facts-{}-{}.ptx", name, ::getpid()));
    const BuiltSession built = PTXSessionBuilder::build(std::move(spec));
    // The build result keeps the image unscrambled, and the scrambling takes the seed of that same
    // build.
    writeFileAtomically(path, xorScramble(built.image, built.seed));
    // Braced initialisers run from left to right, and both readers are given the path, so the file
    // may only be removed after this statement.
    WrittenSession written{path, test::outsideFacts(path), test::ptxInspectFaults(path)};
    std::erase_if(written.faults, isKnownElsewhere);
    removeAll(path);
    return written;
}

// Returns a reference into `facts`, which must outlive it. The first track of that name wins.
const Json& factsOf(const Json& facts, std::string_view track) {
    for (const Json& each : facts.at("mixer").at("tracks")) {
        if (each.at("name") == track) return each;
    }
    ADD_FAILURE() << "ptx-facts finds no track " << track;
    // Static, because the function returns a reference and a local value would be gone by then.
    static const Json none;
    return none;
}

std::vector<std::string> sendBuses(const Json& track) {
    std::vector<std::string> buses;
    for (const Json& send : track.at("sends")) buses.push_back(send.at("bus").get<std::string>());
    return buses;
}

// A lane with a single point at position 0. The unit depends on the lane: -65 is -6.5 for a
// volume, and 1 is on for a mute.
SpecLane constant(int64_t raw) { return std::vector<SpecPoint>{{0, raw}}; }

PTXSendSpec sendTo(std::string bus, int64_t tenths) {
    PTXSendSpec send;
    send.bus = std::move(bus);
    send.volume = constant(tenths);
    return send;
}

/// A bus and each kind of track that feeds it or does not: an instrument with its own mix, a track heard only
/// through its sends, and a MIDI track.
PTXSessionSpec routedSession() {
    PTXTrackSpec keys = trackSpec("Keys", Kind::instrument, "stereo");
    keys.commonExtras.edit().output = "Mix";
    keys.volume = constant(-65);
    keys.pan = constant(-30);
    keys.panR = constant(40);
    // The test compares the pan it reads with these static values, while the lanes above hold the
    // same numbers; change both together.
    keys.commonExtras.edit().panStaticL = -30;
    keys.commonExtras.edit().panStaticR = 40;
    // Slot B stays empty on purpose of the comparison by order: the facts are expected to list
    // Verb and Delay one after the other, without a gap.
    keys.sends = {{"A", sendTo("Verb", -120)}, {"C", sendTo("Delay", -30)}};

    PTXTrackSpec dry = trackSpec("Dry", Kind::audio, "stereo");
    dry.volume = constant(-20);
    dry.sends = {{"A", sendTo("Verb", 0)}, {"B", sendTo("Delay", -60)}};

    PTXTrackSpec vox = trackSpec("Vox");
    vox.commonExtras.edit().output = "Mix";
    vox.volume = constant(25);
    vox.pan = constant(15);
    vox.commonExtras.edit().panStaticL = 15;

    PTXTrackSpec verb = trackSpec("Verb Return", Kind::aux, "stereo");
    verb.commonExtras.edit().input = "Verb";
    verb.commonExtras.edit().output = "Mix";

    // No bus has this name, so the output is expected to fall back to `CR`.
    PTXTrackSpec lost = trackSpec("Lost");
    lost.commonExtras.edit().output = "Nowhere";

    // The order matters: the routed test looks up the expected kinds by index and takes index 5 to
    // be Lost.
    PTXSessionSpec spec = sessionOf({vox, keys, dry, trackSpec("Notes", Kind::midi), verb, lost});
    for (const std::string name : {"Mix", "Verb", "Delay"}) spec.buses.push_back({name, "stereo", noBusColor, {}});
    return spec;
}

// Some tests leave out only their checks against the outside readers; this one shows in every summary that they did.
TEST(OutsideFacts, TheReadersAreThereAndReadAWrittenSession) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const WrittenSession written = writeAndRead(sessionOf({trackSpec("Vox")}), "present");
    EXPECT_THAT(written.faults, IsEmpty());
    EXPECT_EQ(written.facts["mixer"]["tracks"].size(), 1U);
}

TEST(OutsideFacts, KindsOutputsSendsAndFadersReadAsWritten) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const PTXSessionSpec spec = routedSession();
    const WrittenSession written = writeAndRead(spec, "routed");
    EXPECT_THAT(written.faults, IsEmpty());
    const Json& facts = written.facts;
    ASSERT_FALSE(facts.is_null());

    // Our own reader agrees.
    const ZelSession ours = test::buildChecked(spec).readBack();
    // Stops here on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(ours.tracks.size(), spec.tracks.size());
    for (size_t i = 0; i < spec.tracks.size(); ++i) {
        const ZelTrack& track = ours.tracks[i];
        EXPECT_EQ(track.kind, spec.tracks[i].type) << track.name;
        if (spec.tracks[i].type == Kind::midi) continue;
        EXPECT_EQ(track.commonExtras->output,
                  i == 5 ? std::optional<std::string>("CR") : spec.tracks[i].commonExtras->output)
            << track.name;
        EXPECT_EQ(track.extras->sends.size(), spec.tracks[i].sends.size()) << track.name;
    }

    const char* kinds[] = {"Audio", "Instrument", "Audio", "MIDI", "Aux", "Audio"};
    for (size_t i = 0; i < spec.tracks.size(); ++i) {
        const PTXTrackSpec& given = spec.tracks[i];
        const Json& read = factsOf(facts, given.name);
        EXPECT_EQ(read.at("kind"), kinds[i]) << given.name;
        if (given.type == Kind::midi) continue;

        // A track that is given no output has none, and is heard through its sends only; one whose output is not a
        // path stays on the control room.
        const bool isPath = std::ranges::any_of(
            spec.buses, [&](const PTXBusSpec& bus) { return bus.name == given.commonExtras->output; });
        EXPECT_EQ(read.at("output").is_null() ? std::string("none") : read.at("output").get<std::string>(),
                  isPath                       ? *given.commonExtras->output
                  : given.commonExtras->output ? "CR"
                                               : "none")
            << given.name;
        std::vector<std::string> buses;
        for (const auto& [slot, send] : given.sends) buses.push_back(send.bus);
        EXPECT_EQ(sendBuses(read), buses) << given.name;
        size_t s = 0;
        for (const auto& [slot, send] : given.sends) {
            // The comparison of buses above has already reported a missing send; leaving the loop
            // keeps `at()` from throwing on top of that.
            if (s >= read.at("sends").size()) break;
            EXPECT_EQ(firstValue(read.at("sends").at(s++).at("volume")), send.volume->front().raw / 10.0)
                << given.name << " send " << slot;
        }
        // A track without a volume lane is expected at 0.0; Vox, with a raw value of 25, at 2.5.
        EXPECT_EQ(firstValue(read.at("volume")), given.volume ? given.volume->front().raw / 10.0 : 0.0) << given.name;
        if (given.commonExtras->panStaticL) {
            EXPECT_EQ(firstValue(read.at("pan")), *given.commonExtras->panStaticL) << given.name;
        }
        if (given.commonExtras->panStaticR) {
            EXPECT_EQ(firstValue(read.at("panR")), *given.commonExtras->panStaticR) << given.name;
        }
    }
}

TEST(OutsideFacts, AnInstrumentKeepsItsStateAndItsMIDI) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    PTXTrackSpec keys = trackSpec("Keys", Kind::instrument, "stereo");
    keys.commonExtras.edit().output = "Mix";
    keys.mute = constant(1);
    keys.solo = true;
    keys.color = PalettePair{36, 0};
    keys.isTickBased = true;
    keys.commonExtras.edit().midiClips = {
        {"Chords", 0, 4 * ticksPerQuarterNote, false, {{0, 60, ticksPerQuarterNote, 100}}, {}}};
    // The clip on this second playlist must not show up among the timeline's clips, yet the
    // playlist itself must be counted, which gives two for the track.
    keys.commonExtras.edit().midiPlaylists = {
        {"Keys.2", {{"Other", 0, ticksPerQuarterNote, false, {{0, 64, 960, 90}}, {}}}}};
    PTXSessionSpec spec = sessionOf({trackSpec("Notes", Kind::midi), keys});
    spec.buses.push_back({"Mix", "stereo", noBusColor, {}});

    const WrittenSession written = writeAndRead(spec, "instrument");
    EXPECT_THAT(written.faults, IsEmpty());
    ASSERT_FALSE(written.facts.is_null());
    const Json& read = factsOf(written.facts, "Keys");
    EXPECT_EQ(read.at("kind"), "Instrument");
    EXPECT_EQ(read.at("output"), "Mix");
    // A lane reads as a list of pairs of position and value, so this is the value of the first
    // point.
    EXPECT_EQ(read.at("mute").at(0).at(1), true);
    EXPECT_EQ(read.at("solo"), true);
    EXPECT_EQ(read.at("colour"), 36);

    std::vector<std::string> clips;
    for (const Json& clip : written.facts.at("timeline").at("midiClips")) {
        if (clip.at("track") == "Keys") clips.push_back(clip.at("name").get<std::string>());
    }
    EXPECT_THAT(clips, ElementsAre("Chords"));
    for (const Json& each : written.facts.at("timeline").at("tracks")) {
        if (each.at("name") == "Keys") {
            EXPECT_EQ(each.at("playlists").size(), 2U);
        }
    }
}

TEST(OutsideFacts, AClipAtTheFarEndOfTheTimelineKeepsItsPlace) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    // Where a real session holds MIDI, a day along at a fast tempo: past what five bytes of a position hold.
    constexpr int64_t farTick = 691'868'160'000;
    PTXTrackSpec keys = trackSpec("Keys", Kind::midi);
    // With 960000 ticks to a quarter note, the clip lies 720696 quarter notes in.
    keys.commonExtras.edit().midiClips = {{"Far", farTick, ticksPerQuarterNote, false, {{0, 60, 960, 90}}, {}}};
    PTXSessionSpec spec = sessionOf({keys});
    spec.tempoMap = {{0, 500}};

    const WrittenSession written = writeAndRead(spec, "far");
    EXPECT_THAT(written.faults, IsEmpty());
    ASSERT_FALSE(written.facts.is_null());
    const Json& clips = written.facts.at("timeline").at("midiClips");
    ASSERT_EQ(clips.size(), 1U);
    EXPECT_EQ(clips[0].at("tick"), farTick);
    // At 500 beats a minute and 48000 samples a second a quarter note lasts 5760 samples, so the
    // clip starts at 720696 * 5760 = 4151208960, more than a signed 32-bit number holds.
    // Multiplying first keeps the division exact, and the largest product, about 2.0e18, still
    // fits in 64 bits.
    EXPECT_EQ(clips[0].at("start"), farTick * 60 * 48000 / 500 / ticksPerQuarterNote);
}

TEST(OutsideFacts, BarOneLiesWhereTheSessionPutsIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    // At 120 beats a minute, bar 1 half a second in: the session's first sample is tick -960000.
    PTXTrackSpec keys = trackSpec("Keys", Kind::midi);
    // Ticks count from bar 1, so a clip that starts before it has a negative position.
    keys.commonExtras.edit().midiClips = {
        {"Early", -ticksPerQuarterNote, 2 * ticksPerQuarterNote, false, {{0, 60, 960, 90}}, {}}};
    PTXSessionSpec spec = sessionOf({keys});
    // Half a second at 48000 samples a second. The clip one quarter note earlier therefore starts
    // at 24000 - 24000 = 0.
    spec.tickOriginSample = 24000;
    // One bar of 4/4 is four quarter notes long, so the change to 3/4 falls exactly on bar 2.
    spec.meterMap = {{0, 1, 4, 4}, {4 * ticksPerQuarterNote, 2, 3, 4}};

    const WrittenSession written = writeAndRead(spec, "origin");
    EXPECT_THAT(written.faults, IsEmpty());
    ASSERT_FALSE(written.facts.is_null());
    const Json& timeline = written.facts.at("timeline");
    EXPECT_EQ(timeline.at("tickOriginSamples"), 24000);
    EXPECT_EQ(timeline.at("meter").at(1).at("tick"), 4 * ticksPerQuarterNote);
    ASSERT_EQ(timeline.at("midiClips").size(), 1U);
    EXPECT_EQ(timeline.at("midiClips")[0].at("tick"), -ticksPerQuarterNote);
    EXPECT_EQ(timeline.at("midiClips")[0].at("start"), 0);
}

TEST(OutsideFacts, LanesOfMorePointsThanALaneCountsAreWrittenWithinIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    constexpr int64_t count = 70000;
    PTXTrackSpec ride = trackSpec("Ride");
    PTXTrackSpec notes = trackSpec("Notes", Kind::midi);
    ride.volume.emplace();
    notes.mute.emplace();
    for (int64_t i = 0; i < count; ++i) {
        // A slow wave around -300 with a step of one between neighbours, so the lane keeps moving
        // and has no flat stretches to leave out.
        ride.volume->push_back({i * 100, std::lround(-300 + 100 * std::sin(i / 700.0)) + i % 2});
        // The value flips after every seven points, so most of these points repeat the one before.
        notes.mute->push_back({i * 1000, i / 7 % 2});
    }

    // Has to exist before the write, or the warning about dropped points would be missed.
    const LogCapture log;
    const WrittenSession written = writeAndRead(sessionOf({ride, notes}), "long-lanes");
    EXPECT_THAT(written.faults, IsEmpty());
    ASSERT_FALSE(written.facts.is_null());
    EXPECT_THAT(log.text(), HasSubstr("WARNING: track 'Ride' volume: 4464 of 70000 automation points were dropped"));

    std::vector<SpecPoint> volume;
    for (const Json& point : factsOf(written.facts, "Ride").at("volume")) {
        // Turns the decimals back into whole tenths, so that both lanes can be compared in the
        // unit of the spec.
        volume.push_back({point.at(0).get<int64_t>(), std::lround(point.at(1).get<double>() * 10)});
    }
    // 70000 points less the 4464 named in the warning leave 65536.
    ASSERT_EQ(volume.size(), 65536u);
    const auto tenthsAt = [](const std::vector<SpecPoint>& points, int64_t position) {
        return laneValueAt<SpecPoint, int64_t>(points, position, &SpecPoint::pos, &SpecPoint::raw, LaneReading::linear);
    };
    // Points lie 100 apart, so steps of 25 also test the line between them. An assertion ends the
    // test at the first miss instead of reporting up to 280000 of them.
    for (int64_t at = 0; at < count * 100; at += 25) {
        ASSERT_NEAR(tenthsAt(volume, at), tenthsAt(*ride.volume, at), 2) << at;
    }
    // A mute lane keeps a point where it changes.
    const Json& mute = factsOf(written.facts, "Notes").at("mute");
    // 70000 / 7 gives 10000 runs of equal values, and one point more is expected. That is far
    // below 65536, so this lane fits without losing a change.
    EXPECT_EQ(mute.size(), 1u + count / 7);
    // The last run has index 9999, which is odd, so the lane ends muted.
    EXPECT_EQ(mute.back().at(1), true);
}

}  // namespace
}  // namespace quorvel::ptx::write
