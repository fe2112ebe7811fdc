/*
 * Works out a pool file's kind and shown name from its fields.
 */
#include "model/zel_session.hpp"

#include "model/media_types.hpp"
#include "support/paths.hpp"

namespace quorvel {

// Sound taken from a video keeps the video's path, so the flag overrules it.
bool ZelPoolFile::isVideo() const { return isVideoPath(path) && !isSoundOfVideo; }

// A name that is set but empty still wins.
std::string ZelPoolFile::displayName() const { return name ? *name : lastPathComponent(path); }

}  // namespace quorvel
