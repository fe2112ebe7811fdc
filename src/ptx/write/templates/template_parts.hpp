#pragma once

#include "ptx/write/image/block_parts.hpp"

// What the blocks of the empty session are made of. Their values are those of sessions that Pro Tools saved.

namespace quorvel::ptx::write {

/// A list block without members.
Bytes emptyList(format::ContentType type, uint8_t blockType = 1);

/// The block, grown to `span` with zeros. The generation of sessions that is written has fields at the end of some
/// blocks that no saved session at hand shows.
Bytes paddedTo(size_t span, Bytes block);

/// A four-character code as it is stored: reversed.
Bytes fourCharacterCode(std::string_view code);

/// Where a window lies on the screen.
struct WindowFrame {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool isOpen = false;
    bool wasPlaced = false;
};
Bytes windowFrame(const WindowFrame& frame = {});

/// How MIDI is quantized, shifted and transposed while it plays, all of it switched off.
Bytes realTimeProperties();

// The top-level blocks of the empty session by subject, in no particular order.

/// Format, timecode, preferences, and what names the session and its maker.
std::vector<Bytes> settingsBlocks();
/// The lists of tracks, media and clips, all empty, and the rulers.
std::vector<Bytes> contentBlocks();
/// Groups, meters, the renderer and the bounce dialog.
std::vector<Bytes> mixerBlocks();
/// The MIDI operations, editors and score.
std::vector<Bytes> midiSettingsBlocks();
/// The Edit window and all that deals with time scales.
std::vector<Bytes> editWindowBlocks();
/// The other windows.
std::vector<Bytes> windowBlocks();

}  // namespace quorvel::ptx::write
