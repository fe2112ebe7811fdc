#pragma once

#include "model/zel_session.hpp"
#include "ptx/read/parser.hpp"
#include "support/error.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::read {

/// A file that is no Pro Tools session, or one that is cut short or damaged.
class PTXImportError : public Error {
public:
    using Error::Error;
};

/// Throws `PTXImportError` for a file that is no session, one of an older format, or one cut short or damaged so
/// that its settings or its tracks do not read.
void requireWholeSession(const PTXParser& parser);

/// Reads and unscrambles a session file that `requireWholeSession` passes; throws `FileError` or `PTXImportError`.
PTXParser openWholeSession(const std::string& path);

/// A session as read, and a line for each thing in it that the session read cannot hold.
struct ImportedSession {
    ZelFlatSession session;
    std::vector<std::string> leftBehind;    ///< The lines of `unreadBlocks` first.
    std::vector<std::string> unreadBlocks;  ///< A line for each place where the session is damaged.
};

/// Reads a session file, as `importPTXSession` does, and says what it leaves behind.
ImportedSession importPTXSessionTelling(const std::string& path, const std::optional<std::string>& audioFolder = {},
                                        const ProgressCallback& progress = {});

/// Reads a session file. Its audio is looked for in `audioFolder`, by default "Audio Files" beside it. Prints nothing;
/// throws `FileError` or `PTXImportError`.
ZelFlatSession importPTXSession(const std::string& path, const std::optional<std::string>& audioFolder = {},
                                const ProgressCallback& progress = {});

/// The same for a session in memory, which `requireWholeSession` passes.
ImportedSession importPTXSessionTelling(const PTXParser& parser, const std::optional<std::string>& audioFolder = {},
                                        const ProgressCallback& progress = {});

/// The same for a session in memory: `importPTXSession(PTXParser(image))`.
ZelFlatSession importPTXSession(const PTXParser& parser, const std::optional<std::string>& audioFolder = {},
                                const ProgressCallback& progress = {});

}  // namespace quorvel::ptx::read
