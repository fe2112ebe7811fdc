#pragma once

#include <unordered_map>

#include "drp/project/media_pool.hpp"

namespace quorvel::drp {

/// Where a sequence is described: its settings in the media pool, its tracks in a document of their own.
struct SequenceTexts {
    std::string_view settings;
    std::string_view document;  ///< Empty for the one document whose tracks are read as it is unpacked.
    uint64_t size = 0;          ///< Of the document.
};
using SequencesById = std::unordered_map<std::string, SequenceTexts>;

/// Takes the clips that show other sequences off their tracks and appends plain tracks in their place: those of each
/// compound clip or nested timeline, and one for each angle of a multicam clip. It goes one level deep.
void expandNestedClips(const SequencesById& sequences, const MediaPoolIndex& pool, DrpProject& project);

}  // namespace quorvel::drp
