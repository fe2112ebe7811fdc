#pragma once

#include "drp/project/media_pool.hpp"

namespace quorvel::drp {

/// The identifier of the sequence whose tracks a document holds.
std::optional<std::string_view> sequenceReference(std::string_view document);

/// The tracks of a sequence document, with their audio clips in order of time and their crossfades.
std::vector<DrpTrack> parseTimelineTracks(std::string_view document, const MediaPoolIndex& pool);

/// The same for the bodies of a document's tracks as they come: each lot is read side by side, and the tracks are
/// numbered and named in their order once all are read.
class TrackReader {
public:
    explicit TrackReader(const MediaPoolIndex& pool) : pool_(pool) {}

    void read(const std::vector<std::string_view>& bodies);
    std::vector<DrpTrack> finish() &&;

private:
    static constexpr int64_t audioType = 1;
    struct ReadTrack {
        int64_t type = audioType;
        std::optional<DrpTrack> track;  ///< None without an identifier; such a track still takes its number.
    };
    const MediaPoolIndex& pool_;
    std::vector<ReadTrack> read_;
};

}  // namespace quorvel::drp
