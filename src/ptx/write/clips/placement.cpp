/*
 * Appends a placement as a block, and brings the place and extent of a clip into the range that a
 * session can hold, with a warning for each value it has to change.
 */
#include "ptx/write/clips/placement.hpp"

#include "support/log.hpp"

namespace quorvel::ptx::write {
using namespace format;

void appendPlacement(Bytes& out, const Placement& placement) {
    withPlacement(placement, [&](const auto& block) { appendPart(out, block); });
}

ClipExtent clipExtent(const PTXClipSpec& clip, std::string_view owner) {
    const auto notNegative = [&](int64_t value, std::string_view what) -> int64_t {
        if (value >= 0) return value;
        logWarning("clip '{}' on '{}' has the negative {} {}; written as 0", clip.name.value_or(clip.sourceFile), owner,
                   what, value);
        return 0;
    };
    // The length is measured from the start as given, not from the corrected one: a clip from -100
    // to 900 moves to 0 but keeps its 1000 samples.
    ClipExtent extent{.start = notNegative(clip.start, "position"),
                      .length = notNegative(saturatingSubtract(clip.end, clip.start), "length"),
                      .sourceIn = notNegative(clip.sourceIn, "source offset")};
    // Ticks count from bar 1, which may lie after the session's start: a clip between the two has negative ticks.
    if (clip.tickPosition) {
        extent.tickPosition = clip.start >= 0 ? *clip.tickPosition : notNegative(*clip.tickPosition, "tick position");
    }
    return extent;
}

}  // namespace quorvel::ptx::write
