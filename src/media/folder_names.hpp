#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.hpp"

// The folders beside a converted session that its media go into, and the stored settings that name them.

namespace quorvel {

/// Where Pro Tools keeps a session's audio and video, beside the session.
inline constexpr const char* proToolsAudioFolderName = "Audio Files";
inline constexpr const char* proToolsVideoFolderName = "Video Files";

/// Where a REAPER project's media go, beside the project.
inline constexpr const char* reaperMediaFolderName = "Media";

/// A stored setting that names a media folder.
struct FolderSetting {
    const char* key;
    const char* fallback;

    std::string valueIn(const Settings& settings) const { return settings.text(key).value_or(fallback); }
};
inline constexpr FolderSetting ptAudioFolderSetting{"pref_ptAudioFolderName", proToolsAudioFolderName};
inline constexpr FolderSetting ptVideoFolderSetting{"pref_ptVideoFolderName", proToolsVideoFolderName};
inline constexpr FolderSetting reaperAudioFolderSetting{"pref_reaperAudioFolderName", reaperMediaFolderName};
inline constexpr FolderSetting reaperVideoFolderSetting{"pref_reaperVideoFolderName", reaperMediaFolderName};

/// Why `name` is not one name inside a folder (`nameProblem`), or nothing when it is. The empty name stands for the
/// folder itself, so that media lie beside the session.
std::optional<std::string> folderNameProblem(std::string_view name);

/// Throws `Error` when the folder for `what` ("audio", "video") has a name that `folderNameProblem` turns down.
void checkFolderName(std::string_view name, std::string_view what);

}  // namespace quorvel
