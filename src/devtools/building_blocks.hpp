#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/session_spec.hpp"

// What the fixtures of the test-session generator share. Lanes are in the writer's units.

namespace quorvel::devtools {

/// One second at the rate that the fixtures are made for.
constexpr int64_t fixtureSecond = 48000;

/// A session at the default settings, but interleaved.
PTXSessionSpec interleavedSession();

/// A track with only a name, a kind, a format and an output: active, visible, silent on every lane.
PTXTrackSpec plainTrack(std::string name, ZelTrackKind kind, std::string format,
                        std::optional<std::string> output = {});

/// A bus without a colour of its own.
PTXBusSpec plainBus(std::string name, std::string format, std::vector<PTXSubPathSpec> subPaths = {});

/// A lane of (pos, raw) points, all with shape 0.
SpecLane laneOf(std::initializer_list<std::pair<int64_t, int64_t>> points);

/// A point marker.
ZelMarker markerAt(std::string name, int64_t position, RGB color, std::optional<int64_t> number = {});

/// The first value up to the sample before 2 units, the second at 2 units, the third at 7.
SpecLane makeStepLane(int64_t first, int64_t second, int64_t third, int64_t unit);

/// `count` points `step` samples apart that alternate between the two values, starting with the first.
SpecLane makeAlternatingLane(int64_t first, int64_t second, int64_t count, int64_t step);

/// A panner for a bus of this format whose lanes ramp from their low to their high value between 0 and `end`; none
/// for formats other than 3.0, 4.0, 5.0 and 5.1.
std::optional<PTXSurroundPanSpec> makeRampSurroundPan(std::string_view format, int64_t end);

/// The same panner with lanes that alternate between their low and high values.
std::optional<PTXSurroundPanSpec> makeAlternatingSurroundPan(std::string_view format, int64_t count, int64_t step);

/// Gives a track dense volume, mute and (mono or stereo) pan lanes, and one send per slot letter to the buses in
/// turn, each with lanes of its own and a panner where its bus takes one. A bus missing from `busFormats` is mono.
void addStressAutomationAndSends(PTXTrackSpec& track, int64_t count, int64_t step,
                                 const std::vector<std::string>& slotLetters, const std::vector<std::string>& sendBuses,
                                 const std::map<std::string, std::string>& busFormats);

/// The nearest routing folder above `name`, walking up through `parents`; none at the top, at a name that has no
/// entry, or where the links run in a circle.
std::optional<std::string> nearestRoutingFolder(const std::string& name,
                                                const std::map<std::string, std::optional<std::string>>& parents,
                                                const std::map<std::string, std::string>& kinds);

}  // namespace quorvel::devtools
