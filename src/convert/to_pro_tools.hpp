#pragma once

#include <functional>

#include "media/folder_names.hpp"
#include "model/report.hpp"
#include "model/session_spec.hpp"
#include "model/track_data_options.hpp"
#include "platform/settings.hpp"
#include "rpp/read/project.hpp"
#include "support/listed_error.hpp"
#include "support/log.hpp"

// The road that ends in a Pro Tools session: `mapProject`, or the bridge from a hub session, then `writePTXFromSpec`.

namespace quorvel {

/// One conversion to a .ptx file.
struct PTXJob {
    std::string input;
    std::string output;
    bool standalone = true;  ///< Copy all audio into the session's folder, rather than link it where it lies.
    bool copyVideo = false;
    std::string audioFolderName = ptAudioFolderSetting.fallback;
    std::string videoFolderName = ptVideoFolderSetting.fallback;
    TrackDataOptions trackData;
    std::map<std::string, std::string> relinkMap;  ///< Paths by file name.

    /// Takes the two folder names from the stored settings.
    void useStoredFolderNames(const Settings& settings);
};

/// Hears how the writing of a session goes.
struct PTXProgress {
    std::function<void()> willPrepareMedia;
    ProgressCallback media;  ///< Counts the audio files that the media stage converts and copies, from several threads.
    std::function<void(const PTXSessionSpec&)> willBuild;  ///< The media stage is done; the build is yet to report.
    std::function<void(size_t byteCount)> willWrite;
};

/// A standalone session whose audio folder already holds its sources, so that nothing would be copied.
class StandaloneConflictError : public ListedError {
public:
    explicit StandaloneConflictError(const std::vector<std::string>& names);

    /// "Conflicting files: a, b, c (and 2 more)"
    std::string conflictingFiles() const { return what(); }
};

/// Points each take whose file has a name that `pathsByFileName` holds at that path, so that the mapping reads the file
/// where it now lies, as it would one beside the project; whether any take was pointed elsewhere. Of several files of
/// one name, relative paths being found from `projectFolder`, those that are there stay where they are while any is
/// missing.
bool relinkTakes(rpp::read::RPPProject& project, const std::map<std::string, std::string>& pathsByFileName,
                 const std::optional<std::string>& projectFolder);

/// What the Pro Tools writer is to make of a REAPER project, with the job's files relinked.
PTXSessionSpec mapProject(const rpp::read::RPPProject& project, const PTXJob& job, RPPPreflightReport& report);

/// The same for a project that is not needed afterwards: each track's items are freed once the track is mapped, the
/// rest once the hub session is made, and each hub track once its spec is made, so that no two of the project, the
/// hub session and the spec ever hold every clip at once.
PTXSessionSpec mapProject(rpp::read::RPPProject&& project, const PTXJob& job, RPPPreflightReport& report);

/// Written sessions hold no plug-ins: adds a warning for each track, and for the main output, whose plug-ins stay
/// behind, naming them.
void reportPluginsLeftBehind(const ZelSession& session, RPPPreflightReport& report);

/// Throws an `Error` that names the first clip whose file the spec's pool does not hold, and that file: an
/// interchange file's clips are to play the files they name, not be dropped from the session.
void refuseClipsWithoutFile(const PTXSessionSpec& spec);

/// Tells the files that the mapping said will be resampled as resampled, once the media stage has made them, and as not
/// resampled those that the session still plays at another rate, which the stage could not resample.
void tellResamplingAsDone(RPPPreflightReport& report, const PTXSessionSpec& spec);

/// Prepares the media, noting their problems in `report`, then builds and writes the session, making its folder if
/// need be, and adds what the build warned of to `report`, which is complete once this returns. Returns its size.
/// Throws `Error`, and then leaves an earlier file at the output as it was; a folder name that is no single name is
/// refused before anything is written, and media that could not be written give a `MediaWriteError`.
size_t writePTXFromSpec(PTXSessionSpec spec, const PTXJob& job, RPPPreflightReport& report,
                        const PTXProgress& progress = {});

}  // namespace quorvel
