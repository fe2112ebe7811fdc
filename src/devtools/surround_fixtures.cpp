/*
 * Builds sessions in which tracks of different kinds and widths feed surround buses. A fixture
 * fills a PTXSurroundPanSpec with lanes, pannedTrack ties it to a track and to an output bus by
 * name, and surroundSession joins buses and tracks; the sessions of track types go the same way
 * without a panner. Fields ending in R are set only where the track is stereo. Several functions
 * move their format strings into the result, so whatever depends on those strings has to be worked
 * out first.
 */
#include <fmt/core.h>

#include <algorithm>

#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"

// Tracks with surround panners into buses wider than stereo, and tracks of every kind into 7.1 and 7.1.2 buses.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

constexpr int64_t seconds(int64_t count) { return count * fixtureSecond; }

/// An interleaved session of these buses and tracks.
PTXSessionSpec surroundSession(std::vector<PTXBusSpec> buses, std::vector<PTXTrackSpec> tracks) {
    PTXSessionSpec spec = interleavedSession();
    spec.buses = std::move(buses);
    spec.tracks = std::move(tracks);
    return spec;
}

PTXTrackSpec pannedTrack(std::string name, Kind kind, std::string format, std::string output,
                         std::optional<PTXSurroundPanSpec> pan) {
    PTXTrackSpec track = plainTrack(std::move(name), std::move(kind), std::move(format), std::move(output));
    track.surroundPan = std::move(pan);
    return track;
}

PTXSurroundPanSpec frontPanOnly() {
    PTXSurroundPanSpec pan;
    pan.frontPan = laneOf({{0, -100}, {seconds(5), 100}});
    return pan;
}

// Compares whole texts, so "7.1" does not match "7.1.2", and a format has to be listed by itself
// to count.
bool isOneOf(std::string_view text, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

bool hasSides(std::string_view busFormat) { return isOneOf(busFormat, {"7.1", "7.0", "7.1.2"}); }

bool hasHeights(std::string_view busFormat) {
    return isOneOf(busFormat, {"7.1.2", "7.0.2", "5.1.2", "5.0.2", "7.1.4", "7.1.6", "9.1.4", "9.1.6"});
}

/// One track of each label and format into one bus, named for both, without panners.
PTXSessionSpec trackTypesSession(const std::string& busFormat,
                                 std::initializer_list<std::pair<std::string, std::string>> rows) {
    const std::string bus = "Bus " + busFormat;
    std::vector<PTXTrackSpec> tracks;
    for (const auto& [label, format] : rows) {
        // The kind comes from the start of the label, and case matters: a label that begins with
        // neither audio nor aux in lower case becomes a routing folder.
        const Kind kind = label.starts_with("audio") ? Kind::audio
                          : label.starts_with("aux") ? Kind::aux
                                                     : Kind::routingFolder;
        tracks.push_back(plainTrack(fmt::format("{} → {}", label, busFormat), kind, format, bus));
    }
    return surroundSession({plainBus(bus, busFormat)}, std::move(tracks));
}

}  // namespace

PTXSessionSpec makeSurroundPanFixture() {
    const auto a = [] { return laneOf({{0, -100}, {seconds(5), 0}, {seconds(10), 100}}); };
    const auto b = [] { return laneOf({{0, 100}, {seconds(5), 0}, {seconds(10), -100}}); };
    const auto c = [] { return laneOf({{0, 0}, {seconds(5), 50}, {seconds(10), 100}}); };
    const auto d = [] { return laneOf({{0, 100}, {seconds(5), 50}, {seconds(10), 0}}); };
    // p3 holds the front and centre lanes for the 3.0 bus; p4 has the rear lanes as well, for the
    // 4.0, 5.0 and 5.1 buses.
    PTXSurroundPanSpec p3;
    p3.frontPan = a();
    p3.divergenceFront = c();
    p3.centerPercent = d();
    // Copied once p3 is complete, so the two agree on the front lanes; a later change to p3 would
    // not reach p4.
    PTXSurroundPanSpec p4 = p3;
    p4.rearPan = b();
    p4.frontRear = c();
    p4.divergenceRear = c();
    p4.divergenceFR = c();

    std::vector<PTXTrackSpec> tracks;
    for (const std::string format : {"mono", "stereo"}) {
        tracks.push_back(pannedTrack(format + "→3.0", Kind::audio, format, "Bus 3.0", p3));
        for (const std::string bus : {"4.0", "5.0", "5.1"}) {
            tracks.push_back(pannedTrack(fmt::format("{}→{}", format, bus), Kind::audio, format, "Bus " + bus, p4));
        }
    }
    return surroundSession({plainBus("Bus 3.0", "3.0"), plainBus("Bus 4.0", "4.0"), plainBus("Bus 5.0", "5.0"),
                            plainBus("Bus 5.1", "5.1")},
                           std::move(tracks));
}

