// Every heading that the command line prints over a list counts the lines of that list, or the lines and the count
// that a cut list ends with: a report is read by its headings first.

#include <fmt/core.h>

#include <regex>

#include "devtools/fixture_table.hpp"
#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool isEntryLine(const std::string& line) {
    for (const std::string_view symbol : {"ℹ ", "⚠ ", "✗ "}) {
        if (line.starts_with(fmt::format("    {}", symbol)) || line.starts_with(fmt::format("  {}", symbol)))
            return true;
    }
    return false;
}

/// The lines from `from` on that start with `start`, up to the first that does not, and the count of a line
/// "  ... +N more ..." behind them that names what is not listed.
size_t listedFrom(const std::vector<std::string>& lines, size_t from, std::string_view start, std::string_view rest) {
    static const std::regex more(R"(^  \.\.\. \+(\d+) more )");
    size_t count = 0;
    for (size_t i = from; i < lines.size(); ++i) {
        std::smatch match;
        if (lines[i].starts_with(start)) {
            ++count;
        } else if (std::regex_search(lines[i], match, more) && contains(lines[i], rest)) {
            count += std::stoul(match[1].str());
        } else if (!lines[i].starts_with("  ")) {
            break;
        }
    }
    return count;
}

/// Each heading of `text` whose count is not that of what it lists, with the count of the lines under it.
std::vector<std::string> miscountedHeadings(const std::string& text) {
    static const std::regex group(R"(^  .+ — (\d+) items?:$)");
    static const std::regex warnings(R"(^Warnings \((\d+)\):$)");
    static const std::regex media(R"(^(Audio|Video): .*missing (\d+)(, copy-failed (\d+))?)");
    const std::vector<std::string> lines = linesOf(text);
    std::vector<std::string> faults;
    const auto expect = [&](const std::string& heading, size_t stated, size_t listed) {
        if (stated != listed) faults.push_back(fmt::format("\"{}\" over {} lines", heading, listed));
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_match(lines[i], match, group)) {
            size_t listed = 0;
            while (i + 1 + listed < lines.size() && isEntryLine(lines[i + 1 + listed])) ++listed;
            expect(lines[i], std::stoul(match[1].str()), listed);
        } else if (std::regex_match(lines[i], match, warnings)) {
            // Its entries, under the headings of their groups or on their own, up to the next line of no list.
            size_t listed = 0;
            for (size_t j = i + 1; j < lines.size() && (lines[j].empty() || lines[j].starts_with("  ")); ++j) {
                if (isEntryLine(lines[j])) ++listed;
            }
            expect(lines[i], std::stoul(match[1].str()), listed);
        } else if (std::regex_search(lines[i], match, media)) {
            expect(lines[i], std::stoul(match[2].str()), listedFrom(lines, i + 1, "  missing: ", "missing"));
            if (match[4].matched)
                expect(lines[i], std::stoul(match[4].str()), listedFrom(lines, i + 1, "  failed: ", "failed"));
        }
    }
    return faults;
}

TEST(ReportHeadings, TheCheckFindsAHeadingThatCountsOtherThanItsLines) {
    EXPECT_TRUE(miscountedHeadings("Warnings (2):\n\n  A — 2 items:\n    ⚠ [A]: x\n    ⚠ [A]: y\nOK\n").empty());
    EXPECT_EQ(miscountedHeadings("Warnings (2):\n\n  A — 1 item:\n    ⚠ [A]: x\n    ⚠ [A]: y\n").size(), 1);
    EXPECT_EQ(miscountedHeadings("\nWarnings (3):\n  ⚠ a\n  ⚠ b\n\nWritten: 1 track\n").size(), 1);
    EXPECT_EQ(miscountedHeadings("Audio: copied 0, missing 7, copy-failed 0 (of the 7 files that clips play)\n"
                                 "  missing: a.wav\n  ... +5 more missing files\n")
                  .size(),
              1);
}

/// Runs a command and adds the headings that it miscounts to `faults`, under `what`.
void checkHeadings(const std::string& what, const std::vector<std::string>& arguments,
                   std::vector<std::string>& faults) {
    const ProcessResult result = runQuorvel(arguments);
    for (const std::string& fault : miscountedHeadings(result.output)) faults.push_back(what + ": " + fault);
}

TEST(ReportHeadings, CountWhatTheyListForEveryRealFileAndEveryTestSession) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    std::vector<std::string> faults;
    for (const std::string& project : test::corpusFiles("rpp", "rpp")) {
        const std::string name = lastPathComponent(project);
        checkHeadings(name, {"--convert", project, folder / (name + "/out.ptx")}, faults);
    }
    for (const std::string& session : test::corpusFiles("ptx", "ptx")) {
        const std::string name = lastPathComponent(session);
        checkHeadings(name, {"--convert", session, folder / (name + "/out.rpp")}, faults);
    }
    for (const std::string& archive : test::corpusFiles("drp", "drp")) {
        const std::string name = lastPathComponent(archive);
        checkHeadings(name, {"--convert", archive, folder / (name + "/out.rpp")}, faults);
    }
    for (const devtools::Fixture& fixture : devtools::fixtureTable()) {
        const std::string session = joinPath(folder / "gen", std::string(fixture.name) + "/session.ptx");
        checkHeadings(std::string(fixture.name), {"--gen-test", std::string(fixture.name), session}, faults);
        if (isRegularFile(session)) {
            checkHeadings(std::string(fixture.name), {"--convert", session, folder / "gen.rpp/out.rpp"}, faults);
        }
    }
    // Items of one name at one place, each played at another rate, are as many lines, and as many items, as there are.
    const std::string project = folder / "rates.rpp";
    std::string items;
    for (const double rate : {10.0, 0.75, 2.5}) {
        items += fmt::format(
            "<ITEM\nPOSITION 1\nLENGTH 1\nNAME \"Take\"\nPLAYRATE {} 1 0 -1 0 0.0025\n"
            "<SOURCE WAVE\nFILE \"take.wav\"\n>\n>\n",
            rate);
    }
    writeFileAtomically(
        project, "<REAPER_PROJECT 0.1 \"7.0\" 0\nSAMPLERATE 48000 0 0\n<TRACK\nNAME \"Vox\"\n" + items + ">\n>\n");
    const ProcessResult rates = runQuorvel({"--convert", project, folder / "rates/out/rates.ptx"});
    EXPECT_THAT(rates.output, ::testing::HasSubstr("  PLAYRATE — 3 items:\n"));
    checkHeadings("three rates", {"--convert", project, folder / "rates/out/rates.ptx"}, faults);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel
