#pragma once

#include <optional>
#include <string>

#include "model/zel_session.hpp"

// A hub session comes in two forms. The Pro Tools and Resolve readers give the flat form, which the REAPER writer
// reads: `typeRaw`, one clip per channel, playlists and MIDI among a track's clips, `videoClips`. The REAPER mapping
// gives the pooled form, which the bridge to Pro Tools reads: `kind`, `poolFiles`, `playlists`, `midiClips`. Each
// function leaves a session that already has its form as it is, and logs a warning for what it cannot carry.

namespace quorvel {

/// Whether the session has tracks that came from the Pro Tools or the Resolve reader.
bool isInFlatForm(const ZelSession& session);

/// The session as the REAPER writer reads it.
ZelSession inFlatForm(ZelSession session);

/// The session as the bridge reads it. Files whose place the session does not know are taken to lie in `audioDir`.
ZelSession inPooledForm(ZelSession session, const std::optional<std::string>& audioDir);

}  // namespace quorvel