PTXSessionSpec makeSurroundPanMinimalFixture() {
    return surroundSession({plainBus("Bus 5.1", "5.1")},
                           {pannedTrack("Stereo to 5.1", Kind::audio, "stereo", "Bus 5.1", frontPanOnly())});
}

PTXSessionSpec makeSurroundPanAllParamsFixture(std::string trackFormat, const std::string& busFormat) {
    const auto a = [] { return laneOf({{0, -100}, {seconds(5), 100}}); };
    const auto b = [] { return laneOf({{0, 100}, {seconds(5), -100}}); };
    const auto c = [] { return laneOf({{0, 0}, {seconds(5), 100}}); };
    const auto d = [] { return laneOf({{0, 100}, {seconds(5), 0}}); };
    const auto e = [] { return laneOf({{0, -1440}, {seconds(5), 120}}); };
    // Must be read before trackFormat is moved from in the return statement.
    const bool stereo = trackFormat == "stereo";

    PTXSurroundPanSpec pan;
    pan.frontPan = a();
    pan.rearPan = b();
    pan.frontRear = pan.divergenceFront = pan.divergenceRear = pan.divergenceFR = c();
    pan.centerPercent = d();
    pan.lfe = e();
    if (stereo) {
        // The R side swaps the two pan lanes, so it sweeps against the other: frontPan rises from
        // -100 to 100 while frontPanR falls from 100 to -100. The remaining lanes are the same on
        // both sides.
        pan.frontPanR = b();
        pan.rearPanR = a();
        pan.frontRearR = pan.divergenceFrontR = pan.divergenceRearR = pan.divergenceFRR = c();
        pan.centerPercentR = d();
        pan.lfeR = e();
    }
    // Side and height lanes depend on the bus, and their R partners on the track too. Mono into
    // 7.1.2 gets sidePercent and heightL, stereo into 7.1 gets both side lanes and no height, and
    // 5.1 gets none of them.
    if (hasSides(busFormat)) {
        pan.sidePercent = d();
        if (stereo) pan.sidePercentR = d();
    }
    if (hasHeights(busFormat)) {
        pan.heightL = d();
        if (stereo) pan.heightR = d();
    }
    return surroundSession({plainBus("Bus", busFormat)},
                           {pannedTrack("Test", Kind::audio, std::move(trackFormat), "Bus", pan)});
}

PTXSessionSpec makeSurroundPanTwoTracksFixture() {
    return surroundSession({plainBus("Bus 5.1", "5.1")},
                           {pannedTrack("Track 1", Kind::audio, "stereo", "Bus 5.1", frontPanOnly()),
                            pannedTrack("Track 2", Kind::audio, "stereo", "Bus 5.1", frontPanOnly())});
}

PTXSessionSpec makeSurroundPanLFEFixture() {
    PTXSurroundPanSpec pan = frontPanOnly();
    pan.lfe = laneOf({{0, -1440}, {seconds(3), -100}, {seconds(6), 60}, {seconds(10), -1440}});
    return surroundSession({plainBus("Bus 5.1", "5.1")},
                           {pannedTrack("LFE Test", Kind::audio, "stereo", "Bus 5.1", pan)});
}

PTXSessionSpec makeSurroundPanAllTypes51Fixture() {
    const auto ramp = [](int64_t from, int64_t to) { return laneOf({{0, from}, {seconds(10), to}}); };
    // One panner is copied into all six tracks, three kinds in mono and stereo. No R field is set,
    // not even for the stereo tracks.
    PTXSurroundPanSpec pan;
    // frontRear runs from -100 to 100 here, but from 0 to 100 in makeSurroundPanAllParamsFixture.
    pan.frontPan = pan.rearPan = pan.frontRear = ramp(-100, 100);
    pan.divergenceFront = pan.divergenceRear = pan.divergenceFR = pan.centerPercent = ramp(0, 100);
    pan.lfe = ramp(-1440, 120);

    std::vector<PTXTrackSpec> tracks;
    for (const auto& [label, kind] :
         {std::pair{"Audio", Kind::audio}, std::pair{"Aux", Kind::aux}, std::pair{"RF", Kind::routingFolder}}) {
        for (const std::string format : {"mono", "stereo"}) {
            // The inner brackets make a std::string first, since label is a character pointer and
            // cannot be added to a literal.
            tracks.push_back(pannedTrack(label + (" " + format) + " → 5.1", kind, format, "Bus 5.1", pan));
        }
    }
    return surroundSession({plainBus("Bus 5.1", "5.1")}, std::move(tracks));
}

