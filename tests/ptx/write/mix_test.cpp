/*
 * Checks the mixer side of a written session: track states, folders, routing, automation, sends
 * and panners. Each test describes tracks and buses in a spec and lets buildChecked make the
 * image. It then reads the session back into the model or, where the model would hide the detail,
 * looks up strips, faders and panner lanes in the image itself. The spec goes along in those
 * lookups, since it tells which strip belongs to which track.
 */
#include "model/channel_format.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/io/path_lookup.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using test::buildChecked;
using test::sessionOf;
using test::trackSpec;
using testing::ElementsAre;
using testing::HasSubstr;
using Kind = ZelTrackKind;

// Spec levels are whole tenths of a dB while the model holds dB, so ramp(-100, 60) on a volume is
// expected back as dBRamp(-10, 6). For a mute lane the values are 0 and 1, and pans come back with
// the numbers they were given.
SpecLane ramp(int64_t from, int64_t to) { return std::vector<SpecPoint>{{0, from}, {23040, to}}; }
Lane<PanPoint> panRamp(int64_t from, int64_t to) { return std::vector<PanPoint>{{0, from}, {23040, to}}; }
Lane<SurroundPoint> surroundRamp(int64_t from, int64_t to) {
    return std::vector<SurroundPoint>{{0, from}, {23040, to}};
}
Lane<VolumePoint> dBRamp(double from, double to) { return std::vector<VolumePoint>{{0, from}, {23040, to}}; }

// What is not set here keeps its default, which the automation test expects to read back as an
// active send after the fader.
PTXSendSpec sendTo(std::string bus) {
    PTXSendSpec send;
    send.bus = std::move(bus);
    return send;
}

/// A session with a bus of each of these formats, named after it.
PTXSessionSpec mixOf(std::vector<PTXTrackSpec> tracks, std::initializer_list<std::string> busFormats) {
    PTXSessionSpec spec = sessionOf(std::move(tracks));
    for (const std::string& format : busFormats) spec.buses.push_back({format, format, noBusColor, {}});
    return spec;
}

TEST(TrackData, EachStateReachesItsOwnTrackOnly) {
    for (const Kind kind : {Kind::audio, Kind::aux, Kind::routingFolder, Kind::instrument, Kind::midi}) {
        for (const auto state :
             {&PTXTrackSpec::active, &PTXTrackSpec::hidden, &PTXTrackSpec::solo, &PTXTrackSpec::soloSafe}) {
            // Z is the byte 0x5A, the first byte of the count that passes for a block header in
            // image_edits_test.cpp, so names and notes full of it put every search for blocks to
            // the test. The tracks on either side show whether a change spills over.
            auto spec = sessionOf({trackSpec("Z", kind), trackSpec("JAZZ", kind), trackSpec("Picture", Kind::video)});
            spec.tracks[2].color = paletteIndex({0, 190, 185});
            PTXTrackSpec& changed = spec.tracks[1];
            // Flips the default, whatever it is, so the changed track always differs from its
            // neighbours in this state.
            changed.*state = !(changed.*state);
            changed.color = paletteIndex({200, 30, 30});
            changed.commonExtras.edit().notes = "Zoom – " + std::string(2000, 'Z');

            const ZelSession session = buildChecked(spec).readBack();
            ASSERT_EQ(session.tracks.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                const auto& read = session.tracks[i];
                PTXTrackSpec given = spec.tracks[i];
                if (kind == Kind::midi) {
                    // A MIDI strip has a colour, but no place for a solo or an active state.
                    const PTXTrackSpec untouched;
                    std::tie(given.active, given.solo, given.soloSafe) =
                        std::tie(untouched.active, untouched.solo, untouched.soloSafe);
                }
                // Compares each track with its own spec, so a state that lands on the wrong track
                // fails twice: where it is missing and where it turns up.
                EXPECT_EQ(std::tie(read.active, read.hidden, read.solo, read.soloSafe, read.commonExtras->notes),
                          std::tie(given.active, given.hidden, given.solo, given.soloSafe, given.commonExtras->notes))
                    << kind.rawText() << i;
                // The first track has no colour in its spec and must read back as the one that
                // stands for none.
                EXPECT_EQ(read.extras->color, paletteRGB(given.color.value_or(noPaletteColor)));
            }
        }
    }
}

