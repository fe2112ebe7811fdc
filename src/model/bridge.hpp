#pragma once

#include "model/session_spec.hpp"

namespace quorvel {

/// The one road from the hub session to what the Pro Tools writer takes. It never fails.
PTXSessionSpec makePTXSessionSpec(const ZelPooledSession& session);

/// The same from a hub that nothing reads afterwards: it gives up each track as that track's spec is made, so that
/// the two never both hold every clip, and is left without tracks.
PTXSessionSpec makePTXSessionSpec(ZelPooledSession&& session);

}  // namespace quorvel
