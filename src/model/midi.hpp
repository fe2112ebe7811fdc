#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

/// A note; its start counts from the start of its clip.
struct ZelMIDINote {
    int64_t startTick = 0;
    int64_t pitch = 0;
    int64_t lengthTick = 0;
    int64_t velocity = 0;
    int64_t channel = 0;
    bool operator==(const ZelMIDINote&) const = default;
};

/// A controller value; its tick counts from the start of its clip.
struct MIDIBreakpoint {
    int64_t tick = 0;
    int64_t value = 0;
    bool operator==(const MIDIBreakpoint&) const = default;
};

/// The values of `ZelMIDIController::ctrlType`.
namespace midiControllerType {
constexpr int64_t pitchBend = 1;  ///< From -8192 to 8191.
constexpr int64_t controlChange = 2;
constexpr int64_t programChange = 3;
constexpr int64_t channelPressure = 4;
}  // namespace midiControllerType

/// One lane of controller events in a clip.
struct ZelMIDIController {
    int64_t ctrlType = midiControllerType::controlChange;
    int64_t ctrlNum = 0;  ///< The controller number of a control change, else 0.
    int64_t channel = 0;
    std::vector<MIDIBreakpoint> breakpoints;
    bool operator==(const ZelMIDIController&) const = default;
};

/// A MIDI clip, placed in musical time.
struct ZelMIDIClip {
    std::string name;
    int64_t positionTick = 0;
    int64_t lengthTick = 0;
    bool muted = false;
    std::vector<ZelMIDINote> notes;
    std::vector<ZelMIDIController> controllers;
    bool operator==(const ZelMIDIClip&) const = default;
};

/// An alternative playlist of a MIDI track.
struct ZelMIDIPlaylist {
    std::string name;
    std::vector<ZelMIDIClip> clips;
    bool operator==(const ZelMIDIPlaylist&) const = default;
};

}  // namespace quorvel
