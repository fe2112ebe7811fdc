#pragma once

#include <string>

#include "platform/settings.hpp"
#include "rpp/read/project.hpp"

// What all roads share: reading a project, and where files go.

namespace quorvel {

/// Reads a .rpp file; throws `Error` when it is not UTF-8 text or no REAPER project.
rpp::RPPProject readProject(const std::string& path);

/// The folder that holds a file, from the root.
std::string folderOf(const std::string& path);

/// Where Pro Tools keeps the media of the session at `sessionPath`.
std::string audioFilesFolder(const std::string& sessionPath);
std::string videoFilesFolder(const std::string& sessionPath);

/// Throws `Error` when writing `output` would replace `input`.
void refuseToReplaceInput(const std::string& input, const std::string& output);

/// A stored setting that names a media folder.
struct FolderSetting {
    const char* key;
    const char* fallback;

    std::string valueIn(const Settings& settings) const { return settings.text(key).value_or(fallback); }
};
constexpr FolderSetting ptAudioFolderSetting{"pref_ptAudioFolderName", "Audio Files"};
constexpr FolderSetting ptVideoFolderSetting{"pref_ptVideoFolderName", "Video Files"};
constexpr FolderSetting reaperAudioFolderSetting{"pref_reaperAudioFolderName", "Media"};
constexpr FolderSetting reaperVideoFolderSetting{"pref_reaperVideoFolderName", "Media"};

/// The stored setting behind `--expandAllChannels`.
constexpr const char* expandAllChannelsSetting = "pref_drpExpandAllChannels";

}  // namespace quorvel
