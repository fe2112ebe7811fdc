#pragma once

#include "ptx/write/video/video_pool.hpp"

namespace quorvel::ptx::write {

/// Fills the playlists of the video tracks with their clips and gives the tracks their other playlists, which follow
/// the tracks' own in the list. Throws an `Error` for a track with more than 254 others.
void writeVideoTracks(Bytes& image, const PTXSessionSpec& spec, const VideoClips& clips);

}  // namespace quorvel::ptx::write
