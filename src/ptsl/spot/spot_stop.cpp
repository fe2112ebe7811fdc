/*
 * Keeps a copy of how far a spot has come, so that a stop can print a result line from another
 * thread. The spot makes a SpotStop, reports through note and noteSwitched as it goes, and ends
 * with finish. All of them share one static state under one mutex. Its `ended` flag lets whichever
 * comes first, finish or the stop, print the one result line.
 */
#include "ptsl/spot/spot_stop.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/run_files.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

/// Written by the spot's thread, read by the one that stops the run. Never held while either waits for anything else.
struct StopState {
    std::mutex mutex;
    SpotResult result;
    std::vector<std::string> importedOnto;
    std::string underWay;
    std::string switched;
    bool ended = false;  ///< A result line is printed.
};

// Static, since the stop line registered below is not taken back when a SpotStop is destroyed and
// may still be called then.
StopState& state() {
    static StopState shared;
    return shared;
}

// The caller must hold the mutex: this reads the shared state without locking, and locking again
// here would deadlock.
std::string stopLine(std::string_view signal) {
    StopState& stop = state();
    SpotResult result = stop.result;
    std::vector<std::string> tracks;
    // Keeps each name once, in the order of first import: DX, FX, DX becomes DX, FX.
    for (const std::string& name : stop.importedOnto) {
        if (!std::ranges::count(tracks, name)) tracks.push_back(name);
    }
    std::string error = tracks.empty()
                            ? fmt::format("--spot stopped by {}: nothing had been imported into Pro Tools", signal)
                            : fmt::format("--spot stopped by {}: {} clip(s) had been imported onto {}", signal,
                                          result.spotted, joined(tracks, ", "));
    if (!stop.underWay.empty()) {
        error += fmt::format(
            "; {} was under way, and may or may not have happened — look in Pro Tools before "
            "spotting again",
            stop.underWay);
    }
    if (!stop.switched.empty()) error += fmt::format("; {}", stop.switched);
    result.ok = false;
    result.error = error + ".";
    result.targetTracks = std::move(tracks);
    return jsonLine(result.toJson());
}

}  // namespace

SpotStop::SpotStop() {
    {
        // The state is cleared before the stop line is registered, so that a stop cannot report
        // what an earlier spot left here.
        const std::scoped_lock lock(state().mutex);
        state().result = {};
        state().importedOnto.clear();
        state().underWay.clear();
        state().switched.clear();
        state().ended = false;
    }
    setStopLine([](std::string_view signal) -> std::optional<std::string> {
        const std::scoped_lock lock(state().mutex);
        if (std::exchange(state().ended, true)) return std::nullopt;
        return stopLine(signal);
    });
}

void SpotStop::note(const SpotResult& result, const std::vector<std::string>& importedOnto,
                    const std::string& underWay) {
    const std::scoped_lock lock(state().mutex);
    state().result = result;
    state().importedOnto = importedOnto;
    state().underWay = underWay;
}

void SpotStop::noteSwitched(const std::string& switched) {
    const std::scoped_lock lock(state().mutex);
    state().switched = switched;
}

// Prints with the mutex held, so a stop that comes meanwhile waits, then finds `ended` set and
// adds no second line.
void SpotStop::finish(const SpotResult& result) {
    const std::scoped_lock lock(state().mutex);
    if (std::exchange(state().ended, true)) return;
    printSpotResult(result);
}

}  // namespace quorvel::ptsl::spot::SpotMode
