#pragma once

#include "ptx/write/pool/pool_files.hpp"

namespace quorvel::ptx::write {

/// An audio file as the written session knows it.
struct PooledAudio {
    int64_t fileIndex = 0;
    int64_t frameCount = 0;
    std::vector<int64_t> wholeFileRegions;  ///< The index of the region of each of its channels; never empty.
};

/// What the clips need to know of the audio pool.
struct AudioPool {
    PoolNames names;
    std::unordered_map<const ZelPoolFile*, PooledAudio> files;

    /// The file that a clip with this `sourceFile` plays; null when it is not in the pool.
    const PooledAudio* find(const std::string& sourceFile) const;
};

/// The pool file that a clip with this `sourceFile` plays; null when none is.
const ZelPoolFile* findSource(const PoolNames& names, const std::string& sourceFile);

/// A source's name without an extension such as "wav" or "mov"; any other ending is part of the name.
std::string withoutMediaExtension(const std::string& sourceFile);

/// Puts the spec's audio files into the empty pool, under the folders they lie in, with one region for each channel of
/// each. Files of our own are stamped first. A missing file is described by what its clips ask of it; an unreadable
/// one is left out, with a warning. A file of more channels than an entry holds is entered as a missing one, with a
/// warning, so that every road that writes a session keeps its clips, offline.
AudioPool writeAudioPool(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write
