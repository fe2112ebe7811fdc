#pragma once

#include <cstdint>
#include <vector>

#include "rpp/read/chunks.hpp"

namespace quorvel::rpp::read {

/// A point of an envelope, with its value and shape as REAPER stores them.
struct RPPEnvPoint {
    double time = 0;
    double value = 0;
    int64_t shape = 0;
    bool operator==(const RPPEnvPoint&) const = default;
};

/// A point of the tempo map. One without a time signature has 0 for both of its numbers.
struct RPPTempoPoint {
    double time = 0;
    double bpm = 0;
    int64_t numerator = 0;
    int64_t denominator = 0;
    bool linear = false;   ///< Its shape code is 1.
    bool gradual = false;  ///< Its shape code is 0: the tempo changes gradually, in time, up to the next point's.
    bool operator==(const RPPTempoPoint&) const = default;
};

/// Reads the body of a track, receive or take envelope. One that is switched off has no points, as it plays none.
std::vector<RPPEnvPoint> parseEnvelope(LineCursor& lines);

/// The points of an envelope and whether it plays them.
struct RPPEnvelope {
    std::vector<RPPEnvPoint> points;
    bool active = true;
};

/// Reads the body of an envelope with its points, switched on or not.
RPPEnvelope parseEnvelopeWithState(LineCursor& lines);

/// Reads the body of the tempo envelope.
std::vector<RPPTempoPoint> parseTempoEnvelope(LineCursor& lines);

}  // namespace quorvel::rpp::read
