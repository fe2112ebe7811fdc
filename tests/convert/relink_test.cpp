#include <gmock/gmock.h>

#include "convert/to_pro_tools.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/text.hpp"

// A relink names files by their names alone, and field recorders give the takes of each card and day the same names:
// a relink meant for the one that is missing must not move a file of that name that is there.

namespace quorvel {
namespace {

using ::testing::ElementsAreArray;

TEST(Relink, MovesOnlyTheMissingOfSeveralFilesOfOneName) {
    const TemporaryDirectory folder;
    createDirectories(folder / "day1");
    createDirectories(folder / "day2");
    writeFileAtomically(folder / "day1/T001.WAV", "");
    writeFileAtomically(folder / "day2/T002.WAV", "");
    const std::string moved = folder / "found/T001.WAV";
    const std::string day1 = folder / "day1/T001.WAV";
    const std::string day2 = folder / "day2/T001.WAV";
    const struct {
        std::vector<std::string> files;  ///< As the project names them, relative ones from its folder.
        std::vector<std::string> relinked;
    } cases[] = {
        // Of two files of one name, the one that is there plays as it is, wherever the project names it from.
        {{day1, day2}, {day1, moved}},
        {{"day1/T001.WAV", "day2/T001.WAV", "day2/T002.WAV"}, {"day1/T001.WAV", moved, "day2/T002.WAV"}},
        // One file is pointed at the new path, there or not, as are several that are all there or all missing.
        {{day1}, {moved}},
        {{day2, day2}, {moved, moved}},
        {{day1, "day1/T001.WAV"}, {moved, moved}},
        {{folder / "day3/T001.WAV", day2}, {moved, moved}},
    };
    for (const auto& [files, relinked] : cases) {
        rpp::read::RPPProject project;
        for (const std::string& file : files) {
            rpp::read::RPPItem& item = project.tracks.emplace_back().items.emplace_back();
            item.file = file;
        }
        relinkTakes(project, {{"T001.WAV", moved}}, folder.path());
        std::vector<std::string> found;
        for (const rpp::read::RPPTrack& track : project.tracks) found.push_back(track.items.front().file);
        EXPECT_THAT(found, ElementsAreArray(relinked)) << joined(files, ", ");
    }
}

}  // namespace
}  // namespace quorvel
