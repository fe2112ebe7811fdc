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

/// The channel modes of a take. From `firstSingle` they pick one channel, from `firstPair` two, 64 modes each.
namespace channelModes {
constexpr int64_t normal = 0;
constexpr int64_t reverseStereo = 1;
constexpr int64_t monoDownmix = 2;
constexpr int64_t firstSingle = 3;
constexpr int64_t firstPair = 67;
/// The same two runs follow for the channels beyond 64.
constexpr int64_t firstHighSingle = 131;
constexpr int64_t firstHighPair = 195;
constexpr int64_t last = 257;
}  // namespace channelModes

}  // namespace quorvel::rpp::map
