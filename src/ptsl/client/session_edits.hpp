#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The commands that change the open session. Each opens its own connection, stops at the first command that fails
// and gives one JSON line: its success text, or the failure line.

namespace quorvel::ptsl::client {

/// The media modes of an import: "copy" copies the audio into the session, "link" links it where it lies.
inline constexpr std::array<std::string_view, 2> mediaModes{"copy", "link"};
/// The playlist modes: "overlay" lays the material over the playlists there are, "replace" replaces them.
inline constexpr std::array<std::string_view, 2> playlistModes{"overlay", "replace"};

/// Why `value` is none of `modes`, such as "the media mode 'bogus' is none of copy, link"; nothing when it is one.
std::optional<std::string> unknownMode(std::string_view what, std::string_view value,
                                       std::span<const std::string_view> modes);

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

/// Imports the tracks of a session file: {"ok":true,"mediaMode":…} on success, with "warning" when Pro Tools did it but
/// could not read its own reply; else the failure line. When the import was sent but its outcome is not known (no
/// answer in time, the connection lost, a reply that does not read, a task not seen to end), the error names the
/// import and says that Pro Tools may have done it, and the line ends with "mayHaveImported":true.
std::string importSessionData(const ImportRequest& request);

/// How far a move came, and whether the option it switched is back.
struct MoveOutcome {
    enum class Place {
        range,        ///< Nothing was cut: the material lies where it was.
        clipboard,    ///< Cut from the range but not put down: it is on Pro Tools' clipboard.
        destination,  ///< Moved.
    };
    Place material = Place::range;
    std::optional<std::string> error;  ///< Why the move stopped short.
    /// The step after `material`, the cut or the paste, was sent but its outcome is not known: it may have been done.
    bool mayHaveGoneOn = false;
    std::vector<std::string> warnings;  ///< The steps that Pro Tools did but could not answer readably.
    /// Why "automation follows edit" could not be switched back off; nothing when it is as it was.
    std::optional<std::string> restoreError;
};

/// Moves what lies between two timecodes on the named tracks to a third, with automation following the edit, and
/// puts that option back as it found it on every way out, on a new connection when the first one fails. When the
/// edit-mode query is refused or does not say the option, nothing is switched or moved. `switching`, when given, is
/// told true just before the option is switched on, and false once it is known to be off again; after a true and no
/// false it may still be on.
MoveOutcome moveMaterial(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                         const std::string& outTimecode, const std::string& atTimecode,
                         const std::function<void(bool)>& switching = {});

/// `moveMaterial` as one line: {"ok":true} when the material moved and the option is back, with "warning" when a step
/// was done without a reply that reads; else the failure line, whose error says when the cut or the paste may have
/// been done all the same.
std::string moveTrackRange(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                           const std::string& outTimecode, const std::string& atTimecode);

}  // namespace quorvel::ptsl::client