TEST(TrackData, FoldersKeepTheMembersThatExistEvenInACircle) {
    auto spec = sessionOf({trackSpec("Outer", Kind::routingFolder), trackSpec("Inner", Kind::routingFolder),
                           trackSpec("Keys", Kind::midi), trackSpec("Bass")});
    // Nobody is not a track of this session and must drop out without disturbing the order of the
    // others.
    spec.tracks[0].commonExtras.edit().children = {"Inner", "Nobody", "Bass"};
    spec.tracks[1].commonExtras.edit().children = {"Keys"};
    const ZelSession session = buildChecked(spec).readBack();
    EXPECT_THAT(session.tracks.at(0).commonExtras->children, ElementsAre("Inner", "Bass"));
    EXPECT_THAT(session.tracks.at(1).commonExtras->children, ElementsAre("Keys"));

    // Inner now names its own parent and itself. The build must still come to an end and pass its
    // checks, with two entries in the membership list.
    spec.tracks[1].commonExtras.edit().children = {"Outer", "Inner"};
    EXPECT_EQ(requireBlock(buildChecked(spec).image, ContentType::folderMembership).read(listCount), 2u);
}

TEST(Routing, TracksOfEveryFormatKeepOutputsInputsSendsAndPan) {
    // The long name serves as bus, input and send target at once, so the records that hold a path
    // name must cope with 150 letters.
    const std::string longName(150, 'Z');
    PTXSessionSpec spec = mixOf({}, {"mono", "stereo", "5.1", "7.1.4"});
    spec.buses.push_back({longName, "stereo", noBusColor, {}});
    for (const Kind kind : {Kind::audio, Kind::aux, Kind::routingFolder}) {
        for (const ChannelFormat& format : channelFormats()) {
            auto track = trackSpec(fmt::format("{} {}", kind.rawText(), format.name), kind, std::string(format.name));
            track.commonExtras.edit().output = "7.1.4";
            track.commonExtras.edit().extraOutputs = {"mono"};
            track.commonExtras.edit().input = longName;
            // Slots are letters of either case: A is slot 0 and j is slot 9.
            track.sends = {{"A", sendTo("5.1")}, {"j", sendTo(longName)}};
            track.pan = ramp(10, 60);
            spec.tracks.push_back(track);
        }
    }
    // One session holds a track for every pair of kind and channel format, so a strip of one
    // format that upsets the strips after it shows up here too.
    const ZelSession session = buildChecked(spec).readBack();
    ASSERT_EQ(session.tracks.size(), spec.tracks.size());
    for (const ZelTrack& track : session.tracks) {
        SCOPED_TRACE(track.name);
        EXPECT_EQ(track.commonExtras->output, "7.1.4");
        EXPECT_THAT(track.commonExtras->extraOutputs, ElementsAre("mono"));
        EXPECT_EQ(track.commonExtras->input, longName);
        EXPECT_THAT(mapped(track.extras->sends, [](const ZelSend& send) { return std::pair(*send.slot, send.bus); }),
                    ElementsAre(std::pair(0, "5.1"), std::pair(9, longName)));
    }
}

TEST(Routing, APathThatDoesNotExistIsReported) {
    auto track = trackSpec("Vox");
    track.commonExtras.edit().output = "Out";
    track.commonExtras.edit().input = "In";
    // Even a send with a volume lane is dropped when its bus does not exist. The build goes on,
    // and the log is the one place where the loss shows.
    track.sends["B"] = sendTo("Verb");
    track.sends["B"].volume = ramp(0, -60);
    const auto built = buildChecked(sessionOf({track}));
    for (const char* name : {"'Out'", "'In'", "'Verb'"}) EXPECT_THAT(built.log, HasSubstr(name));
    EXPECT_TRUE(built.readBack().tracks.at(0).extras->sends.empty());
}

