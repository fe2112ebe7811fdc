#include <gmock/gmock.h>

#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/texts.hpp"

// The window and remote control are modules that the program loads. What a process keeps once, such as the files of
// its run that a stop removes, its temporaries and its caches, lies in the program alone, which the modules call; a
// module with a copy of its own would keep a second record that a stop never sees.

namespace quorvel {
namespace {

/// The definitions in `file` of code or data in the components' namespace, outside `own`, that are the file's alone:
/// not the inline copies and template instances that the loader binds to the program's, nor the constants of headers
/// that each source keeps for itself, which a sanitizer's build lays out as data. A copy of a component brings its
/// functions and the records that start empty.
std::vector<std::string> ownDefinitionsOfTheComponents(const std::string& file, const std::string& own) {
    const ProcessResult listed = runProcess({"nm", "-C", "--defined-only", file});
    std::vector<std::string> found;
    for (const std::string& line : test::linesOf(listed.output)) {
        // "<address> <type> <name>"
        const size_t type = line.find(' ');
        if (type == std::string::npos || type + 3 > line.size()) continue;
        const std::string name = line.substr(type + 3);
        if (std::string_view("TtBb").find(line[type + 1]) == std::string_view::npos) continue;
        if (!name.starts_with("quorvel::") || name.starts_with(own)) continue;
        if (name.find("[clone") != std::string::npos || name.find("{lambda") != std::string::npos) continue;
        found.push_back(name);
    }
    return found;
}

TEST(Modules, TakeWhatAProcessKeepsOnceFromTheProgram) {
    if (!findExecutable("nm")) GTEST_SKIP() << "no nm to list the symbols with";
    const std::string folder = parentPath(test::executablePath());
    for (const std::string module : {"ui", "ptsl"}) {
        SCOPED_TRACE(module);
        const std::string file = joinPath(folder, "quorvel-" + module + ".so");
        if (!isRegularFile(file)) continue;
        EXPECT_THAT(ownDefinitionsOfTheComponents(file, "quorvel::" + module + "::"), testing::IsEmpty());
    }
    const ProcessResult exported = runProcess({"nm", "-C", "-D", "--defined-only", test::executablePath()});
    for (const std::string name : {"quorvel::RunOutput::RunOutput(", "quorvel::noteTemporary(", "quorvel::logText("}) {
        EXPECT_THAT(exported.output, testing::HasSubstr(name));
    }
}

}  // namespace
}  // namespace quorvel
