#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// Adds the spec's buses and their sub-paths, on channels above all that the session uses so far.
void createBuses(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write
