#include "platform/run_files.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/origin_records.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

/// Recursive, since a file named under a hold notes itself. A stop takes it and never gives it back.
std::recursive_mutex& runMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

struct RunFiles {
    std::set<std::string> temporaries;
    std::map<std::string, std::string> folderOfFile;  ///< Of the temporaries that hold their folder's lock.
    std::set<pid_t> children;
    std::set<RunOutput::Record*> outputs;  ///< Those of the runs that are open.
    bool hasKeptAny = false;               ///< A run has named its last file, such as one that has ended since.
    StopLine stopLine;
};

RunFiles& runFiles() {
    static RunFiles files;
    return files;
}

void endChildren(const std::set<pid_t>& children) {
    for (const pid_t child : children) ::kill(child, SIGKILL);
    // Waits without reaping, so that the thread that started a child still may; then the child writes no more.
    for (const pid_t child : children) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
}

/// What `record` gave a name that no other open run may keep: with runs side by side, whose files are whose cannot be
/// told, and a file that one of them may still keep stays.
std::vector<std::string> removableOf(const RunOutput::Record& record, const std::set<RunOutput::Record*>& open) {
    std::set<std::string> othersMayKeep;
    for (const RunOutput::Record* other : open) {
        if (other != &record) othersMayKeep.insert(other->created.begin(), other->created.end());
    }
    std::vector<std::string> paths;
    for (const std::string& path : record.created) {
        if (!othersMayKeep.contains(path)) paths.push_back(path);
    }
    return paths;
}

/// The newest first, so that a folder is empty by the time it is reached; one that is not stays.
void removeCreated(const std::vector<std::string>& paths) {
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        if (::unlink(path->c_str()) != 0) ::rmdir(path->c_str());
    }
}

void undo(const RunOutput::Record& record, const std::set<RunOutput::Record*>& othersMayKeep) {
    removeCreated(removableOf(record, othersMayKeep));
}

/// Whether a path is the record's to keep or undo: in its folder, below it through no hidden folder, or a folder that
/// leads to it.
bool covers(const RunOutput::Record& record, const std::string& path) {
    const std::string absolute = absolutePath(path);
    return std::ranges::any_of(record.folders, [&](const std::string& folder) {
        if (folder.starts_with(absolute + "/") || folder == absolute) return true;
        if (!absolute.starts_with(folder + "/")) return false;
        const std::string_view below = std::string_view(absolute).substr(folder.size() + 1);
        return !below.starts_with('.') && below.find("/.") == std::string_view::npos;
    });
}

// Folder locks. A folder's lock is `flock` on the folder itself, so that nothing is left beside the files. A run holds
// it exclusively while it is open; a process that has temporary files in the folder holds it at least shared. Whoever
// takes it exclusively knows that every temporary file in the folder is one that no live process will name.

struct FolderLock {
    int descriptor = -1;
    int64_t runs = 0;         ///< Open `RunOutput`s of this process in the folder, which hold it exclusively.
    int64_t temporaries = 0;  ///< Temporary files of this process in the folder.
    bool isReady = false;     ///< Taken as the counts call for; until then, other threads wait.
};

std::mutex& lockMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& lockChanged() {
    static std::condition_variable changed;
    return changed;
}

std::map<std::string, FolderLock>& folderLocks() {
    static std::map<std::string, FolderLock> locks;
    return locks;
}

/// False when another process holds the lock, or where the file system has no locks.
bool tryLock(int descriptor, int operation) {
    while (::flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

/// Who this thread tells that its run waits; the log when nobody is.
thread_local RunWaitNotice::Notice* waitNotice = nullptr;

/// Where the file system has no locks, runs go on without them, and no temporary file is taken for an abandoned one.
/// A run that waits says so: `sayWaiting`, this thread's `RunWaitNotice`, or a line that names the folder.
bool lockOrWait(int descriptor, int operation, const std::string& folder, const std::function<void()>& sayWaiting) {
    if (tryLock(descriptor, operation)) return true;
    if (errno != EWOULDBLOCK) return false;
    const bool tellsNotice = !sayWaiting && waitNotice;
    if (sayWaiting) {
        sayWaiting();
    } else if (tellsNotice) {
        (*waitNotice)(folder);
    } else {
        logLine("{}", waitingForRunText(folder));
    }
    bool isLocked = true;
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR) {
            isLocked = false;
            break;
        }
    }
    if (tellsNotice) (*waitNotice)(std::nullopt);
    return isLocked;
}

