#pragma once

#include <istream>

namespace quorvel::ptsl::spot {

/// `--sync-daemon`: keeps one connection to the service and serves the commands of a script on the REAPER side,
/// one line of `input` at a time, until "quit" or the end of input. Replies go to standard output, every failure to
/// standard error. Times are counted in the session's own timecode, as spot mode places material. A connection that
/// is lost, or a session id that a restarted service refuses, is registered again, and the rate read again with it.
/// Each command that asks Pro Tools anything takes its turn with spots and reverse spots, and waits while one runs.
///
/// cursor <seconds>          puts the Pro Tools cursor there; no reply
/// get_pt_cursor             "PT_CURSOR_SEC <seconds>", only when the cursor moved since the last such line;
///                           "PT_CURSOR_FAILED <reason>" when Pro Tools does not say
/// get_pt_selection          "PT_SELECTION {selectedTracks, sampleRate, fps, dropFrame}", or
///                           "PT_SELECTION_FAILED <reason>"
/// tracks <name>\t<name>…    selects those tracks; no reply
/// quit
void syncDaemon(std::istream& input);

}  // namespace quorvel::ptsl::spot
