#pragma once

#include "model/session_spec.hpp"

// The lanes of the tracks' own faders and of their sends. A lane that the format cannot hold throws an `Error`.

namespace quorvel::ptx::PTXAutomationWriter {

void writeVolumeAutomation(Bytes& image, const PTXSessionSpec& spec);

/// A track without a right pan lane has both of its channels follow the left one.
void writePanAutomation(Bytes& image, const PTXSessionSpec& spec);

void writeMuteAutomation(Bytes& image, const PTXSessionSpec& spec);

/// Level, mute, LFE level and pan of the sends that have a bus. Of a surround panner a send takes the first seven
/// lanes, for both of its channels.
void writeSendAutomation(Bytes& image, const PTXSessionSpec& spec);

/// Sets the level and mute controls of every fader and send to the start of their lanes, once the lanes are written.
void alignControlsWithLanes(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::PTXAutomationWriter
