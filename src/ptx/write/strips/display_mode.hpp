#pragma once

#include "support/bytes.hpp"

// The small blocks that say what a track or one of its automation rows shows.

namespace quorvel::ptx::write {

/// The sizes at which a new track is drawn.
constexpr int64_t mediumTrackHeight = 97;
constexpr int64_t smallTrackHeight = 23;
constexpr int64_t defaultZoom = 12500;

/// A way to draw audio clips; 0 is the waveform.
Bytes audioDisplayMode(uint8_t mode = 0);

/// A way to draw video clips.
Bytes videoDisplayMode(uint8_t mode);

/// A way to draw MIDI data.
Bytes midiDisplayMode(uint8_t mode);

/// The volume lane.
Bytes volumeDisplayMode();

/// An automation row below a track, folded away, that shows `mode`.
Bytes automationRow(ByteView mode, uint8_t blockType);

}  // namespace quorvel::ptx::write
