#pragma once

#include "platform/files.hpp"

// The look-ups of a run's source files. A conversion asks about the same paths as it reads the session and again as it
// plans the media: while a `SourceLookups` lives, each path is looked up on disk once and the answer is kept; without
// one, every question looks. A road holds one only over what it reads and plans, never over paths that it writes.

namespace quorvel {

class SourceLookups {
public:
    SourceLookups();
    ~SourceLookups();
    SourceLookups(const SourceLookups&) = delete;
    SourceLookups& operator=(const SourceLookups&) = delete;
};

PathStatus sourceStatus(const std::string& path);
inline bool sourceExists(const std::string& path) { return sourceStatus(path).exists; }
inline bool isSourceFile(const std::string& path) { return sourceStatus(path).isRegularFile; }

}  // namespace quorvel
