#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr size_t maxErrorText = 1 << 16;

// Owns both ends of a pipe. They close on exec, so that a child started meanwhile by another
// thread does not keep a write end open and delay the end of the stream.
class Pipe {
public:
    explicit Pipe(const std::string& program) {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) throw FileError("run", program, errno);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        ::close(readEnd());
        closeWriteEnd();
    }

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeWriteEnd() {
        // The end is set to -1 as it is closed, so that the destructor does not close the number
        // again once another file may have taken it.
        if (writeEnd() >= 0) ::close(std::exchange(ends_[1], -1));
    }

private:
    std::array<int, 2> ends_{};
};

/// The program to start. A bare name is looked up in the absolute folders of `$PATH` only, so that a program that
/// lies in the working folder, such as a session's, is never started in place of the system's.
std::string programPath(const std::string& program) {
    // A path with a slash is not checked here; if it cannot be run, the spawn reports the error.
    if (contains(program, "/")) return program;
    if (auto found = findExecutable(program)) return *found;
    throw FileError("run", program, ENOENT);
}

pid_t spawn(const std::vector<std::string>& arguments, const Pipe& output, const Pipe& errors) {
    const std::string program = programPath(arguments.front());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers lead into `arguments`, which must outlive the spawn; `argv[0]` stays the name
    // as given, not the path found for it.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 stay open across exec, unlike the pipe ends that they come from.
    posix_spawn_file_actions_adddup2(&actions, output.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.writeEnd(), STDERR_FILENO);
    // The signals that stop a run may be held for a thread of its own; the child takes them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int error = 0;
    {
        const StopHold hold;  // A stop ends the children that it knows before it removes what they write.
        error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (error == 0) noteChild(child);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw FileError("run", arguments.front(), error);
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    int reaped = 0;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    forgetChild(child);
    if (reaped < 0) return -1;
    // A child ended by SIGKILL (9) gives 137; a failed wait gives -1, which never counts as
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Reads both pipes until the child has closed them, so that it never blocks on a full one.
void drain(const Pipe& output, const Pipe& errors, const std::function<void(ByteView)>& onOutput,
           ProcessResult& result) {
    std::array<pollfd, 2> sources{{{output.readEnd(), POLLIN, 0}, {errors.readEnd(), POLLIN, 0}}};
    Bytes buffer(1 << 16);
    while (sources[0].fd >= 0 || sources[1].fd >= 0) {
        if (::poll(sources.data(), sources.size(), -1) < 0) continue;
        for (pollfd& source : sources) {
            // Any event leads to a read, since a closed pipe may report only a hang-up, without
            // POLLIN.
            if (source.revents == 0) continue;
            const ssize_t count = ::read(source.fd, buffer.data(), buffer.size());
            // poll passes over a negative descriptor, so a finished pipe drops out while the other
            // is still read.
            if (count == 0 || (count < 0 && errno != EINTR)) source.fd = -1;
            if (count <= 0) continue;

            const ByteView data = ByteView(buffer).first(count);
            if (source.fd == errors.readEnd()) {
                result.errors += asText(data);
                // Keeps the tail: 60000 bytes held and 10000 new make 70000, so the first 4464 go
                // and 65536 stay.
                if (result.errors.size() > maxErrorText) result.errors.erase(0, result.errors.size() - maxErrorText);
            } else if (onOutput) {
                // The view is into `buffer`, which the next read overwrites, so the callback must
                // copy what it keeps.
                onOutput(data);
            } else {
                result.output += asText(data);
            }
        }
    }
}

}  // namespace

void holdClosedStandardStreams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != stream) {
            ::dup2(standIn, stream);
            ::close(standIn);
        }
    }
}

// Folders can pass the X_OK check too, hence the test for a regular file.
bool isExecutableFile(const std::string& path) { return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0; }

std::optional<std::string> findExecutable(const std::string& name) {
    const std::string searchPath = environmentVariable("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (const std::string_view folder : split(searchPath, ':')) {
        std::string path = joinPath(folder, name);
        if (isAbsolutePath(folder) && isExecutableFile(path)) return path;
    }
    return std::nullopt;
}

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::function<void(ByteView)>& onOutput) {
    // An empty list throws std::out_of_range here, before anything is opened or started.
    Pipe output(arguments.at(0));
    Pipe errors(arguments.at(0));
    const pid_t child = spawn(arguments, output, errors);
    // The child has its own copies by now; while this process held a write end, the reads would
    // never reach the end of the stream.
    output.closeWriteEnd();
    errors.closeWriteEnd();

    ProcessResult result;
    try {
        drain(output, errors, onOutput, result);
    } catch (...) {
        ::kill(child, SIGKILL);
        // Reaps the killed child, so that no zombie stays and its number is forgotten.
        waitFor(child);
        throw;
    }
    result.status = waitFor(child);
    return result;
}

}  // namespace quorvel
