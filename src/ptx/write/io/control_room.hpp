#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/block.hpp"

// The control room is the session's main output path.

namespace quorvel::ptx::write {

constexpr std::string_view controlRoomName = "CR";
constexpr format::Identifier controlRoomIdentifier{0x4F, 0x1B, 0xA9, 0xE5, 0x21, 0xC3, 0x9D, 0x1C};

/// The stereo control room and its two mono sub-paths.
constexpr std::string_view controlRoomPathNames[] = {controlRoomName, "CR.L", "CR.R"};

/// The path definitions, I/O list and I/O settings of a session that has those three and no other path.
std::vector<Bytes> stereoControlRoomBlocks();

/// Removes the two mono sub-paths.
void removeCRSubPaths(Bytes& image);

/// Gives the control room the spec's format and sub-paths, if that format is wider than stereo.
void upgradeCR(Bytes& image, const PTXSessionSpec& spec);

/// Removes the control room and its two mono sub-paths. The device output that it fed stays.
void removeControlRoom(Bytes& image);

}  // namespace quorvel::ptx::write
