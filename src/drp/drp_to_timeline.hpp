#pragma once

#include "drp/project/project_model.hpp"
#include "model/zel_session.hpp"
#include "support/log.hpp"

namespace quorvel::drp::DrpToTimeline {

/// Reads a Resolve archive and makes a hub session of its main timeline. Camera sound is extracted into `audioFolder`,
/// by default "Audio Files" beside the archive. With `expandAllChannels`, the channels of that sound which no clip
/// plays get muted tracks. Throws `Error`; what is lost on the way is a warning on standard error.
ZelFlatSession bridge(const std::string& drpPath, const std::optional<std::string>& audioFolder = {},
                      bool expandAllChannels = false, const ProgressCallback& progress = {});

/// The same for a project that has been read.
ZelFlatSession bridge(DrpProject project, const std::string& audioFolder, bool expandAllChannels,
                      const ProgressCallback& progress = {});

}  // namespace quorvel::drp::DrpToTimeline
