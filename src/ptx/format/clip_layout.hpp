#pragma once

#include "support/bytes.hpp"

// Where the fields of playlists, regions and fades lie. Offsets count from a block's payload unless a comment says
// otherwise.

namespace quorvel::ptx::format {

/// What a position counts. Samples and frames count from the session start; ticks are stored with `tickOrigin`.
enum class PositionUnit : uint8_t { samples = 0x00, frames = 0x10, ticks = 0x40 };

/// A position, wherever it is stored.
namespace storedPosition {
constexpr Field<Uint56> value{0};
constexpr Field<uint8_t> unit{7};
constexpr size_t length = unit.end();
}  // namespace storedPosition

/// `ContentType::playlistEntry`, from behind its name.
namespace playlistEntry {
constexpr Field<uint8_t> format{0};
constexpr size_t bedChannels = 1;    ///< A u32 count, then u16 indexes into `ContentType::channelPlaylists`.
constexpr size_t bedToHeights = 19;  ///< The bytes between that list and one like it for the height channels.
}  // namespace playlistEntry

/// `ContentType::channelPlaylist`: a name, a u32 count, that many `ContentType::playlistEntry`, then a `timebaseCode`
/// and at most one byte more. The count stands right behind the name.
constexpr Field<uint32_t> channelPlaylistCount{0};
constexpr Field<uint8_t> channelPlaylistTimebase{0};  ///< From behind the last entry, or behind the count.

/// `ContentType::clipPlacement`: one clip or fade. In an audio playlist, the byte behind the block is 1 for a fade.
namespace placement {
constexpr Field<uint8_t> muted{0};
constexpr Field<uint32_t> regionIndex{2};  ///< Into the fades, the group regions or the regions of the playlist's kind.
constexpr size_t position = 7;
constexpr Field<uint8_t> kind{15};
constexpr size_t color = 16;  ///< A `PalettePair`.
constexpr Field<uint8_t> isGroup{18};
}  // namespace placement

/// `ContentType::regionEntry`, from behind its name. The high nibble of a width byte is a number of bytes.
namespace regionEntry {
constexpr Field<uint8_t> offsetWidth{1};  ///< The low nibble is the unit: 0 samples, 1 ticks, 2 frames.
constexpr Field<uint8_t> lengthWidth{2};
constexpr Field<uint8_t> stampWidths{3};  ///< One time stamp for each nibble.
constexpr Field<uint8_t> extraBytes{4};
constexpr size_t values = 5;              ///< Offset, length, the stamps and the extra bytes.
constexpr Field<uint32_t> spanCount{12};  ///< From behind the values; that many `ContentType::clipSpan` follow.
constexpr Field<int32_t> gainIndex{17};   ///< From behind the spans; -1 for none.
}  // namespace regionEntry

/// A region, from behind its `ContentType::regionEntry`.
namespace regionSource {
constexpr Field<uint32_t> index{0};    ///< Of the file in its pool, or of the MIDI chunk.
constexpr Field<uint32_t> channel{4};  ///< Of an audio file, from 0.
}  // namespace regionSource

/// `ContentType::clipSpan`: one channel of a clip group.
namespace clipSpan {
constexpr Field<uint32_t> playlistIndex{37};  ///< Into `ContentType::groupPlaylists`.
constexpr Field<Uint56> start{49};            ///< In the group's own time.
constexpr Field<Uint56> end{57};
}  // namespace clipSpan

enum class FadeKindCode : uint8_t { crossfade = 1, out = 2, in = 3 };
enum class FadeSlopeCode : uint8_t { none = 0, equalPower = 1, equalGain = 2 };
enum class FadeFormCode : uint8_t { standard = 0, sCurve = 1, preset = 2 };

/// `ContentType::fadeSettingsEntry`. A fade covers `length` samples from its position less its offset.
namespace fadeEntry {
constexpr Field<uint8_t> widths{5};  ///< The low nibble is the offset's width, the high one the length's.
constexpr size_t values = 8;         ///< Offset and length; the fields below count from behind them.
constexpr Field<uint8_t> kind{0};
constexpr Field<uint8_t> slope{1};
constexpr Field<uint8_t> inForm{6};
constexpr Field<int16_t> inValue{7};
constexpr Field<uint8_t> inMirrorForm{9};  ///< A fade-in's curve once more; a preset bends the other way here.
constexpr Field<int16_t> inMirrorValue{10};
constexpr Field<uint8_t> outForm{12};  ///< Also that of a crossfade.
constexpr Field<int16_t> outValue{13};
constexpr Field<uint8_t> outSCurveMark{15};    ///< An S-curve fade-out names its form once more.
constexpr Field<uint8_t> shortSCurveForm{13};  ///< A short S-curve crossfade has its curve a byte later.
constexpr Field<int16_t> shortSCurveValue{14};
constexpr Field<int16_t> crossValue{20};  ///< The bend of a crossfade, and 1 for an S-curve.
constexpr size_t tailLength = 7;          ///< The zeros behind the last field of every entry.

constexpr double bendScale = 16384;       ///< The value of the standard form for a bend of 1.
constexpr int64_t outSCurveBias = 16383;  ///< A fade-out stores the depth of its S less this.
}  // namespace fadeEntry

/// One note of an "MdNLB" chunk.
namespace midiNote {
constexpr Field<Uint56> position{0};
constexpr Field<uint8_t> pitch{8};
constexpr Field<Uint56> duration{9};
constexpr Field<uint8_t> velocity{17};
constexpr size_t length = 35;
}  // namespace midiNote

/// One event of an "MdCD" chunk.
namespace midiEvent {
constexpr Field<Uint56> position{0};
constexpr Field<int32_t> value{8};
constexpr size_t length = value.end();
}  // namespace midiEvent

}  // namespace quorvel::ptx::format
