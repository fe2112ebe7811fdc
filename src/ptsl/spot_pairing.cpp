/*
 * Sorts a request's items by track and supplies the name and rate comparisons that decide what
 * matches between REAPER and Pro Tools. All of it only reads its arguments.
 */
#include "ptsl/spot_pairing.hpp"

#include <fmt/core.h>

#include <cmath>
#include <map>

#include "ptsl/spot_inputs.hpp"
#include "ptsl/spot_time.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::SpotMode {

// The groups hold pointers to the request's items, so the request must outlive the result. Names
// are compared exactly here: "Dialog" and "dialog" form two groups.
ItemGroups groupItems(const SpotSpec& request) {
    ItemGroups result;
    std::map<std::string_view, size_t> groupIndex;
    for (const SpotSpec::Item& item : request.reaper.items) {
        if (isVideoItem(item.itemChunk)) {
            ++result.videoSkipped;
            continue;
        }
        const auto [found, isNew] = groupIndex.try_emplace(item.trackName, result.groups.size());
        if (isNew) result.groups.push_back({item.trackName, {}});
        result.groups[found->second].items.push_back(&item);
    }
    return result;
}

std::string trimmedName(std::string_view name) { return std::string(trimmed(name)); }

std::string comparableName(std::string_view name) { return lowercased(trimmed(name)); }

std::optional<std::string> frameRateDifference(const SpotSpec& request, const PTQuery& query) {
    // A missing, zero or negative session rate gives no difference. 23.976 against 24 is 0.024
    // apart and is reported.
    if (!query.fps || !(*query.fps > 0) || !(std::abs(*query.fps - request.reaper.fps) > 0.01)) return std::nullopt;
    return "Reaper " + fpsText(request.reaper.fps) + " ≠ Pro Tools " + fpsText(*query.fps);
}

std::optional<std::string> sampleRateDifference(const SpotSpec& request, const PTQuery& query) {
    const auto reaper = request.reaper.sampleRate;
    const auto session = query.sampleRate;
    // An unknown rate or one below 1 gives no difference, and 47999 against 48000 passes as equal.
    if (!reaper || !session || *reaper < 1 || *session < 1 || std::abs(*reaper - *session) < 2) return std::nullopt;
    return fmt::format("Reaper {} Hz ≠ Pro Tools {} Hz", *reaper, *session);
}

}  // namespace quorvel::SpotMode
