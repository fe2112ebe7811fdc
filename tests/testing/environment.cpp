/*
 * Locates the corpus, the checkout and the built executable for the tests, launches that
 * executable, and overrides environment variables for a scope. The checkout and the executable are
 * fixed at compile time by macros, while QUORVEL_CORPUS is read anew on each call. A
 * ScopedVariable changes the environment of the whole process, so a child that startQuorvel forks
 * during its life inherits the value.
 */
#include "testing/environment.hpp"

#include <unistd.h>

#include <cstdlib>

#include "platform/environment.hpp"
#include "support/paths.hpp"

namespace quorvel::test {
namespace {

void assign(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

std::string corpusPath(std::string_view relativePath) {
    const std::string root = environmentVariable("QUORVEL_CORPUS").value_or(sourcePath("../shared/corpus"));
    return absolutePath(joinPath(root, relativePath));
}

std::vector<std::string> corpusFiles(std::string_view folder, std::string_view extension) {
    auto paths = listFilesRecursively(corpusPath(folder));
    // Only the path's extension is lowercased, so an `extension` with a capital letter matches
    // nothing.
    std::erase_if(paths, [&](const std::string& path) { return lowercaseExtension(path) != extension; });
    return paths;
}

std::string sourcePath(std::string_view relativePath) { return joinPath(QUORVEL_SOURCE_DIR, relativePath); }

std::string executablePath() { return QUORVEL_EXECUTABLE; }

ProcessResult runQuorvel(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), executablePath());
    return runProcess(arguments);
}

pid_t startQuorvel(const std::vector<std::string>& arguments, int output,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
    const std::string executable = executablePath();
    // These pointers borrow the strings of `arguments`; execv takes them as non-const but does not
    // write to them.
    std::vector<char*> argv{const_cast<char*>("quorvel")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // If execv fails, _exit reports 127 without running the test program's exit handlers or
    // flushing its copied buffers.
    if (child == 0) {
        ::setpgid(0, 0);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execv(executable.c_str(), argv.data());
        ::_exit(127);
    }
    return child;
}

// Only the pointer `name` is kept, so its characters have to outlive the object.
ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), outer_(environmentVariable(name)) {
    assign(name_, value);
}

// An empty `outer_` means the variable was not set before, and unsets it again.
ScopedVariable::~ScopedVariable() { assign(name_, outer_); }

}  // namespace quorvel::test
