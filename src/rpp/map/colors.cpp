#include "rpp/map/colors.hpp"

namespace quorvel::rpp::map {
namespace {

/// REAPER sets this bit on a colour that the user chose; without it the track or item has REAPER's own colour.
constexpr int64_t chosenColorFlag = 0x1000000;

std::optional<RGB> paletteColor(int64_t number, RGB color) {
    if ((number & chosenColorFlag) == 0 || color == RGB{}) return std::nullopt;
    return paletteRGB(paletteIndex(color));
}

}  // namespace

RGB markerColor(int64_t color) {
    return {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

std::optional<RGB> clipColor(int64_t color) { return paletteColor(color, markerColor(color)); }

std::optional<RGB> trackColor(int64_t color) {
    const auto [blue, green, red] = markerColor(color);
    return paletteColor(color, {red, green, blue});
}

}  // namespace quorvel::rpp::map
