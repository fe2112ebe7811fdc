#pragma once

#include "drp/project/media_pool.hpp"

namespace quorvel::drp {

/// The identifier of the sequence whose tracks a document holds.
std::optional<std::string_view> sequenceReference(std::string_view document);

/// The tracks of a sequence document, with their audio clips in order of time and their crossfades.
std::vector<DrpTrack> parseTimelineTracks(std::string_view document, const MediaPoolIndex& pool);

}  // namespace quorvel::drp
