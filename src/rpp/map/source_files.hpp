#pragma once

#include <unordered_map>

#include "model/report.hpp"
#include "rpp/read/item.hpp"

namespace quorvel::rpp::map {

/// A media file that the project plays, as far as it could be read.
struct SourceFile {
    std::string path;
    std::optional<int64_t> headerSampleRate;  ///< Only for WAV and AIFF.
    std::optional<int64_t> channels;
};

/// Finds and examines each file once, however many items play it and however they spell its path.
class SourceFiles {
public:
    SourceFiles(std::optional<std::string> projectFolder, RPPPreflightReport& report);

    /// The file of a take that has one. The same file is the same object for as long as this one lives.
    const SourceFile& of(const RPPTake& take);

    /// Where the take's file lies, without opening it.
    std::string pathOf(const RPPTake& take) const;

    /// The channels that the take's channel mode leaves of its file; empty without a readable file.
    std::optional<int64_t> effectiveChannelCount(const RPPTake& take);

private:
    SourceFile examine(std::string path);

    std::optional<std::string> projectFolder_;
    RPPPreflightReport& report_;
    bool reportedMissingTool_ = false;
    std::unordered_map<std::string, SourceFile> byPath_;
    std::unordered_map<std::string, const SourceFile*> bySpelling_;
};

}  // namespace quorvel::rpp::map
