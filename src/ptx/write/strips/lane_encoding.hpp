#pragma once

#include "model/session_spec.hpp"

// Lanes have no place for the shape of a curve. Values are limited to 16 bits and a position before 0 becomes 0, with
// a warning; a position beyond 32 bits or more than 65536 points throw an `Error`.

namespace quorvel::ptx {

/// The lane of a control that is not automated.
Bytes restingLaneBlock(int64_t value);

/// The lane with these points, of which there is at least one, in any order. The first value holds from 0 on.
Bytes laneBlock(std::vector<SpecPoint> points);

/// The same for positions in ticks. The first point is moved to tick 0.
Bytes tickLaneBlock(std::vector<SpecPoint> points);

}  // namespace quorvel::ptx
