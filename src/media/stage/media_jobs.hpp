#pragma once

#include "media/media_folder.hpp"
#include "model/report.hpp"

// What `materializeAudio` does. Each job names its files in pool order, so the result does not depend on threads.

namespace quorvel::RPPAudioPipeline {

/// Copies the video files; a copy that an earlier conversion made of a source as it is now is kept.
void copyVideoFiles(PTXSessionSpec& spec, MediaFolder& videoFolder, RPPPreflightReport& report);

/// Replaces each stereo, 5.0 and 5.1 set such as Foo.L.wav and Foo.R.wav by one interleaved file.
void mergeSplitMonoGroups(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report);

/// Converts compressed files and those at another rate than the session's; false when the folder cannot be created.
bool convertAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report);

/// Copies and stamps all audio that is not in the folder yet.
void copyAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report);

}  // namespace quorvel::RPPAudioPipeline
