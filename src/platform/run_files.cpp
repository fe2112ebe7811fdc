#include "platform/run_files.hpp"

#include <fmt/core.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include "platform/files.hpp"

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
    std::vector<std::string> created;
    int openOutputs = 0;
    bool isKept = false;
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

/// The newest first, so that a folder is empty by the time it is reached; one that is not stays.
void removeCreated(const std::vector<std::string>& paths) {
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        if (::unlink(path->c_str()) != 0) ::rmdir(path->c_str());
    }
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
    if (!files.isKept) removeCreated(files.created);
    const std::string line = files.isKept
                                 ? fmt::format("Stopped by {} after its files were written.\n", signalName(signal))
                                 : fmt::format("Stopped by {}: nothing was changed.\n", signalName(signal));
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    ::_exit(128 + signal);
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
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
    if (runFiles().openOutputs > 0) runFiles().created.push_back(path);
}

StopHold::StopHold() { runMutex().lock(); }

StopHold::~StopHold() { runMutex().unlock(); }

RunOutput::RunOutput() {
    const std::lock_guard lock(runMutex());
    RunFiles& files = runFiles();
    isOutermost_ = files.openOutputs++ == 0;
    if (isOutermost_) {
        files.created.clear();
        files.isKept = false;
    }
}

RunOutput::~RunOutput() {
    const std::lock_guard lock(runMutex());
    RunFiles& files = runFiles();
    --files.openOutputs;
    if (!isOutermost_) return;
    if (!files.isKept) removeCreated(files.created);
    files.created.clear();
    files.isKept = false;
}

void RunOutput::keep() {
    const std::lock_guard lock(runMutex());
    runFiles().isKept = true;
}

void removeRunFilesOnStop() {
    const sigset_t signals = stopSignals();
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals] {
        int signal = 0;
        while (::sigwait(&signals, &signal) != 0) {
        }
        stop(signal);
    }).detach();
}

std::vector<std::string> temporariesOfThisRun() {
    const std::lock_guard lock(runMutex());
    return {runFiles().temporaries.begin(), runFiles().temporaries.end()};
}

}  // namespace quorvel
