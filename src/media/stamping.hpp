#pragma once

#include "media/identity_chunks.hpp"
#include "model/zel_session.hpp"

namespace quorvel {

/// Gives a WAV file the "bext", "umid" and "regn" chunks that it lacks, and returns the identity in them. Any other
/// file, and one that would outgrow RIFF, stays as it is and has no result. Throws `FileError`.
std::optional<AudioIdentity> stampAudioIdentity(const std::string& path);

/// Copies a file and stamps the copy, in one pass. A copy that an earlier call made of the source as it is now is kept,
/// and then the result is false.
bool copyStamped(const std::string& source, const std::string& destination);

/// Whether `copy` is what `copyStamped` makes of `source` as it is now, so that it is kept.
bool isStampedCopyOf(const std::string& copy, const std::string& source);

/// Stamps a file of our own unless it was written with its stamp, so that `readAudioInfo` then finds the identity.
/// A file that cannot be stamped is used as it is.
void stampPoolFile(const ZelPoolFile& file);

}  // namespace quorvel
