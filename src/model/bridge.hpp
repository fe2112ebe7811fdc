#pragma once

#include "model/session_spec.hpp"

namespace quorvel {

/// The one road from the hub session to what the Pro Tools writer takes. It never fails.
PTXSessionSpec makePTXSessionSpec(const ZelPooledSession& session);

}  // namespace quorvel
