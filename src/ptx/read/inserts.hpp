#pragma once

#include "ptx/read/allowance.hpp"
#include "ptx/read/rulers.hpp"

namespace quorvel::ptx::read {

/// The plug-ins that a session uses, each as an insert that has only its names and codes.
std::vector<ZelInsert> readPluginTable(const PTXParser& parser);

/// The plug-ins in the slots of a strip's body.
std::vector<ZelInsert> readInserts(const format::Block& body, const std::vector<ZelInsert>& plugins,
                                   const SessionClock& clock, Allowance& allowance);

}  // namespace quorvel::ptx::read
