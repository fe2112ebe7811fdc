#pragma once

#include "drp/project/project_model.hpp"

namespace quorvel::drp {

/// Reads the volume, pan and mute automation of the main timeline's tracks from the state of Resolve's mixer, which
/// lies in the body of that timeline's sequence. With DRP_DUMP_FAIRLIGHT=1 the state is also written to a file named
/// for the archive.
void parseFairlightState(std::string_view sequence, const std::string& archivePath, DrpProject& project);

}  // namespace quorvel::drp
