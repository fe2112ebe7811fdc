#pragma once

#include <string>
#include <vector>

#include "ptsl/spot_records.hpp"

// What the spot commands share between reading a request and importing it.

namespace quorvel::SpotMode {

/// The items of one REAPER track, in the order of the request.
struct ItemGroup {
    std::string trackName;
    std::vector<const SpotSpec::Item*> items;
};

/// The request's audio items by track, tracks in order of first appearance; video items are only counted.
struct ItemGroups {
    std::vector<ItemGroup> groups;
    int64_t videoSkipped = 0;
};
ItemGroups groupItems(const SpotSpec& request);

/// A name as the pairing by name compares it: trimmed and in lower case.
std::string comparableName(std::string_view name);

/// A track's name trimmed of white space and line breaks.
std::string trimmedName(std::string_view name);

/// "Reaper 24 fps ≠ Pro Tools 25 fps", when the session's rate differs from REAPER's by more than 0.01.
std::optional<std::string> frameRateDifference(const SpotSpec& request, const PTQuery& query);

/// "Reaper 44100 Hz ≠ Pro Tools 48000 Hz", when both rates are known and differ by 2 or more.
std::optional<std::string> sampleRateDifference(const SpotSpec& request, const PTQuery& query);

}  // namespace quorvel::SpotMode
