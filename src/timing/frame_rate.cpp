/*
 * Translates between rates and their texts through two parallel tables matched by index. Reading
 * strips the suffixes and looks up what remains, so only known rates can be read. Writing looks up
 * the fraction and puts the suffixes back, and also gives a text for a fraction outside the table.
 */
#include "timing/frame_rate.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

// Entry i is the text of entry i in `knownRates`, so both lists must change together and keep one
// order.
constexpr std::array<std::string_view, 13> knownTexts{"23.976", "24",    "25", "29.97", "30",     "47.952", "48",
                                                      "50",     "59.94", "60", "100",   "119.88", "120"};
// clang-format off
constexpr std::array<ZelFrameRate, knownTexts.size()> knownRates{{
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {48000, 1001}, {48, 1},
    {50, 1}, {60000, 1001}, {60, 1}, {100, 1}, {120000, 1001}, {120, 1},
}};
// clang-format on

bool removeSuffix(std::string_view& text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return false;
    text.remove_suffix(suffix.size());
    return true;
}

std::optional<ZelFrameRate> rateWithText(std::string_view text, bool drop) {
    for (size_t i = 0; i < knownRates.size(); ++i) {
        if (knownTexts[i] == text) return ZelFrameRate{knownRates[i].num, knownRates[i].den, drop};
    }
    return std::nullopt;
}

}  // namespace

std::span<const ZelFrameRate> ZelFrameRate::rateTable() { return knownRates; }

std::optional<ZelFrameRate> ZelFrameRate::parse(std::string_view label) {
    // The drop mark ends the label, so it goes first: "29.97 fps drop" becomes "29.97 fps", then
    // "29.97".
    const bool drop = removeSuffix(label, " drop");
    if (!removeSuffix(label, " fps")) return std::nullopt;
    return rateWithText(label, drop);
}

std::optional<ZelFrameRate> ZelFrameRate::fromRateName(std::string_view name) {
    const bool drop = removeSuffix(name, "drop");
    return rateWithText(name, drop);
}

std::string ZelFrameRate::text() const {
    for (size_t i = 0; i < knownRates.size(); ++i) {
        if (knownRates[i].num == num && knownRates[i].den == den) return std::string(knownTexts[i]);
    }
    // Outside the table, 72000/1001 gives "71.928", while other fractions are cut to whole
    // numbers.
    if (den == 1001) return fmt::format("{:.3f}", framesPerSecond());
    return std::to_string(isValid() ? num / den : 0);
}

std::string ZelFrameRate::label() const { return text() + (drop ? " fps drop" : " fps"); }

std::string ZelFrameRate::rateName() const { return text() + (drop ? "drop" : ""); }

double ZelFrameRate::framesPerSecond() const {
    return isValid() ? static_cast<double>(num) / static_cast<double>(den) : 0;
}

// An invalid rate gives 0 here, and the floor of 1 keeps it usable as a divisor.
double ZelFrameRate::nominalFramesPerSecond() const { return std::max(std::round(framesPerSecond()), 1.0); }

}  // namespace quorvel
