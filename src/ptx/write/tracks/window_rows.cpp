/*
 * Builds the rows that the window layout keeps for the tracks and adjusts them in the finished
 * image. growWindowRows only plans its change, while the other functions patch bytes in place, so
 * the rows must have been applied before reorderWindowRows or hideWindowRows looks for them. A
 * row's number is independent of its place in the table. hideWindowRows finds the track by that
 * number, so renumbering afterwards would hide a different one.
 */
#include "ptx/write/tracks/window_rows.hpp"

#include <algorithm>

#include "ptx/format/session_layout.hpp"
#include "ptx/write/strips/display_mode.hpp"
#include "ptx/write/templates/window_fields.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

Bytes rowBody(const Bytes& mode, const Bytes& laneMode) {
    return concat(mode, u8(0x20), u32(0), u32(defaultZoom), u16(0), u16(smallTrackHeight), mode, u8(0),
                  u24(defaultZoom), f64(0.5), zeros(18), u32(1), automationRow(laneMode, 4), f64(-1), u32(0), i32(-1),
                  mode, mode, mode, mode, zeros(6));
}

Bytes videoRowBody() {
    const Bytes blocks = videoDisplayMode(0);
    const Bytes frames = videoDisplayMode(1);
    return concat(frames, zeros(11), u16(smallTrackHeight), frames, u32(0), f64(0.5), zeros(22), f64(-1), u32(0),
                  i32(-1), blocks, frames, frames, blocks, zeros(6));
}

Block rowTable(const Block& layout) {
    return requireChild(layout, {ContentType::windowConfiguration, ContentType::windowState, ContentType::trackRows});
}

// The rows begin behind the 0x2581 block and the count that follows it.
std::vector<Block> windowRows(ByteView image) {
    const Block table = rowTable(requireBlock(image, ContentType::windowLayout));
    return table.children(table.endOf(requireChild(table, {ContentType{0x2581}})) + listCount.end()).all();
}

/// The built-in editors of a block trade places when they stand where the empty session has them.
void swapBuiltInEditors(Bytes& image, ContentType type, const BuiltInEditorSites& sites) {
    const ByteView first = asBytes(firstBuiltInEditor);
    const ByteView second = asBytes(secondBuiltInEditor);
    const auto block = findBlock(image, type);
    // Both sites are compared before either is written, so a block with other contents is left
    // whole. After a swap they no longer match, and a repeated call changes nothing.
    if (!block || !matchesAt(block->payload, sites.first, first) || !matchesAt(block->payload, sites.second, second)) {
        return;
    }
    patch(image, *block, sites.first, second);
    patch(image, *block, sites.second, first);
}

}  // namespace

void growWindowRows(ImageEdits& edits, const Block& layout, TrackPlan tracks) {
    // The count is needed first, because the numbers of the other tracks start behind those of the
    // video tracks. Audio, video, MIDI gives the rows 1, 2, 0 in that order.
    const int64_t videoTracks = std::ranges::count_if(tracks, &PlannedTrack::isVideo);
    // Rows of one kind differ only in their number, so each body is built once.
    const Bytes audio = rowBody(audioDisplayMode(), volumeDisplayMode());
    const Bytes midi = rowBody(midiDisplayMode(1), midiDisplayMode(3));
    Bytes rows = concat(u32(std::ssize(tracks)));
    const auto addRow = [&](int64_t number, const Bytes& body) {
        appendBlock(rows, ContentType::trackRow, 10, u16(number), u16(1), u16(mediumTrackHeight), body);
    };
    for (const PlannedTrack& track : tracks) {
        if (!track.isVideo()) addRow(videoTracks + track.nonVideoOrdinal, track.spec.type.holdsMIDI() ? midi : audio);
    }
    for (int64_t number = 0; number < videoTracks; ++number) addRow(number, videoRowBody());

    const Block table = rowTable(layout);
    // The count is found from the end of the table, just before its closing bytes. It gives way to
    // the new count and the rows, and the closing bytes stay behind them.
    edits.splice(table, table.payload.size() - trackRowsClosingLength - listCount.end(), listCount.end(),
                 std::move(rows));
}

void patchThreePlusTracks(Bytes& image) {
    swapBuiltInEditors(image, ContentType::editWindow, editWindowFields().editors);
    swapBuiltInEditors(image, ContentType::windowLayout, windowLayoutFields().editors);
    const Field<uint32_t> sortColumn = memoryLocationsSortColumn();
    const auto window = findBlock(image, ContentType{0x201F});
    // Only a sort column of 5 is replaced; another choice is kept.
    if (window && window->read(sortColumn) == 5) patch(image, *window, sortColumn, UINT32_MAX);
}

void reorderWindowRows(Bytes& image, TrackPlan tracks) {
    const auto hasOtherRow = [](const PlannedTrack& track) { return track.isVideo() || track.spec.type.holdsMIDI(); };
    if (std::ranges::any_of(tracks, hasOtherRow)) return;

    // The rows differ in nothing but their numbers.
    const auto rows = windowRows(image);
    // Three rows end up numbered 0, 2, 1, and four or more start 0, 2, 3, 1, with the fifth and
    // later unchanged. There must be at least one row, as the subtraction would wrap around on
    // none.
    const auto last = static_cast<uint16_t>(std::min<size_t>(rows.size(), 4) - 1);
    for (uint16_t row = 1; row <= last; ++row) patch(image, rows.at(row), trackRow::number, row == last ? 1 : row + 1);
}

void hideWindowRows(Bytes& image, std::span<const PTXTrackSpec> tracks) {
    constexpr auto hiddenRowClosing = raw(1, 0, 1, 0, 0, 0);
    for (const Block& row : windowRows(image)) {
        // A number with no track behind it is passed over.
        const PTXTrackSpec* track = elementAt(tracks, row.read(trackRow::number).value());
        if (!track || !track->hidden) continue;
        patch(image, row, trackRow::isShown, 0);
        // Row bodies differ in length by kind, so the closing is placed from the end. It
        // overwrites the six zero bytes with which rowBody and videoRowBody finish.
        patch(image, row, row.payload.size() - hiddenRowClosing.size(), hiddenRowClosing);
    }
}

}  // namespace quorvel::ptx::write
