#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/zel_session.hpp"

namespace quorvel {

/// What a value of a session may be for a Pro Tools session and a REAPER project alike.
struct ValueRange {
    std::string_view key;  ///< The key of the .zel file that holds it.
    double lowest = 0;
    double highest = 0;
    double fallback = 0;        ///< What stands for a value that is no number.
    bool holdsSilence = false;  ///< A gain of minus infinity, silence, lies inside too.

    bool holds(double value) const {
        return (value >= lowest && value <= highest) ||
               (holdsSilence && value == -std::numeric_limits<double>::infinity());
    }
    /// The nearest value inside; `fallback` for one that is no number.
    double nearest(double value) const;
};

/// The one table of the ranges that both writers take. Positions count samples; a session's file positions hold 40
/// bits, and REAPER's seconds hold them exactly. A gain goes down to what a session's clip gain holds, and to silence.
/// A meter that lies outside its range is refused, as neither writer can write one in its place.
namespace valueRanges {
constexpr double mostSamples = 0x1p40 - 1;
constexpr double leastDB = -144;
/// The rates that a written session holds; a session written at another would play every position elsewhere.
constexpr ValueRange sampleRate{"sampleRate", 8'000, 384'000, 48'000};
constexpr ValueRange clipStart{"start", 0, mostSamples, 0};
constexpr ValueRange clipEnd{"end", 0, mostSamples, 0};
constexpr ValueRange sourceIn{"sourceIn", -mostSamples, mostSamples, 0};
constexpr ValueRange fadeStart{"start", 0, mostSamples, 0};
constexpr ValueRange fadeDuration{"duration", 0, mostSamples, 0};
constexpr ValueRange fileLength{"durationFrames", 0, mostSamples, 0};
/// A video clip's place, length and start in its file, in samples and in frames.
constexpr ValueRange videoStart{"timelineStartSamples", 0, mostSamples, 0};
constexpr ValueRange videoStartFrames{"timelineStartFrames", 0, mostSamples, 0};
constexpr ValueRange videoLength{"durationSamples", 0, mostSamples, 0};
constexpr ValueRange videoLengthFrames{"durationFrames", 0, mostSamples, 0};
constexpr ValueRange videoSourceIn{"sourceInSamples", 0, mostSamples, 0};
constexpr ValueRange videoSourceInFrames{"sourceInFrames", 0, mostSamples, 0};
constexpr ValueRange lanePosition{"volume", 0, mostSamples, 0};
/// A clip's gain goes no higher than the +36 dB that a session's clip gain stops at.
constexpr double loudestClipDB = 36;
constexpr ValueRange gain{"gainDB", leastDB, loudestClipDB, 0, true};
/// The fader of a track or a send goes no higher than the +12 dB that a session's fader stops at.
constexpr ValueRange laneGain{"volume", leastDB, loudestGainTenths / 10.0, 0, true};
constexpr ValueRange clipGainPoint{"gainBreakpoints", leastDB, loudestClipDB, 0, true};
/// A pan from full left to full right, of a lane, of a static pan and of a send alike.
constexpr ValueRange pan{"pan", -100, 100, 0};
constexpr ValueRange panRight{"panR", -100, 100, 0};
constexpr ValueRange staticPan{"panStaticL", -100, 100, 0};
constexpr ValueRange staticPanRight{"panStaticR", -100, 100, 0};
/// The slot of a send, of the ten that a track of a session has.
constexpr ValueRange sendSlot{"slot", 0, sendSlotCount - 1, 0};
/// A MIDI note's or controller event's ticks from its clip's start, and what a MIDI message's data bytes and channel
/// hold, under the key of the list that holds them (`notes` or `midiNotes`, `controllers` or `midiControllers`); a
/// pitch bend goes from -8192 to 8191.
constexpr double mostTicks = 0x1p62;
constexpr ValueRange midiTicks(std::string_view key) { return {key, 0, mostTicks, 0}; }
constexpr ValueRange midiDataByte(std::string_view key) { return {key, 0, 127, 0}; }
constexpr ValueRange midiChannel(std::string_view key) { return {key, 0, 15, 0}; }
constexpr ValueRange pitchBend(std::string_view key) { return {key, -8192, 8191, 0}; }
/// A note's velocity: a note-on of velocity 0 ends a note, so that such a note would play in one writer and not in the
/// other.
constexpr ValueRange midiVelocity(std::string_view key) { return {key, 1, 127, 1}; }
/// The controller that a control change changes, which a message holds in one data byte.
constexpr ValueRange controllerNumber{"ctrlNum", 0, 127, 0};
/// The kinds of controller that both writers carry, from a pitch bend to channel pressure (`midiControllerType`).
constexpr ValueRange midiControllerKind{"ctrlType", 1, 4, 2};
constexpr ValueRange tempo{"bpm", 1, 999, 120};
constexpr ValueRange sessionTempo{"tempo", 1, 999, 120};
constexpr ValueRange startTimecode{"startTcSeconds", 0, 86'400, 0};
/// How far a centred signal is turned down, from the shallowest depth a session takes to the deepest.
constexpr ValueRange panDepth{"panDepthDB", -6, -2.5, -3};
/// REAPER keeps a time signature's numerator and denominator in 16 bits each.
constexpr ValueRange meterNumerator{"num", 1, 0xFFFF, 4};
constexpr ValueRange meterDenominator{"denom", 1, 0xFFFF, 4};

/// The `position` or `end` of a marker, which may lie before the start, where each writer places it, but not by more
/// than a day.
ValueRange markerTime(std::string_view key, int64_t sampleRate);
}  // namespace valueRanges

/// Refuses a sample rate that no session holds with an `Error`, which every road that takes one from a file gives.
void refuseRateNoSessionHolds(int64_t sampleRate);

/// Refuses a session whose sample rate or meter lies outside its range with an `Error`, and brings every other value
/// that lies outside its range to the nearest inside, with a line for each key that names how many and the first.
std::vector<std::string> bringIntoRange(ZelSession& session);

}  // namespace quorvel
