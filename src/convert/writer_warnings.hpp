#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "model/report.hpp"
#include "support/log.hpp"

// What a writer warns of while it builds is part of a conversion's result, told with its other warnings rather than
// among the log's progress lines: a report that would call the conversion clean is not to stand over data that the
// writer dropped after it was printed.

namespace quorvel {

/// Runs `work`, adding what it logs as warnings to `warnings` in place of the log. Should it throw, they are logged.
template <typename Work>
auto collectingWarnings(std::vector<std::string>& warnings, Work&& work) {
    WarningCapture capture;
    auto result = std::forward<Work>(work)();
    std::ranges::move(capture.take(), std::back_inserter(warnings));
    return result;
}

/// The same, adding each warning to `report` under `reportCategories::sessionWriter`, also when `work` throws: the
/// report that comes before the error then tells what the writer found until it failed.
template <typename Work>
auto reportingWarnings(RPPPreflightReport& report, Work&& work) {
    WarningCapture capture;
    const auto addTaken = [&] {
        for (std::string& warning : capture.take()) {
            report.addWarning(reportCategories::sessionWriter, {}, std::move(warning));
        }
    };
    try {
        auto result = std::forward<Work>(work)();
        addTaken();
        return result;
    } catch (...) {
        addTaken();
        throw;
    }
}

/// Logs the warnings under the heading that the report gives its own; logs nothing when there are none.
void logWarningSection(const std::vector<std::string>& warnings);

}  // namespace quorvel
