#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

/// Ends the test as skipped when the readers written apart from ours are not there.
#define SKIP_WITHOUT_OUTSIDE_READERS() \
    if (!::quorvel::test::haveOutsideReaders()) GTEST_SKIP() << ::quorvel::test::missingOutsideReaders()

namespace quorvel::test {

/// A path below `$QUORVEL_TOOLS`, by default ../shared/tools beside the checkout.
std::string outsideToolPath(std::string_view name);

/// Whether `ptx-inspect` and `ptx-facts` are there and python3 can run them. When they are not, the first call says
/// so on standard error.
bool haveOutsideReaders();

/// What a test that skips for want of them says.
std::string missingOutsideReaders();

/// The faults that `ptx-inspect check` finds in the sessions, one line each; empty when every rule holds.
std::vector<std::string> ptxInspectFaults(const std::vector<std::string>& sessions);
std::vector<std::string> ptxInspectFaults(const std::string& session);

/// Whether a fault of `ptx-inspect check` is one of the three that the writer is known to have while its block spacing
/// and registry numbering change.
bool isKnownElsewhere(std::string_view fault);

/// What `ptx-facts` reads in a session: {"timeline": ..., "mixer": ...}. Fails the test and returns null when it
/// cannot.
Json outsideFacts(const std::string& session);

/// The first value of a lane that ptx-facts gives as [[position, value], ...]; silence is "-inf", the lowest level.
std::optional<double> firstValue(const Json& lane);

}  // namespace quorvel::test
