/*
 * Answers where the program's folders are, from the environment first and from the system or a
 * fixed path after that. Each question is asked afresh on every call, so a change to a variable
 * shows in the next answer.
 */
#include "platform/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/paths.hpp"

namespace quorvel {
namespace {

// A relative value counts as unset: with HOME=work, `homeDirectory` goes on to the password
// database.
std::optional<std::string> folderVariable(const char* name) {
    auto value = environmentVariable(name);
    return value && isAbsolutePath(*value) ? value : std::nullopt;
}

}  // namespace

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return value;
}

std::string currentDirectory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? "/" : path.string();
}

std::string homeDirectory() {
    if (auto home = folderVariable("HOME")) return *home;
    const passwd* user = ::getpwuid(::getuid());
    return user ? user->pw_dir : "/";
}

std::string executableDirectory() {
    // When the link cannot be read, the result is an empty string.
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

std::string configDirectory() {
    if (auto folder = folderVariable("XDG_CONFIG_HOME")) return *folder;
    return joinPath(homeDirectory(), ".config");
}

std::string temporaryDirectory() { return folderVariable("TMPDIR").value_or("/tmp"); }

}  // namespace quorvel
