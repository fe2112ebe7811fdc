#include <fmt/core.h>

#include "ptx/format/session_layout.hpp"
#include "ptx/write/templates/template_parts.hpp"
#include "ptx/write/templates/window_fields.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint8_t timecodeScale = 2;
constexpr WindowFrame editWindowFrame{.left = 100, .top = 49, .width = 1686, .height = 825, .wasPlaced = true};
constexpr double samplesPerPixel = 8192;
constexpr int64_t timelineWidth = 409;

/// One length of time in each scale: bars and beats, minutes and seconds, timecode, feet and frames, samples.
using TimeTexts = std::array<std::string_view, 5>;
constexpr TimeTexts gridValues{"   0| 1| 000", "   0:01.000", "00:00:01:00.00", "     1+00.00", "10000"};
constexpr TimeTexts nudgeValues{"   0| 1| 000", "   0:01.000", "00:00:01:00.00", "     1+00.00", "1"};
constexpr TimeTexts rollValues{"   2| 0| 000", "   0:05.000", "00:00:05:00.00", "    20+00.00", "960000"};
constexpr TimeTexts midiGridValues{"   0| 1| 000", "  0:01.000", "00:00:01:00.00", "    1+00.00", "      10000"};
constexpr TimeTexts shiftValues{"    0| 0| 240", "   0:00.100", "00:00:00:01.00", "     0+01.00", "        100"};
constexpr TimeTexts smallestValues{"    0| 0| 060", "   0:00.001", "00:00:00:00.01", "     0+00.01", "          1"};

Bytes allTexts(const TimeTexts& values) {
    Bytes texts;
    for (const std::string_view value : values) appendPart(texts, text(value));
    return texts;
}

/// Rows of time values, each with the scale that it is shown in and whether that follows the main one.
Bytes timeValueTable(std::initializer_list<TimeTexts> rows, uint8_t scale, bool followsMainScale) {
    const auto count = u32(std::ssize(rows));
    Bytes table = concat(count, filled(rows.size(), scale), count, filled(rows.size(), followsMainScale), count,
                         zeros(rows.size()), count);
    for (const TimeTexts& row : rows) appendParts(table, u32(std::ssize(row)), allTexts(row));
    appendParts(table, count, unset(rows.size() * sizeof(int32_t)));
    return table;
}

Bytes mainTimeScale() {
    Bytes steps = concat(u32(std::ssize(smallestValues)));
    uint8_t scale = 0;
    for (const std::string_view value : smallestValues) appendParts(steps, u8(scale++), text(value));
    return block(ContentType::mainTimeScale, 6, raw(1, timecodeScale, 0, 0), u16(8),
                 unnamedBlock(0x0F3E, 1, steps, u8(0)));
}

/// The edit mode, the tools, and the scale of the counters.
Bytes editTools() {
    return block(ContentType::editTools, 6, u8(1), zeros(8), u32(4), u32(2), u32(1), u32(timecodeScale), zeros(6),
                 u32(2), u32(8), u16(80));
}

/// Whether each ruler is shown; the first three are those of bars and beats, minutes and seconds, and timecode.
Bytes shownRulers() { return concat(u32(17), raw(0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1), zeros(4)); }

/// The rulers from top to bottom, and then some unused places.
Bytes rulerOrder(size_t unused) {
    constexpr auto upper = raw(0, 1, 2, 10, 3, 4, 6, 8, 9, 11, 5);
    constexpr auto lower = raw(13, 14, 15, 16);
    return concat(u32(static_cast<int64_t>(upper.size() + lower.size() + unused)), upper, lower, zeros(unused));
}

Bytes shiftSettings() {
    return unnamedBlock(0x2501, 7, zeros(17), u16(5), allTexts(shiftValues), u16(5), repeated(5, text(" ")), u16(19),
                        u16(19), u16(23), u16(23), u8(0), u32(12500), u8(3), zeros(22));
}

/// A group of controls in a window's toolbar.
struct ToolbarItem {
    uint16_t code;
    bool isShown;
};

Bytes toolbar(std::initializer_list<ToolbarItem> items) {
    Bytes list = concat(u32(std::ssize(items)));
    for (const auto& [code, isShown] : items) appendParts(list, u16(code), u8(isShown));
    return unnamedBlock(0x258C, 1, list);
}

Bytes editToolbar() {
    return toolbar({{50, false},
                    {8, true},
                    {51, true},
                    {1, true},
                    {2, true},
                    {3, true},
                    {4, true},
                    {5, true},
                    {6, true},
                    {10, false},
                    {7, false},
                    {9, true},
                    {54, true},
                    {53, true}});
}

