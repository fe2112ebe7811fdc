#pragma once

#include <cstdint>

#include "model/audio_file_info.hpp"

namespace quorvel::ptx::write {

/// The most channels that a file's entry gives, in one byte.
constexpr int64_t mostEntryChannels = mostSessionFileChannels;
static_assert(mostEntryChannels <= UINT8_MAX);

/// The block that gives the pool a file's format, length and identity. `number` is the index of the file's path record.
Bytes makeFileEntry(const PTXAudioFileInfo& info, int64_t number);

/// The same for a video file of that many frames at that rate, which is the session's: its frames are counted at it.
Bytes buildVideoFileRecord(int64_t frameCount, double framesPerSecond, int64_t number);

}  // namespace quorvel::ptx::write