TEST(Routing, SubPathsCarryTheirParentAndCanBeSkipped) {
    auto track = trackSpec("Vox");
    track.commonExtras.edit().output = "CR.L";
    const auto spec = sessionOf({track});
    const auto built = buildChecked(spec);
    // The first assignment of the track's own fader is its output. Besides naming CR.L, it must
    // contain the path ID of CR, the path that CR.L is a part of.
    const Block output = faderParts(ownFader(trackStrips(built.image, spec)[0].strip)).assignments.at(0);
    EXPECT_TRUE(findBytes(output.payload, busInfos(built.image).at("CR").pathID));
    EXPECT_EQ(built.readBack().tracks.at(0).commonExtras->output, "CR.L");

    // With this variable set, the same spec is routed to the parent path instead.
    const test::ScopedVariable skip("PTX_ROUTING_SKIP_PANNER_FOR_SUBPATH", "1");
    EXPECT_EQ(buildChecked(spec).readBack().tracks.at(0).commonExtras->output, "CR");
}

TEST(Routing, PathsWithHeightChannelsHaveLayoutCodes) {
    const auto built = buildChecked(mixOf({}, {"5.1", "5.1.2", "7.0.2", "7.1.2", "7.1.4"}));
    const BusInfos paths = busInfos(built.image);
    // An empty optional means that the path is expected to have no such code: 5.1 has neither, and
    // 5.1.2 has the second one only. The two codes of a path need not be equal, as 7.1.4 shows.
    const std::tuple<std::string_view, std::optional<uint8_t>, std::optional<uint8_t>> cases[] = {
        {"5.1", {}, {}}, {"5.1.2", {}, 26}, {"7.0.2", 16, 16}, {"7.1.2", 17, 17}, {"7.1.4", 18, 30}};
    for (const auto& [name, layout, subLayout] : cases) {
        EXPECT_EQ(paths.at(name).layoutCode, layout) << name;
        EXPECT_EQ(paths.at(name).subLayoutCode, subLayout) << name;
    }
}

TEST(Automation, TrackAndSendLanesReadBack) {
    auto track = trackSpec("Music", Kind::audio, "stereo");
    // -1440 is -144 dB, which reads back as silence, and 60 is 6 dB.
    track.volume = ramp(-1440, 60);
    track.mute = ramp(1, 0);
    track.pan = ramp(-50, 60);
    track.panR = ramp(50, -60);
    // Given in the order of the fields: before the fader, inactive, not muted, then the lanes for
    // mute, volume, left pan and right pan. The ranges differ from one another, so swapped lanes
    // are noticed.
    track.sends["C"] = {"stereo", true, false, false, ramp(0, 1), ramp(-100, 60), ramp(-20, 20), ramp(30, 40), {}};
    track.sends["D"] = sendTo("mono");
    track.sends["D"].muted = true;

    const ZelTrack read = buildChecked(mixOf({track}, {"mono", "stereo"})).readBack().tracks.at(0);
    EXPECT_EQ(read.extras->volume, dBRamp(silenceDB, 6));
    EXPECT_THAT(read.extras->mute.value(), ElementsAre(MutePoint{0, true}, MutePoint{23040, false}));
    EXPECT_EQ(read.extras->pan, panRamp(-50, 60));
    EXPECT_EQ(read.extras->panR, panRamp(50, -60));
    ASSERT_EQ(read.extras->sends.size(), 2u);
    // The list holds the sends that exist, not one entry per slot, so C and D stand at 0 and 1.
    const ZelSend& send = read.extras->sends[0];
    EXPECT_TRUE(send.preFader && !send.active && !send.muted);
    EXPECT_EQ(send.volume, dBRamp(-10, 6));
    EXPECT_THAT(send.mute.value(), ElementsAre(MutePoint{0, false}, MutePoint{23040, true}));
    EXPECT_EQ(send.pan, panRamp(-20, 20));
    EXPECT_EQ(send.panR, panRamp(30, 40));
    EXPECT_TRUE(!read.extras->sends[1].preFader && read.extras->sends[1].active && read.extras->sends[1].muted);
}

