#pragma once

#include "support/bytes.hpp"

// Where the fields of tracks, strips and paths lie. Offsets count from a block's payload unless a comment says
// otherwise.

namespace quorvel::ptx::format {

/// `ContentType::trackEntry`.
namespace trackEntry {
constexpr Field<uint16_t> kind{0};
constexpr size_t name = 2;  ///< What follows counts from behind the name.
constexpr Field<uint8_t> format{0};
constexpr size_t identifier = 10;
constexpr Field<uint16_t> number{18};
constexpr Field<uint16_t> extendedFormat{40};
constexpr Field<uint8_t> isRoutingFolder{53};
constexpr Field<uint8_t> shown{57};  ///< From block type 10 on.
}  // namespace trackEntry

/// `ContentType::trackList`: the count of the tracks, a record for each, a `trackEntry` for each, then the count and
/// the entries again.
constexpr Field<uint32_t> trackListCount{14};

/// A track's record in `ContentType::trackList`: the head of its `trackEntry` and a byte, which ends this far behind
/// the name.
constexpr size_t trackRecordEnd = trackEntry::number.end() + 1;

/// What stands in front of the 0x2716 block of `ContentType::trackList`.
namespace trackListFormat {
constexpr Field<uint8_t> interleaved{0};
constexpr Field<uint16_t> bitDepth{1};  ///< Eight zeros follow it.
constexpr size_t length = 11;
}  // namespace trackListFormat

/// One of the five blocks in `ContentType::trackListFilters`: a flag that the empty session leaves unset and that every
/// written session sets in the first of them.
constexpr Field<uint8_t> trackListFilterFlag{6};

/// `ContentType::trackIdentities`: the count of the `ContentType::trackIdentity` blocks that follow it.
constexpr Field<uint32_t> trackIdentityCount{9};

/// `ContentType::trackGroup`, from behind its name: the count of the tracks in it, whose u16 numbers follow.
constexpr Field<uint32_t> groupMemberCount{7};

/// The points of a `ContentType::lane`, a `ContentType::parameterLane` or an entry of `ContentType::clipGain`. Each
/// point after the first is a u32 position, counted from the first, and a value.
namespace laneRecord {
constexpr Field<uint32_t> size{4};  ///< Of what follows it.
constexpr Field<uint16_t> isInTicks{8};
constexpr Field<uint32_t> pointCount{10};
constexpr Field<uint16_t> valueWidth{14};
constexpr Field<uint16_t> segmentCount{16};
constexpr Field<Uint40> firstPosition{18};
constexpr size_t firstValue = 26;
constexpr Field<uint8_t> firstMIDIMute{23};  ///< Where the mute lane of a MIDI track can have its first value.
}  // namespace laneRecord

/// The places of the lanes in a `ContentType::panner`.
enum class PannerSlot : size_t {
    frontPan,
    rearPan,
    frontRear,
    divergenceFront,
    divergenceRear,
    divergenceFrontRear,
    centerPercent,
    sidePercent,
    height,
    size,
};
constexpr size_t pannerSlotCount = 14;

/// `ContentType::controlState`.
namespace controlState {
constexpr Field<uint8_t> postFader{0};
constexpr Field<int32_t> volume{1};
constexpr Field<uint8_t> muted{5};
constexpr Field<int32_t> pan{13};
constexpr Field<int32_t> rightPan{41};
constexpr size_t secondCopy = 86;  ///< All but `postFader` stand again this much further on.
constexpr size_t length = 271;     ///< Of the controls, which a u32 50 and another follow.
}  // namespace controlState

/// `ContentType::audioStrip`, from behind its body: the count of the playlists, whose u32 indexes follow.
constexpr Field<uint16_t> audioStripPlaylistCount{4};

/// `ContentType::midiStrip`, from behind its head: the count of the timelines, whose u32 numbers follow. The strip's
/// active flag and its MIDI controls come next.
constexpr Field<uint32_t> midiStripTimelineCount{4};

/// What follows the sends in a strip's body.
namespace afterSends {
constexpr Field<uint16_t> slotCount{2};
constexpr size_t inputName = 53;
constexpr uint8_t beforeInputName[] = {0, 0, 0, 8, 0, 0, 0, 0};
}  // namespace afterSends

/// In a strip that has MIDI controls, the name of its input stands this far behind them.
constexpr size_t inputNameBehindMIDIControls = 1;

/// A strip's input: a name, then what refers to the path, its format and some flags.
constexpr size_t inputBehindName = 23;

/// `ContentType::nameRecord`, from behind its name.
constexpr size_t nameRecordIdentifier = 11;

/// `ContentType::assignment`.
namespace assignment {
constexpr Field<uint16_t> number{0};
constexpr Field<uint8_t> active{2};
constexpr Field<uint8_t> effective{3};  ///< 0 when the assignment or its track is inactive.
constexpr size_t pathIdentifier = 8;
constexpr size_t pathName = 36;
}  // namespace assignment

/// `ContentType::trackView`, from behind its first child.
namespace trackView {
constexpr Field<uint8_t> shown{1};
constexpr size_t comment = 8;
constexpr Field<uint8_t> hasDisplayBlock{9};  ///< From behind the comment. The fields below follow it or that block.
constexpr Field<uint8_t> timebase{0};
constexpr size_t color = 1;  ///< A `PalettePair`.
}  // namespace trackView

/// A folder or one of its members in `ContentType::folderMembership`. A folder has a u32 member count behind it.
namespace folderReference {
constexpr size_t identifier = 9;
constexpr size_t length = 17;
}  // namespace folderReference

/// `ContentType::pathDefinition`.
namespace pathDefinition {
constexpr Field<uint8_t> format{1};
constexpr size_t name = 2;  ///< The channels follow the name; the fields below count from behind them.
constexpr Field<uint16_t> anchor{0};
constexpr Field<uint8_t> isPhysicalOutput{3};
constexpr size_t identifier = 12;
constexpr size_t parentIdentifier = 28;
constexpr size_t mappings = 36;
constexpr size_t mappingsToFirstGroup = 2;  ///< A group is a format code and channels.
constexpr size_t firstToSecondGroup = 12;

constexpr uint16_t topLevelAnchor = 0xFFFF;
}  // namespace pathDefinition

/// `ContentType::deviceMapping`.
namespace deviceMapping {
constexpr size_t identifier = 16;
constexpr size_t name = 24;
constexpr Field<uint8_t> isDefaultMonitor{6};  ///< From behind the name.
}  // namespace deviceMapping

enum class IOEntryKind : uint8_t { input = 0, output = 1, bus = 2, insert = 3 };

/// `ContentType::ioEntry`.
namespace ioEntry {
constexpr Field<uint8_t> kind{0};
constexpr size_t name = 2;         ///< The channels follow the name.
constexpr size_t identifier = 11;  ///< From behind the channels.
}  // namespace ioEntry

}  // namespace quorvel::ptx::format
