#pragma once

#include "model/session_spec.hpp"
#include "ptx/write/image/image_edits.hpp"

// The lanes of the tracks' own faders and of their sends, planned against the image as it stands, so that all of
// them are written in one pass. A lane that the format cannot hold throws an `Error`.

namespace quorvel::ptx::write::PTXAutomationWriter {

void planVolumeAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec);

/// A track without a right pan lane has both of its channels follow the left one.
void planPanAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec);

void planMuteAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec);

/// Level, mute, LFE level and pan of the sends that have a bus. Of a surround panner a send takes the first seven
/// lanes, for both of its channels.
void planSendAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec);

/// Sets the level and mute controls of every fader and send to the start of their lanes, once the lanes are written.
void alignControlsWithLanes(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write::PTXAutomationWriter
