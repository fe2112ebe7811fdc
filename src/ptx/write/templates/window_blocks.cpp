/*
 * Generates window blocks of the empty session with fixed field values and returns them as one
 * list. Windows that hold more than a frame have a builder of their own or an entry written out in
 * the list; the others come from a table of codes and frames. The Memory Locations builder also
 * records where its sort column lies while it assembles the bytes, so the offset that a build
 * patches comes from the same code as the layout.
 */
#include "ptx/write/templates/template_parts.hpp"
#include "ptx/write/templates/window_fields.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A window of which nothing is kept but its place.
struct PlainWindow {
    uint16_t code;
    WindowFrame frame;
};

// Sets `wasPlaced`, which a plain brace list of four numbers leaves false. `isOpen` stays false
// either way.
constexpr WindowFrame placed(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {.left = left, .top = top, .width = width, .height = height, .wasPlaced = true};
}

constexpr PlainWindow plainWindows[] = {
    {0x201C, {}},
    {0x201D, placed(400, 400, 144, 152)},
    {0x205F, {25, 500, 805, 227}},
    {0x206C, placed(45, 45, 0, 0)},
    {0x258F, placed(45, 45, 0, 0)},
    {0x206B, {200, 200, 420, 276}},
    {0x2068, {826, 330, 1, 1}},
    {0x2069, {20, 40, 1, 1}},
    {0x4834, {}},
    {0x4845, {}},
    {0x252A, {25, 500, 200, 32}},
    {0x2507, {400, 400, 265, 106}},
};

Bytes mixWindow() {
    return unnamedBlock(0x2017, 13, windowFrame({8, 31, 1904, 950}), u32(0), u32(96), raw(0, 1), u32(105), u32(818),
                        raw(1, 0, 0), switchesOn(5), raw(0, 0, 1, 1), u32(86), switchesOn(4), u8(0));
}

GeneratedBlock<Field<uint32_t>> memoryLocationsWindow() {
    const Bytes columnWidths = concat(u32(97), u32(91), u32(84));
    const auto sortColumn = u32(5);
    // Receives the position of the sort column during assembly. `here` has to stay directly before
    // `sortColumn`, or the field would point at another value.
    size_t sortColumnAt = 0;
    GeneratedBlock<Field<uint32_t>> window;
    window.bytes = unnamedBlock(0x201F, 17, windowFrame({400, 400, 650, 260}), raw(1, 1, 0, 1, 4), switchesOn(11),
                                u8(0), columnWidths, u32(1), unset(4), zeros(8), raw(1, 0, 1), here(sortColumnAt),
                                sortColumn, u32(5), u8(0), switchesOn(23), zeros(5), u32(36), raw(1, 0, 1), zeros(16));
    // Has to follow the assembly above, because `sortColumnAt` is still 0 until then.
    window.fields = {inPayload(sortColumnAt)};
    return window;
}

Bytes colorPaletteWindow() {
    const auto recentColorCount = u32(0);
    const Bytes amber = block(ContentType::markerColor, 1, u16(1), u16(0xFF), u16(0xB3), u8(0));
    return unnamedBlock(0x20A2, 11, windowFrame({247, 459, 549, 138}), u16(4), u16(1), u16(1), u16(23), raw(1, 8, 0, 0),
                        recentColorCount, switchesOn(2), amber);
}

/// Which fields the clip and file lists show.
Bytes listColumns() {
    // The switches are stored in two runs: 30 behind the first count, then the remaining 38 - 30 =
    // 8 behind the total.
    constexpr int64_t firstColumns = 30;
    constexpr int64_t allColumns = 38;
    return unnamedBlock(0x207B, 3, zeros(3), u32(1000), u16(5),
                        unnamedBlock(0x4530, 2, u32(firstColumns), switchesOn(firstColumns), u16(6), zeros(8), i64(1),
                                     text("00:00:00:00"), u32(0), u8(2), zeros(16), u32(allColumns),
                                     switchesOn(allColumns - firstColumns)));
}

/// A window with 32 slots, all of them unused.
Bytes slotWindow() {
    constexpr int64_t slots = 32;
    return paddedTo(
        1088, unnamedBlock(0x4850, 4, windowFrame(), u32(slots), repeated(slots, unnamedBlock(0x4846, 1, zeros(23)))));
}

Bytes workspaceBrowsers() {
    // These parts take 2 + 4 + 2 + 4 + 1 = 13 bytes. That length is written in front of them from
    // `std::ssize`, so it follows when a part is added.
    const Bytes state = concat(u16(90), u32(1), u16(6), u32(1), u8(0));
    return unnamedBlock(0x2302, 1, u32(1), unnamedBlock(0x2301, 1, u16(19), u32(0), u32(std::ssize(state)), state));
}

}  // namespace

std::vector<Bytes> windowBlocks() {
    const auto dockedPluginCount = u32(0);
    std::vector<Bytes> blocks{
        mixWindow(),
        memoryLocationsWindow().bytes,
        colorPaletteWindow(),
        listColumns(),
        slotWindow(),
        workspaceBrowsers(),
        unnamedBlock(0x2019, 3, windowFrame(placed(307, 668, 344, 102)), u32(0)),
        unnamedBlock(0x201A, 3, windowFrame(), raw(0, 1), u32(0)),
        unnamedBlock(0x201B, 2, windowFrame(placed(40, 50, 537, 400)), u16(0)),
        unnamedBlock(0x201E, 2, windowFrame(placed(400, 400, 478, 72)), u8(0)),
        unnamedBlock(0x205E, 2, windowFrame(placed(3, 41, 785, 150)), raw(1, 50, 0, 0)),
        unnamedBlock(0x209F, 1, windowFrame({300, 300, 200, 400}), u16(0)),
        unnamedBlock(0x259B, 1, windowFrame(placed(45, 45, 0, 0)), raw(0, 1, 0, 1, 1, 0, 0), switchesOn(4), u32(3),
                     u32(1), u8(0), u32(5)),
        unnamedBlock(0x259C, 2, windowFrame({0, 0, 412, 250}), u32(0)),
        paddedTo(64, unnamedBlock(0x4823, 2, u32(0), dockedPluginCount)),
    };
    // A table entry gets block type 1 and no payload but its frame; a window with another type or
    // further fields belongs in the list above.
    for (const auto& [code, frame] : plainWindows) blocks.push_back(unnamedBlock(code, 1, windowFrame(frame)));
    return blocks;
}

// Generates the block a second time for its offset alone. The builder takes no input, so the
// layout matches the block in `windowBlocks`.
Field<uint32_t> memoryLocationsSortColumn() { return memoryLocationsWindow().fields; }

}  // namespace quorvel::ptx::write
