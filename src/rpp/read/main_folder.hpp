#pragma once

namespace quorvel::rpp::read {

/// The folder through which a session made of a project plays all its top-level tracks, standing for REAPER's
/// master, and the bus that it listens to. A project made of such a session gives the folder back to its master.
constexpr const char* masterTrackName = "MASTER";
constexpr const char* masterBusName = "MASTER Bus";

}  // namespace quorvel::rpp::read
