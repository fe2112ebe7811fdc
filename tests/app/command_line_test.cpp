/*
 * Runs the built program in a folder of small inputs and checks the lines it prints, its exit
 * status and the files it leaves. Each test has one folder, filled by `SetUp`, and all runs of
 * that test share it, so an export made first can be the input of a later import. Tests about
 * refusals list the folder before and after the run to show that nothing was written. The two
 * tests that need sessions from the corpus are skipped where it is absent.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "platform/atomic_file.hpp"
#include "platform/settings.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/base64.hpp"
#include "support/inflate.hpp"
#include "support/json.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/texts.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using test::linesOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

/// A project of one empty track, which every road reads in no time.
constexpr std::string_view emptyProject = R"(<REAPER_PROJECT 0.1 "6.0" 1
  SAMPLERATE 48000 0 0
  <TRACK
    NAME "Dialogue"
  >
>
)";

/// A folder of inputs, and a run of the program in it, so that the paths in the texts are short.
class CommandLine : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test and calls this before its body, so no
    // test sees another's outputs. Two of the interchange files fail at different stages: one is
    // not complete JSON, the other is valid JSON with a sample rate that cannot be used.
    void SetUp() override {
        writeFileAtomically(folder / "project.rpp", emptyProject);
        writeFileAtomically(folder / "damaged.zel", R"({"zel": 1, "session": )");
        writeFileAtomically(folder / "no rate.zel", R"({"zel": 1, "session": {"sampleRate": 0}})");
        const ptx::write::BuiltSession empty = ptx::write::embeddedEmptySession();
        const Bytes session = ptx::write::xorScramble(empty.image, empty.seed);
        writeFileAtomically(folder / "whole.ptx", session);
        // Half of the scrambled session still begins like one, so it is reported as cut short or
        // damaged. The empty file below has nothing to recognise and is reported as no session at
        // all. Both keep the extension, so the difference comes from the content.
        writeFileAtomically(folder / "cut.ptx", ByteView(session).first(session.size() / 2));
        writeFileAtomically(folder / "empty.ptx", "");
    }

    ProcessResult run(std::vector<std::string> arguments) const {
        // `-C` sets the working directory, which lets the expected lines name files without a
        // folder. HOME and XDG_CONFIG_HOME lead into the test's folder: the user's settings have
        // no effect on a run, and a test can put its own under "config". `/` binds tighter than
        // `+`, so the path is joined first and the variable's name is put in front of it.
        arguments.insert(arguments.begin(), {"env", "-C", folder.path(), "HOME=" + folder.path(),
                                             "XDG_CONFIG_HOME=" + folder / "config", test::executablePath()});
        return runProcess(arguments);
    }

    const TemporaryDirectory folder;
};

// Rows state an input, an output and the line that must end the answer. Those that write to "new/"
// also hold the order of work: the input has to be read before a folder is made for the output, or
// "new" would appear in the listing.
TEST_F(CommandLine, EveryFailureIsToldOnItsLineAndChangesNoFile) {
    struct Case {
        std::vector<std::string> arguments;
        // Only the beginning of the line, so a row can leave out details such as the position at
        // which the JSON reader gave up.
        std::string lastLine;
        // `--info` and `--preflight` print a failure as JSON and still end with 0; `--convert`,
        // `--export-zel` and `--import-zel` end with 1.
        int status;
    };
    const std::string notPTX = R"({"error":"Not a PTX file"})";
    const std::string sameFile = "ERROR: The output is the input file itself (project.rpp); choose another name";
    const Case cases[] = {
        {{"--convert", "in.txt", "out.rpp"}, "ERROR: Input must be a .ptx, .rpp or .drp file", 1},
        {{"--convert", "project", "out.rpp"}, "ERROR: Input must be a .ptx, .rpp or .drp file", 1},
        {{"--convert", "missing.ptx", "out.rpp"}, "ERROR: Cannot read 'missing.ptx': No such file or directory", 1},
        {{"--convert", "missing.drp", "out.rpp"}, "ERROR: Cannot read 'missing.drp': No such file or directory", 1},
        {{"--convert", "missing.rpp", "out.ptx"}, "ERROR: Cannot read 'missing.rpp': No such file or directory", 1},
        {{"--convert", "project.rpp", "project.rpp"}, sameFile, 1},
        {{"--convert", "project.rpp", "project.rpp/out.ptx"},
         "ERROR: Cannot write 'project.rpp/out.ptx': Not a directory",
         1},
        // An output named for another kind of session would be taken for one, or replace one.
        {{"--convert", "project.rpp", "project.zel"},
         "ERROR: The output 'project.zel' is named as a .zel file, but a .ptx file is written; name it .ptx",
         1},
        {{"--convert", "whole.ptx", "whole copy.PTX"},
         "ERROR: The output 'whole copy.PTX' is named as a .ptx file, but a .rpp file is written; name it .rpp",
         1},
        {{"--export-zel", "project.rpp", "project.ptx"},
         "ERROR: The output 'project.ptx' is named as a .ptx file, but a .zel file is written; name it .zel",
         1},
        {{"--export-zel", "in.wav", "out.zel"}, "ERROR: --export-zel input must be a .ptx or .rpp file", 1},
        {{"--export-zel", "missing.ptx", "out.zel"}, "ERROR: Cannot read 'missing.ptx': No such file or directory", 1},
        {{"--export-zel", "project.rpp", "project.rpp"}, sameFile, 1},
        {{"--export-zel", "project.rpp", "project.rpp/out.zel"},
         "ERROR: Cannot write 'project.rpp/out.zel': Not a directory",
         1},
        {{"--import-zel", "missing.zel", "out.rpp"}, "ERROR: Cannot read 'missing.zel': No such file or directory", 1},
        // The file is read before the output's name is looked at.
        {{"--import-zel", "damaged.zel", "out.txt"}, "ERROR: Invalid JSON: ", 1},
        {{"--import-zel", "no rate.zel", "out.rpp"}, "ERROR: The session's sample rate (0) is not valid", 1},
        // A road that fails before it writes makes no folder for its output.
        {{"--convert", "missing.ptx", "new/out.rpp"}, "ERROR: Cannot read 'missing.ptx'", 1},
        {{"--convert", "missing.rpp", "new/out.ptx"}, "ERROR: Cannot read 'missing.rpp'", 1},
        {{"--export-zel", "missing.rpp", "new/out.zel"}, "ERROR: Cannot read 'missing.rpp'", 1},
        {{"--import-zel", "damaged.zel", "new/out.ptx"}, "ERROR: Invalid JSON: ", 1},
        {{"--info", "project.rpp"}, notPTX, 0},
        {{"--info", "missing.ptx.bak"}, notPTX, 0},
        {{"--info", "missing.PTX"}, R"({"error":"Cannot read 'missing.PTX': No such file or directory"})", 0},
        {{"--preflight", "missing.ptx", "-audio"}, R"({"error":"Cannot read 'missing.ptx')", 0},
        {{"--preflight", "project.rpp", "Audio Files"}, notPTX, 0},
        // Neither may pass for a session without media.
        {{"--preflight", "empty.ptx"}, R"({"error":"The file is not a Pro Tools session."})", 0},
        {{"--preflight", "cut.ptx"}, R"({"error":"The Pro Tools session is cut short or damaged."})", 0},
    };
    // Taken once for all rows, which works because none of them may change anything. A row that
    // left a file behind would make the rows after it fail too, so the first failure is the one to
    // look at.
    const auto before = listDirectory(folder.path());
    for (const Case& c : cases) {
        const ProcessResult result = run(c.arguments);
        const auto lines = linesOf(result.output);
        // An assertion, because `back()` below has no meaning for an answer without lines.
        ASSERT_FALSE(lines.empty()) << joined(c.arguments, " ");
        EXPECT_THAT(lines.back(), StartsWith(c.lastLine)) << joined(c.arguments, " ");
        EXPECT_EQ(result.status, c.status) << joined(c.arguments, " ");
        EXPECT_EQ(listDirectory(folder.path()), before) << joined(c.arguments, " ");
    }
    // Equal listings only show that the names are the same. project.rpp is given as its own output
    // in some rows, so its content is compared as well.
    EXPECT_EQ(readTextFile(folder / "project.rpp"), emptyProject);
    // The counterpart to empty.ptx and cut.ptx: the same session, whole, gives a real report, so
    // their errors come from what was taken away.
    EXPECT_THAT(run({"--preflight", "whole.ptx"}).output, StartsWith(R"({"audioDir":")"));
}

TEST_F(CommandLine, ConvertWithoutAnOutputShowsItsUsage) {
    const ProcessResult result = run({"--convert", "project.rpp"});
    EXPECT_EQ(result.status, 1);
    // The start and the end of the usage are fixed, and the loop below looks for single flags in
    // between, so the wording around them can change without breaking the test.
    EXPECT_THAT(result.output, StartsWith("Usage: Quorvel --convert <input> <output> [flags]\n"));
    EXPECT_THAT(result.output, EndsWith("[--audioDir <path>] [--no-standalone] [--copyVideo]\n"));
    // Every direction, and every flag that a direction takes, with what it does by default.
    for (const std::string_view line : {"input.drp output.rpp", "--expandAllChannels", "--no-standalone",
                                        "--relinkMap <json>", "--routingMode <mode>", "--debug-dump-spec"}) {
        EXPECT_THAT(result.output, HasSubstr(line));
    }
    // The newline belongs to the expected text: it ends the list, so another option whose default
    // is false has to be added here too.
    EXPECT_THAT(result.output, HasSubstr("Default false: skipHiddenTracks, skipInactiveTracks, skipMutedTracks, "
                                         "trimOverlappingClips\n"));
    EXPECT_THAT(result.output, Not(HasSubstr("all default true")));
    // The list of commands carries the same.
    const ProcessResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Everything from "Directions:" to the end of the usage must stand word for word in the help.
    // If the usage had no such heading, `substr` would throw and the test would fail there.
    EXPECT_THAT(help.output, HasSubstr(std::string(result.output.substr(result.output.find("Directions:")))));
}

// Three ways to miss a command: an unknown flag, a real flag that only accompanies a command, and
// a command in the wrong case behind a file name. The last shows that names are matched with their
// case and that a project in front does not open the window either.
TEST_F(CommandLine, AFlagThatNoCommandHasShowsTheListAndOpensNoWindow) {
    const auto before = listDirectory(folder.path());
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--copyVideo"}, {"project.rpp", "--Convert", "out.ptx"}}) {
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_THAT(result.output, HasSubstr("Commands:\n"));
        EXPECT_THAT(linesOf(result.output).back(), StartsWith("ERROR: No command is named \"--"));
    }
    // The loop compares only up to the two dashes, which its three cases have in common; here one
    // line is compared in full, with the name that was given.
    EXPECT_EQ(linesOf(run({"--bogus"}).output).back(), "ERROR: No command is named \"--bogus\"");
    EXPECT_EQ(listDirectory(folder.path()), before);
}

TEST_F(CommandLine, ThePreflightCountsTheAudioFilesItFound) {
    SKIP_WITHOUT_CORPUS();
    // A session whose video is missing, and of whose audio three files are where they belong.
    const std::string session = folder / "Film/film.ptx";
    createDirectories(folder / "Film/Audio Files");
    // Only the session is copied, none of its media, so the first preflight finds nothing linked.
    writeFileAtomically(session, readFile(test::corpusPath("ptx/v2021.3-film.ptx")));
    // The first run supplies the names of the missing files, and the loop then creates three of
    // them. The test thus needs no list of its own of what the session refers to.
    const Json before = parseJson(run({"--preflight", session}).output);
    // More than three, so that the loop's three names exist and at least one file stays missing.
    // The second run then has both kinds to count.
    ASSERT_GT(before["missing"].size(), 3u);
    EXPECT_EQ(before["linkedCount"], 0);
    for (size_t i = 0; i < 3; ++i)
        test::writeWav(folder / ("Film/Audio Files/" + before["missing"][i].get<std::string>()));

    const Json line = parseJson(run({"--preflight", session}).output);
    EXPECT_EQ(line["videoMissingCount"], 1);
    EXPECT_EQ(line["linkedCount"], 3);
    // Each audio file of the pool is either linked or missing, so the two counts add up to the
    // pool's. The missing video is counted apart and must not enter this sum.
    EXPECT_EQ(line["linkedCount"].get<size_t>() + line["missingCount"].get<size_t>(), line["poolAudioFileCount"]);
}

// The track holds a plug-in and a MIDI item, and the item makes it a MIDI track on the other side.
// The conversion still succeeds; the loss is told by the track's name, a count and the plug-in's
// name.
TEST_F(CommandLine, APlugInOfATrackThatBecomesAMIDITrackIsNamed) {
    // The raw string needs a delimiter of its own: the plug-in's name ends in `)"`, which would
    // close a plain `R"(` literal in the middle of the project.
    writeFileAtomically(folder / "midi.rpp", R"rpp(<REAPER_PROJECT 0.1 "6.0" 1
  SAMPLERATE 48000 0 0
  <TRACK
    NAME "Keys"
    <FXCHAIN
      <VST "VST: ReaEQ (Cockos)" reaeq.dll 0 "" 1919247729<56535472656571726561657100000000> ""
        cWVlcu9e7f4AAAAAAgAAAAEAAAAAAAAAAgAAAAAAAAA8AAAAAAAAAAAAEAA=
      >
    >
    <ITEM
      POSITION 0
      LENGTH 2
      <SOURCE MIDI
        HASDATA 1 960 QN
        E 0 90 3c 60
        E 480 80 3c 00
      >
    >
  >
>
)rpp");
    const ProcessResult result = run({"--convert", "midi.rpp", "midi.ptx", "--no-standalone"});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.output, HasSubstr("track 'Keys': 1 plug-in not carried — a Pro Tools MIDI track holds "
                                         "none: ReaEQ (Cockos)"));
}

// Which command runs depends on the program's table and not on the order of the words. The output
// is compared as a whole, so in the first run `--convert` must not have printed anything beside
// the answer of `--info`.
TEST_F(CommandLine, RowsCountInTableOrderAndOnlyWithTheirArguments) {
    // "--info" stands later on the line, but its row comes first.
    EXPECT_EQ(run({"--convert", "project.rpp", "out.ptx", "--info", "a.txt"}).output,
              "{\"error\":\"Not a PTX file\"}\n");
    // A flag's arguments are whatever follows it, another flag too.
    EXPECT_EQ(run({"--info", "--info"}).output, "{\"error\":\"Not a PTX file\"}\n");
    // Without two arguments behind it, "--export-zel" is passed over for the next row that matches.
    const ProcessResult plugins = run({"--list-plugins", "--export-zel", "out.zel"});
    EXPECT_EQ(plugins.output, "[]\n");
    EXPECT_EQ(plugins.status, 0);
}

// Each step uses the file that the previous one left, so the status of a step is asserted before
// its output is read.
TEST_F(CommandLine, ASessionMakesTheRoundThroughTheInterchangeFile) {
    const ProcessResult exported = run({"--export-zel", "project.rpp", "session.zel", "--audioDir", "elsewhere"});
    ASSERT_EQ(exported.status, 0) << exported.output;
    const auto lines = linesOf(exported.output);
    EXPECT_EQ(lines.front(), "RPP→Zel: project.rpp");
    // The size in the last line must be that of the file on disk. `fileSize` gives an optional,
    // which may be dereferenced here because the export has been asserted to succeed.
    EXPECT_EQ(lines.back(), "OK: session.zel (" + std::to_string(*fileSize(folder / "session.zel")) + " bytes)");
    // The folder given with `--audioDir` may guide the run, but it must not end up in the
    // interchange file.
    EXPECT_THAT(readTextFile(folder / "session.zel"), Not(HasSubstr("elsewhere")));

    const ProcessResult imported = run({"--import-zel", "session.zel", "back.rpp"});
    ASSERT_EQ(imported.status, 0) << imported.output;
    EXPECT_EQ(linesOf(imported.output).front(), "Zel→RPP: session.zel");
    EXPECT_EQ(linesOf(imported.output).back(), "OK: back.rpp");
    // The track's name has made the whole round. It comes back without the quotes of the input.
    EXPECT_THAT(readTextFile(folder / "back.rpp"), HasSubstr("NAME Dialogue"));

    // The interchange file has just been imported without error, so the output's extension is the
    // only cause left. The text is compared in full: the refusal comes before the road's heading
    // is printed.
    const ProcessResult wrongOutput = run({"--import-zel", "session.zel", "back.wav"});
    EXPECT_EQ(wrongOutput.output, "ERROR: --import-zel output must be a .rpp or .ptx file\n");
    EXPECT_EQ(wrongOutput.status, 1);
}

TEST_F(CommandLine, TheReportHoldsWhatTheSessionWriterWarnedOf) {
    // The writer, not the mapping, moves a marker that lies before the start to it.
    writeFileAtomically(folder / "early.rpp", R"(<REAPER_PROJECT 0.1 "6.0" 1
  SAMPLERATE 48000 0 0
  MARKER 1 -1 "Early" 0
  <TRACK
    NAME "Dialogue"
  >
>
)");
    // Both interchange files are made by the program itself. early.zel must still hold the marker
    // before the start, since the import is expected to be the step that moves it and warns.
    ASSERT_TRUE(run({"--export-zel", "early.rpp", "early.zel"}).succeeded());
    ASSERT_TRUE(run({"--export-zel", "project.rpp", "project.zel"}).succeeded());
    const std::string clean = "No warnings — clean conversion.";
    // The exact line of the report, with its indent and the part that warned; `Contains` compares
    // whole lines, so a change to either shows here.
    const std::string moved = "    ⚠ [Session writer]: marker 'Early' lies before the session start — moved there";
    struct Case {
        std::vector<std::string> arguments;
        bool warns;
    };
    const Case cases[] = {
        {{"--convert", "early.rpp", "out/early.ptx"}, true},
        {{"--import-zel", "early.zel", "out/early-zel.ptx"}, true},
        {{"--import-zel", "project.zel", "out/project-zel.ptx"}, false},
    };
    for (const Case& road : cases) {
        const ProcessResult result = run(road.arguments);
        ASSERT_TRUE(result.succeeded()) << result.output << result.errors;
        const auto lines = linesOf(result.output);
        const auto heading = std::ranges::find(lines, "Preflight Report");
        // The report comes before the lines of the build, and yet holds what the build warned of.
        ASSERT_NE(heading, lines.end()) << result.output;
        EXPECT_GT(std::ranges::find(lines, "Generating PTX binary..."), heading) << result.output;
        EXPECT_THAT(lines.back(), StartsWith("OK: ")) << result.output;
        // Starts at the heading, so the checks below accept only what stands in the report or
        // after it. The same text printed earlier would not count.
        const std::vector<std::string> report(heading, lines.end());
        if (road.warns) {
            // Both roads count what they carry, an interchange file as a project.
            EXPECT_THAT(report, Contains("  Markers:1")) << result.output;
            EXPECT_THAT(report, Not(Contains(clean))) << result.output;
            EXPECT_THAT(report, Contains(moved)) << result.output;
            // A warning that the report holds must not be printed a second time as a line of its
            // own.
            EXPECT_THAT(result.output, Not(HasSubstr("WARNING:"))) << result.output;
        } else {
            // The clean project takes the same road as early.zel, so the warning above is owed to
            // the marker and not to the import as such.
            EXPECT_THAT(report, Contains(clean)) << result.output;
        }
    }
}

// Each road is a command, an input and an output in this order; `road[2]` below relies on that.
// Every output lies in a folder that is not there, up to three levels deep for new/rpp/to/Mix.ptx.
TEST_F(CommandLine, EveryRoadWritesIntoAFolderThatDoesNotExistYet) {
    ASSERT_TRUE(run({"--export-zel", "project.rpp", "session.zel"}).succeeded());
    const std::vector<std::vector<std::string>> roads = {
        {"--convert", "project.rpp", "new/rpp/to/Mix.ptx"}, {"--convert", "whole.ptx", "new/ptx/Mix.rpp"},
        {"--export-zel", "project.rpp", "new/rpp/Mix.zel"}, {"--export-zel", "whole.ptx", "new/ptx/Mix.zel"},
        {"--import-zel", "session.zel", "new/zel/Mix.rpp"}, {"--import-zel", "session.zel", "new/zel/Mix.ptx"},
    };
    for (const auto& road : roads) {
        const ProcessResult result = run(road);
        EXPECT_TRUE(result.succeeded()) << joined(road, " ") << "\n" << result.output << result.errors;
        // The last line names the file without its folders, so one beginning fits all six roads
        // whatever the extension.
        EXPECT_THAT(linesOf(result.output).back(), StartsWith("OK: Mix.")) << joined(road, " ");
        // A missing file counts as size 0, so this one check covers both an absent output and an
        // empty one.
        EXPECT_GT(fileSize(folder / road[2]).value_or(0), 0) << joined(road, " ");
    }
    // Only the folders that hold an output: no media folder without media in it.
    EXPECT_EQ(listDirectory(folder / "new"), (std::vector<std::string>{"ptx", "rpp", "zel"}));
    // Listings are compared in full, so a media folder made in advance would show. The project has
    // no media, and the conversion to a session here runs without `--no-standalone`, the flag that
    // would rule out such a folder anyway.
    EXPECT_EQ(listDirectory(folder / "new/rpp"), (std::vector<std::string>{"Mix.zel", "to"}));
    EXPECT_EQ(listDirectory(folder / "new/rpp/to"), std::vector<std::string>{"Mix.ptx"});
    EXPECT_EQ(listDirectory(folder / "new/ptx"), (std::vector<std::string>{"Mix.rpp", "Mix.zel"}));
}

TEST_F(CommandLine, AResolveArchiveGoesIntoAFolderThatDoesNotExistYet) {
    SKIP_WITHOUT_CORPUS();
    // Its clip plays camera sound from a video that is not on this machine, so there is nothing to extract.
    const ProcessResult result = run({"--convert", test::corpusPath("drp/v21-one-clip.drp"), "new/Mix.rpp"});
    ASSERT_TRUE(result.succeeded()) << result.output << result.errors;
    // The archive's project is the only entry: no folder was made for media that could not be
    // extracted.
    EXPECT_EQ(listDirectory(folder / "new"), std::vector<std::string>{"Mix.rpp"});
}

// The cases cover paths that lead upwards, absolute paths, separators, the names "." and "..",
// blanks alone and control characters, spread over the four folder settings and the roads that use
// them.
TEST_F(CommandLine, AFolderNameSettingThatIsNotOneNameStopsTheRunBeforeItWritesAnything) {
    test::writeWav(folder / "Media/a.wav");
    // The item refers to a wave file that exists, so this project has media for which the audio
    // folder's name is needed.
    writeFileAtomically(folder / "media.rpp",
                        "<REAPER_PROJECT 0.1 \"6.0\" 1\n<TRACK\n<ITEM\nPOSITION 0\nLENGTH 0.05\n<SOURCE WAVE\n"
                        "FILE \"Media/a.wav\"\n>\n>\n>\n>\n");
    ASSERT_TRUE(run({"--export-zel", "project.rpp", "session.zel"}).succeeded());
    struct Case {
        std::string key;
        std::string name;
        std::vector<std::string> road;
        // Rows leave this out when the name is printed as it is; the initializer then copies the
        // row's own `name`, which is declared before it. Only names with control characters
        // differ: a tab is shown as a backslash and a "t".
        std::string shown = name;  ///< As the answer writes it.
    };
    const Case cases[] = {
        {"pref_ptAudioFolderName", "../../X", {"--convert", "media.rpp", "out/Mix.ptx"}},
        {"pref_ptVideoFolderName", "..", {"--convert", "media.rpp", "out/Mix.ptx", "--copyVideo"}},
        {"pref_ptAudioFolderName", "/tmp/X", {"--import-zel", "session.zel", "out/Mix.ptx"}},
        {"pref_reaperAudioFolderName", "a/b", {"--convert", "whole.ptx", "out/Mix.rpp", "--copyAllAudio"}},
        {"pref_reaperVideoFolderName", ".", {"--convert", "whole.ptx", "out/Mix.rpp"}},
        {"pref_reaperAudioFolderName", "X/", {"--import-zel", "session.zel", "out/Mix.rpp"}},
        {"pref_ptAudioFolderName", "   ", {"--convert", "media.rpp", "out/Mix.ptx"}},
        {"pref_reaperAudioFolderName", " ", {"--convert", "whole.ptx", "out/Mix.rpp", "--copyAllAudio"}},
        {"pref_ptAudioFolderName", "Mix\tA", {"--convert", "media.rpp", "out/Mix.ptx"}, "Mix\\tA"},
        {"pref_reaperVideoFolderName", "Mov\n", {"--import-zel", "session.zel", "out/Mix.rpp"}, "Mov\\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.key + "=" + c.name + ": " + joined(c.road, " ");
        // Removes the previous case's setting, so that exactly one folder name is wrong in each
        // run and the message can be owed to that key.
        removeAll(folder / "config");
        // `set` stores at once, so the file is complete before the program starts. The path is
        // where the program looks, given the XDG_CONFIG_HOME that `run` passes.
        Settings(folder / "config/quorvel/settings.json").set(c.key, c.name);
        // Listed after the settings are written, or the test's own file would count as a change
        // made by the run.
        const auto before = listFilesRecursively(folder.path());
        const ProcessResult result = run(c.road);
        EXPECT_EQ(result.status, 1) << what;
        // The message names the kind of folder, which follows from the key:
        // "pref_ptVideoFolderName" has no "Audio" in it and gives "video".
        const std::string kind = contains(c.key, "Audio") ? "audio" : "video";
        EXPECT_THAT(linesOf(result.output).back(),
                    StartsWith("ERROR: The " + kind + " folder \"" + c.shown + "\" is not a folder name"))
            << what;
        EXPECT_EQ(listFilesRecursively(folder.path()), before) << what;
        // Asked by name, so that an output folder without a file in it is noticed too.
        EXPECT_FALSE(fileExists(folder / "out")) << what;
    }
    // One name, spaces and all, is what the user chose.
    removeAll(folder / "config");
    Settings(folder / "config/quorvel/settings.json").set("pref_ptAudioFolderName", " My Audio ");
    ASSERT_TRUE(run({"--convert", "media.rpp", "out/Mix.ptx"}).succeeded());
    // The blanks at both ends are part of the folder's name on disk. They are kept and not
    // trimmed, although a name of blanks alone is refused above.
    EXPECT_TRUE(isRegularFile(folder / "out/ My Audio /a.wav"));
}

// A standalone session copies its media into "Audio Files" beside the output. With media.ptx next
// to media.rpp that is the folder the sources are already in, so the run has to stop before it
// writes or copies anything.
TEST_F(CommandLine, AStandaloneSessionOverItsOwnSourcesIsRefused) {
    std::string items;
    // Five files, two more than the message names, so that its shortened list is tested: a, b and
    // c are written out and the other 5 - 3 = 2 are only counted.
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        test::writeWav(folder / "Audio Files/" + name + ".wav");
        items += fmt::format("<ITEM\nPOSITION 0\nLENGTH 0.05\n<SOURCE WAVE\nFILE \"Audio Files/{}.wav\"\n>\n>\n", name);
    }
    writeFileAtomically(folder / "media.rpp", "<REAPER_PROJECT 0.1 \"6.0\" 1\n<TRACK\n" + items + ">\n>\n");
    const auto sources = listDirectory(folder / "Audio Files");

    const ProcessResult refused = run({"--convert", "media.rpp", "media.ptx"});
    EXPECT_EQ(refused.status, 1);
    // On standard output, as every other line that begins "ERROR: ".
    EXPECT_THAT(refused.output, HasSubstr("  2 tracks, 5 pool files\nERROR: Make-Standalone output folder is the same "
                                          "as the source RPP's Audio Files folder — the bundle would not actually copy "
                                          "your media."));
    EXPECT_THAT(refused.output, EndsWith("\n  Conflicting files: a, b, c (and 2 more)\n"));
    EXPECT_EQ(refused.errors, "");
    EXPECT_FALSE(fileExists(folder / "media.ptx"));
    EXPECT_EQ(listDirectory(folder / "Audio Files"), sources);

    // The same input and output with `--no-standalone`: the session refers to the files where they
    // lie, nothing is copied, and so there is no conflict.
    const ProcessResult linked = run({"--convert", "media.rpp", "media.ptx", "--no-standalone"});
    EXPECT_EQ(linked.status, 0) << linked.output << linked.errors;
    EXPECT_THAT(linesOf(linked.output).back(), StartsWith("OK: media.ptx ("));
}

// Standard output carries only the lines to paste, and standard error the figures and markers, so
// the output can be redirected into a file as it is. The test joins the lines again, decodes and
// inflates them, and compares the size with that of a session built here.
TEST_F(CommandLine, TheCleanTemplateComesOutAsLinesToPaste) {
    const ProcessResult result = run({"--regen-clean-template"});
    ASSERT_EQ(result.status, 0) << result.errors;
    const auto lines = linesOf(result.output);
    ASSERT_FALSE(lines.empty());
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_THAT(line, MatchesRegex(R"(        "[A-Za-z0-9+/=]+" \+)")) << i;
        // Around the text stand 8 spaces, a quote, and then a quote, a space and a plus: 9
        // characters before it and 3 after it, 12 in all. A line of 90 characters thus holds 78 of
        // Base64, and `substr` below starts at 9.
        const size_t length = line.size() - 12;
        // Only the last line may be shorter. As 78 is no multiple of 4, a line cannot be decoded
        // by itself; the pieces have to be joined first.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(length, 78u) << i;
        }
        text += line.substr(9, length);
    }
    EXPECT_THAT(result.errors, HasSubstr(fmt::format("Base64 length: {} chars\n---BEGIN B64---\n", text.size())));
    EXPECT_THAT(result.errors, EndsWith("---END B64---\n"));

    const auto compressed = decodeBase64(text);
    ASSERT_TRUE(compressed);
    const Inflated session = inflateBytes(*compressed, DeflateFraming::zlib, 1 << 24);
    // The stream must reach its proper end; a size check alone would not tell why the data
    // stopped.
    EXPECT_EQ(session.end, Inflated::End::complete);
    EXPECT_EQ(session.bytes.size(), ptx::write::cleanEmptySession().image.size());
    // The minus sign is part of the expected text: the difference that the program prints has to
    // be negative.
    EXPECT_THAT(result.errors, HasSubstr(fmt::format("→ {} B (Δ -", session.bytes.size())));
}

}  // namespace
}  // namespace quorvel
