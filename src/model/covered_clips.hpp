#pragma once

#include <vector>

#include "model/report.hpp"
#include "model/zel_session.hpp"

namespace quorvel {

/// Names the MIDI clips of one playlist that lie under others, once for the playlist: REAPER plays every one of them,
/// where a Pro Tools playlist plays one clip at a time. As in REAPER's drawing, a clip that starts later, or as late
/// but stands later, lies on top. `starts` holds each clip's position in seconds.
void reportStackedMIDIClips(RPPPreflightReport& report, const SharedText& trackName,
                            const std::vector<ZelMIDIClip>& clips, const std::vector<double>& starts);

/// Names what a session written from `session` would not play of its clips, audio and MIDI, on every playlist: a
/// Pro Tools playlist plays each clip until the next one starts, so that what a later clip covers of an earlier one is
/// not heard, and neither is what the earlier one holds past the later one's end. Where two neighbours cross with a
/// crossfade, the crossfade plays both.
void reportCoveredClips(const ZelPooledSession& session, RPPPreflightReport& report);

}  // namespace quorvel