/// Under the folder's exclusive lock, every temporary file there but this process's own is abandoned. Once for each
/// folder, so that the cost is one listing however many files are written there.
void removeTemporariesOfOthers(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        const std::lock_guard lock(mutex);
        if (!cleaned.insert(folder).second) return;
    }
    std::set<std::string> own;
    {
        const std::lock_guard lock(runMutex());
        own = runFiles().temporaries;
    }
    for (const std::string& name : listDirectory(folder)) {
        const std::string path = joinPath(folder, name);
        struct stat status {};
        if (isTemporaryFileName(name) && !own.contains(path) && ::lstat(path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlink(path.c_str());
        }
    }
}

/// Whether the folder open as `descriptor` is still the one at `path`.
bool isFolderOf(int descriptor, const std::string& path) {
    struct stat open {};
    struct stat there {};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &there) == 0 && open.st_dev == there.st_dev &&
           open.st_ino == there.st_ino;
}

/// Takes a folder's lock for a run (exclusively) or for a temporary file (shared), unless this process holds it so.
void holdFolder(const std::string& folder, bool forRun, const std::function<void()>& sayWaiting = {}) {
    std::unique_lock guard(lockMutex());
    FolderLock& entry = folderLocks()[folder];
    lockChanged().wait(guard, [&] { return entry.isReady || (entry.runs == 0 && entry.temporaries == 0); });
    const bool isNew = entry.runs == 0 && entry.temporaries == 0;
    const bool needsExclusive = forRun && entry.runs == 0;
    ++(forRun ? entry.runs : entry.temporaries);
    if (!isNew && !needsExclusive) return;
    entry.isReady = false;
    guard.unlock();
    if (isNew) entry.descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entry.descriptor >= 0) {
        if (forRun) {
            // A run that this one waited for may have removed the folder it made, and another run made it again.
            bool isLocked = lockOrWait(entry.descriptor, LOCK_EX, folder, sayWaiting);
            while (isLocked && isNew && !isFolderOf(entry.descriptor, folder)) {
                const int again = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (again < 0) break;
                ::close(std::exchange(entry.descriptor, again));
                isLocked = lockOrWait(entry.descriptor, LOCK_EX, folder, sayWaiting);
            }
            if (isLocked) removeTemporariesOfOthers(folder);
        } else if (tryLock(entry.descriptor, LOCK_EX)) {
            removeTemporariesOfOthers(folder);
            ::flock(entry.descriptor, LOCK_SH);
        } else {
            lockOrWait(entry.descriptor, LOCK_SH, folder, sayWaiting);
        }
    }
    guard.lock();
    entry.isReady = true;
    lockChanged().notify_all();
}

/// Gives up a hold; the lock itself once nothing of this process holds the folder. A run's exclusive lock is kept
/// while temporary files remain, since giving it up for a shared one would leave them unheld for a moment.
void releaseFolder(const std::string& folder, bool forRun) {
    const std::lock_guard guard(lockMutex());
    const auto found = folderLocks().find(folder);
    if (found == folderLocks().end()) return;
    FolderLock& entry = found->second;
    --(forRun ? entry.runs : entry.temporaries);
    if (entry.runs > 0 || entry.temporaries > 0) return;
    // The entry stays, since a thread that waited for it may still look at it.
    if (entry.descriptor >= 0) ::close(std::exchange(entry.descriptor, -1));
    entry.isReady = false;
    lockChanged().notify_all();
}

/// The folder whose lock a run takes: its own, or where that cannot be made, the nearest one above it.
std::string existingFolder(std::string folder) {
    while (!isDirectory(folder) && parentPath(folder) != folder && !parentPath(folder).empty()) {
        folder = parentPath(folder);
    }
    return folder;
}

/// Gives a file its name where none stands, never replacing one that appeared meanwhile.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Where the file system cannot say so in one step, a link can; and where it has no links, the name is checked.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string_view signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "SIGHUP";
    }
}

