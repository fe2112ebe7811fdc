#pragma once

#include "model/zel_session.hpp"
#include "ptx/read/parser.hpp"

namespace quorvel::ptx::read {

/// The I/O setup of a session.
struct PTXPaths {
    std::vector<ZelBus> buses;  ///< With their sub-paths; the `id` of each is its place in this list.
    std::vector<ZelHardwarePath> hardwarePaths;
};

PTXPaths readPaths(const PTXParser& parser);

}  // namespace quorvel::ptx::read
