#pragma once

#include <istream>

namespace quorvel::ptsl {

/// `--sync-daemon`: keeps one connection to the service and serves the commands of a script on the REAPER side,
/// one line of `input` at a time, until "quit" or the end of input. Replies go to standard output, failures of the
/// commands that change Pro Tools to standard error.
///
/// cursor <seconds>          puts the Pro Tools cursor there; no reply
/// get_pt_cursor             "PT_CURSOR_SEC <seconds>", only when the cursor moved since the last such line
/// get_pt_selection          "PT_SELECTION {selectedTracks, sampleRate, fps, dropFrame}"
/// tracks <name>\t<name>…    selects those tracks; no reply
/// quit
void syncDaemon(std::istream& input);

}  // namespace quorvel::ptsl
