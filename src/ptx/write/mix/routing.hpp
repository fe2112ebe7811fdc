#pragma once

#include "model/session_spec.hpp"

// Tracks are bound to paths by name. A name that no path of the session has is left out, with a warning.

namespace quorvel::ptx::write {
namespace PTXRoutingWriter {

/// Binds each track to its output and to the first of its extra outputs.
///
/// With `PTX_ROUTING_SKIP_PANNER_FOR_SUBPATH` set to 1, a track that feeds a sub-path keeps the assignment of its
/// fader, and only its output list changes.
void writeOutputRouting(Bytes& image, const PTXSessionSpec& spec);

void writeInputRouting(Bytes& image, const PTXSessionSpec& spec);

}  // namespace PTXRoutingWriter

namespace PTXSendWriter {

/// Puts each send into its slot: bound to its bus, with its states, and with the panners that the bus calls for.
void writeSendAssignments(Bytes& image, const PTXSessionSpec& spec);

}  // namespace PTXSendWriter
}  // namespace quorvel::ptx::write
