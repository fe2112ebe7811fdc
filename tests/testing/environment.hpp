#pragma once

#include <sys/types.h>

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"

/// Ends the test as skipped when the files that real programs saved are not there.
#define SKIP_WITHOUT_CORPUS() \
    if (!::quorvel::isDirectory(::quorvel::test::corpusPath(""))) GTEST_SKIP() << "no corpus; set QUORVEL_CORPUS"

namespace quorvel::test {

/// A path below `$QUORVEL_CORPUS`, by default ../shared/corpus beside the checkout.
std::string corpusPath(std::string_view relativePath);

/// The paths of the corpus files in `folder` with that extension, sorted.
std::vector<std::string> corpusFiles(std::string_view folder, std::string_view extension);

/// A path below the root of the checkout.
std::string sourcePath(std::string_view relativePath);

/// The built executable, and one run of it.
std::string executablePath();
ProcessResult runQuorvel(std::vector<std::string> arguments);

/// Starts the executable in a process group of its own, with its output, standard error too, in `output` and the
/// variables of `environment` set; its process id, for the signals of a test and `waitpid`.
pid_t startQuorvel(const std::vector<std::string>& arguments, int output,
                   const std::vector<std::pair<std::string, std::string>>& environment = {});

/// Sets an environment variable, or unsets it, for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    const char* name_;
    std::optional<std::string> outer_;
};

}  // namespace quorvel::test
