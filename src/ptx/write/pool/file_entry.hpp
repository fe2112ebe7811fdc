#pragma once

#include <cstdint>

#include "model/audio_file_info.hpp"

namespace quorvel::ptx::write {

/// The most channels that a file's entry gives, in one byte.
constexpr int64_t mostEntryChannels = mostSessionFileChannels;
static_assert(mostEntryChannels <= UINT8_MAX);

/// The block that gives the pool a file's format, length and identity. `number` is the index of the file's path record.
Bytes makeFileEntry(const PTXAudioFileInfo& info, int64_t number);

/// The same for a video file.
Bytes buildVideoFileRecord(int64_t frameCount, int64_t number);

}  // namespace quorvel::ptx::write
