// A session that Pro Tools saved, converted with stand-ins for its media.

#include "convert/to_reaper.hpp"
#include "convert/session_files.hpp"
#include "model/flat_session.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/read/import.hpp"
#include "rpp/read/media_path.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/stand_ins.hpp"

namespace quorvel {
namespace {

TEST(PTXToReaper, TheFilmSessionKeepsItsFoldersSendsFadesAndMarkersAndEveryItemHasItsFile) {
    SKIP_WITHOUT_CORPUS();
    const std::string original = test::corpusPath("ptx/v2021.3-film.ptx");
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "film.ptx", readFile(original));
    test::writeShortStandIns(ptx::read::importPTXSession(original), folder.path());

    RPPJob job{.input = folder / "film.ptx", .output = folder / "film.rpp"};
    job.options = commandLineOptions(Settings());
    {
        const LogCapture quiet;
        convertPTXToRPP(job);
    }
    const rpp::RPPProject project = readProject(job.output);

    EXPECT_EQ(project.tracks.size(), 54);
    EXPECT_EQ(project.markers.size(), 5);
    size_t folders = 0;
    size_t receives = 0;
    size_t fades = 0;
    size_t items = 0;
    for (const rpp::RPPTrack& track : project.tracks) {
        folders += track.folderState == rpp::folderStates::opens;
        receives += track.receives.size();
        for (const rpp::RPPItem& item : track.items) {
            ++items;
            fades += (item.fadeIn.length > 0) + (item.fadeOut.length > 0);
            EXPECT_TRUE(fileExists(rpp::resolveMediaPath(item.file, folderOf(job.output)))) << item.file;
        }
    }
    EXPECT_GT(folders, 0);
    EXPECT_GT(receives, 0);
    EXPECT_GT(fades, 0);
    EXPECT_GT(items, 0);
}

TEST(PTXToReaper, WhatTheWriterWarnsOfComesBackWithTheResultAndNotInTheLog) {
    const TemporaryDirectory folder;
    const ZelTrack keys{
        .name = "Keys", .typeRaw = ptTrackType::instrument, .formatRaw = "stereo", .fromOrderedTracks = true};
    const LogCapture log;
    const RPPResult result =
        writeRPP(ZelSession{.tracks = {keys}}, {.input = folder / "keys.ptx", .output = folder / "keys.rpp"});
    EXPECT_THAT(result.warnings,
                testing::ElementsAre(testing::StartsWith("'Keys': instrument track without a plug-in")));
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("WARNING")));
    EXPECT_TRUE(isRegularFile(folder / "keys.rpp"));
}

}  // namespace
}  // namespace quorvel
