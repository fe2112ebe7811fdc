/*
 * Runs the program as a separate process with --gen-test and checks its exit status, the lines it
 * prints and the files it leaves. An unknown name must list the fixtures, a good one must write a
 * session and report its size, and a path that cannot be written must end in an error. The list of
 * names is compared with the fixture table linked into the test.
 */
#include <gmock/gmock.h>

#include "devtools/fixture_table.hpp"
#include "platform/files.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/texts.hpp"

namespace quorvel::devtools {
namespace {

using test::nonEmptyLinesOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

/// The number in a line such as "  PTX data: 123 bytes (build: 0.01s)".
std::string byteCount(const std::string& line, std::string_view before) {
    // The line must contain `before`. With "data: " in the example, the number starts at 12 and
    // the next space is at 15, which gives "123".
    const size_t start = line.find(before) + before.size();
    return line.substr(start, line.find(' ', start) - start);
}

TEST(GenerateTestSession, UnknownNamesListEveryFixture) {
    std::vector<std::string> names;
    for (const Fixture& fixture : fixtureTable()) names.emplace_back(fixture.name);
    const TemporaryDirectory folder;
    // "States" differs from a fixture's name only in its capital, so names are matched by case.
    for (const char* name : {"no-such-fixture", "States"}) {
        const ProcessResult result = test::runQuorvel({"--gen-test", name, folder / "x.ptx"});
        EXPECT_EQ(result.status, 1);
        const auto lines = nonEmptyLinesOf(result.output);
        ASSERT_GT(lines.size(), 1u) << result.output;
        EXPECT_EQ(lines[0], std::string("ERROR: unknown test name '") + name + "'");
        EXPECT_THAT(lines[1], StartsWith("Available: empty-settings, "));
        // The names, in the order of the table, each once, as many to a line as fit.
        std::vector<std::string> listed;
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 100u) << lines[i];
            // Each line is cut by the width of "Available: ", since the lines after the first are
            // indented to match it.
            std::string_view line = std::string_view(lines[i]).substr(std::string_view("Available: ").size());
            // A line that is continued ends in a comma, which would otherwise give an empty name
            // after the split.
            if (line.ends_with(',')) line.remove_suffix(1);
            for (const std::string_view listedName : split(line, ',')) listed.emplace_back(trimmed(listedName));
        }
        EXPECT_EQ(listed, names);
        // A refused name must not leave an output file behind.
        EXPECT_FALSE(fileExists(folder / "x.ptx"));
    }
}

TEST(GenerateTestSession, WritesTheSessionAndTellsItsSize) {
    const TemporaryDirectory folder;
    const std::string out = folder / "one.ptx";
    const ProcessResult result = test::runQuorvel({"--debug-dump-spec", "--gen-test", "empty-settings", out});
    ASSERT_EQ(result.status, 0) << result.output;
    const auto lines = nonEmptyLinesOf(result.output);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Generating test session: empty-settings");
    EXPECT_EQ(lines[1], "  0 tracks, 0 buses");
    EXPECT_EQ(lines[2], "===== SPEC DUMP: gen-test empty-settings =====");
    const auto dumpEnd = std::find(lines.begin(), lines.end(), "===== END SPEC DUMP =====");
    ASSERT_NE(dumpEnd, lines.end());
    EXPECT_THAT(*(dumpEnd + 1), testing::Not(StartsWith("  PTX data"))) << "the builder's own lines come next";

    // Size and outcome are the last two lines, so they are found from the end, however many lines
    // the builder prints before them.
    const std::string& data = lines[lines.size() - 2];
    const std::string& ok = lines.back();
    EXPECT_THAT(data, StartsWith("  PTX data: "));
    EXPECT_THAT(ok, StartsWith("OK: " + out + " ("));
    EXPECT_EQ(byteCount(ok, " ("), byteCount(data, "data: "));
    // A missing file counts as 0 bytes, which does not match the size reported.
    EXPECT_EQ(std::to_string(fileSize(out).value_or(0)), byteCount(data, "data: "));

    // The "!" after the option turns the dump off. Options are accepted before and after the
    // fixture's arguments.
    const ProcessResult quiet = test::runQuorvel({"--gen-test", "empty-settings", out, "--debug-dump-spec!"});
    EXPECT_THAT(quiet.output, testing::Not(HasSubstr("SPEC DUMP")));
}

TEST(GenerateTestSession, AMissingFolderIsMadeButAFileInTheWayFailsTheWrite) {
    const TemporaryDirectory folder;
    EXPECT_EQ(test::runQuorvel({"--gen-test", "one-mono", folder / "missing/one.ptx"}).status, 0);
    EXPECT_TRUE(fileExists(folder / "missing/one.ptx"));

    // Uses the session written just above as if it were a folder, so it depends on the first run
    // having succeeded.
    const ProcessResult result = test::runQuorvel({"--gen-test", "one-mono", folder / "missing/one.ptx/two.ptx"});
    EXPECT_EQ(result.status, 1);
    const auto lines = nonEmptyLinesOf(result.output);
    ASSERT_GE(lines.size(), 2u);
    // The session is built and its size told before the write is tried, so this line comes even
    // when the run fails.
    EXPECT_THAT(lines[lines.size() - 2], StartsWith("  PTX data: "));
    EXPECT_THAT(lines.back(), StartsWith("ERROR: "));
}

}  // namespace
}  // namespace quorvel::devtools
