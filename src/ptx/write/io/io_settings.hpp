#pragma once

#include "ptx/format/block.hpp"

// The block of I/O settings: which paths are monitored and auditioned through, and the names of the input paths.

namespace quorvel::ptx::write {

/// The settings of a session whose one stereo path, named `name`, feeds the device output `output`.
Bytes ioSettingsBlock(std::string_view name, const format::Identifier& path, const format::Identifier& output);

/// Makes the settings those of a multichannel control room, and renames the first input path to a name as long.
void patchInputPaths(Bytes& image, const format::Identifier& controlRoom, std::string_view outputName);

/// Clears the monitor slots that refer to a path.
void clearMonitorReferences(Bytes& image, const format::Identifier& path);

/// A new input path; it goes to the end unless `after` names one that is there.
struct InputPathRequest {
    std::string name;
    std::optional<std::string> after = {};
};

/// Adds input paths and numbers all of them anew.
void writeInputPaths(Bytes& image, std::span<const InputPathRequest> requests);

}  // namespace quorvel::ptx::write
