#include "platform/run_files.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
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

/// Puts back what a run replaced, the latest first, then removes what it made.
void undo(const RunOutput::Record& record, const std::set<RunOutput::Record*>& othersMayKeep) {
    for (auto aside = record.keptAside.rbegin(); aside != record.keptAside.rend(); ++aside) {
        ::rename(aside->second.c_str(), aside->first.c_str());
    }
    removeCreated(removableOf(record, othersMayKeep));
}

/// Whether a path is the record's to keep or undo: in its folder, below it through no hidden folder, or a folder that
/// leads to it.
bool covers(const RunOutput::Record& record, const std::string& path) {
    const std::string absolute = absolutePath(path);
    if (record.folder.starts_with(absolute + "/") || record.folder == absolute) return true;
    if (!absolute.starts_with(record.folder + "/")) return false;
    const std::string_view below = std::string_view(absolute).substr(record.folder.size() + 1);
    return !below.starts_with('.') && below.find("/.") == std::string_view::npos;
}

/// Named as a temporary file, so that what a killed run left aside is removed by a later one, as its other files are;
/// but not one that a stop removes, since it is put back.
std::string asideName(const std::string& path) {
    std::string aside = newTemporaryPath(parentPath(path));
    forgetTemporary(aside);
    return aside;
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

void passOnStop(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(stopPipe.load(), &byte, 1);
}

}  // namespace

void noteTemporary(const std::string& path) {
    const std::lock_guard lock(runMutex());
    runFiles().temporaries.insert(path);
}

void forgetTemporary(const std::string& path) {
    const std::lock_guard lock(runMutex());
    runFiles().temporaries.erase(path);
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
    // Under the lock, so that a stop finds the file either in place or aside, never both gone.
    const std::lock_guard lock(runMutex());
    struct stat earlier {};
    const bool replaces = ::lstat(to.c_str(), &earlier) == 0;
    std::optional<std::string> aside;
    if (replaces && S_ISREG(earlier.st_mode)) {
        for (RunOutput::Record* record : runFiles().outputs) {
            if (record->isKept || !covers(*record, to)) continue;
            if (!aside) aside = asideName(to);
            if (::link(to.c_str(), aside->c_str()) != 0) break;  // Where there are no links, the run goes on.
            record->keptAside.emplace_back(to, *aside);
            break;
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        if (aside) {
            ::unlink(aside->c_str());
            for (RunOutput::Record* record : runFiles().outputs) {
                std::erase_if(record->keptAside, [&](const auto& entry) { return entry.second == *aside; });
            }
        }
        return error;
    }
    if (!replaces) noteCreated(to);
    return 0;
}

void setStopLine(StopLine line) {
    const std::lock_guard lock(runMutex());
    runFiles().stopLine = std::move(line);
}

StopHold::StopHold() { runMutex().lock(); }

StopHold::~StopHold() { runMutex().unlock(); }

RunOutput::RunOutput(const std::string& folder) : record_(std::make_unique<Record>()) {
    record_->folder = absolutePath(folder);
    const std::lock_guard lock(runMutex());
    runFiles().outputs.insert(record_.get());
}

RunOutput::~RunOutput() {
    const std::lock_guard lock(runMutex());
    std::set<RunOutput::Record*>& open = runFiles().outputs;
    open.erase(record_.get());
    if (!record_->isKept) {
        undo(*record_, open);
        return;
    }
    for (const auto& [path, aside] : record_->keptAside) ::unlink(aside.c_str());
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
        unsigned char signal = 0;
        while (::read(reading, &signal, 1) != 1) {
        }
        stop(signal);
    }).detach();
    struct sigaction action {};
    action.sa_handler = passOnStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace quorvel
