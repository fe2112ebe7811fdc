#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run has put on the disk so far, so that a run which fails or is stopped leaves every folder as it found it.

namespace quorvel {

/// Notes a temporary file or folder of this run, which a stop removes; `forgetTemporary` once it is renamed or gone.
/// Waits for ever once the run is being stopped, so that nothing new appears while it is cleaned up.
void noteTemporary(const std::string& path);
void forgetTemporary(const std::string& path);

/// `noteTemporary` of a file that is to get a final name in its folder, which holds the folder's lock (shared) until it
/// is forgotten: another run knows it for a live run's by that lock. Waits, and says so, while another run holds the
/// folder; call it outside a `StopHold`.
void noteTemporaryFile(const std::string& path);

/// Removes the temporary files of `AtomicFile` that runs which were killed left in a folder: those of no run that holds
/// the folder's lock. Nothing is removed while another run holds it.
void removeAbandonedTemporaryFiles(const std::string& folder);

/// Notes a child process, which a stop ends before its files are removed.
void noteChild(pid_t child);
void forgetChild(pid_t child);

/// Notes a file or folder that this run gave a name under which nothing stood, for each `RunOutput` that is open.
void noteCreated(const std::string& path);

/// Gives a file another name, as `rename` does, and returns its error number or 0. For an open `RunOutput`, a file that
/// stands under the name is never replaced (`EEXIST`), unless the run made it or it is the run's last file: an older
/// session may play it until that session itself is replaced. The last file never replaces one that the run made.
int renameForRun(const std::string& from, const std::string& to);

/// "Waiting for another run that writes into '…' to end...": what a run says while another run holds its folder.
std::string waitingForRunText(std::string_view folder);

/// While it lives, a run on this thread that waits for another one tells `notice` instead of the log: the folder when
/// it begins to wait, and nothing once it goes on.
class RunWaitNotice {
public:
    using Notice = std::function<void(const std::optional<std::string>& folder)>;
    explicit RunWaitNotice(Notice notice);
    RunWaitNotice(const RunWaitNotice&) = delete;
    RunWaitNotice& operator=(const RunWaitNotice&) = delete;
    ~RunWaitNotice();

private:
    Notice notice_;
    Notice* outer_;
};

/// Holds off a stop while it lives, such as while a child process is started and noted, or a run's last file named.
class StopHold {
public:
    StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
    ~StopHold();
};

/// The files that one run gives their final names in a folder, and below it through no hidden folder. Those that it
/// gave a name where nothing stood are removed again when it ends without `commitLast`, or when it is stopped before
/// that, so that a run's files appear together or not at all; it replaces none but its last. Of runs side by side in
/// one process, whose files cannot be told apart, each removes only what no other open one may keep.
///
/// A run holds the lock of its folder (`flock`, which the system gives up when the process ends) for as long as it is
/// open, so that runs of other processes into one folder take turns: a second one waits, and says so.
class RunOutput {
public:
    explicit RunOutput(const std::string& folder);
    /// A run into several folders, such as a project's and a media folder elsewhere, which takes their locks in one
    /// order that every run shares.
    explicit RunOutput(const std::vector<std::string>& folders);
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;
    ~RunOutput();

    /// Calls `giveName`, which names the run's last file, the session, such that a stop comes before it or after
    /// the run is complete, never between; the run then keeps its files.
    template <typename GiveName>
    void commitLast(GiveName giveName) {
        const StopHold hold;
        namesLast(true);
        giveName();
        namesLast(false);
        keep();
    }

    /// What this run has given a name, and whether it keeps it; for the stop that removes it.
    struct Record {
        std::vector<std::string> folders;
        std::vector<std::string> created;
        bool isNamingLast = false;  ///< Within `commitLast`, where the run's last file may replace an older one.
        bool isKept = false;
    };

private:
    void namesLast(bool isNaming);
    void keep();

    std::unique_ptr<Record> record_;
    std::vector<std::string> lockedFolders_;  ///< The folders whose locks the run holds, in the order taken.
};

/// A folder's lock, held as an open `RunOutput` holds it, for a run that writes there without one: runs of other
/// processes into the folder take turns with it. Where another holds the lock, `sayWaiting` is called before the wait,
/// in place of the line that a waiting `RunOutput` prints. The folder is there.
class FolderTurn {
public:
    explicit FolderTurn(const std::string& folder, const std::function<void()>& sayWaiting = {});
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    ~FolderTurn();

private:
    std::string folder_;
};

/// On SIGINT, SIGTERM and SIGHUP, ends this run's child processes, removes its temporaries and the files of an open
/// `RunOutput`, prints one line saying so, and ends with 128 plus the signal's number. The signals are taken by a
/// thread of their own.
void removeRunFilesOnStop();

/// What a stop prints in place of its own line, for a command whose output another program reads: called with the
/// signal's name on the thread that stops the run, after the run's files are removed; nothing returned prints nothing.
/// An empty function gives the stop its own line again.
using StopLine = std::function<std::optional<std::string>(std::string_view signal)>;
void setStopLine(StopLine line);

/// For a command that sets its own stop line once it runs: a stop that comes before then waits for that line, so that
/// the command's output ends with it from the command's first moment.
void awaitStopLine();

/// Called once the command has ended. A stop that has come by then still ends the process, with its line, and this
/// does not return; one that comes later is let be, and the process ends as the command did.
void endRunUnlessStopped();

}  // namespace quorvel
