#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"

/// Ends the test as skipped when the readers written apart from ours are not there.
#define SKIP_WITHOUT_OUTSIDE_READERS() \
    if (!::quorvel::test::haveOutsideReaders()) GTEST_SKIP() << "no ptx-inspect or ptx-facts; set QUORVEL_TOOLS"

namespace quorvel::test {

/// A path below `$QUORVEL_TOOLS`, by default ../shared/tools beside the checkout.
std::string outsideToolPath(std::string_view name);

/// Whether `ptx-inspect` and `ptx-facts` are there and python3 can run them.
bool haveOutsideReaders();

/// The faults that `ptx-inspect check` finds in the sessions, one line each; empty when every rule holds.
std::vector<std::string> structureFaults(const std::vector<std::string>& sessions);
std::vector<std::string> structureFaults(const std::string& session);

/// What `ptx-facts` reads in a session: {"timeline": ..., "mixer": ...}. Fails the test and returns null when it
/// cannot.
Json outsideFacts(const std::string& session);

}  // namespace quorvel::test
