#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

/// A colour as the hub session holds it.
struct RGB {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const RGB&) const = default;
};

/// A colour as a Pro Tools session holds it: two bytes that select one of its 72 colours.
struct PalettePair {
    uint8_t first = 0;
    uint8_t second = 0;
    bool operator==(const PalettePair&) const = default;
};

/// The pair of a track or clip that has no colour of its own.
constexpr PalettePair noPaletteColor{0xFE, 0xFF};

/// The pair of a bus that has no colour.
constexpr PalettePair noBusColor{0xFF, 0xFF};

/// The palette colour nearest to `color`: by hue and brightness, or by distance for greys and dark colours.
PalettePair paletteIndex(RGB color);

/// The colour that a pair selects; empty for `noPaletteColor`.
std::optional<RGB> paletteRGB(PalettePair pair);

}  // namespace quorvel
