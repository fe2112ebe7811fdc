/*
 * Counts how many clips name each source file and compares the counts with the size of the pool,
 * to report patterns typical of a misread session. Clips without a source are reported first and
 * then left out of the counts.
 */
#include "preflight/anomalies.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <map>

namespace quorvel {

std::vector<PTXMappingAnomaly> PTXMappingAnomaly::detect(const std::vector<std::string>& clipSources,
                                                         size_t poolFileCount) {
    // The keys are views into `clipSources`, so no name is copied and the map must not outlive it.
    std::map<std::string_view, size_t> clipsBySource;
    for (const std::string& source : clipSources) ++clipsBySource[source];
    // The lookup inserts an empty key where there was none; erasing it keeps `size()` a count of
    // real files.
    const size_t unresolved = clipsBySource[""];
    clipsBySource.erase("");
    const size_t named = clipSources.size() - unresolved;

    std::vector<PTXMappingAnomaly> anomalies;
    if (unresolved > 0) {
        anomalies.push_back({"unresolved", fmt::format("{} of {} clips have no source file (sfIdx out of range).",
                                                       unresolved, clipSources.size())});
    }
    // The division and the dereferenced maximum below both need at least one named clip.
    if (named == 0) return anomalies;

    if (clipsBySource.size() == 1 && poolFileCount > 5) {
        anomalies.push_back({"collapsed", fmt::format("All {} clips point at the same source file (pool has {}). "
                                                      "Likely a format-specific parser bug — please report.",
                                                      named, poolFileCount)});
        return anomalies;
    }
    const auto& [firstFile, clipsAtFirst] =
        *std::ranges::max_element(clipsBySource, {}, [](const auto& entry) { return entry.second; });
    // Rounds down: 159 of 200 clips give 79, which stays below the limit of 80.
    const size_t percent = clipsAtFirst * 100 / named;
    if (clipsBySource.size() > 1 && clipSources.size() >= 20 && percent >= 80) {
        anomalies.push_back(
            {"skewed", fmt::format("{}% of {} clips reference {}. Possibly an sfIdx-offset bug for this PT version.",
                                   percent, named, firstFile)});
    }
    // Under a quarter of the pool, without the rounding of a division: of 50 files, 12 used are
    // reported (48 < 50), 13 are not (52).
    if (poolFileCount >= 50 && clipsBySource.size() * 4 < poolFileCount) {
        anomalies.push_back({"underused", fmt::format("Only {} of {} pool files used in clips — verify if intentional.",
                                                      clipsBySource.size(), poolFileCount)});
    }
    return anomalies;
}

}  // namespace quorvel