Bytes windowPlacement(int64_t windowKind, const WindowFrame& frame) {
    return unnamedBlock(0x2552, 2, u16(windowKind), windowFrame(frame), u16(0));
}

/// An editor that can be docked below the tracks, by the codes of its maker, product and type.
Bytes dockedEditor(std::string_view codes) { return unnamedBlock(0x4807, 2, asBytes(codes), text("")); }
Bytes noDockedEditor() { return dockedEditor(std::string(12, '\0')); }

/// The widths of the track list and the clip list.
Bytes sideColumns() { return concat(u8(0), u32(105), u32(647), u8(0), u32(105)); }
Bytes verticalZoom() { return concat(u32(100), f64(4.0943446F), f64(5.2983174F)); }

/// The lower dock's size and state.
Bytes dockState() { return concat(u32(150), u8(0), switchesOn(5), zeros(10), u32(361), u8(0), u8(1)); }

/// A layout of the Edit window, with where its switch of the comments and the codes of its docked editors lie, counted
/// from the start of its block.
struct EditWindowLayout {
    Bytes bytes;
    size_t commentsView = 0;
    std::array<size_t, 2> dockedCodes{};
};

/// The columns, rulers and toolbar of the Edit window. Two built-in editors close it, the first at `editorsOffset`.
EditWindowLayout editWindowLayout(size_t editorsOffset, std::string_view firstEditor, std::string_view secondEditor) {
    const auto commentsShown = u8(0);
    const Bytes tabs = concat(u32(2), text("MIDI EDITOR"), text("CLIP EFFECTS"));
    const auto dockedPluginCount = u32(0);
    EditWindowLayout layout;
    layout.bytes = paddedTo(
        editorsOffset, unnamedBlock(0x2553, 26, sideColumns(), u8(1), here(layout.commentsView), commentsShown,
                                    zeros(2), u32(1), u8(0), u16(1), verticalZoom(), shownRulers(), u8(0), u32(184),
                                    raw(1, 0, 0, 1, 0, 1), editToolbar(), u8(1), u32(46), u8(0), dockState(), u8(10),
                                    zeros(13), noDockedEditor(), dockedPluginCount, u8(1), zeros(8), tabs));
    std::array<size_t, 2> docked{};
    appendParts(layout.bytes, here(docked[0]), dockedEditor(firstEditor), u32(0), here(docked[1]),
                dockedEditor(secondEditor));
    for (size_t i = 0; i < docked.size(); ++i) layout.dockedCodes.at(i) = docked.at(i) + blockHeader::length;
    layout.bytes = paddedTo(486, std::move(layout.bytes));
    return layout;
}

/// That of the Mix window, which shows nothing of its own.
Bytes mixWindowLayout() {
    return paddedTo(
        233, unnamedBlock(0x2553, 26, zeros(14), u8(1), zeros(8), u8(1), zeros(26), unset(4), raw(1, 1, 0, 1, 0, 1),
                          toolbar({}), u8(0), u32(44), u8(0), dockState(), u32(0), noDockedEditor(), u32(0), u8(1)));
}

/// The timeline's zoom and grid, and a table that will hold a row for each track.
Bytes emptyTrackRows() {
    const Bytes grid = unnamedBlock(0x2066, 2, timeValueTable({gridValues, nudgeValues}, timecodeScale, true));
    const Bytes timeline = unnamedBlock(0x2581, 3, u32(0), u32(timelineWidth), f64(samplesPerPixel), u16(0),
                                        rulerOrder(0), editTools(), u32(0), grid, u8(1), zeros(8), i64(timelineWidth));
    const auto rowCount = u32(0);
    return block(ContentType::trackRows, 1, timeline, rowCount, zeros(trackRowsClosingLength));
}

/// The state of the Edit window, with where its layout starts, counted from the start of its block.
struct EditWindowState {
    Bytes bytes;
    size_t layoutAt = 0;
};

EditWindowState editWindowState(const Bytes& placement, const Bytes& layout) {
    EditWindowState state;
    state.bytes =
        block(ContentType::windowState, 1, placement, here(state.layoutAt), layout, shiftSettings(), emptyTrackRows());
    return state;
}

/// The views that the Edit window can show, a switch each, and the one that shows the comments of the tracks.
constexpr int64_t editWindowViewCount = 13;
constexpr size_t commentsViewIndex = 3;

