#pragma once

#include <string>
#include <vector>

#include "support/bytes.hpp"

namespace quorvel::test {

/// What is wrong with the tiling, the list counts, the registry and the placements of a plain image. Sessions that Pro
/// Tools saved have no such faults: `EXPECT_THAT(ownCheckerFaults(image), IsEmpty())`.
std::vector<std::string> ownCheckerFaults(ByteView image);

}  // namespace quorvel::test
