#pragma once

#include "ptx/format/block_builder.hpp"

// What the blocks of the empty session are made of. Their values are those of sessions that Pro Tools saved.

namespace quorvel::ptx {

/// A block of a content type that has no name, because no reader or writer looks for it.
template <typename... Parts>
Bytes unnamedBlock(uint16_t code, uint8_t blockType, const Parts&... parts) {
    return block(ContentType{code}, blockType, parts...);
}

/// The parts, `count` times over.
template <typename... Parts>
Bytes repeated(size_t count, const Parts&... parts) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) appendParts(out, parts...);
    return out;
}

/// An offset that `here` noted in a block, counted from the block's payload instead.
constexpr size_t inPayload(size_t fromBlockStart) { return fromBlockStart - blockHeader::length; }

/// A block of the empty session with where it holds the fields that a build changes.
template <typename Fields>
struct GeneratedBlock {
    Bytes bytes;
    Fields fields;
};

/// A run of switches that are all on.
constexpr Filler switchesOn(size_t count) { return filled(count, 1); }

/// A run of fields that select nothing.
constexpr Filler unset(size_t count) { return filled(count, 0xFF); }

/// A list block without members.
Bytes emptyList(ContentType type, uint8_t blockType = 1);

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

}  // namespace quorvel::ptx
