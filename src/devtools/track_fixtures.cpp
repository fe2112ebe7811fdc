/*
 * Builds session specs purely in memory, with no media, to exercise track states, automation
 * lanes, comments, markers, tempo and meter. Some fixtures isolate one feature chosen by an enum,
 * while others combine many in one session. They share the small helpers at the top, which make a
 * track and return it with a lane attached, and the tempo and meter lists, so a change there
 * reaches several fixtures. Lane and marker positions are in samples, but tempo and meter
 * positions are in musical ticks.
 */
#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"

// Sessions of track states, comments, automation lanes, markers, tempo and meter, without clips.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

constexpr PalettePair red{34, 0}, green{38, 0}, blue{26, 0}, yellow{36, 0};

PTXTrackSpec stereoTrack(std::string name, std::optional<std::string> output = {}) {
    return plainTrack(std::move(name), Kind::audio, "stereo", std::move(output));
}

// Positions are ticks, 960000 to a quarter note, as the meter list shows. The changes fall at the
// start of bar 2 and, counted through the 3/4 bars, on beat 3 of bar 4.
std::vector<ZelTempoPoint> threeTempos() {
    return {{0, 120.0, false}, {3840000, 90.0, false}, {11520000, 140.0, false}};
}

// Each entry holds a position, the bar it falls on, and the meter. The position and the bar must
// agree: one 4/4 bar is 3840000 ticks, so bar 2 starts there; three 3/4 bars of 2880000 then lead
// to 12480000, the start of bar 5.
std::vector<ZelMeterPoint> threeMeters() { return {{0, 1, 4, 4}, {3840000, 2, 3, 4}, {12480000, 5, 4, 4}}; }

// Takes the track by value and returns it, so a track and its lane can be written as one
// expression inside a list.
PTXTrackSpec withVolume(PTXTrackSpec track, SpecLane lane) {
    track.volume = std::move(lane);
    return track;
}

PTXTrackSpec withPan(PTXTrackSpec track, SpecLane lane) {
    track.pan = std::move(lane);
    return track;
}

}  // namespace

PTXSessionSpec makeStatesFixture() {
    PTXSessionSpec spec;
    spec.buses = {{"Bus Red", "stereo", red, {}}, {"Bus Green", "stereo", green, {}}};
    // The number in each name is the index used below plus one, so reordering the list would put
    // states on the wrong tracks. The last track keeps its defaults for comparison, apart from its
    // output.
    std::vector<PTXTrackSpec> tracks = {stereoTrack("1 Hidden", "Bus Red"),  stereoTrack("2 Inactive", "Bus Red"),
                                        stereoTrack("3 Solo", "Bus Red"),    stereoTrack("4 MuteAutomation", "Bus Red"),
                                        stereoTrack("5 Red", "Bus Red"),     stereoTrack("6 Green", "Bus Green"),
                                        stereoTrack("7 Blue", "Bus Green"),  stereoTrack("8 Yellow", "Bus Green"),
                                        stereoTrack("9 Normal", "Bus Green")};
    tracks[0].hidden = true;
    tracks[1].active = false;
    tracks[2].solo = true;
    // The mute switches every 96000 samples, two seconds at 48 kHz, and stays on after the last
    // point.
    tracks[3].mute = laneOf({{0, 0}, {96000, 1}, {192000, 0}, {288000, 1}});
    tracks[4].color = red;
    tracks[5].color = green;
    tracks[6].color = blue;
    tracks[7].color = yellow;
    spec.tracks = std::move(tracks);
    spec.interleaved = true;
    return spec;
}

PTXSessionSpec makeSingleStateFixture(SingleState state) {
    PTXSessionSpec spec;
    PTXBusSpec bus = plainBus("Bus 1", "stereo");
    PTXTrackSpec track = stereoTrack("Track 1", "Bus 1");
    // Both the track and the bus are copied into the spec after the switch, so each case has to
    // change the local objects.
    switch (state) {
        case SingleState::hidden: track.hidden = true; break;
        case SingleState::inactive: track.active = false; break;
        case SingleState::solo:
        // This case is the solo case with the interleaved flag turned off below, so the two
        // sessions differ in that flag alone.
        case SingleState::nonInterleaved: track.solo = true; break;
        case SingleState::muteAutomation:
            track.mute = laneOf({{0, 0}, {2 * spec.sampleRate, 1}, {4 * spec.sampleRate, 0}});
            break;
        case SingleState::trackColor: track.color = PalettePair{12, 0}; break;
        case SingleState::busColor: bus.color = {12, 0}; break;
        // Nothing is changed here, which gives a plain session to compare the others with.
        case SingleState::interleavedOnly: break;
    }
    spec.buses = {bus};
    spec.tracks = {track};
    spec.interleaved = state != SingleState::nonInterleaved;
    return spec;
}

