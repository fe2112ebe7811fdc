#pragma once

#include "drp/project/project_model.hpp"

// What "project.xml" attaches to sequences, clips and audio streams.

namespace quorvel::drp {

/// Adds the markers of all sequences to the project.
void parseSequenceBlobs(std::string_view projectDocument, DrpProject& project);

/// Gives the project's clips their colours, and the metadata of their audio files.
void parseItemBlobs(std::string_view projectDocument, const std::vector<std::string_view>& poolDocuments,
                    DrpProject& project);

}  // namespace quorvel::drp
