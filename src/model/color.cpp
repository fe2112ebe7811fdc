/*
 * Converts between RGB colours and palette pairs over a fixed table of 72 entries, laid out as
 * three rows of brightness by 24 columns of hue. Towards the palette, saturation and value choose
 * between a search by hue and then row, and a weighted distance over the whole table. Either gives
 * a table index, which is shifted to make the pair's first byte. The way back undoes that shift
 * and wraps the result into the table.
 */
#include "model/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {
namespace {

constexpr size_t hueCount = 24;
// Entries 0 to 71 become first bytes 24 to 95.
constexpr size_t firstSlot = 24;

// clang-format off
constexpr std::array<RGB, 3 * hueCount> ptColorPalette{{
    // saturated
    {0, 72, 243}, {0, 72, 243}, {54, 71, 243}, {116, 70, 243}, {181, 68, 243}, {184, 48, 178},
    {186, 28, 120}, {187, 1, 71}, {187, 0, 13}, {188, 0, 13}, {188, 64, 21}, {188, 119, 35},
    {188, 183, 50}, {126, 185, 50}, {71, 187, 50}, {19, 187, 50}, {0, 187, 49}, {0, 189, 86},
    {0, 188, 129}, {0, 190, 185}, {0, 191, 248}, {0, 132, 245}, {0, 86, 243}, {0, 72, 243},
    // darker
    {0, 43, 147}, {0, 43, 147}, {35, 43, 147}, {69, 43, 147}, {103, 42, 148}, {114, 33, 121},
    {114, 23, 88}, {114, 10, 59}, {115, 0, 11}, {115, 0, 12}, {115, 38, 16}, {115, 67, 22},
    {128, 113, 32}, {91, 114, 32}, {61, 114, 32}, {34, 114, 32}, {4, 114, 32}, {0, 115, 52},
    {0, 115, 74}, {0, 129, 115}, {0, 133, 152}, {0, 99, 150}, {0, 70, 148}, {0, 47, 148},
    // darkest
    {4, 24, 81}, {4, 24, 81}, {24, 24, 81}, {40, 24, 81}, {55, 23, 81}, {66, 20, 73},
    {64, 15, 55}, {64, 7, 41}, {65, 0, 11}, {65, 6, 11}, {65, 23, 13}, {64, 36, 16},
    {78, 65, 23}, {58, 63, 21}, {44, 63, 21}, {30, 63, 21}, {16, 64, 20}, {6, 64, 31},
    {4, 64, 41}, {0, 78, 67}, {0, 80, 84}, {0, 64, 83}, {0, 49, 82}, {0, 36, 82},
}};
// clang-format on

struct HSV {
    // A fraction of a full turn, from 0 to just below 1.
    double hue;
    double saturation;
    double value;
};

HSV rgbToHSV(RGB color) {
    const double r = color.r;
    const double g = color.g;
    const double b = color.b;
    const double max = std::max({r, g, b});
    const double delta = max - std::min({r, g, b});

    // Greys keep hue 0, which avoids dividing by zero. {188, 0, 13} gives -13 / 188, about -0.069,
    // and the added turn makes that hue 0.988.
    double sextant = 0;
    if (delta > 0) sextant = max == r ? (g - b) / delta : max == g ? (b - r) / delta + 2 : (r - g) / delta + 4;
    return {sextant / 6 + (sextant < 0 ? 1 : 0), max > 0 ? delta / max : 0, max / 255};
}

/// The index below `count` with the smallest distance; of equals, the first.
template <typename Distance>
size_t nearest(size_t count, Distance distance) {
    size_t best = 0;
    for (size_t i = 1; i < count; ++i) {
        if (distance(i) < distance(best)) best = i;
    }
    return best;
}

size_t nearestByHue(HSV color) {
    const size_t column = nearest(hueCount, [&](size_t i) {
        const double apart = std::abs(color.hue - rgbToHSV(ptColorPalette[i]).hue);
        // Hue is a circle: 0.98 and 0.02 are 0.04 apart, not 0.96.
        return std::min(apart, 1 - apart);
    });
    const size_t row = nearest(
        3, [&](size_t i) { return std::abs(color.value - rgbToHSV(ptColorPalette[i * hueCount + column]).value); });
    return row * hueCount + column;
}

size_t nearestByDistance(RGB color) {
    return nearest(ptColorPalette.size(), [&](size_t i) {
        const int r = color.r - ptColorPalette[i].r;
        const int g = color.g - ptColorPalette[i].g;
        const int b = color.b - ptColorPalette[i].b;
        return 2 * r * r + 4 * g * g + 3 * b * b;
    });
}

}  // namespace

PalettePair paletteIndex(RGB color) {
    const HSV hsv = rgbToHSV(color);
    // Pure red is nearest in hue to column 9 and in value to the first row, so it becomes {33, 0}.
    // White has saturation 0 and goes by distance.
    const size_t entry = hsv.saturation > 0.25 && hsv.value > 0.15 ? nearestByHue(hsv) : nearestByDistance(color);
    return {static_cast<uint8_t>(firstSlot + entry), 0};
}

std::optional<RGB> paletteRGB(PalettePair pair) {
    if (pair == noPaletteColor) return std::nullopt;
    // First bytes below 24 index the table directly, so 5 and 29 share a base.
    const size_t base = pair.first >= firstSlot ? pair.first - firstSlot : pair.first;
    return ptColorPalette[(base + 40 * size_t{pair.second}) % ptColorPalette.size()];
}

}  // namespace quorvel
