#pragma once

#include "drp/project/project_model.hpp"
#include "model/zel_session.hpp"
#include "support/log.hpp"

namespace quorvel::drp::DrpToTimeline {

/// A hub session of a Resolve timeline, and a line for each thing that the archive's damage or the road lost.
struct BridgedTimeline {
    ZelFlatSession session;
    std::vector<std::string> leftBehind;
    size_t madeFiles = 0;                     ///< The files of camera sound that were extracted.
    std::vector<std::string> unwrittenMedia;  ///< Why each file of camera sound that could not be written was not.
};

/// Reads a Resolve archive and makes a hub session of its main timeline. Camera sound is extracted into `audioFolder`,
/// by default "Audio Files" beside the archive. With `expandAllChannels`, the channels of that sound which no clip
/// plays get muted tracks. Throws `Error`, also for an archive whose damage leaves no track.
BridgedTimeline bridgeTelling(const std::string& drpPath, const std::optional<std::string>& audioFolder = {},
                              bool expandAllChannels = false, const ProgressCallback& progress = {});

/// The same for a project that has been read.
BridgedTimeline bridgeTelling(DrpProject project, const std::string& audioFolder, bool expandAllChannels,
                              const ProgressCallback& progress = {});

/// The session alone, of an archive or of a project that has been read, with what is left behind on standard error.
ZelFlatSession bridge(const std::string& drpPath, const std::optional<std::string>& audioFolder = {},
                      bool expandAllChannels = false, const ProgressCallback& progress = {});
ZelFlatSession bridge(DrpProject project, const std::string& audioFolder, bool expandAllChannels,
                      const ProgressCallback& progress = {});

}  // namespace quorvel::drp::DrpToTimeline
