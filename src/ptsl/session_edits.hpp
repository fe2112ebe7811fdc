#pragma once

#include <string>
#include <vector>

// The commands that change the open session. Each opens its own connection, stops at the first command that fails
// and gives one JSON line: its success text, or the failure line.

namespace quorvel::ptsl {

/// What an import takes along and where it puts it.
struct ImportRequest {
    std::string sessionPath;
    std::string presetPath;
    std::string startTimecode;
    std::string mediaMode;  ///< "copy" copies the audio into the session; anything else links it.
    bool clipGain = true;
    bool volumeAutomation = true;
    std::string playlistMode;  ///< "replace" replaces existing playlists; anything else overlays them.
    std::string matchOptions;  ///< Passed on as it is, such as "MT_MatchTracks".
};

/// Imports the tracks of a session file: {"ok":true,"mediaMode":…} on success.
std::string importSessionData(const ImportRequest& request);

/// Moves what lies between two timecodes on the named tracks to a third, with automation following the edit, and
/// leaves that option as it found it, also when a step fails: {"ok":true} on success.
std::string moveTrackRange(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                           const std::string& outTimecode, const std::string& atTimecode);

}  // namespace quorvel::ptsl
