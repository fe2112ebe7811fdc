#include "testing/environment.hpp"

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
    std::erase_if(paths, [&](const std::string& path) { return lowercaseExtension(path) != extension; });
    return paths;
}

std::string sourcePath(std::string_view relativePath) { return joinPath(QUORVEL_SOURCE_DIR, relativePath); }

std::string executablePath() { return QUORVEL_EXECUTABLE; }

ProcessResult runQuorvel(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), executablePath());
    return runProcess(arguments);
}

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), outer_(environmentVariable(name)) {
    assign(name_, value);
}

ScopedVariable::~ScopedVariable() { assign(name_, outer_); }

}  // namespace quorvel::test