PTXSessionSpec makeSingleFeatureFixture(SingleFeature feature) {
    PTXSessionSpec spec;
    // Lane times are multiples of the sample rate, so the points stay on whole seconds if the
    // default rate changes.
    const int64_t sr = spec.sampleRate;
    PTXTrackSpec track = stereoTrack("Test Track");
    switch (feature) {
        case SingleFeature::notes:
            // The Cyrillic text takes two bytes a letter in UTF-8, so its byte length differs from
            // its character count.
            track.commonExtras.edit().notes = "Эта нота должна быть видна в Track Comments панели (UI flag).";
            break;
        case SingleFeature::volumeAuto:
            // Volume is in tenths of a decibel: -1440 is -144 dB, -600 is -60 dB and 60 is +6 dB.
            track.volume = laneOf({{0, -1440}, {2 * sr, -600}, {5 * sr, 0}, {8 * sr, 60}, {10 * sr, -1440}});
            break;
        case SingleFeature::volumeStatic: track.volume = laneOf({{0, -120}}); break;
        // Pan runs from -100, full left, to 100, full right.
        case SingleFeature::panAuto: track.pan = laneOf({{0, -100}, {5 * sr, 0}, {10 * sr, 100}}); break;
        case SingleFeature::panStatic: track.pan = laneOf({{0, -50}}); break;
        case SingleFeature::monoPan:
            // The track was made stereo above, so the format is replaced here to give a single pan
            // lane a mono track.
            track.format = "mono";
            track.pan = laneOf({{0, -100}, {5 * sr, 100}});
            break;
        case SingleFeature::markers:
            spec.markers = {markerAt("Start", 0, {255, 0, 0}), markerAt("Middle", 240000, {0, 255, 0}),
                            markerAt("End", 480000, {0, 0, 255})};
            break;
        case SingleFeature::tempo: spec.tempoMap = threeTempos(); break;
        case SingleFeature::meter: spec.meterMap = threeMeters(); break;
    }
    spec.interleaved = true;
    spec.tracks = {track};
    return spec;
}

PTXSessionSpec makeTrackFeaturesFixture() {
    PTXSessionSpec spec;
    spec.tempoMap = threeTempos();
    spec.meterMap = threeMeters();
    spec.markers = {markerAt("Start", 0, {255, 0, 0}), markerAt("Verse", 96000, {0, 255, 0}),
                    markerAt("Chorus", 288000, {0, 0, 255}), markerAt("End", 480000, {255, 255, 0})};

    PTXTrackSpec notes = stereoTrack("Notes Track");
    // Covers line breaks and characters of two and four bytes in UTF-8 within one comment.
    notes.commonExtras.edit().notes =
        "Эта нота видна в Track Comments панели.\nMulti-line text test: line 2.\nUTF-8: émojis 🎵";
    // Puts a color, both lanes and a comment on one track, with the lane points at the same three
    // positions, to show the features together.
    PTXTrackSpec combo = stereoTrack("Combo");
    combo.color = PalettePair{27, 0};
    combo.volume = laneOf({{0, -120}, {240000, 0}, {480000, 60}});
    combo.pan = laneOf({{0, 0}, {240000, -50}, {480000, 50}});
    combo.commonExtras.edit().notes = "Combined features: notes + volume auto + pan auto + color.";
    spec.tracks = {
        notes,
        withVolume(stereoTrack("Volume Auto"),
                   laneOf({{0, -1440}, {96000, -600}, {192000, -200}, {288000, 0}, {384000, 60}, {480000, -1440}})),
        withPan(stereoTrack("Pan Auto"), laneOf({{0, -100}, {144000, 0}, {288000, 100}, {432000, -100}})),
        withVolume(stereoTrack("Volume Static -12dB"), laneOf({{0, -120}})),
        withPan(stereoTrack("Pan Static L50"), laneOf({{0, -50}})),
        withPan(plainTrack("Mono Pan Auto", Kind::audio, "mono"), laneOf({{0, -100}, {240000, 100}})),
        combo,
    };
    spec.interleaved = true;
    return spec;
}

