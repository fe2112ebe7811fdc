/*
 * Starts a child with pipes in place of its three standard streams and lets a test write to it,
 * read from it with a time limit and send it signals. What is read ahead of need stays in
 * buffered_ and errorsRead_, and finish puts it before whatever the pipes still hold. finish also
 * closes the pipes and reaps the child, so it comes last; the destructor kills a child not yet
 * finished and then calls it.
 */
#include "piped_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace quorvel::test {
namespace {

// Reads until every holder of the write end has closed it, so it blocks while the child keeps its
// stream open.
std::string drain(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, count);
    return text;
}

}  // namespace

PipedProcess::PipedProcess(const std::vector<std::string>& arguments) {
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps these ends out of other children: one that inherited the write end of this
    // input would hold it open after finish closes ours. The copies that dup2 makes lack the flag
    // and survive execve.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
        throw std::runtime_error("no pipes");
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The daemon ends with gRPC's threads still about, and the leak checker's stop-the-world pass can itself crash on
    // them under load; the daemon's leaks are not what these tests look for.
    std::vector<std::string> environment;
    std::string sanitizerOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view text(*variable);
        if (text.starts_with("ASAN_OPTIONS=")) {
            sanitizerOptions = std::string(text) + ":detect_leaks=0";
        } else {
            environment.emplace_back(text);
        }
    }
    environment.push_back(sanitizerOptions);
    std::vector<char*> envp;
    // Taken once the vector is complete, since a push_back may move the strings and leave these
    // pointers dangling.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    // Between fork and execve the child allocates nothing, as another thread may have held the
    // heap's lock at the fork. 127 is the status when execve fails.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    // With SIGPIPE ignored, a write to a child that has ended returns an error, and writeLine
    // throws instead of the signal ending the test.
    std::signal(SIGPIPE, SIG_IGN);
}

PipedProcess::~PipedProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        finish();
    }
}

void PipedProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("the child does not read");
    }
}

bool PipedProcess::fill(std::chrono::milliseconds patience) {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(patience.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count <= 0) return false;
    buffered_.append(buffer, count);
    return true;
}

// The deadline is fixed at the start, so output that trickles in without a line feed does not
// prolong the wait; it stays in buffered_ for the next call.
std::optional<std::string> PipedProcess::readLine(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (buffered_.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !fill(left)) return std::nullopt;
    }
    const size_t end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
}

bool PipedProcess::hasOutputWithin(std::chrono::milliseconds patience) {
    return buffered_.find('\n') != std::string::npos || fill(patience);
}

bool PipedProcess::waitForErrors(const std::string& text, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (errorsRead_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{errors_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t count = ::read(errors_, buffer, sizeof buffer);
        if (count <= 0) return false;
        errorsRead_.append(buffer, count);
    }
    return true;
}

PipedProcess::Ending PipedProcess::finish() {
    Ending ending;
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    // The pipes are emptied before waitpid, since a child blocked on a full pipe would never end.
    ending.output = buffered_ + drain(output_);
    ending.errors = errorsRead_ + drain(errors_);
    ::close(output_);
    ::close(errors_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Keeps the destructor from killing a process that was later given the same number.
    pid_ = -1;
    // A child ended by SIGTERM, signal 15, gives 128 + 15 = 143, as in a shell.
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ending;
}

void PipedProcess::signal(int number) const { ::kill(pid_, number); }

bool PipedProcess::waitUntilItCatches(int number, std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    do {
        // The line "SigCgt:" gives the caught signals as a mask in hexadecimal, signal n at bit n - 1.
        std::ifstream file(status);
        for (std::string line; std::getline(file, line);) {
            // For SIGTERM, 15, the mask is shifted by 14, so 4000 in hexadecimal gives 1.
            if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace quorvel::test
