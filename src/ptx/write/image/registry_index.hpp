#pragma once

#include "ptx/write/image/registry.hpp"

namespace quorvel::ptx::write {

/// Ends an image that has no registry with one, and points the header at it. Each top-level block that `kept` has no
/// entries for gets those that its structure calls for: itself, the members of a list, and the deeper blocks that Pro
/// Tools looks up.
void appendRegistry(Bytes& image, std::vector<PTXRegistry::Entry> kept = {});

}  // namespace quorvel::ptx::write
