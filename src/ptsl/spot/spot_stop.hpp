#pragma once

#include <string>
#include <vector>

#include "ptsl/spot/spot_records.hpp"

// A spot that a signal stops ends, like every other, with its result line: what it had done, and what it had asked of
// Pro Tools without an answer yet, which may or may not have happened.

namespace quorvel::ptsl::spot::SpotMode {

/// From its making on, a stop of the run prints the spot's result line as far as it came; once the result line is
/// printed, a stop prints nothing more.
class SpotStop {
public:
    SpotStop();
    ~SpotStop() = default;
    SpotStop(const SpotStop&) = delete;
    SpotStop& operator=(const SpotStop&) = delete;

    /// Notes the result so far, the tracks that material was imported onto, and the step that Pro Tools has been
    /// asked for and not yet answered, or none.
    static void note(const SpotResult& result, const std::vector<std::string>& importedOnto,
                     const std::string& underWay = {});

    /// Notes what the spot has switched in Pro Tools and not yet put back, which a stop then names; the empty text
    /// once it is back.
    static void noteSwitched(const std::string& switched);

    /// Prints the result line, unless a stop has printed its own.
    void finish(const SpotResult& result);
};

}  // namespace quorvel::ptsl::spot::SpotMode