PTXSessionSpec makeTracks71TypesFixture() {
    return trackTypesSession("7.1", {{"audio mono", "mono"},
                                     {"audio stereo", "stereo"},
                                     {"audio 7.1", "7.1"},
                                     {"aux mono", "mono"},
                                     {"aux stereo", "stereo"},
                                     {"aux 7.1", "7.1"},
                                     {"RF mono", "mono"},
                                     {"RF stereo", "stereo"},
                                     {"RF 7.1", "7.1"}});
}

PTXSessionSpec makeTracks712TypesFixture() {
    return trackTypesSession("7.1.2", {{"audio mono", "mono"},
                                       {"audio stereo", "stereo"},
                                       {"audio 7.1", "7.1"},
                                       {"audio 7.1.2", "7.1.2"},
                                       {"aux mono", "mono"},
                                       {"aux stereo", "stereo"},
                                       {"aux 7.1", "7.1"},
                                       {"aux 7.1.2", "7.1.2"},
                                       {"RF mono", "mono"},
                                       {"RF stereo", "stereo"},
                                       {"RF 7.1", "7.1"},
                                       {"RF 7.1.2", "7.1.2"}});
}

PTXSessionSpec makePanMapFixture(std::string trackFormat, std::string busFormat, bool withSize) {
    PTXSessionSpec spec = interleavedSession();
    const bool stereo = trackFormat == "stereo";
    // Each lane holds a code of its own for two seconds, so that a reader can tell which parameter it landed in.
    const auto coded = [&spec](int64_t code, int64_t low, int64_t high) {
        return makeStepLane(code, low, high, spec.sampleRate);
    };
    const auto pan = [&](int64_t code) { return coded(code, -100, 100); };
    const auto percent = [&](int64_t code) { return coded(code, 0, 100); };

    PTXSurroundPanSpec panner;
    // In most codes the tens digit tells the parameter and the units digit the side: 10 is
    // frontPan and 11 is frontPanR. A new code must differ from all the others and lie within the
    // low and high of its lane.
    panner.frontPan = pan(10);
    panner.rearPan = pan(20);
    panner.frontRear = pan(30);
    panner.divergenceFront = percent(40);
    panner.divergenceRear = percent(50);
    panner.divergenceFR = percent(60);
    panner.centerPercent = percent(70);
    // This code has no R partner: lfeR stays unset for stereo tracks too.
    panner.lfe = coded(-100, silentGainTenths, loudestGainTenths);
    // The side codes are 98 and 99, outside the pattern of the tens. Side and height lanes are set
    // for whatever bus format is asked for, without the tests made in
    // makeSurroundPanAllParamsFixture.
    panner.sidePercent = percent(98);
    panner.heightL = percent(90);
    // Size is the one optional parameter; without withSize, codes 80 and 81 do not appear.
    if (withSize) panner.size = percent(80);
    if (stereo) {
        panner.frontPanR = pan(11);
        panner.rearPanR = pan(21);
        panner.frontRearR = pan(31);
        panner.divergenceFrontR = percent(41);
        panner.divergenceRearR = percent(51);
        panner.divergenceFRR = percent(61);
        panner.centerPercentR = percent(71);
        panner.sidePercentR = percent(99);
        panner.heightR = percent(91);
        if (withSize) panner.sizeR = percent(81);
    }

    // Needs both formats before the next two lines move them away; a stereo track into 7.1.2 is
    // named PanMap-7.1.2-stereo.
    const std::string name = "PanMap-" + busFormat + "-" + trackFormat;
    spec.buses = {plainBus("Bus", std::move(busFormat))};
    spec.tracks = {pannedTrack(name, Kind::audio, std::move(trackFormat), "Bus", std::move(panner))};
    return spec;
}

}  // namespace quorvel::devtools