TEST(Automation, EachControlStandsWhereItsLaneStartsAsInSavedSessions) {
    auto track = trackSpec("Music", Kind::audio, "stereo");
    track.volume = std::vector<SpecPoint>{{0, -25}};
    track.sends["A"] = sendTo("stereo");
    track.sends["A"].volume = ramp(-60, 0);
    track.sends["B"] = sendTo("stereo");
    track.sends["B"].muted = true;
    auto instrument = trackSpec("Keys", Kind::instrument, "stereo");
    instrument.volume = std::vector<SpecPoint>{{0, 65}};
    instrument.mute = ramp(1, 0);
    const PTXSessionSpec spec = mixOf({track, instrument}, {"stereo"});
    const Bytes image = buildChecked(spec).image;

    // Reads the stored number, still in tenths of a dB, without a check: the lane must hold a
    // first point.
    const auto firstValue = [](const Block& lane) { return *lane.read(Field<int16_t>{laneRecord::firstValue}); };
    // Level and mute as each fader's lanes start: own faders and sends.
    std::vector<std::tuple<int32_t, bool>> controls;
    for (const auto& [_, strip] : audioStrips(image, spec)) {
        std::vector<Block> faders = sendFaders(strip);
        // Puts the track's own fader in front of its sends, which fixes the order of the expected
        // values below.
        faders.insert(faders.begin(), ownFader(strip));
        for (const Block& entry : faders) {
            const FaderParts fader = faderParts(entry);
            // A fader's state is stored twice, and both copies must agree with the start of its
            // lanes.
            for (const size_t copy : {size_t{0}, controlState::secondCopy}) {
                EXPECT_EQ(*fader.state.read(controlState::volume.from(copy)), firstValue(fader.volume));
                EXPECT_EQ(*fader.state.read(controlState::muted.from(copy)) != 0, firstValue(fader.mute) != 0);
            }
            controls.emplace_back(firstValue(fader.volume), firstValue(fader.mute) != 0);
        }
    }
    ASSERT_EQ(controls.size(), 4U);
    EXPECT_EQ(controls[0], std::tuple(-25, false));
    EXPECT_EQ(controls[1], std::tuple(-60, false));
    // Send B was given no lanes, just the muted flag. Its volume lane must then start at 0 dB and
    // its mute lane as muted.
    EXPECT_EQ(controls[2], std::tuple(0, true));
    EXPECT_EQ(controls[3], std::tuple(65, true));
}

TEST(Automation, PansRestUnlessAStaticValueOrALaneMovesThem) {
    auto spec = sessionOf({trackSpec("Rest", Kind::audio, "stereo"), trackSpec("Static", Kind::aux, "stereo"),
                           trackSpec("Right only", Kind::audio, "stereo")});
    // -150 lies beyond the range and reads back as -100, which is also where an untouched left pan
    // rests. An untouched right pan rests at 100.
    spec.tracks[1].commonExtras.edit().panStaticL = -150;
    spec.tracks[1].commonExtras.edit().panStaticR = 30;
    // A lane on the right side alone sets where that side starts, here 70, and leaves the left one
    // at rest.
    spec.tracks[2].panR = ramp(70, 0);
    const std::pair<int64_t, int64_t> expected[] = {{-100, 100}, {-100, 30}, {-100, 70}};

    const ZelSession session = buildChecked(spec).readBack();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ZelTrack& track = session.tracks.at(i);
        EXPECT_EQ(std::pair(track.extras->pan.value().at(0).pan, track.extras->panR.value().at(0).pan), expected[i])
            << track.name;
    }
}

TEST(Sends, AStripHoldsOnlyTheAssignedSendsEachBehindItsSlot) {
    auto vox = trackSpec("Vox");
    // A and a name the same slot, and the stereo send is the one that keeps it. J leads to a bus
    // that does not exist and leaves no entry, so the strip ends up with slots 0 and 2.
    vox.sends = {{"c", sendTo("stereo")}, {"A", sendTo("stereo")}, {"a", sendTo("5.1")}, {"J", sendTo("Nowhere")}};
    vox.commonExtras.edit().input = "5.1";
    auto keys = trackSpec("Keys", Kind::instrument, "stereo");
    keys.sends["B"] = sendTo("5.1");
    const auto spec = mixOf({vox, keys, trackSpec("Bass")}, {"stereo", "5.1"});
    const auto built = buildChecked(spec);
    const std::vector<TrackStrip> strips = trackStrips(built.image, spec);
    // Reads slot and target from the strip itself. The target is the path name in the first
    // assignment of the send's fader.
    const auto slotsAndBuses = [](const Block& strip) {
        return mapped(stripSends(strip), [](const StripSend& send) {
            return std::pair(
                send.slot,
                std::string(faderParts(send.fader).assignments.at(0).text(assignment::pathName).value().text));
        });
    };
    EXPECT_THAT(slotsAndBuses(strips.at(0).strip), ElementsAre(std::pair(0, "stereo"), std::pair(2, "stereo")));
    EXPECT_THAT(slotsAndBuses(strips.at(1).strip), ElementsAre(std::pair(1, "5.1")));
    EXPECT_THAT(slotsAndBuses(strips.at(2).strip), testing::IsEmpty());
    const ZelSession read = built.readBack();
    // The input also goes to 5.1, the bus of the send that lost its slot, and must still come back
    // as the input.
    EXPECT_EQ(read.tracks.at(0).commonExtras->input, "5.1");
    EXPECT_THAT(mapped(read.tracks.at(1).extras->sends, [](const ZelSend& send) { return *send.slot; }),
                ElementsAre(1));
}

