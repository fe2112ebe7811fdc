/*
 * Runs tables of command lines through the built program and holds each run's exit status, printed
 * text and folder contents against its row. A test fills `Answer` rows and hands them to
 * `expectAnswers`, which makes a new temporary folder for a row, writes the fixture into it, takes
 * a `snapshot`, runs the process and takes a second snapshot. Rows therefore share no files and
 * can stand in any order. The last test builds its table itself, by crossing commands with shell
 * redirections, before it goes the same way.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <map>

#include "platform/atomic_file.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

// What the program answers to command lines that go wrong: each case is run through the built program, in a folder of
// its own, and says its exit status, the words of its answer in the order they come, and which files it may write.
// Every other file of the folder must stay as it was, and nothing else may appear, not even an empty folder.

namespace quorvel {
namespace {

/// Two tracks, the first with an item that plays a file of the project, and a marker.
constexpr std::string_view project = R"(<REAPER_PROJECT 0.1 "6.0" 1
  SAMPLERATE 48000 0 0
  MARKER 1 0.02 "Cue" 0
  <TRACK
    NAME "Dialogue"
    <ITEM
      POSITION 0
      LENGTH 0.05
      FADEIN 1 0.01 0 1 0 0 0
      <SOURCE WAVE
        FILE "Media/a.wav"
      >
    >
  >
  <TRACK
    NAME "Music"
  >
>
)";

/// The same project as a save that stopped inside the second track.
std::string cutShortProject() { return std::string(project.substr(0, project.find("    NAME \"Music\""))); }

// Rows fill the members by position and may stop early: a row that ends after `words` forbids no
// text, expects no file to change and redirects nothing. A new member belongs at the end, or the
// braces of the existing rows would land in the wrong members.
struct Answer {
    // Names the row in a failure's trace. The last test also compares it with "a failure" to
    // choose a status, so that row's name is more than a label.
    std::string what;
    std::vector<std::string> arguments;
    int status = 0;
    std::vector<std::string> words;   ///< Each in the answer, after the one before it.
    std::vector<std::string> absent;  ///< None of these in the answer.
    std::vector<std::string> writes;  ///< The files that the run is to leave, made or replaced; nothing else changes.
    std::string streams;              ///< How a shell redirects the program's standard streams, such as ">/dev/full".
};

/// Every entry below the folder, folders too, with the content of each file.
std::map<std::string, std::optional<Bytes>> snapshot(const std::string& folder) {
    // A map, so that two snapshots compare with `==` whatever order the file system lists its
    // entries in.
    std::map<std::string, std::optional<Bytes>> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Relative to the folder, so that the keys are the names that `Answer::writes` uses, such
        // as "out.ptx" or "Media/a.wav".
        const std::string path = std::filesystem::relative(entry.path(), folder);
        // XDG_CONFIG_HOME points to "config" in this folder, so settings that a run stores there
        // don't count as a change. The test is on the beginning of the path: a fixture file whose
        // name starts with "config" would not be compared either.
        if (path.starts_with("config")) continue;
        // A folder has no value and an empty file has an empty one, so a file that takes the place
        // of a folder, or the reverse, shows as a difference.
        entries[path] = entry.is_regular_file() ? std::optional(readFile(entry.path())) : std::nullopt;
    }
    return entries;
}

// There is no SetUp: the folder belongs to the row, not to the test. A row may thus replace
// whole.ptx or project.rpp, and the next row still finds the fixture's own.
class CommandLineAnswers : public ::testing::Test {
protected:
    /// Runs each case in a folder of the fixture's files and checks its answer and what it left.
    void expectAnswers(std::span<const Answer> answers) const {
        for (const Answer& answer : answers) {
            // One test runs many rows through the same checks, so each failure message needs the
            // row's name and its arguments to be traced back.
            SCOPED_TRACE(answer.what + ": " + joined(answer.arguments, " "));
            const TemporaryDirectory folder;
            writeFixture(folder);
            // Taken after the fixture is written and before the program starts, so that a later
            // difference comes from the run alone.
            const auto before = snapshot(folder.path());
            const ProcessResult result = run(folder, answer.arguments, answer.streams);
            // All of standard output comes before all of standard error here, whatever the order
            // of printing was. A row that expects words from both streams must list those of
            // standard output first.
            const std::string text = result.output + result.errors;

            EXPECT_EQ(result.status, answer.status) << text;
            // The search position moves behind each word found, which is what makes the order
            // count. For "Markers:1" and then "OK: out.ptx", the second is looked for only from
            // the character after the "1".
            size_t from = 0;
            for (const std::string& word : answer.words) {
                const size_t found = text.find(word, from);
                EXPECT_NE(found, std::string::npos) << "\"" << word << "\" missing or out of order in:\n" << text;
                // A missing word leaves the position where it was, so the words after it are still
                // searched from the last hit. Adding the word's size to `npos` would wrap round to
                // a small number instead.
                if (found != std::string::npos) from = found + word.size();
            }
            // Forbidden words are looked for in the whole text of both streams, not only behind
            // the expected ones.
            for (const std::string& word : answer.absent) EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(word)));

            auto after = snapshot(folder.path());
            for (const std::string& written : answer.writes) {
                // A folder of that name does not pass. The content is not looked at here; that the
                // run succeeded is for the row's status and its "OK: " line to show.
                EXPECT_TRUE(isRegularFile(folder / written)) << written << " was not written";
                after.erase(written);
            }
            // A new file is only in `after`, a replaced one in both, so the names are erased from
            // both sides; erasing a name that is not there does nothing. What remains must be
            // equal, which catches changed bytes, deleted entries and stray folders alike.
            auto expected = before;
            for (const std::string& written : answer.writes) expected.erase(written);
            EXPECT_EQ(after, expected) << "files were written, replaced or left behind";
        }
    }

private:
    // Gives each kind of output an existing file that fits it and others that do not. The tables
    // refer to these names, and a name that is not written here, such as missing.drp, spot.json or
    // out.ptx, stands for a file that does not exist.
    static void writeFixture(const TemporaryDirectory& folder) {
        writeFileAtomically(folder / "project.rpp", project);
        writeFileAtomically(folder / "cut.rpp", cutShortProject());
        test::writeWav(folder / "Media/a.wav");
        test::writeWav(folder / "victim.wav");
        // Wave data under a project's name: an existing output has to be judged by its content,
        // since its extension would let it pass. text.ptx below does the same for a session.
        test::writeWav(folder / "recording.rpp");
        writeFileAtomically(folder / "notes.txt", "Reel 2, take 4\n");
        writeFileAtomically(folder / "text.ptx", "Reel 3, take 1\n");
        // An existing file without content may be replaced, in contrast to one that holds
        // something of another kind.
        writeFileAtomically(folder / "empty.rpp", "");
        writeFileAtomically(folder / "session.zel", R"({"zel": 1, "session": {"sampleRate": 48000}})");
        // The built session comes as an image and a seed. It is scrambled with that seed before it
        // is written, and in this form whole.ptx serves both as an input to convert and as a
        // session that may be replaced.
        const ptx::write::BuiltSession empty = ptx::write::embeddedEmptySession();
        writeFileAtomically(folder / "whole.ptx", ptx::write::xorScramble(empty.image, empty.seed));
        // The extensions fit the outputs, so what a command refuses here is the folder itself and
        // not its name.
        for (const char* name : {"folder.ptx", "folder.rpp", "folder.zel"}) createDirectories(folder / name);
    }

    /// A window would wait for ever offscreen; the time limit turns that into a status of its own.
    static ProcessResult run(const TemporaryDirectory& folder, std::vector<std::string> arguments,
                             const std::string& streams) {
        // The wrapper goes in front of the row's arguments. `-C` makes the folder the working
        // directory, so rows and answers can use short relative paths; HOME and XDG_CONFIG_HOME
        // keep the user's own settings out of the run and untouched by it. `timeout` ends a run
        // after 60 seconds with status 124, which no row expects.
        arguments.insert(arguments.begin(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-C", folder.path(),
                                             "HOME=" + folder.path(), "XDG_CONFIG_HOME=" + folder / "config",
                                             "QT_QPA_PLATFORM=offscreen", "timeout", "60", test::executablePath()});
        // Must come after the insertion above, so that the shell stands in front of everything and
        // `env`, `timeout` and the program inherit the redirection. The last "sh" becomes `$0`,
        // and `"$@"` passes the other arguments on unsplit, JSON quotes and spaces included.
        // `streams` is pasted in as shell text and so has to be a redirection. `exec` replaces the
        // shell, which leaves the status as it is.
        if (!streams.empty()) arguments.insert(arguments.begin(), {"sh", "-c", "exec \"$@\" " + streams, "sh"});
        return runProcess(arguments);
    }
};

// A value that cannot be read gives status 1 and, with no `writes` in the row, must leave the
// folder untouched. A name that is merely unknown gives a warning, status 0 and the output. The
// two roads that have no use for the options forbid "Cannot read" and "Zel→PTX", which shows that
// the value is checked before the input is opened or the road prints its first line.
TEST_F(CommandLineAnswers, AValueThatDoesNotReadStopsTheRunAndOneNotTakenIsNamed) {
    // Rows append the reason to this and search for both as one word, so a reason printed
    // elsewhere in the text does not satisfy them.
    const std::string doesNotRead = "ERROR: The --options value does not read: ";
    const Answer answers[] = {
        {"not JSON",
         {"--convert", "project.rpp", "out.ptx", "--options", "{bad json"},
         1,
         {doesNotRead + "Invalid JSON"}},
        {"a toggle that is text",
         {"--convert", "project.rpp", "out.ptx", "--options", R"({"clipGain": "yes"})"},
         1,
         {doesNotRead + R"("clipGain" is "yes", not true or false)"}},
        {"a toggle that is a number",
         {"--convert", "whole.ptx", "out.rpp", "--options", R"({"fadeSettings": 0})"},
         1,
         {doesNotRead + R"("fadeSettings" is 0)"}},
        {"no object",
         {"--convert", "whole.ptx", "out.rpp", "--options", "[false]"},
         1,
         {doesNotRead + "[false] is not"}},
        {"no value at all", {"--convert", "whole.ptx", "out.rpp", "--options"}, 1, {"ERROR: --options needs a value"}},
        {"an unknown routing",
         {"--convert", "whole.ptx", "out.rpp", "--routingMode", "nonsense"},
         1,
         {R"(ERROR: The --routingMode value does not read: "nonsense")"}},
        {"a relink map that is not JSON",
         {"--convert", "project.rpp", "out.ptx", "--relinkMap", "notjson"},
         1,
         {"ERROR: The --relinkMap value does not read: Invalid JSON"}},
        {"a relink map to a number",
         {"--convert", "project.rpp", "out.ptx", "--relinkMap", R"({"a.wav": 1})"},
         1,
         {R"(ERROR: The --relinkMap value does not read: "a.wav" is 1, not text)"}},
        {"a range that ends before it starts",
         {"--convert", "whole.ptx", "out.rpp", "--spot-range", "100,50"},
         1,
         {"ERROR: The --spot-range value does not read"}},
        {"a cursor that is no number",
         {"--convert", "whole.ptx", "out.rpp", "--spot-at-cursor", " 12.5"},
         1,
         {"ERROR: The --spot-at-cursor value does not read"}},
        // The Resolve road uses none of them, but the user asked for something that it would silently not do.
        {"on the road that ignores it",
         {"--convert", "missing.drp", "out.rpp", "--options", "{"},
         1,
         {doesNotRead},
         {"Cannot read"}},
        {"on the interchange road",
         {"--import-zel", "session.zel", "out.ptx", "--options", "{"},
         1,
         {doesNotRead},
         {"Zel→PTX"}},
        // What the other direction, another version or a slip of the hand gives is named, and the run goes on.
        {"a key that no toggle has",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--options", R"({"trackmarkers": false})"},
         0,
         {R"(WARNING: --options: no option is named "trackmarkers"; it is ignored)", "Markers:1", "OK: out.ptx"},
         {},
         {"out.ptx"}},
        {"a toggle of the window only",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--options", R"({"playlistsFromTakes": false})"},
         0,
         {R"(WARNING: --options: "playlistsFromTakes" is set in the window only)", "OK: out.ptx"},
         {},
         {"out.ptx"}},
        {"a flag that no command has",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--frobnicate", "--mediadir", "x"},
         0,
         {R"(WARNING: --convert from a .rpp does not take "--frobnicate"; it is ignored)",
          R"(WARNING: --convert from a .rpp does not take "--mediadir")", "OK: out.ptx"},
         {},
         {"out.ptx"}},
        // Flags of the other direction do nothing on this one, which the run says of each.
        {"flags of a session, from a project",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--copyAllAudio", "--mediaDir", "Media",
          "--routingMode", "sendReceive"},
         0,
         {R"(WARNING: --convert from a .rpp does not take "--copyAllAudio"; it is ignored)",
          R"(WARNING: --convert from a .rpp does not take "--mediaDir"; it is ignored)",
          R"(WARNING: --convert from a .rpp does not take "--routingMode"; it is ignored)", "OK: out.ptx"},
         {R"("Media")", R"("sendReceive")"},
         {"out.ptx"}},
        {"flags of a project, from a session",
         {"--convert", "whole.ptx", "out.rpp", "--no-standalone", "--debug-dump-spec"},
         0,
         {R"(WARNING: --convert from a .ptx does not take "--no-standalone"; it is ignored)",
          R"(WARNING: --convert from a .ptx does not take "--debug-dump-spec"; it is ignored)", "OK: out.rpp"},
         {},
         {"out.rpp"}},
        {"flags of a session, to a project",
         {"--import-zel", "session.zel", "out.rpp", "--copyVideo", "--no-standalone"},
         0,
         {R"(WARNING: --import-zel to a .rpp does not take "--no-standalone"; it is ignored)",
          R"(WARNING: --import-zel to a .rpp does not take "--copyVideo"; it is ignored)", "OK: out.rpp"},
         {},
         {"out.rpp"}},
        {"a toggle that is read",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--options", R"({"trackMarkers": false})"},
         0,
         {"Markers:0", "OK: out.ptx"},
         {"WARNING"},
         {"out.ptx"}},
    };
    expectAnswers(answers);
}

// A window would end as status 124 through the time limit in `run`, so the expected 0 or 1 already
// shows that none was opened. The `--info -h` row holds that an operand is taken as a file name
// even when it looks like a flag: the answer is about the file, and the list of commands must not
// appear.
TEST_F(CommandLineAnswers, ACommandWithoutItsOperandsShowsItsUsageAndNeverTheWindow) {
    const Answer answers[] = {
        {"convert", {"--convert"}, 1, {"Usage: Quorvel --convert <input> <output> [flags]", "--import-zel <in.zel>"}},
        {"info", {"--info"}, 1, {"Usage: Quorvel --info <session.ptx>"}},
        {"export with one operand", {"--export-zel", "whole.ptx"}, 1, {"Usage: Quorvel --export-zel <in.ptx|in.rpp>"}},
        {"generator", {"--gen-test"}, 1, {"Usage: Quorvel --gen-test <name> <out.ptx>"}},
        {"relink", {"--relink"}, 1, {"Usage: Quorvel --relink <session.ptx>"}},
        // A row that has its operands still comes before one that lacks them.
        {"a later row that matches", {"--list-plugins", "--export-zel", "out.zel"}, 0, {"[]"}, {"Usage"}},
        {"help", {"--help"}, 0, {"Commands:", "--info <session.ptx>", "--convert <input> <output>", "--spot <request"}},
        {"short help", {"-h"}, 0, {"Commands:", "--regen-clean-template"}},
        {"an operand that looks like help", {"--info", "-h"}, 0, {R"({"error":"Not a PTX file"})"}, {"Commands:"}},
        {"version", {"--version"}, 0, {"Quorvel 1."}},
    };
    expectAnswers(answers);
}

// An existing output is replaced when its content is of the kind to be written or when it is
// empty; everything else is refused. The name counts as well: `--gen-test` refuses project.rpp for
// its extension, while new.wav, which names no session kind and does not exist yet, is written.
TEST_F(CommandLineAnswers, AFileThatIsThereIsReplacedOnlyByOneOfItsKind) {
    // missing.drp and spot.json do not exist, yet the answer is about the output, so the output is
    // checked before the input is read. Rows for folders forbid "Is a directory", the system's own
    // wording, because the refusal has to come before a write is tried. `--spot-build` ends with
    // status 0 even when it prints an error, unlike the other commands in this table.
    const Answer answers[] = {
        {"a recording for a project",
         {"--convert", "whole.ptx", "victim.wav"},
         1,
         {"ERROR: The output 'victim.wav' is already there and is no REAPER project; it is not replaced"}},
        // Before its media are copied into the session's folder.
        {"a recording for a session",
         {"--convert", "project.rpp", "victim.wav"},
         1,
         {"ERROR: The output 'victim.wav' is already there and is no Pro Tools session"}},
        {"a recording under a project's name",
         {"--import-zel", "session.zel", "recording.rpp"},
         1,
         {"ERROR: The output 'recording.rpp' is already there and is no REAPER project"}},
        {"a text for an interchange file",
         {"--export-zel", "project.rpp", "notes.txt"},
         1,
         {"ERROR: The output 'notes.txt' is already there and is no interchange file"}},
        {"a text for a Resolve timeline's project",
         {"--convert", "missing.drp", "notes.txt"},
         1,
         {"ERROR: The output 'notes.txt' is already there and is no REAPER project; it is not replaced"}},
        {"a text under a session's name, from an interchange file",
         {"--import-zel", "session.zel", "text.ptx", "--no-standalone"},
         1,
         {"ERROR: The output 'text.ptx' is already there and is no Pro Tools session; it is not replaced"}},
        // Every command that writes a session keeps to the same rule, before it writes a thing.
        {"a text for a test session",
         {"--gen-test", "one-mono", "notes.txt"},
         1,
         {"ERROR: The output 'notes.txt' is already there and is no Pro Tools session; it is not replaced"},
         {"OK: "}},
        {"a text under a test session's name",
         {"--gen-test", "one-mono", "text.ptx"},
         1,
         {"ERROR: The output 'text.ptx' is already there and is no Pro Tools session; it is not replaced"},
         {"OK: "}},
        {"a project for a test session",
         {"--gen-test", "one-mono", "project.rpp"},
         1,
         {"ERROR: The output 'project.rpp' is named as a .rpp file, but a .ptx file is written"},
         {"OK: "}},
        {"a recording for a spot's session",
         {"--spot-build", "spot.json", "victim.wav"},
         0,
         {"ERROR: The output 'victim.wav' is already there and is no Pro Tools session; it is not replaced"},
         {"OK: "}},
        // A folder of the output's name is refused before a thing is written, by every command that writes.
        {"a folder for a session",
         {"--convert", "project.rpp", "folder.ptx"},
         1,
         {"ERROR: The output 'folder.ptx' is a folder; it is not replaced. Choose another name for the Pro Tools "
          "session"},
         {"Is a directory", "OK: "}},
        {"a folder for a project",
         {"--convert", "whole.ptx", "folder.rpp", "--copyAllAudio"},
         1,
         {"ERROR: The output 'folder.rpp' is a folder; it is not replaced. Choose another name for the REAPER project"},
         {"Is a directory", "OK: "}},
        {"a folder for a Resolve timeline's project",
         {"--convert", "missing.drp", "folder.rpp"},
         1,
         {"ERROR: The output 'folder.rpp' is a folder; it is not replaced. Choose another name for the REAPER project"},
         {"Is a directory", "OK: "}},
        {"a folder for an interchange file",
         {"--export-zel", "project.rpp", "folder.zel"},
         1,
         {"ERROR: The output 'folder.zel' is a folder; it is not replaced. Choose another name for the interchange "
          "file"},
         {"Is a directory", "OK: "}},
        {"a folder for a session from an interchange file",
         {"--import-zel", "session.zel", "folder.ptx"},
         1,
         {"ERROR: The output 'folder.ptx' is a folder; it is not replaced. Choose another name for the Pro Tools "
          "session"},
         {"Is a directory", "OK: "}},
        {"a folder for a test session",
         {"--gen-test", "one-mono", "folder.ptx"},
         1,
         {"ERROR: The output 'folder.ptx' is a folder; it is not replaced. Choose another name for the Pro Tools "
          "session"},
         {"Is a directory", "OK: "}},
        {"a folder for a spot's session",
         {"--spot-build", "spot.json", "folder.ptx"},
         0,
         {"ERROR: The output 'folder.ptx' is a folder; it is not replaced. Choose another name for the Pro Tools "
          "session"},
         {"Is a directory", "OK: "}},
        {"a session for a test session",
         {"--gen-test", "one-mono", "whole.ptx"},
         0,
         {"OK: whole.ptx"},
         {},
         {"whole.ptx"}},
        {"a project for a session",
         {"--convert", "whole.ptx", "project.rpp"},
         0,
         {"OK: project.rpp"},
         {},
         {"project.rpp"}},
        {"an empty file", {"--convert", "whole.ptx", "empty.rpp"}, 0, {"OK: empty.rpp"}, {}, {"empty.rpp"}},
        {"a session for a session",
         {"--convert", "project.rpp", "whole.ptx", "--no-standalone"},
         0,
         {"OK: whole.ptx"},
         {},
         {"whole.ptx"}},
        {"a new file of any name",
         {"--convert", "project.rpp", "new.wav", "--no-standalone"},
         0,
         {"OK: new.wav"},
         {},
         {"new.wav"}},
    };
    expectAnswers(answers);
}

TEST_F(CommandLineAnswers, AProjectCutShortConvertsWhatItHoldsAndSaysWhereItEnds) {
    // The line number is counted from the text rather than written down, so the project above can
    // change without this test. The cut lies directly behind the newline of the second "<TRACK",
    // so the number of newlines is the number of the last line: 15 at present.
    const std::string cut =
        fmt::format("The project is cut short: its text ends at line {} inside REAPER_PROJECT > TRACK",
                    std::ranges::count(cutShortProject(), '\n'));
    // The second track counts although the cut took its name, hence 2 tracks. The last row
    // converts the whole project and forbids "cut short", so the notice cannot be something that
    // each conversion prints.
    const Answer answers[] = {
        {"to a session",
         {"--convert", "cut.rpp", "cut.ptx", "--no-standalone"},
         0,
         {"  2 tracks, SR=48000", "Preflight Report", cut, "(2 tracks, the last of them incomplete)", "OK: cut.ptx"},
         {"clean conversion"},
         {"cut.ptx"}},
        {"to an interchange file", {"--export-zel", "cut.rpp", "cut.zel"}, 0, {cut, "OK: cut.zel"}, {}, {"cut.zel"}},
        {"whole",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone"},
         0,
         {"OK: out.ptx"},
         {"cut short"},
         {"out.ptx"}},
    };
    expectAnswers(answers);
}

// notes.txt is a regular file, so no folder can be made at that path, and this shows only once the
// session is built. The order of the words proves it: report, build, then the error. The second
// row succeeds and fixes the order of the same lines with the dump between them.
TEST_F(CommandLineAnswers, ASessionThatCannotBeWrittenFailsAfterTheReport) {
    const Answer answers[] = {
        // A folder at the output is refused before the run; a file where its folder should be is found at the write.
        {"below a file",
         {"--convert", "project.rpp", "notes.txt/out.ptx", "--no-standalone"},
         1,
         {"Preflight Report", "Generating PTX binary...", "ERROR: Cannot write 'notes.txt/out.ptx'"},
         {"OK: "}},
        // The dump of what is built comes between the report and the build.
        {"with the spec's dump",
         {"--convert", "project.rpp", "out.ptx", "--no-standalone", "--debug-dump-spec"},
         0,
         {"Preflight Report", "SPEC DUMP: RPP→PTX project.rpp", "Generating PTX binary...",
          "  PTX data: ", "Encrypting...", "OK: out.ptx"},
         {},
         {"out.ptx"}},
    };
    expectAnswers(answers);
}

// A caller that reads a command's answer takes its status 0 to say that the answer is all there.
TEST_F(CommandLineAnswers, AnAnswerThatStandardOutputDoesNotTakeEndsWithAFailure) {
    // Looked for in the joined text, where it can only come from standard error, since standard
    // output is what has failed in these runs.
    const std::string lost = "ERROR: Standard output did not take what the command printed";
    // The words stay empty here because the loop below sets them for each redirection. Rows with a
    // file in `writes` expect it to be complete in spite of status 1: the conversion was done, and
    // only its answer was lost.
    const std::vector<Answer> commands = {
        {"a project to a session", {"--convert", "project.rpp", "out.ptx", "--no-standalone"}, 1, {}, {}, {"out.ptx"}},
        {"a session to a project", {"--convert", "whole.ptx", "out.rpp"}, 1, {}, {}, {"out.rpp"}},
        {"an interchange file", {"--export-zel", "project.rpp", "out.zel"}, 1, {}, {}, {"out.zel"}},
        {"from an interchange file", {"--import-zel", "session.zel", "out.rpp"}, 1, {}, {}, {"out.rpp"}},
        {"a test session", {"--gen-test", "one-mono", "out.ptx"}, 1, {}, {}, {"out.ptx"}},
        {"statistics", {"--info", "whole.ptx"}, 1},
        {"statistics of what is no session", {"--info", "notes.txt"}, 1},
        {"a preflight", {"--preflight", "whole.ptx"}, 1},
        {"the empty session, which also writes to standard error", {"--regen-clean-template"}, 1},
        {"plug-ins", {"--list-plugins"}, 1},
        {"help", {"--help"}, 1},
        {"version", {"--version"}, 1},
        {"a failure", {"--convert", "missing.rpp", "out.ptx"}, 1},
    };
    std::vector<Answer> answers;
    for (const Answer& command : commands) {
        // Each of the 13 commands runs with 4 redirections, 52 runs in all. Writes to /dev/full
        // fail as on a full disk, while `>&-` closes the stream altogether. A system hands out the
        // lowest free descriptor, so with 1 or 2 closed the next file opened could receive the
        // printed text; the comparison of the folder would show stray files. The first pair spells
        // out the type that the braced ones after it take.
        for (const auto& [streams, words] : {std::pair<std::string, std::vector<std::string>>{">/dev/full", {lost}},
                                             {">&-", {lost}},
                                             // Nothing can be told; nor may a later file or pipe take their place.
                                             {">&- 2>&-", {}},
                                             {"<&- 2>&-", {}}}) {
            // A copy, because the same command is used again for the next redirection.
            Answer answer = command;
            answer.what += ", " + streams;
            answer.streams = streams;
            answer.words = words;
            // Standard output is there when only the others are closed.
            if (streams.starts_with('<')) answer.status = command.what == "a failure" ? 1 : 0;
            answers.push_back(std::move(answer));
        }
    }
    expectAnswers(answers);
}

}  // namespace
}  // namespace quorvel
