#pragma once

#include "model/routing_data.hpp"
#include "ptx/read/allowance.hpp"
#include "ptx/read/rulers.hpp"
#include "ptx/read/tracks.hpp"

namespace quorvel::ptx::read {

/// The buses of a session, and the outputs, inputs, sends, inserts, folders and states of its tracks.
PTXRoutingData parseRouting(const PTXParser& parser, const std::vector<PTXTrack>& tracks, const SessionClock& clock,
                            Allowance& allowance);

}  // namespace quorvel::ptx::read