[[noreturn]] void stop(int signal) {
    runMutex().lock();  // Never unlocked: whatever would note a new file waits until the process ends.
    RunFiles& files = runFiles();
    endChildren(files.children);
    for (const std::string& path : files.temporaries) removeAll(path);
    // Past the end of a run that kept its files, nothing more is written.
    bool isComplete = !files.outputs.empty() || files.hasKeptAny;
    std::set<RunOutput::Record*> kept;
    for (RunOutput::Record* record : files.outputs) {
        if (record->isKept) kept.insert(record);
        isComplete = isComplete && record->isKept;
    }
    for (RunOutput::Record* record : files.outputs) {
        if (!record->isKept) undo(*record, kept);
    }
    if (files.stopLine) {
        if (const auto line = files.stopLine(signalName(signal))) logLastLine(*line);
        ::_exit(128 + signal);
    }
    logLastLine(isComplete ? fmt::format("Stopped by {} after its files were written.", signalName(signal))
                           : fmt::format("Stopped by {}: nothing was changed.", signalName(signal)));
    ::_exit(128 + signal);
}

/// The write end of the pipe through which a stop signal reaches the thread that handles it.
std::atomic<int> stopPipe{-1};

/// Set by the handler itself, before the thread that handles the stop has run: a command that ends meanwhile leaves
/// the end of the process to the stop.
std::atomic<bool> stopSignalled{false};

void passOnStop(int signal) {
    stopSignalled = true;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(stopPipe.load(), &byte, 1);
}

/// How a stop and the end of the command meet: whichever comes first decides how the process ends.
struct Ending {
    std::mutex mutex;
    std::condition_variable lineSet;
    bool awaitsLine = false;  ///< The command is to set its own stop line, which a stop waits for.
    bool isStopping = false;
    bool hasEnded = false;  ///< The command ended, and was not stopped.
};

Ending& ending() {
    static Ending shared;
    return shared;
}

/// Whether a stop that has come is to end the process: not once the command has ended.
bool takesStop() {
    Ending& end = ending();
    std::unique_lock lock(end.mutex);
    end.lineSet.wait(lock, [&] { return !end.awaitsLine; });
    if (end.hasEnded) return false;
    end.isStopping = true;
    return true;
}

void endAwaitingStopLine() {
    {
        const std::lock_guard lock(ending().mutex);
        ending().awaitsLine = false;
    }
    ending().lineSet.notify_all();
}

}  // namespace

void noteTemporary(const std::string& path) {
    const std::lock_guard lock(runMutex());
    runFiles().temporaries.insert(path);
}

void noteTemporaryFile(const std::string& path) {
    const std::string folder = parentPath(absolutePath(path));
    holdFolder(folder, false);
    const std::lock_guard lock(runMutex());
    runFiles().temporaries.insert(path);
    if (!runFiles().folderOfFile.emplace(path, folder).second) releaseFolder(folder, false);
}

void forgetTemporary(const std::string& path) {
    dropHeldOrigin(path);
    std::optional<std::string> folder;
    {
        const std::lock_guard lock(runMutex());
        runFiles().temporaries.erase(path);
        const auto held = runFiles().folderOfFile.find(path);
        if (held != runFiles().folderOfFile.end()) {
            folder = held->second;
            runFiles().folderOfFile.erase(held);
        }
    }
    if (folder) releaseFolder(*folder, false);
}

void removeAbandonedTemporaryFiles(const std::string& folder) {
    const std::string absolute = absolutePath(folder);
    {
        const std::lock_guard guard(lockMutex());
        const auto found = folderLocks().find(absolute);
        if (found != folderLocks().end() && (found->second.runs > 0 || found->second.temporaries > 0)) {
            // Held by a run of this process, it was cleared when it was taken; held shared, others may be writing.
            return;
        }
    }
    const int descriptor = ::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    if (tryLock(descriptor, LOCK_EX)) removeTemporariesOfOthers(absolute);
    ::close(descriptor);
}

void noteChild(pid_t child) {
    const std::lock_guard lock(runMutex());
    runFiles().children.insert(child);
}

void forgetChild(pid_t child) {
    const std::lock_guard lock(runMutex());
    runFiles().children.erase(child);
}

void noteCreated(const std::string& path) {
    const std::lock_guard lock(runMutex());
    for (RunOutput::Record* record : runFiles().outputs) {
        if (covers(*record, path)) record->created.push_back(path);
    }
}

