#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/wav_info.hpp"
#include "platform/files.hpp"

// The look-ups of a run's source files. A conversion asks about the same paths as it reads the session and again as it
// plans the media: while a `SourceLookups` lives, each path is looked up on disk once and the answer is kept, and so
// is each header that is read; without one, every question looks. A road holds one only over what it reads and plans,
// never over paths that it writes.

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

/// The header of a source file, read once while a `SourceLookups` lives; throws as `WAVMerger::readInfo` does.
WAVMerger::WAVInfo sourceHeader(const std::string& path);

/// The header of a source file where this run has read it already, else empty; it reads nothing.
std::optional<WAVMerger::WAVInfo> sourceHeaderRead(const std::string& path);

/// `sourceHeaderRead` of each path, at once.
std::vector<std::optional<WAVMerger::WAVInfo>> sourceHeadersRead(const std::vector<std::string>& paths);

/// Whether threads that `readSourceHeadersAhead` started are still reading.
bool sourceHeadersBeingReadAhead();

/// Starts reading the headers of the files that a session plays, on threads of their own, for `sourceHeader` to find
/// them read; the threads end with the last `SourceLookups`. Without one it does nothing.
void readSourceHeadersAhead(std::vector<std::string> paths);

/// As above, for the paths that `paths` gives on the first of those threads, so that the caller does not wait for what
/// it waits for; a throw reads nothing.
void readSourceHeadersAhead(std::function<std::vector<std::string>()> paths);

}  // namespace quorvel
