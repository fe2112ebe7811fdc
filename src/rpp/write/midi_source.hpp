#pragma once

#include "model/zel_clip.hpp"
#include "rpp/write/element.hpp"

namespace quorvel::rpp::write {

/// The `SOURCE MIDI` chunk of an item, with the clip's notes and controllers on the first channel.
void writeMIDISource(RPPElement item, const ZelNestedClip& clip);

}  // namespace quorvel::rpp::write