int renameForRun(const std::string& from, const std::string& to) {
    // Under the lock, so that a stop finds the file either in place or as a temporary one, never both gone.
    const std::lock_guard lock(runMutex());
    bool mayReplace = true;
    for (const RunOutput::Record* record : runFiles().outputs) {
        if (record->isKept || !covers(*record, to)) continue;
        const std::string absolute = absolutePath(to);
        const bool isMade = std::ranges::find(record->created, absolute) != record->created.end() ||
                            std::ranges::find(record->created, to) != record->created.end();
        // The run's last file, its session, may replace an older one, but never a file that the run wrote for it.
        if (record->isNamingLast) {
            if (isMade) return EEXIST;
            continue;
        }
        mayReplace = isMade;
        break;
    }
    struct stat earlier {};
    const bool replaces = ::lstat(to.c_str(), &earlier) == 0;
    if (mayReplace) {
        if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    } else if (const int error = renameWithoutReplacing(from, to)) {
        return error;
    }
    if (!replaces) noteCreated(to);
    nameHeldOrigin(from, to);
    return 0;
}

void setStopLine(StopLine line) {
    {
        const std::lock_guard lock(runMutex());
        runFiles().stopLine = std::move(line);
    }
    endAwaitingStopLine();
}

void awaitStopLine() {
    const std::lock_guard lock(ending().mutex);
    ending().awaitsLine = true;
}

void endRunUnlessStopped() {
    endAwaitingStopLine();
    {
        const std::lock_guard lock(ending().mutex);
        if (!ending().isStopping && !stopSignalled) {
            ending().hasEnded = true;
            return;
        }
    }
    // The stop ends the process, with its line.
    for (;;) ::pause();
}

StopHold::StopHold() { runMutex().lock(); }

StopHold::~StopHold() { runMutex().unlock(); }

RunOutput::RunOutput(const std::string& folder) : RunOutput(std::vector<std::string>{folder}) {}

RunOutput::RunOutput(const std::vector<std::string>& folders) : record_(std::make_unique<Record>()) {
    for (const std::string& folder : folders) record_->folders.push_back(absolutePath(folder));
    {
        const std::lock_guard lock(runMutex());
        runFiles().outputs.insert(record_.get());
    }
    // Made first, as the run's own, so that every run into them takes the same locks; where one cannot be made, the
    // run's writes say why.
    for (const std::string& folder : record_->folders) {
        try {
            createDirectories(folder);
        } catch (const FileError&) {
        }
        lockedFolders_.push_back(existingFolder(folder));
    }
    // In the order of their paths, which every run shares, so that two runs whose folders cross never wait for each
    // other at once.
    std::ranges::sort(lockedFolders_);
    lockedFolders_.erase(std::unique(lockedFolders_.begin(), lockedFolders_.end()), lockedFolders_.end());
    for (const std::string& folder : lockedFolders_) holdFolder(folder, true);
}

RunOutput::~RunOutput() {
    {
        const std::lock_guard lock(runMutex());
        std::set<RunOutput::Record*>& open = runFiles().outputs;
        open.erase(record_.get());
        if (!record_->isKept) undo(*record_, open);
    }
    for (auto folder = lockedFolders_.rbegin(); folder != lockedFolders_.rend(); ++folder) releaseFolder(*folder, true);
}

FolderTurn::FolderTurn(const std::string& folder, const std::function<void()>& sayWaiting)
    : folder_(absolutePath(folder)) {
    holdFolder(folder_, true, sayWaiting);
}

FolderTurn::~FolderTurn() { releaseFolder(folder_, true); }

void RunOutput::namesLast(bool isNaming) {
    const std::lock_guard lock(runMutex());
    record_->isNamingLast = isNaming;
}

void RunOutput::keep() {
    const std::lock_guard lock(runMutex());
    record_->isKept = true;
    runFiles().hasKeptAny = true;
}

// A handler that writes to a pipe, rather than signals blocked for a thread that waits on them: a blocked mask would be
// inherited by every program that this one starts, such as the file manager that the window opens.
void removeRunFilesOnStop() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    stopPipe = ends[1];
    std::thread([reading = ends[0]] {
        for (unsigned char signal = 0;;) {
            if (::read(reading, &signal, 1) == 1 && takesStop()) stop(signal);
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = passOnStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

std::string waitingForRunText(std::string_view folder) {
    return fmt::format("Waiting for another run that writes into '{}' to end...", folder);
}

RunWaitNotice::RunWaitNotice(Notice notice) : notice_(std::move(notice)), outer_(std::exchange(waitNotice, &notice_)) {}

RunWaitNotice::~RunWaitNotice() { waitNotice = outer_; }

}  // namespace quorvel
