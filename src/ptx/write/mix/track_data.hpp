#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// Writes each track's colour, comment and active, solo, solo-safe and mute states, and the members of the routing
/// folders.
void writeAllTrackData(Bytes& image, const PTXSessionSpec& spec);

namespace PTXRoutingWriter {

/// Hides the tracks that are to be hidden: in their strips, in the track list and in the window layout.
void writeHiddenFlags(Bytes& image, const PTXSessionSpec& spec);

/// Moves the pan controls of audio, aux and routing-folder tracks to their static values. Pan automation, which is
/// written later, holds over them.
void writeStaticPan(Bytes& image, const PTXSessionSpec& spec);

}  // namespace PTXRoutingWriter
}  // namespace quorvel::ptx::write
