#pragma once

#include "model/zel_session.hpp"
#include "ptx/write/io/control_room.hpp"
#include "ptx/write/io/io_settings.hpp"
#include "ptx/write/io/io_setup.hpp"

namespace quorvel::ptx::write {

/// What is added to a session for its hardware. Entries go behind the entry of their kind that the anchor names.
struct IOConfigSpec {
    std::vector<PathBlock> kind1Entries;  ///< Device outputs.
    std::string kind1Anchor{controlRoomName};
    std::vector<InputPathRequest> inputPaths;
    std::vector<PathBlock> kind2Entries;  ///< Buses.
    std::string kind2Anchor{controlRoomName};
    std::vector<PathBlock> pathDefinitions;
};

/// A path definition and an entry for each bus. Throws for channels that a session cannot hold.
IOConfigSpec hardwareIOConfig(std::span<const ZelHardwareBus> buses);

void writeHardwareIO(Bytes& image, const IOConfigSpec& config);

}  // namespace quorvel::ptx::write
