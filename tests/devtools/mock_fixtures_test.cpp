/*
 * Builds the mock fixtures from two JSON files at fixed paths in /tmp and checks the tracks, the
 * routing and the error messages that come out. A guard decides when it is constructed whether
 * those paths are unused, and the single test skips if they are not. Three checks then share the
 * paths in a set order: a run with no files, one with a valid structure, and one with absent or
 * malformed files. The first and the last need the paths empty when they start, so the test
 * removes both files after the second.
 */
#include <gmock/gmock.h>

#include "devtools/fixtures.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"

// The structure files have fixed names in the temporary folder, so one test reads them all, one case after another,
// and leaves alone any that are there already.

namespace quorvel::devtools {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

constexpr const char* structureFile = "/tmp/tarn17_structure.json";
constexpr const char* childrenFile = "/tmp/tarn17_children.json";

/// Owns the two files for as long as it lives.
class StructureFiles {
public:
    // The answer is taken once, before the test writes anything. Asking again later would find the
    // test's own files and take them for someone else's.
    StructureFiles() : free_(!fileExists(structureFile) && !fileExists(childrenFile)) {}
    ~StructureFiles() {
        // With free_ false the files belong to someone else, so the destructor must not delete
        // them.
        if (!free_) return;
        removeAll(structureFile);
        removeAll(childrenFile);
    }
    bool free() const { return free_; }

    void write(const char* path, std::string_view text) const { writeFileAtomically(path, text); }

private:
    bool free_;
};

// Ten rows give nine tracks, as the last one is dropped for its numeric type. "Dia 2" sits in
// "Group", a plain folder, so its route has to come from "Dialog" one level further up.
constexpr std::string_view structure = R"([
  {"name": "Premix", "type": "routing_folder", "format": "5.1", "nchan": 6},
  {"name": "Dialog", "type": "routing_folder", "format": "stereo", "nchan": 2, "parent": "Premix"},
  {"name": "Dia 1", "type": "audio", "format": "mono", "nchan": 1, "parent": "Dialog"},
  {"name": "Group", "type": "folder", "format": "stereo", "nchan": 2, "parent": "Dialog"},
  {"name": "Dia 2", "type": "audio", "format": "stereo", "nchan": 2, "parent": "Group"},
  {"name": "Loose", "type": "audio", "format": "stereo", "parent": "Dialog"},
  {"name": "Under loose", "type": "audio", "format": "mono", "nchan": 1, "parent": "Loose"},
  {"name": "FX", "type": "aux", "format": "4.0", "nchan": 4},
  {"name": "Halvik_60sec", "type": "audio", "format": "mono", "nchan": 1},
  {"name": "Broken", "type": 3, "format": "mono", "nchan": 1}
])";

