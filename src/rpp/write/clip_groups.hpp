#pragma once

#include "rpp/write/conversion.hpp"

namespace quorvel::rpp::write {

/// Gives every track that plays audio one item for the clips that share start, length and playlist.
void makeClipGroups(Conversion& conversion);

/// An item plays one file, so this takes apart the items whose channels no merged or extracted file has joined.
void splitUnjoinedGroups(Conversion& conversion);

/// "Vox.wav" for "Vox.L.wav" and "Vox" for "Vox.L": the name without the suffix of a channel.
std::string splitMonoBaseName(std::string_view name);

}  // namespace quorvel::rpp::write