GeneratedBlock<EditWindowFields> editWindow() {
    WindowFrame frame = editWindowFrame;
    frame.isOpen = true;
    const auto views = raw(0, 1, 0);
    const auto commentsShown = u8(0);
    const auto otherViews = zeros(editWindowViewCount - commentsViewIndex - 1);
    static_assert(views.size() == commentsViewIndex);
    const Bytes zoom = concat(f64(samplesPerPixel), u8(0), u16(12500), zeros(41), u8(1), u32(0), raw(4, 1, 0, 1, 1),
                              u32(1), verticalZoom());
    const Bytes options = concat(raw(1, 0, 1), zeros(5), switchesOn(3), zeros(13), switchesOn(4), raw(0, 1), zeros(11),
                                 raw(1, 1, 0, 0), u16(97), u32(43), switchesOn(2));
    const EditWindowLayout layout = editWindowLayout(430, firstBuiltInEditor, secondBuiltInEditor);
    const EditWindowState state = editWindowState(windowPlacement(0, {}), layout.bytes);
    size_t commentsAt = 0;
    size_t stateAt = 0;
    GeneratedBlock<EditWindowFields> window;
    window.bytes = block(ContentType::editWindow, 36, windowFrame(frame), u32(0), u32(timelineWidth), sideColumns(),
                         u32(editWindowViewCount), views, here(commentsAt), commentsShown, otherViews, u8(3), zoom,
                         options, here(stateAt), state.bytes, u16(1), u32(1), switchesOn(5), u8(0));
    const size_t layoutAt = inPayload(stateAt) + state.layoutAt;
    window.fields = {.commentsView = {inPayload(commentsAt)},
                     .layoutCommentsView = {layoutAt + layout.commentsView},
                     .editors = {layoutAt + layout.dockedCodes[0], layoutAt + layout.dockedCodes[1]}};
    return window;
}

/// The window configuration that is in force. Blanks behind its name bring what follows to its usual place. Its
/// layout docks the built-in editors in the other order.
GeneratedBlock<WindowLayoutFields> windowLayout() {
    const std::string name = fmt::format("{:<65}", "(untitled)");
    const EditWindowLayout layout = editWindowLayout(416, secondBuiltInEditor, firstBuiltInEditor);
    const EditWindowState state = editWindowState(windowPlacement(3, editWindowFrame), layout.bytes);
    size_t configurationAt = 0;
    size_t stateAt = 0;
    GeneratedBlock<WindowLayoutFields> window;
    window.bytes = block(ContentType::windowLayout, 1, here(configurationAt),
                         block(ContentType::windowConfiguration, 3, u16(0), text(name), text(""), raw(1, 1, 1, 0, 0),
                               u32(1), here(stateAt), state.bytes, u32(0), mixWindowLayout(), u16(2)));
    const size_t layoutAt = inPayload(configurationAt) + stateAt + state.layoutAt;
    window.fields = {.layoutCommentsView = {layoutAt + layout.commentsView},
                     .editors = {layoutAt + layout.dockedCodes[1], layoutAt + layout.dockedCodes[0]}};
    return window;
}

Bytes midiEditorWindow() {
    const Bytes tools = block(ContentType::editTools, 6, zeros(9), u32(1), u32(4), u32(3), u32(timecodeScale), zeros(6),
                              u32(2), u32(1), u16(100));
    const Bytes grid = unnamedBlock(0x2066, 2, timeValueTable({midiGridValues}, 0, false));
    return block(ContentType::midiEditorWindow, 2,
                 block(ContentType::midiEditorState, 6, windowPlacement(36, {23, 77, 995, 684}), u32(0), tools, grid,
                       raw(0, 1), u32(150), f32(0.7F), u32(0), u32(411), u32(313), raw(1, 0, 1, 1),
                       toolbar({{43, true}, {46, true}, {44, true}, {48, true}})));
}

/// Five presets, for audio in samples per pixel and for MIDI in ticks per pixel.
Bytes zoomPresets() {
    Bytes presets = concat(u32(5));
    for (const double zoom : {3200., 1610., 270., 28., 0.0625}) appendPart(presets, f64(zoom));
    appendPart(presets, u32(5));
    for (const double zoom : {140000., 70000., 12000., 1200., 2.7}) appendPart(presets, f64(zoom));
    return unnamedBlock(0x206D, 3, presets);
}

}  // namespace

std::vector<Bytes> editWindowBlocks() {
    const Bytes timeValues = timeValueTable({gridValues, nudgeValues, rollValues}, timecodeScale, true);
    return {editWindow().bytes,
            windowLayout().bytes,
            midiEditorWindow(),
            mainTimeScale(),
            editTools(),
            block(ContentType::rulerView, 1, shownRulers(), rulerOrder(2)),
            unnamedBlock(0x2066, 2, timeValues),
            block(ContentType::timeValues, 1, timeValues),
            shiftSettings(),
            zoomPresets()};
}

EditWindowFields editWindowFields() { return editWindow().fields; }

WindowLayoutFields windowLayoutFields() { return windowLayout().fields; }

}  // namespace quorvel::ptx::write
