#pragma once

#include <optional>
#include <string>

#include "model/zel_session.hpp"

namespace quorvel::ui {

/// The fraction that a text such as "Merging audio files (3/12, 1/4)..." gives: the first count, done over total.
/// Empty without a count or with a total of 0.
std::optional<double> progressFraction(const std::string& text);

/// "12 tracks, 340 clips, 25 fades, 4 auto tracks": what a converted session held.
std::string hubSessionSummary(const ZelSession& session);

}  // namespace quorvel::ui