TEST(Sends, ASendIsHeldAsInASavedSession) {
    SKIP_WITHOUT_CORPUS();
    Bytes session = readFile(test::corpusPath("ptx/v2021.3-film.ptx"));
    toggleScrambling(session);
    // Takes a strip of the saved session whose first send is the model for the one built below.
    // The session has to be unscrambled before this lookup, and the strip must have at least one
    // send.
    const Block real = requireBlock(session, ContentType::channelStripList).items().all().at(5);
    auto track = trackSpec("Vox");
    track.sends["A"] = sendTo("stereo");
    const auto spec = mixOf({track}, {"stereo"});
    const auto built = buildChecked(spec);
    const Block made = trackStrips(built.image, spec).at(0).strip;
    // The count of the sends and the slot of the first, then the panners of its fader.
    const auto shape = [](const Block& strip) {
        const BodyPlace place = sendsPlace(strip);
        const FaderParts send = faderParts(stripSends(strip).at(0).fader);
        return std::tuple(hexText(place.body.payload.subspan(place.at, 4)), hexText(send.leftPanner.bytes()),
                          hexText(send.rightPanner.bytes()));
    };
    EXPECT_EQ(shape(made), shape(real));
}

// A slot of a panner may be empty. This counts the filled ones, from 0 to pannerSlotCount.
size_t laneCount(const Block& panner) {
    return std::ranges::count_if(laneSlots(panner), [](const LaneSlot& slot) { return slot.lane.has_value(); });
}

TEST(Panners, OnlyAPathWiderThanStereoGivesEverySlotALane) {
    // Up to a stereo path, a panner has a single lane. On a wider path every slot gets one, except
    // that the right panner of a 7.1 send has just 2. A mono track has no lanes on the right,
    // whatever the path.
    struct Case {
        std::string format, bus;
        size_t ownLeft, ownRight, sendLeft, sendRight;
    } cases[] = {
        {"mono", "mono", 1, 0, 1, 0},
        {"stereo", "mono", 1, 1, 1, 1},
        {"mono", "stereo", 1, 0, 1, 0},
        {"stereo", "stereo", 1, 1, 1, 1},
        {"mono", "5.1", pannerSlotCount, 0, pannerSlotCount, 0},
        {"stereo", "5.1", pannerSlotCount, pannerSlotCount, pannerSlotCount, pannerSlotCount},
        {"stereo", "7.1", pannerSlotCount, pannerSlotCount, pannerSlotCount, 2},
    };
    for (const auto& [format, bus, ownLeft, ownRight, sendLeft, sendRight] : cases) {
        auto track = trackSpec("FX", Kind::audio, format);
        track.commonExtras.edit().output = bus;
        track.commonExtras.edit().panStaticL = track.commonExtras.edit().panStaticR =
            30;  // A mono track has nothing to pan its right channel.
        track.sends["A"] = sendTo(bus);
        const auto spec = mixOf({track}, {bus});
        const auto built = buildChecked(spec);
        const Block strip = trackStrips(built.image, spec).at(0).strip;
        const FaderParts own = faderParts(ownFader(strip));
        const FaderParts send = faderParts(trackSends({spec.tracks[0], strip}).at(0).fader);
        EXPECT_EQ(std::tuple(laneCount(own.leftPanner), laneCount(own.rightPanner), laneCount(send.leftPanner),
                             laneCount(send.rightPanner)),
                  std::tuple(ownLeft, ownRight, sendLeft, sendRight))
            << format << " into " << bus;
        // The lane in the first place must carry the static pan, however many other lanes stand
        // beside it.
        EXPECT_EQ(built.readBack().tracks.at(0).extras->pan.value().at(0).pan, 30) << format << " into " << bus;
    }
}

