#include <map>
#include <regex>

#include "platform/files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

// The folders of the session writer stand on the floors that the architecture guide gives them: each includes the
// headers of lower floors only.

namespace quorvel::ptx::write {
namespace {

/// The floor of each folder, from the guide's table of the session writer.
std::map<std::string, int> floorsInTheGuide() {
    const std::string guide = readTextFile(test::sourcePath("ARCHITECTURE.md"));
    const size_t section = guide.find("## The session writer");
    const std::string table = guide.substr(section, guide.find("\n## ", section + 1) - section);
    const std::regex row(R"(^\| `([a-z]+)/` \| ([0-9]+) \|)");
    std::map<std::string, int> floors;
    for (const auto& line : splitLines(table)) {
        std::smatch match;
        const std::string text(line);
        if (std::regex_search(text, match, row)) floors[match[1]] = std::stoi(match[2]);
    }
    return floors;
}

TEST(Floors, EachFolderOfTheWriterIncludesOnlyThoseBelowIt) {
    const std::map<std::string, int> floors = floorsInTheGuide();
    const std::string root = test::sourcePath("src/ptx/write");
    // A header at the top of the writer, beside the builder, counts as the top floor.
    const std::regex include(R"re(^#include "(ptx/write/(?:([a-z_]+)/)?[^"/]+)")re");
    std::vector<std::string> arrows;
    int folders = 0;
    for (const std::string& folder : listDirectory(root)) {
        if (!isDirectory(joinPath(root, folder))) continue;
        ++folders;
        ASSERT_TRUE(floors.contains(folder)) << folder << "/ has no floor in ARCHITECTURE.md";
        for (const std::string& path : listFilesRecursively(joinPath(root, folder))) {
            const std::string source = readTextFile(path);
            for (const auto& line : splitLines(source)) {
                std::smatch match;
                const std::string text(line);
                if (!std::regex_search(text, match, include) || match[2] == folder) continue;
                const auto used = floors.find(match[2]);
                if (used == floors.end() || used->second >= floors.at(folder))
                    arrows.push_back(lastPathComponent(path) + " in " + folder + "/ includes " + match[1].str());
            }
        }
    }
    EXPECT_EQ(std::ssize(floors), folders) << "the guide lists a folder that is not there";
    EXPECT_THAT(arrows, ::testing::IsEmpty());
}

}  // namespace
}  // namespace quorvel::ptx::write
