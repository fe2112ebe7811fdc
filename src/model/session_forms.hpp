#pragma once

#include <optional>
#include <string>

#include "model/zel_session.hpp"

// The roads between the two forms of a hub session (`ZelFlatSession`, `ZelPooledSession`), for a session that is in
// the other form or in either, as a .zel file holds it. Each function leaves a session that already has its form as it
// is, and logs a warning for what it cannot carry.

namespace quorvel {

/// Whether the session has tracks that came from the Pro Tools or the Resolve reader.
bool isInFlatForm(const ZelSession& session);

/// The writers that a session reaches, each of which carries some of what a clip does and not the rest.
enum class ClipWriter { session, project };

/// Logs a warning that names what the clips of a track, on any of its playlists, do that `writer` does not carry:
/// their play rates, pitch shifts and pans, the takes beside the one that plays, and for a project the loops of a
/// section of a file.
void warnOfUncarriedClipSettings(const ZelTrack& track, ClipWriter writer);

/// Logs a warning for each playlist that clips of a track that lists its playlists name and the track does not list:
/// both writers place those clips on the playlist that plays.
void warnOfUnlistedPlaylists(const ZelTrack& track);

/// Gives a stereo track whose one pan lane, or none, balances it a lane for each side, where the flat form holds the
/// position of each.
void spreadStereoPan(ZelTrack& track);

/// The session as the REAPER writer reads it.
ZelFlatSession inFlatForm(ZelSession session);

/// The session as the bridge reads it. Files whose place the session does not know are taken to lie in `audioDir`.
ZelPooledSession inPooledForm(ZelSession session, const std::optional<std::string>& audioDir);

}  // namespace quorvel