/// The first values of the automated lanes of a panner, by slot; 0 for the others.
std::vector<int> automatedValues(const Block& panner) {
    return mapped(laneSlots(panner), [](const LaneSlot& slot) -> int {
        const Block lane = slot.lane.value();
        // The ramps of the test below have two points, so another count marks a lane that was not
        // automated. Every slot must hold a lane, as value() throws on an empty one.
        return lane.read(laneRecord::pointCount) == 2u ? *readLE<int16_t>(lane.payload, laneRecord::firstValue) : 0;
    });
}

TEST(SurroundPan, TheOutputFormatDecidesWhichLanesAreWritten) {
    PTXSurroundPanSpec panner;
    int64_t laneNumber = 0;
    // Starts each lane at its own number, 1 for the first one visited, so the value found in a
    // slot tells which lane of the spec was written there.
    forEachSurroundLane([&](std::string_view, SpecLane& lane) { lane = ramp(++laneNumber, 60); }, panner);
    struct Case {
        std::string format, output;
        std::vector<int> left, right;
        bool hasLFE;
    } cases[] = {
        {"stereo", "3.0", {1, 0, 0, 4, 0, 0, 7}, {}, false},
        {"mono", "4.0", {1, 2, 3, 4, 5, 6, 7}, {}, false},
        {"mono", "5.1", {1, 2, 3, 4, 5, 6, 7, 17}, {}, true},
        {"stereo", "7.1.2", {1, 2, 3, 4, 5, 6, 7, 17, 21, 19}, {9, 10, 11, 12, 13, 14, 15, 18, 22, 20}, true},
        {"stereo", "7.0.4", {1, 2, 3, 4, 5, 6, 7, 17, 21}, {9, 10, 11, 12, 13, 14, 15, 18, 22}, false},
    };
    for (auto& [format, output, left, right, hasLFE] : cases) {
        auto track = trackSpec("FX", Kind::audio, format);
        track.commonExtras.edit().output = output;
        track.surroundPan = panner;
        const auto spec = mixOf({track}, {output});
        const auto built = buildChecked(spec);
        const FaderParts fader = faderParts(ownFader(trackStrips(built.image, spec)[0].strip));
        // The table lists the leading slots only; the rest are expected as 0, not automated.
        left.resize(pannerSlotCount);
        right.resize(pannerSlotCount);
        EXPECT_EQ(automatedValues(fader.leftPanner), left) << output;
        EXPECT_EQ(automatedValues(fader.rightPanner), right) << output;
        // Lane 8 is the LFE level and starts at 8 tenths, hence 0.8 dB. It appears in none of the
        // slot lists and must read back only where the output has an LFE channel: 5.1 and 7.1.2
        // do, 7.0.4 does not.
        EXPECT_EQ(built.readBack().tracks.at(0).extras->surroundPan.at(0).lfe == dBRamp(0.8, 6), hasLFE) << output;
    }
}

TEST(SurroundPan, WideningASendKeepsItsPan) {
    auto track = trackSpec("FX", Kind::audio, "stereo");
    PTXSendSpec& send = track.sends["A"] = sendTo("7.1");
    send.surround.emplace();
    // Just the left side is given. The right side of front/rear must come back with the same ramp,
    // not at rest.
    send.surround->frontRear = ramp(100, -100);
    send.surround->lfe = ramp(-200, 0);

    const ZelSend read = buildChecked(mixOf({track}, {"7.1"})).readBack().tracks.at(0).extras->sends.at(0);
    const ZelSurroundPan& panner = read.surround.value();
    EXPECT_EQ(panner.frontRear, surroundRamp(100, -100));
    EXPECT_EQ(panner.frontRearR, surroundRamp(100, -100));
    EXPECT_EQ(panner.lfe, dBRamp(-20, 0));
    // No front pan was given, so the right one starts at 100, the same value at which a plain
    // right pan rests.
    EXPECT_EQ(panner.frontPanR.value().at(0).value, 100);
}

}  // namespace
}  // namespace quorvel::ptx::write