void missingFilesAreReportedOnStandardError() {
    const TemporaryDirectory folder;
    // Runs the command as a process of its own, which shows its exit status and keeps its two
    // output streams apart.
    const ProcessResult result = test::runQuorvel({"--gen-test", "tarn17-mock-stage9", folder / "x.ptx"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_THAT(result.errors, StartsWith("ERROR: cannot read /tmp/tarn17_structure.json or "));
    EXPECT_FALSE(fileExists(folder / "x.ptx"));
}

void eachTrackIsRoutedToTheFolderAboveIt(const StructureFiles& files) {
    files.write(structureFile, structure);
    files.write(childrenFile, R"({"Premix": ["Dialog"], "Dialog": ["Dia 1", "Group", "Loose"], "Group": ["x"]})");

    const PTXSessionSpec plain = makeMockStructureFixture();
    EXPECT_EQ(plain.tracks.size(), 9u);
    for (const PTXTrackSpec& track : plain.tracks) EXPECT_EQ(track.commonExtras->output, "Mix 5.1") << track.name;

    const PTXSessionSpec stage2 = makeMockStageFixture("/s/x.ptx", 0);
    // The two routing folders become buses in track order, and the plain folder "Group" does not.
    EXPECT_THAT(mapped(stage2.buses, [](const PTXBusSpec& bus) { return bus.name + " " + bus.format; }),
                ElementsAre("Premix 5.1", "Dialog stereo"));
    const auto outputs = [](const PTXSessionSpec& spec) {
        return mapped(spec.tracks, [](const PTXTrackSpec& track) { return track.commonExtras->output.value_or("-"); });
    };
    // "Loose" has no channel count, so neither it nor what lies below it is routed.
    EXPECT_THAT(outputs(stage2), ElementsAre("-", "Premix", "Dialog", "Dialog", "Dialog", "-", "-", "-", "-"));
    EXPECT_THAT(stage2.tracks[1].commonExtras->children, ElementsAre("Dia 1", "Group", "Loose"));
    EXPECT_TRUE(stage2.tracks[3].commonExtras->children.empty()) << "only routing folders take children";

    const PTXSessionSpec stage9 = makeMockStage9Fixture("/s/x.ptx");
    EXPECT_THAT(mapped(stage9.buses, [](const PTXBusSpec& bus) { return bus.name; }),
                ElementsAre("Premix Bus", "Dialog Bus"));
    // Tracks with no routing folder above them go to "CR" here, where the stage before left their
    // output unset. The video track at the end still has none.
    EXPECT_THAT(outputs(stage9),
                ElementsAre("CR", "Premix Bus", "Dialog Bus", "Dialog Bus", "Dialog Bus", "CR", "CR", "CR", "-"));
    EXPECT_EQ(stage9.tracks[0].commonExtras->input, "Premix Bus");
    EXPECT_EQ(stage9.tracks[8].type, ZelTrackKind::video);
    EXPECT_EQ(stage9.poolFiles.at(0).name, "stage4_pool");
    EXPECT_EQ(stage9.tracks[2].clips.at(0).name, "Dia 1_clip");
    EXPECT_TRUE(stage9.tracks[7].clips.empty()) << "aux tracks get no clip";
    EXPECT_TRUE(stage9.tracks[4].pan && !stage9.tracks[2].pan) << "pan lanes on stereo tracks only";
    EXPECT_TRUE(stage9.tracks[7].mute && stage9.tracks[7].volume);
}

void missingOrMalformedFilesEndTheCommand(const StructureFiles& files) {
    // Turns the outcome into text, so that success and failure are compared alike. Only
    // FixtureInputError is caught; another exception would escape and fail the test.
    const auto failure = [] {
        try {
            makeMockStageFixture("/s/x.ptx", 0);
        } catch (const FixtureInputError& error) {
            return std::string(error.what());
        }
        return std::string("built");
    };
    // The caller has removed both files, so after this write the second is still absent, and one
    // absent file is enough for the message.
    files.write(structureFile, structure);
    EXPECT_EQ(failure(),
              "ERROR: cannot read /tmp/tarn17_structure.json or /tmp/tarn17_children.json. The first is a JSON array "
              "with an object for each track, in track order: its \"name\", \"type\" and \"format\", and for the later "
              "stages its \"nchan\" and the \"parent\" that holds it. The second is a JSON object that gives the names "
              "of the members of each routing folder, by the folder's name.");
    // In turn: an object in place of the array, numbers in place of track objects, JSON that is
    // cut off, and a number among a folder's members. A track object with one field of the wrong
    // type, like "Broken" above, is dropped without an error.
    for (const auto& [structureText, childrenText] :
         {std::pair{"{}", "{}"}, std::pair{"[1, 2]", "{}"}, std::pair{"[", "{}"}, std::pair{"[]", R"({"a": [1]})"}}) {
        files.write(structureFile, structureText);
        files.write(childrenFile, childrenText);
        EXPECT_EQ(failure(), "ERROR: failed to parse JSON") << structureText << childrenText;
    }
    // Empty containers are valid input and build without an error.
    files.write(structureFile, "[]");
    files.write(childrenFile, "{}");
    EXPECT_EQ(failure(), "built");
}

TEST(MockFixtures, ReadTheirStructureFiles) {
    const StructureFiles files;
    if (!files.free()) GTEST_SKIP() << "structure files of someone else's are in place";
    {
        SCOPED_TRACE("no files");
        missingFilesAreReportedOnStandardError();
    }
    {
        SCOPED_TRACE("routing");
        eachTrackIsRoutedToTheFolderAboveIt(files);
    }
    removeAll(structureFile);
    removeAll(childrenFile);
    {
        SCOPED_TRACE("missing or malformed");
        missingOrMalformedFilesEndTheCommand(files);
    }
}

}  // namespace
}  // namespace quorvel::devtools
