#include "rpp/map/colors.hpp"

namespace quorvel::rpp::map {
namespace {

std::optional<RGB> paletteColor(RGB color) { return color == RGB{} ? std::nullopt : paletteRGB(paletteIndex(color)); }

}  // namespace

RGB markerColor(int64_t color) {
    return {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

std::optional<RGB> clipColor(int64_t color) { return paletteColor(markerColor(color)); }

std::optional<RGB> trackColor(int64_t color) {
    const auto [blue, green, red] = markerColor(color);
    return paletteColor({red, green, blue});
}

}  // namespace quorvel::rpp::map
