/*
 * Turns colour codes into colours and their display values, compares the sources of a clip's
 * channels, and builds track names and the list of warnings.
 */
#include "drp/project/project_model.hpp"

#include <algorithm>
#include <array>

#include "support/log.hpp"
#include "support/text.hpp"

namespace quorvel::drp {
namespace {

// clang-format off
constexpr std::array<RGB, 16> palette{{
    {50, 200, 50},   {0, 150, 136},   {60, 130, 230}, {160, 60, 200},
    {255, 105, 180}, {210, 180, 140}, {139, 90, 50},  {251, 206, 177},
    {245, 222, 179}, {160, 80, 40},   {180, 255, 0},  {0, 32, 128},
    {128, 128, 0},   {255, 140, 0},   {138, 80, 226}, {255, 220, 0},
}};
// clang-format on

}  // namespace

std::optional<DrpColor> colorFromCode(uint8_t code) {
    // Codes are twice the colour's place counted from 1: 6 gives place 2 from 0, which is blue,
    // and 32 gives yellow.
    if (code == 0 || code % 2 != 0 || code > 2 * palette.size()) return std::nullopt;
    return static_cast<DrpColor>(code / 2 - 1);
}

RGB displayColor(DrpColor color) { return palette.at(static_cast<size_t>(color)); }

bool hasUniformChannelSources(const std::vector<DrpClipChannelSource>& sources) {
    // An empty list counts as uniform; `front` is not reached then.
    return std::ranges::all_of(sources, [&](const DrpClipChannelSource& source) {
        return source.kind == sources.front().kind && source.videoMpDbId == sources.front().videoMpDbId;
    });
}

std::string audioTrackName(const std::optional<std::string>& prefix, int64_t index, std::string_view name) {
    // Trimmed first, so that a name of blanks leaves just "A3".
    name = trimmed(name, " \t");
    return fmt::format("{}A{}{}{}", prefix ? *prefix + " " : "", index, name.empty() ? "" : " ", name);
}

void DrpProject::warn(std::string message) { warnings.push_back(std::move(message)); }

}  // namespace quorvel::drp
