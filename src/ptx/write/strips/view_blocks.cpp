/*
 * Builds the view block of each kind of strip from one shared layout. The public functions fill a
 * `ViewStyle` with what is particular to their kind, `trackViewBlock` writes it out, and
 * `mixViewBlock` wraps the result for all but video. The order of the fields is binding, because
 * the lookups in `strip_lookup.cpp` step through the same bytes.
 */
#include "ptx/write/strips/view_blocks.hpp"

#include "media/volumes.hpp"
#include "model/color.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/strips/display_mode.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t commentColumnWidth = 92;

/// What differs between the track views of the kinds of strip.
struct ViewStyle {
    // Has to be a whole block: it opens the track view, and `viewFlagsOffset` takes the end of
    // that first child as the start of the flags.
    Bytes mode;
    bool hasNoAudioClips = false;
    Bytes clipDisplay{};  ///< Only tracks with audio or video clips have one.
    uint8_t timebase = timebaseCode::samples;
    // Writes the mode once more behind a count of 1, as MIDI and video views do; otherwise a count
    // of 0 stands there alone.
    bool listsMode = false;
    Bytes row{};
};

// `settings` is the number of zero bytes behind the inner block: 28 for audio, 1 for video.
Bytes clipDisplay(ContentType type, uint8_t blockType, size_t settings) {
    return block(type, blockType, block(ContentType{0x2103}, 1), zeros(settings));
}

/// A u32 count of 0 or 1, and the item.
Bytes optionalItem(ByteView item) { return concat(u32(item.empty() ? 0 : 1), item); }

Bytes trackViewBlock(const ViewStyle& style, int64_t trackNumber) {
    const Bytes flags = concat(u8(0), u8(true), u8(0), u8(style.hasNoAudioClips), u16(0));
    const Bytes comment = concat(u16(commentColumnWidth), text(""), u8(0), f64(0.5));
    const Bytes size = concat(u16(1), u32(3), u8(1), u32(mediumTrackHeight), u32(3), u32(defaultZoom), u8(0));
    const Bytes grid = concat(u32(0), u32(7), u32(0), u8(1), block(ContentType{0x2434}, 1, u8(4), zeros(6), u16(60)));
    // The flag before the clip display must agree with whether one follows, since `timebaseOffset`
    // steps over a child block only if the flag is not 0. The colour comes right behind the
    // timebase.
    return block(ContentType::trackView, 21, style.mode, flags, comment, u8(!style.clipDisplay.empty()),
                 style.clipDisplay, u8(style.timebase), raw(noPaletteColor.first, noPaletteColor.second), size,
                 optionalItem(style.listsMode ? ByteView(style.mode) : ByteView()), grid,
                 u32(trackNumber, "track number"), style.mode, u8(0), optionalItem(style.row), zeros(8));
}

// `otherMode` is the second of the two modes listed at the end. Audio and MIDI views pass their
// own mode again; an aux view, whose own mode is volume, passes the audio one.
Bytes mixViewBlock(const ViewStyle& style, ByteView otherMode, int64_t trackNumber) {
    constexpr bool soloSafe = false;
    return block(ContentType::mixView, 10, trackViewBlock(style, trackNumber), u8(soloSafe), u8(0), style.mode, u16(19),
                 u32(defaultZoom << 8), u16(smallTrackHeight), i32(-1), otherMode, u32(2), style.mode, otherMode);
}

/// Where the track records to. The session's own folder is written over it and may be as long as these names.
Bytes recordFolder() {
    constexpr std::string_view folders[] = {
        bootVolumeName,          "Users", "Shared", "Documents", "Pro Tools Sessions", "Converted Post Sessions",
        "Untitled Post Session",
    };
    // The count is taken from the array, so it stays right if a folder is added. Shorter names
    // would leave less room for the session's own folder.
    Bytes out = concat(u32(0), u32(std::ssize(folders)));
    for (const std::string_view folder : folders) appendPart(out, text(folder));
    appendZeros(out, 17);
    return out;
}

}  // namespace

Bytes audioViewBlock(int64_t trackNumber) {
    const ViewStyle style{.mode = audioDisplayMode(),
                          .clipDisplay = clipDisplay(ContentType::audioClipDisplay, 2, 28),
                          .row = automationRow(volumeDisplayMode(), 3)};
    return block(ContentType::audioView, 10, mixViewBlock(style, style.mode, trackNumber), recordFolder());
}

Bytes auxViewBlock(int64_t trackNumber) {
    const ViewStyle style{
        .mode = volumeDisplayMode(), .hasNoAudioClips = true, .row = automationRow(volumeDisplayMode(), 3)};
    return block(ContentType::auxView, 1, mixViewBlock(style, audioDisplayMode(), trackNumber));
}

Bytes midiViewBlock(int64_t trackNumber) {
    // Instrument strips use this view too, so a change here reaches both kinds.
    const ViewStyle style{.mode = midiDisplayMode(1),
                          .timebase = timebaseCode::ticks,
                          .listsMode = true,
                          .row = automationRow(midiDisplayMode(3), 4)};
    const Bytes noteRange = concat(u32(0), u16(1), raw(0x60, 0x40), f64(325000.0), f64(0.5));
    return block(ContentType::midiView, 5, mixViewBlock(style, style.mode, trackNumber), noteRange, zeros(7));
}

Bytes videoViewBlock(int64_t trackNumber) {
    const ViewStyle style{.mode = videoDisplayMode(0),
                          .hasNoAudioClips = true,
                          .clipDisplay = clipDisplay(ContentType::videoClipDisplay, 1, 1),
                          .timebase = 0,
                          .listsMode = true};
    // The track view sits directly in the video view with no mix view between them, which is why
    // `stripViewParent` treats video strips apart.
    return block(ContentType::videoView, 2, trackViewBlock(style, trackNumber), zeros(8));
}

}  // namespace quorvel::ptx::write
