#pragma once

#include <string>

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

}  // namespace quorvel
