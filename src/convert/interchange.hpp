#pragma once

#include <functional>
#include <optional>
#include <string>

#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/log.hpp"

// The roads through an interchange file (.zel): a Pro Tools session or a REAPER project into one, and one into
// either. Each throws `Error`, and then leaves an earlier file at the output as it was.

namespace quorvel {

/// One conversion of a session or a project into an interchange file.
struct ZelExportJob {
    std::string input;  ///< A .ptx or a .rpp file.
    std::string output;
    /// Where a session's audio lies, by default "Audio Files" beside it. A project's files keep the paths it gives.
    std::optional<std::string> audioDir;
};

/// Hears how an export goes.
struct ZelExportProgress {
    /// The job is sound; the input is yet to be read, and the job's audio folder is looked at only after this.
    std::function<void()> willRead;
    ProgressCallback readingProgress;  ///< What the session reader tells.
    /// A project is mapped onto the hub, with what the mapping found; the file is yet to be written.
    std::function<void(const RPPPreflightReport&)> mapped;
    /// A session is read, with a line for each place where it is damaged and for what the reading left behind, as a
    /// conversion of it reports them; the file is yet to be written.
    std::function<void(const std::vector<std::string>&)> sessionRead;
};

/// Writes the session or project that the job names into an interchange file, making its folder if need be, and
/// returns the file's size. An input of another kind, or an output that would replace the input or that is named for
/// another kind of file, is refused before anything is read.
size_t exportZel(const ZelExportJob& job, const ZelExportProgress& progress = {});

/// Reads an interchange file. Throws `Error` when it does not read, its session has no valid sample rate, or it holds
/// more than `mostTracks` tracks, which it refuses without holding them.
ZelSerialization::Document readZelDocument(const std::string& path, std::optional<int64_t> mostTracks = std::nullopt);

/// Writes the session of an interchange file as a Pro Tools session, as `writePTXFromSpec` does: `report` counts what
/// the session holds and tells what the pooling of its files found and which plug-ins stay behind. Files whose place
/// the session does not know are taken to lie in the document's audio folder; a clip whose file the pool does not hold
/// is refused with an `Error` that names it, before anything is written.
size_t writePTXFromZel(ZelSerialization::Document document, const PTXJob& job, RPPPreflightReport& report,
                       const PTXProgress& progress = {});

/// Writes the session of an interchange file as a REAPER project, as `writeRPP` does, its audio in the document's
/// audio folder.
RPPResult writeRPPFromZel(ZelSerialization::Document document, RPPJob job);

}  // namespace quorvel