PTXSessionSpec makeTrackFeaturesAllFormatsFixture() {
    PTXSessionSpec spec;
    spec.tempoMap = threeTempos();
    spec.meterMap = threeMeters();
    // The whole fixture is built just to share its markers, so the two sessions cannot drift
    // apart.
    spec.markers = makeTrackFeaturesFixture().markers;
    // Every format gets two volume tracks, and mono and stereo get two pan tracks as well: 6 x 2 +
    // 2 x 2 = 16 tracks in all.
    for (const std::string format : {"mono", "stereo", "3.0", "4.0", "5.0", "5.1"}) {
        const auto track = [&](const std::string& prefix) { return plainTrack(prefix + format, Kind::audio, format); };
        spec.tracks.push_back(withVolume(
            track("VolAuto "), laneOf({{0, -1440}, {96000, -600}, {240000, 0}, {384000, 60}, {480000, -1440}})));
        spec.tracks.push_back(withVolume(track("VolStatic "), laneOf({{0, -120}})));
        // Pan lanes are limited to these two formats; the wider ones get volume lanes only.
        if (format == "mono" || format == "stereo") {
            spec.tracks.push_back(withPan(track("PanAuto "), laneOf({{0, -100}, {240000, 0}, {480000, 100}})));
            spec.tracks.push_back(withPan(track("PanStatic "), laneOf({{0, -50}})));
        }
    }
    spec.interleaved = true;
    return spec;
}

// Takes the hue in degrees, and saturation and value from 0 to 1. The hue picks one of six
// 60-degree sectors, each with its own order of the strong, middle and zero components. Hue 30 at
// full saturation and value gives h = 0.5, sector 0, c = 1, x = 0.5 and m = 0, hence 255, 128, 0.
RGB hsvToRGB(double hue, double saturation, double value) {
    // Adding 360 between the two remainders brings negative hues into range: -30 becomes 330.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const int sector = static_cast<int>(h);
    const double c = value * saturation;
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    const double m = value - c;
    const double components[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    // The clamp keeps the row index inside the table.
    const auto& [r, g, b] = components[std::clamp(sector, 0, 5)];
    const auto toByte = [m](double component) {
        // Limiting the value before rounding keeps the conversion to a byte in range.
        return static_cast<uint8_t>(std::round(std::clamp((m + component) * 255, 0.0, 255.0)));
    };
    return {toByte(r), toByte(g), toByte(b)};
}

PTXSessionSpec makeMarkers300Fixture() {
    static constexpr const char* colorNames[] = {"Red",  "Orange", "Yellow", "Chartreuse", "Green",   "SpringGreen",
                                                 "Cyan", "Azure",  "Blue",   "Violet",     "Magenta", "Rose"};
    constexpr int markerCount = 300;
    PTXSessionSpec spec = interleavedSession();
    spec.tracks = {stereoTrack("Markers Track")};
    spec.markers.reserve(markerCount);
    for (int i = 0; i < markerCount; ++i) {
        // Steps of 1.2 degrees take the hues once round the circle without repeating the first
        // one.
        const double hue = i * 360.0 / markerCount;
        const RGB color = hsvToRGB(hue, 1, 1);
        // Each name covers 30 degrees centered on its hue, which is why 15 is added before
        // dividing. Marker 25 has hue 30 and gives 45 / 30 = 1, so it reads "#FF8000 (Orange)".
        // From 345 degrees the index reaches 12, and the remainder brings it back to Red.
        const auto name = colorNames[static_cast<int>((hue + 15) / 30) % 12];
        // Markers stand 48000 samples apart, and their numbers start at 1 while the positions
        // start at 0.
        spec.markers.push_back(markerAt(fmt::format("#{:02X}{:02X}{:02X} ({})", color.r, color.g, color.b, name),
                                        int64_t{i} * 48000, color, i + 1));
    }
    return spec;
}

}  // namespace quorvel::devtools
