#pragma once

#include <string>
#include <vector>

#include "media/folder_names.hpp"
#include "platform/run_files.hpp"
#include "rpp/read/project.hpp"
#include "support/bytes.hpp"
#include "support/listed_error.hpp"

// What all roads share: reading a project, and where files go.

namespace quorvel {

/// Reads a .rpp file; throws `Error` when it is not UTF-8 text or no REAPER project, or, before it is read, when it
/// holds more than `mostTracks` tracks.
rpp::read::RPPProject readProject(const std::string& path, std::optional<int64_t> mostTracks = std::nullopt);

/// Refuses more tracks than the most that a session is to hold, as a Pro Tools session's writer would, before they
/// cost what they would to read.
void refuseTracksBeyond(int64_t tracks, int64_t mostTracks);

/// The folder that holds a file, from the root.
std::string folderOf(const std::string& path);

/// Where Pro Tools keeps the media of the session at `sessionPath`.
std::string audioFilesFolder(const std::string& sessionPath);
std::string videoFilesFolder(const std::string& sessionPath);

/// Makes the folders that lead to the file, where none stands: a file in their place is for the write to report.
void makeFolderFor(const std::string& path);

/// Writes the file that a road ends in, making the folders that lead to it, as a run into its folder of its own. Throws
/// `FileError`, and then leaves an earlier file at `path` as it was, and none of the folders that it made.
void writeOutputFile(const std::string& path, ByteView content);
void writeOutputFile(const std::string& path, std::string_view content);

/// The same for the last file of `run`, its session, which gets its name only once it is whole; the run then keeps
/// the media that it wrote.
void writeOutputFile(const std::string& path, ByteView content, RunOutput& run);
/// The same for content that is done with once it is written, which it gives up as it goes.
void writeOutputFile(const std::string& path, Bytes&& content, RunOutput& run);
void writeOutputFile(const std::string& path, std::string_view content, RunOutput& run);

/// Removes what runs that have ended left unfinished in the session's folder and its media folders.
void removeAbandonedFiles(const std::string& sessionFolder, const std::vector<std::string>& mediaFolderNames);

/// Media that a session needs could not be written into its folders, by the reasons given. The session is not written.
class MediaWriteError : public ListedError {
public:
    explicit MediaWriteError(const std::vector<std::string>& reasons);

private:
    MediaWriteError(const std::vector<std::string>& distinct, size_t files);
};

/// Throws `Error` when writing `output` would replace `input`.
void refuseToReplaceInput(const std::string& input, const std::string& output);

/// Throws an `Error` when the output is named for another kind of session than `writtenExtension`, the kind that is
/// written: such a file would be taken for, or replace, a session of that kind. Other names are left to the user, but
/// a file that is already there, whatever its name, is replaced only when it holds that kind (or nothing), and a
/// folder there is never replaced.
void refuseOutputOfAnotherKind(const std::string& output, std::string_view writtenExtension);

/// The stored setting behind `--expandAllChannels`.
constexpr const char* expandAllChannelsSetting = "pref_drpExpandAllChannels";

}  // namespace quorvel
