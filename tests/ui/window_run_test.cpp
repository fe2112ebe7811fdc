/*
 * Presses Convert in the main window and follows the run to its end, checking the status texts,
 * the progress counts, the alerts, the written files and what happens when the window is closed or
 * the process stopped midway. A run goes on while the test waits in `converted` or `waitFor`, so a
 * check placed right after the click sees the run under way, and one placed after the wait sees
 * its result. The model holds the state that the checks read, and labels can follow it a little
 * later. Two tests use a second process: one to be stopped by a signal, the other to hold the lock
 * on the output folder.
 */
#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/run_files.hpp"
#include "ptx/read/import.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/wav_files.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::findVisible;
using test::waitFor;

// Follows one button through its three roles: disabled before a load, converting after it, and
// showing the folder once the output is written. A second load of the same file then meets the
// existing output.
TEST_F(WindowTest, ConvertsADroppedSessionAndThenRevealsIt) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    EXPECT_FALSE(window.convertButton()->isEnabled());

    // Two files are dropped at once, and the first is the one that becomes the input.
    window.drop({input, folder.path() + "/other.rpp"});
    EXPECT_EQ(window.model().inputPath, input);
    ASSERT_TRUE(window.analysed());
    EXPECT_GT(window.model().ptxStats->trackCount, 50);
    ASSERT_TRUE(window.model().preflightResult);
    EXPECT_FALSE(window.model().preflightResult->missing.empty());
    EXPECT_TRUE(window.convertButton()->isEnabled());
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to RPP");

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // No events have been handled since the click, so this is still the first text of the run,
    // before any count could replace it.
    EXPECT_EQ(window.model().statusMessage, "Converting...");
    ASSERT_TRUE(window.converted());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! "));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Film/v2021.3-film.rpp"));
    // The fades are those that the project holds, where a crossfade is one on each of its items.
    const std::string project = readTextFile(folder.path() + "/Film/v2021.3-film.rpp");
    // The second group of the pattern takes the second value after the keyword, the length:
    // "FADEIN 1 0.8" gives 0.8.
    const std::regex fade(R"(\n\s*FADE(IN|OUT) \S+ (\S+))");
    size_t fades = 0;
    // A fade line with length 0 is no fade, so only lengths above 0 are counted.
    for (auto line = std::sregex_iterator(project.begin(), project.end(), fade); line != std::sregex_iterator(); ++line)
        fades += std::stod((*line)[2].str()) > 0 ? 1 : 0;
    EXPECT_GT(fades, 300u);
    // The comma and space before the number fix where it begins: with 305 fades, a status of 1305
    // would not match.
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(fmt::format(", {} fades, ", fades)));
    EXPECT_EQ(window.model().convertButtonTitle(), "Show in Folder");

    // After a finished run the same button no longer converts but shows the output's folder.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    EXPECT_EQ(window.revealed, std::vector<std::string>{folder.path() + "/Film"});

    // The same file again: the output exists, so the window asks first.
    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The question stays open while the test carries on, so the click above returns and the box
    // can be found among the visible widgets.
    auto* question = findVisible<QMessageBox>("overwriteAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text().toStdString(), "File exists");
    EXPECT_EQ(question->informativeText().toStdString(), "v2021.3-film.rpp already exists. Overwrite?");
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == "Overwrite") QTest::mouseClick(button, Qt::LeftButton);
    }
    // The run starts from the answer itself, before any wait.
    EXPECT_TRUE(window.model().isConverting);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(window.model().lastOutputPath);
}

TEST_F(WindowTest, ConvertsAProjectIntoAStandaloneBundle) {
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    ASSERT_TRUE(analyse({input}));
    ASSERT_TRUE(window.model().rppReport);
    EXPECT_EQ(window.model().rppReport->trackCount, 1);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");

    // The segments of the output choice are push buttons, told apart by their caption. The setting
    // checked next shows that one of them was found and took the click.
    for (QPushButton* segment : window.window.findChildren<QPushButton*>()) {
        if (segment->text() == "Copy Media (Standalone)") QTest::mouseClick(segment, Qt::LeftButton);
    }
    EXPECT_EQ(window.model().settings.integer("outputMode"), 1);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // One track of the project and its master make the 2 tracks written. The single file already
    // has the session's rate, so it is copied and not converted.
    EXPECT_EQ(window.model().statusMessage,
              "Done! 2 tracks written from the project's 1 and its master, 1 file, 48000 Hz; files: 1 copied, 0 "
              "converted, 0 offline");
    EXPECT_FALSE(window.model().errorAlert);
    EXPECT_FALSE(window.model().notice);
    // The bundle is a folder named after the project, with the session inside it and the media in
    // "Audio Files" below.
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick/kick.ptx"));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick/Audio Files/kick.wav"));
    // The button opens the folder in the desktop's file manager, and says so in this platform's words.
    std::vector<std::string> shown;
    // The button shows its caption through child labels, some of which can be hidden or empty.
    // Only what is seen counts, and it has to be exactly one text.
    for (QLabel* part : window.convertButton()->findChildren<QLabel*>()) {
        if (part->isVisible() && !part->text().isEmpty()) shown.push_back(part->text().toStdString());
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Show in Folder"});
    EXPECT_EQ(window.convertButton()->accessibleName().toStdString(), "Show in Folder");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // For a bundle the folder shown is the one that holds the session, not the project's own.
    EXPECT_EQ(window.revealed, std::vector<std::string>{folder.path() + "/Song/kick"});
}

// Both roads end with the files their run copied, converted and left offline, the counts of the command line's
// "Files:" line for the same input.
TEST_F(WindowTest, EndsEachRoadWithTheFilesTheCommandLineCounts) {
    // Whether the status is in view depends on the room on the screen, so the size is fixed as a
    // condition before anything else.
    ASSERT_EQ(window.window.screen()->size(), QSize(1024, 700));
    createDirectories(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    // This file is at 44100 Hz in a project of 48000 Hz and so must be converted. With kick.wav
    // copied and gone.wav nowhere, each of the three counts is 1.
    test::writeWav(folder.path() + "/Song/slow.wav", {.sampleRate = 44100});
    const std::string project = folder.path() + "/Song/mix.rpp";
    writeFileAtomically(project, rppProjectText(rppTrackText("Kick", rppItemText("kick.wav", 0, 0.1)) +
                                                rppTrackText("Slow", rppItemText("slow.wav", 0, 0.1)) +
                                                rppTrackText("Gone", rppItemText("gone.wav", 0, 0.1))));
    window.model().setSetting("outputMode", int64_t{1});
    // The first road writes this session and the second reads it, so their order is fixed. By then
    // the slow file has been converted to the session's rate, which is why the second road copies
    // 2 and converts 0.
    const std::string session = folder.path() + "/Song/mix/mix.ptx";
    const struct {
        std::string input;
        std::string output;
        std::vector<std::string> options;  ///< For the command line, what the window's standalone output does.
        // The text of the counts, the same for the command line's line and for the end of the
        // window's status.
        std::string files;
        std::string done;  ///< What the window says before the files.
    } roads[] = {
        {project,
         session,
         {},
         "1 copied, 1 converted, 1 offline",
         "Done! 4 tracks written from the project's 3 and its master, 2 files, 1 offline, 48000 Hz"},
        {session,
         folder.path() + "/Song/mix/mix/mix.rpp",
         {"--copyAllAudio"},
         "2 copied, 0 converted, 1 offline",
         "Done! 3 tracks written, 3 items, 0 fades, 0 automation lanes"},
    };
    for (const auto& [input, output, options, files, done] : roads) {
        SCOPED_TRACE(output);
        // The command line writes under "cli" with the same file name, so the window's own output
        // path stays free.
        std::vector<std::string> arguments{"--convert", input, folder.path() + "/cli/" + lastPathComponent(output)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const std::string cli = test::runQuorvel(arguments).output;
        // The line breaks on both sides require the counts to fill the line, with nothing added
        // after them.
        EXPECT_THAT(cli, testing::HasSubstr("\nFiles: " + files + "\n"));

        ASSERT_TRUE(analyse({input}));
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        ASSERT_TRUE(window.converted());
        EXPECT_EQ(window.model().lastOutputPath, output);
        EXPECT_EQ(window.model().statusMessage, done + "; files: " + files);
        auto* status = window.window.findChild<QLabel*>("statusMessage");
        // The label takes over the model's text a little later, so it is waited for and not read
        // at once.
        EXPECT_TRUE(waitFor([&] { return status->text().toStdString() == window.model().statusMessage; }));
        // A long status can change the layout, so the test also waits until the label lies in
        // view.
        EXPECT_TRUE(waitFor([&] { return isInView(status); }));
    }
}

// A video that cannot be copied must not spoil the bundle: the session is written, and the video
// is named in a notice.
TEST_F(WindowTest, WritesABundleAndListsTheMediaItCouldNotTake) {
    createDirectories(folder.path() + "/Cut");
    test::writeWav(folder.path() + "/Cut/kick.wav");
    writeFileAtomically(folder.path() + "/Cut/cut.rpp",
                        rppProjectText(rppTrackText("Kick", rppItemText("kick.wav", 0, 0.1)) +
                                       rppTrackText("Picture", rppItemText("/nowhere/reel1.mov", 0, 2, "", "VIDEO"))));
    window.model().setSetting("outputMode", int64_t{1});
    // Copying of video is switched on so that the run tries to take the absent reel and has
    // something to report.
    window.model().setSetting("copyVideoStandalone", true);
    ASSERT_TRUE(analyse({folder.path() + "/Cut/cut.rpp"}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isRegularFile(folder.path() + "/Cut/cut/cut.ptx"));
    EXPECT_TRUE(window.model().lastOutputPath);
    // The absent video belongs in the notice only. An error alert would tell the user that no
    // session was written.
    EXPECT_FALSE(window.model().errorAlert);
    ASSERT_TRUE(window.model().notice);
    EXPECT_EQ(window.model().notice->title, "Conversion succeeded");
    EXPECT_THAT(window.model().notice->message, testing::HasSubstr("reel1.mov"));
}

TEST(MainWindow, ShowsEveryNameOfAListThatAnAlertShortensWhereItCanBeCopied) {
    const TemporaryDirectory folder;
    // Thirty files that are nowhere; and a bundle whose audio folder already holds the ten files that it plays.
    std::string missingTracks;
    std::vector<std::string> missing;
    // The zero-padded numbers keep the names the same length, so none of them is the start of
    // another and each can be looked for by itself.
    for (int i = 0; i < 30; ++i) {
        missing.push_back(fmt::format("lost{:02}.wav", i));
        missingTracks += rppTrackText(fmt::format("T{}", i), rppItemText("/nowhere/" + missing.back(), 0, 1));
    }
    createDirectories(folder / "Lost");
    writeFileAtomically(folder / "Lost/lost.rpp", rppProjectText(missingTracks));
    std::string heldTracks;
    std::vector<std::string> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(fmt::format("held{:02}", i));  // As the refusal names them.
        // The files lie where the bundle "held" is going to put its audio, so the run would have
        // to write over its own sources, and it refuses.
        test::writeSilentWav(folder / ("Held/held/Audio Files/" + held.back() + ".wav"), 2, 4800, 48000);
        heldTracks +=
            rppTrackText(fmt::format("T{}", i), rppItemText("held/Audio Files/" + held.back() + ".wav", 0, 0.1));
    }
    writeFileAtomically(folder / "Held/held.rpp", rppProjectText(heldTracks));

    const struct {
        std::string input;
        int64_t mode;
        // The object name of the message box: a notice after a run that wrote its file, an error
        // for one that refused.
        QString box;
        // Three names are shown in the message and the rest are counted: 30 leaves 27 and 10
        // leaves 7.
        std::string shortened;
        std::vector<std::string> names;
    } cases[] = {
        {folder / "Lost/lost.rpp", 0, "noticeAlert", "(and 27 more)", missing},
        {folder / "Held/held.rpp", 1, "errorAlert", "(and 7 more)", held},
    };
    for (const auto& [input, mode, name, shortened, names] : cases) {
        SCOPED_TRACE(input);
        Window window(folder / "settings.json");
        window.model().setSetting("outputMode", mode);
        // The bundle is placed beside its project, which makes the target of the second case the
        // very folder that holds its files.
        window.model().setSetting("standaloneParentDir_rpp", parentPath(input));
        window.drop({input});
        ASSERT_TRUE(window.analysed());
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        ASSERT_TRUE(window.converted());
        auto* alert = findVisible<QMessageBox>(name);
        ASSERT_NE(alert, nullptr);
        EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(shortened));
        // The whole list opens below the message, as text that can be selected, and the alert copies it whole.
        clickButton(alert, "Show Details...");
        auto* details = alert->findChild<QTextEdit*>();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isVisible());
        EXPECT_TRUE(details->isReadOnly());
        EXPECT_TRUE(details->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The clipboard is cleared so that text copied in the earlier case cannot satisfy the
        // checks of this one.
        QApplication::clipboard()->clear();
        // The keys go to the text field directly, and selecting and copying need it to hold the
        // focus.
        details->setFocus();
        QTest::keyClick(details, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(details, Qt::Key_C, Qt::ControlModifier);
        const std::string copied = QApplication::clipboard()->text().toStdString();
        for (const std::string& file : names) {
            // The line break and four spaces show that the name stands on its own line of the list
            // and not merely within the shortened message.
            EXPECT_THAT(details->toPlainText().toStdString(), testing::HasSubstr("\n    " + file)) << file;
            EXPECT_THAT(copied, testing::HasSubstr(file));
        }
        // The alert is closed before the next case, which looks for a visible one again.
        alert->done(0);
    }
}

TEST_F(WindowTest, EndsARunThatWroteItsFileWithASuccessThatListsTheWarnings) {
    createDirectories(folder.path() + "/Early");
    // The item's file is nowhere, and the marker lies before the session start.
    writeFileAtomically(folder.path() + "/Early/early.rpp",
                        rppProjectText(rppTrackText("Dialogue", rppItemText("gone.wav", 0, 0.1)), 48000,
                                       "  MARKER 1 -1 \"Early\" 0\n"));
    ASSERT_TRUE(analyse({folder.path() + "/Early/early.rpp"}));
    // The offline file is already counted after the analysis, before any run.
    EXPECT_EQ(window.model().offlineCount(), 1u);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(window.model().lastOutputPath);
    EXPECT_EQ(findVisible<QMessageBox>("errorAlert"), nullptr);
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Conversion succeeded");
    // The file was written, so the alert must not look like a failure even though it lists
    // warnings.
    EXPECT_NE(alert->icon(), QMessageBox::Warning);
    const std::string message = alert->informativeText().toStdString();
    EXPECT_THAT(message, testing::StartsWith("early.ptx was written, with these warnings:"));
    // In the report's order: the file that plays nothing, then what the writer of the session moved.
    const size_t offline = message.find("gone.wav");
    const size_t marker = message.find("marker 'Early' lies before the session start — moved there");
    // Both texts have to be found before their places are compared: `npos` is the largest value,
    // so a missing marker would otherwise pass as standing last.
    EXPECT_NE(offline, std::string::npos) << message;
    EXPECT_NE(marker, std::string::npos) << message;
    EXPECT_LT(offline, marker);
    alert->button(QMessageBox::Ok)->click();
    // Answering the alert also clears the notice in the model, so it is not shown a second time.
    EXPECT_FALSE(window.model().notice);
}

// A name that holds a line break is one line of the alert, as it is of the command line's answer: the window never
// shows a line that the file made.
TEST_F(WindowTest, ShowsTheNamesOfARunsWarningsAsTheCommandLineDoes) {
    createDirectories(folder.path() + "/Names");
    const std::string zel = folder.path() + "/Names/names.zel";
    // In a raw string "\n" stays a backslash and an "n", which the JSON reader turns into a line
    // break. The file name thus holds a real break, followed by text that looks like a line of the
    // program's own.
    writeFileAtomically(zel, R"({"zel": 1, "session": {"sampleRate": 48000,
        "poolFiles": [{"name": "take\nOK: file.wav", "path": "/nowhere/take\nOK: file.wav", "channelsHint": 1}],
        "tracks": [{"name": "Vox", "kind": "audio", "format": "mono",
          "clips": [{"name": "Take", "sourceFile": "take\nOK: file.wav", "start": 0, "end": 4800}]}]}})");
    const std::string session = folder.path() + "/Names/names.ptx";
    ASSERT_TRUE(test::runQuorvel({"--import-zel", zel, session}).succeeded());
    // Here the backslash is doubled, so the expected text holds the two characters "\n" and not a
    // break.
    const std::string shown = "take\\nOK: file.wav";
    EXPECT_THAT(test::runQuorvel({"--convert", session, folder.path() + "/cli/names.rpp"}).output,
                testing::HasSubstr(shown));

    ASSERT_TRUE(analyse({session}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    // The message and the details are both checked, since each of them lists names.
    for (const std::string& text : {window.model().notice->message, window.model().notice->details}) {
        EXPECT_THAT(text, testing::HasSubstr(shown));
        // A real break before this text would let part of a file name pass for a line of its own.
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("\nOK: file.wav")));
    }
}

/// The counts that a run shows on its bar: one line for each change of its status, from the press of Convert to the
/// end of the run.
struct BarCounts {
    std::vector<std::string> lines;  ///< "Copying video files (1/7)", in the order shown.
    // A set, so a run that counts on a single bar leaves exactly one total in it, such as {7}.
    std::set<int> totals;
    int done = 0;             ///< The highest count shown.
    bool isMonotonic = true;  ///< The bar never went back.
    bool endsEmpty = false;   ///< Once the run is over, no bar is shown.
};

// Listens to each change of the model during one run by putting its own function in place of
// `changed`. The model must be loaded and ready to convert. The function that was there before is
// still called, so the window goes on updating.
BarCounts convertCounting(Window& window) {
    BarCounts counts;
    double last = 0;
    // The former function is copied before it is replaced, both to be called from within the new
    // one and to be put back at the end.
    const auto shown = window.model().changed;
    window.model().changed = [&] {
        const WindowModel& model = window.model();
        std::smatch count;
        // Only statuses with a count at this place are recorded: "Copying video files (1/7)" gives
        // 1 as the second group and 7 as the third. A comma may follow the total instead of the
        // bracket, so further text inside the brackets does no harm.
        if (std::regex_search(model.statusMessage, count, std::regex(R"(^(.+) \((\d+)/(\d+)[,)])"))) {
            counts.lines.push_back(count[0].str());
            counts.done = std::max(counts.done, std::stoi(count[2].str()));
            counts.totals.insert(std::stoi(count[3].str()));
            // A count without a bar breaks the rule as well as a bar that went back. An equal
            // fraction is allowed.
            if (!model.progressFraction || *model.progressFraction < last) counts.isMonotonic = false;
            // Without a fraction the last one is kept, so the next comparison still has its
            // measure.
            last = model.progressFraction.value_or(last);
        }
        if (shown) shown();
    };
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The result is stored and not asserted on the spot, so the former function is put back even
    // if the run never ends. The replacement refers to locals of this function and must not
    // outlive it.
    const bool converted = window.converted();
    window.model().changed = shown;
    EXPECT_TRUE(converted);
    EXPECT_TRUE(window.model().lastOutputPath) << window.model().errorAlert.value_or("");
    // This is read after the run, when no bar may remain.
    counts.endsEmpty = !window.model().progressFraction;
    return counts;
}

TEST(MainWindow, CountsEveryFileThatARunMakesOnOneBar) {
    const TemporaryDirectory folder;
    // Three files at another rate are converted; the two at the session's rate are copied into a bundle; a pair of
    // split-mono files is merged into one, and the video is copied.
    const std::string input = writeProjectOfFiles(folder / "Reel", 3, 44100);
    std::string text = readTextFile(input);
    const auto addTrack = [&](const std::string& name, const std::string& source, const std::string& file) {
        // The last ">" of the text closes the project, so each new track is inserted just before
        // it and lands inside, after the earlier ones.
        text.insert(text.rfind('>'),
                    fmt::format("  <TRACK\n    NAME \"{}\"\n    <ITEM\n      POSITION 0\n      "
                                "LENGTH 1\n      <SOURCE {}\n        FILE \"{}\"\n      >\n    >\n  >\n",
                                name, source, file));
    };
    // These two are at the session's rate, so a bundle copies them as they are, and a session
    // beside the project leaves them in place.
    for (int64_t i = 3; i < 5; ++i) {
        test::writeSilentWav(folder / fmt::format("Reel/take{}.wav", i), 2, 96000, 48000);
        addTrack(fmt::format("T{}", i), "WAVE", fmt::format("take{}.wav", i));
    }
    // The two sides differ only in ".L" and ".R", which makes them a pair that is merged into one
    // file and counted once.
    for (const std::string side : {"L", "R"}) {
        test::writeSilentWav(folder / ("Reel/room." + side + ".wav"), 1, 96000, 48000);
        addTrack("Room " + side, "WAVE", "room." + side + ".wav");
    }
    // The content is filler and no real film; the run only has to find a file there that it can
    // copy.
    writeFileAtomically(folder / "Reel/reel.mov", std::string(4096, 'v'));
    addTrack("Picture", "VIDEO", "reel.mov");
    // The tracks were added in memory, and the project is rewritten once all of them are in.
    writeFileAtomically(input, text);

    struct Case {
        std::string input;
        int64_t mode;
        // Both the total on the bar and the last count reached are expected to be this number.
        int files;
    };
    // The first case counts 3 conversions, 2 copies, 1 merge and 1 video, which makes 7; the
    // second only the 3 conversions and the merge. The third reads the session that the first one
    // wrote, so it must come after it.
    std::vector<Case> cases{
        {input, 1, 7},                          // A bundle: every file, the video too.
        {input, 0, 4},                          // Beside the project: the conversions and the merge.
        {folder / "Reel/reel/reel.ptx", 1, 7},  // Back from the bundle: its six audio files, the video too.
    };
    // A session whose video is on disk, and three of the files that its clips play.
    if (isDirectory(test::corpusPath("ptx"))) {
        const std::string session = copyOf(test::corpusPath(film), folder / "Film");
        std::set<std::string> played;
        for (const ZelTrack& track : ptx::read::importPTXSession(session).tracks) {
            for (const ZelNestedClip& clip : track.clips) {
                if (clip.sourceFile && !clip.extras->midiNotes) played.insert(*clip.sourceFile);
            }
        }
        // The session has to play at least three files, since the range reaches three places into
        // the set.
        for (const std::string& name : std::vector(played.begin(), std::next(played.begin(), 3)))
            test::writeWav(folder / ("Film/Audio Files/" + name));
        createDirectories(folder / "Film/Video Files");
        writeFileAtomically(folder / "Film/Video Files/TMI-S1_Video.mov", std::string(4096, 'v'));
        // Only files on disk are counted: the three written above and the video make 4, although
        // the session names more.
        cases.push_back({session, 1, 4});
    }
    for (const auto& [path, mode, files] : cases) {
        SCOPED_TRACE(fmt::format("{} in mode {}", path, mode));
        // The cases share one settings file, so the mode and the video option are set again for
        // each window.
        Window window(folder / "settings.json");
        window.model().setSetting("outputMode", mode);
        window.model().setSetting("copyVideoStandalone", true);
        window.drop({path});
        ASSERT_TRUE(window.analysed());
        const BarCounts counts = convertCounting(window);
        // One total for the whole run shows that no second bar was started for another kind of
        // file.
        EXPECT_EQ(counts.totals, std::set{files}) << testing::PrintToString(counts.lines);
        EXPECT_EQ(counts.done, files) << testing::PrintToString(counts.lines);
        EXPECT_TRUE(counts.isMonotonic) << testing::PrintToString(counts.lines);
        EXPECT_TRUE(counts.endsEmpty);
    }
}

// Compares the promise with the report: the same sentence about the same file must stand in the
// future before the run and in the past after it.
TEST_F(WindowTest, SaysBeforeARunWhatItWillDoAndAfterItWhatItDid) {
    const std::string input = writeProjectOfFiles(folder / "Reel", 1, 44100);
    ASSERT_TRUE(analyse({input}));
    const std::string foreseen = "File 'take0.wav' is 44100 Hz — will be resampled to 48000 Hz on convert.";
    EXPECT_THAT(openPreflightRow(window.window, "Sample rate —"), testing::Contains(testing::HasSubstr(foreseen)));
    // Link mode writes the files that it must resample, and says so and where.
    const std::string explanation = window.window.findChild<QLabel*>("outputExplanation")->text().toStdString();
    // This text would be wrong here: links alone copy nothing, but a file at another rate has to
    // be written anew.
    EXPECT_THAT(explanation, testing::Not(testing::HasSubstr("nothing will be copied")));
    EXPECT_THAT(explanation, testing::HasSubstr("Derivative files (resampled) will be created in:\n" +
                                                folder / "Reel/Audio Files/"));
    // With the project in its source's folder, that folder is shown, and no other is offered.
    const auto shown = window.window.findChildren<QLabel*>();
    // A label has to show the folder and be visible. A hidden label with the right text does not
    // count.
    EXPECT_TRUE(std::ranges::any_of(
        shown, [&](QLabel* label) { return label->isVisible() && label->text().toStdString() == folder / "Reel"; }));
    EXPECT_THAT(openPreflightRow(window.window, "Sample rate resample"),
                testing::Contains(testing::HasSubstr("written into the audio folder beside the .ptx")));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The derived file gets the rate as a suffix to its name and goes to the folder that the
    // explanation named.
    EXPECT_TRUE(isRegularFile(folder / "Reel/Audio Files/take0_sr48.wav"));
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    const std::string message = alert->informativeText().toStdString();
    EXPECT_THAT(message, testing::HasSubstr("File 'take0.wav' is 44100 Hz — was resampled to 48000 Hz."));
    // The preflight's wording must not reach the report of a run that has already done the work.
    EXPECT_THAT(message, testing::Not(testing::HasSubstr("will be resampled")));
    alert->button(QMessageBox::Ok)->click();
}

// A second file is dropped while the first is still being converted, and the end of the first run
// must not change what the window offers for the second.
TEST_F(WindowTest, AFileLoadedDuringARunKeepsItsOwnButton) {
    const std::string first = writeProject(folder.path() + "/One");
    const std::string second = writeProject(folder.path() + "/Two");
    ASSERT_TRUE(analyse({first}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The drop has to come during the run, so the test stops here if the run has already ended.
    ASSERT_TRUE(window.model().isConverting);
    window.drop({second});
    // The run is waited for first and the new file's analysis second; only then are the output and
    // the button judged.
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.analysed());
    EXPECT_TRUE(isRegularFile(folder.path() + "/One/kick.ptx"));
    // The first run did write a file, but its path must not count for the new input: the button
    // would offer to show a folder instead of converting.
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_TRUE(window.convertButton()->isEnabled());
}

// The window converts what it read at the load only while the file is still that one: a session saved again since is
// converted as it is now, and one removed since fails as on the command line, rather than the first being written.
TEST_F(WindowTest, ARunReadsAnInputSavedAgainOrRemovedSinceItWasLoaded) {
    // One audio file serves all the tracks, so the two versions of the input differ only in how
    // many tracks they have.
    const std::string song = folder.path() + "/Song";
    test::writeWav(song + "/kick.wav");
    const std::string kick = rppTrackText("Kick", rppItemText("kick.wav", 0, 0.1));
    writeFileAtomically(song + "/one.rpp", rppProjectText(kick));
    writeFileAtomically(song + "/three.rpp",
                        rppProjectText(kick + rppTrackText("Snare", rppItemText("kick.wav", 1, 0.1)) +
                                       rppTrackText("Hat", rppItemText("kick.wav", 2, 0.1))));
    // Each project also gets a session twin from the command line, so the same steps can be run in
    // both directions.
    for (const char* name : {"one", "three"}) {
        const std::string project = fmt::format("{}/{}.rpp", song, name);
        // Cutting three characters removes "rpp" and leaves the dot, so one.rpp becomes one.ptx
        // beside it.
        ASSERT_EQ(
            test::runQuorvel({"--convert", project, project.substr(0, project.size() - 3) + "ptx", "--no-standalone"})
                .status,
            0);
    }
    // Reads the names back from either kind of output: a session through the importer, a project
    // by searching its text.
    const auto trackNames = [](const std::string& output) {
        std::vector<std::string> names;
        if (lowercaseExtension(output) == "ptx") {
            for (const ZelTrack& track : ptx::read::importPTXSession(output).tracks)
                names.emplace_back(track.name.view());
        } else {
            // The quotes are optional in the pattern, and the name ends at a quote or at the end
            // of the line. NAME lines that do not belong to a track are taken too, which is why
            // the check below asks for a superset.
            static const std::regex name(R"(\n\s*NAME "?([^"\n]*))");
            const std::string text = readTextFile(output);
            for (auto line = std::sregex_iterator(text.begin(), text.end(), name); line != std::sregex_iterator();
                 ++line)
                names.push_back((*line)[1].str());
        }
        return names;
    };
    for (const std::string extension : {"rpp", "ptx"}) {
        SCOPED_TRACE(extension);
        const std::string input = fmt::format("{}/{}/mix.{}", folder.path(), extension, extension);
        const std::string output =
            fmt::format("{}/{}/mix.{}", folder.path(), extension, extension == "rpp" ? "ptx" : "rpp");
        createDirectories(parentPath(input));
        // The first version is loaded and then replaced under the same path by the one with three
        // tracks. An output from what was read at the load would hold "Kick" alone.
        writeFileAtomically(input, readFile(fmt::format("{}/one.{}", song, extension)));
        ASSERT_TRUE(analyse({input}));
        writeFileAtomically(input, readFile(fmt::format("{}/three.{}", song, extension)));
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        ASSERT_TRUE(window.converted());
        EXPECT_FALSE(window.model().errorAlert);
        EXPECT_THAT(trackNames(output), testing::IsSupersetOf({"Kick", "Snare", "Hat"}));
        // The notice is dismissed so that it does not stand over the next run.
        window.model().dismissNotice();

        // With the output gone, the second run asks nothing about overwriting, and a file found at
        // this path afterwards could only come from that run.
        std::filesystem::remove(output);
        ASSERT_TRUE(analyse({input}));
        // The input is removed after the analysis, so the model still holds a complete reading of
        // it, which the run must not use.
        std::filesystem::remove(input);
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        ASSERT_TRUE(window.converted());
        ASSERT_TRUE(window.model().errorAlert);
        EXPECT_THAT(*window.model().errorAlert, testing::HasSubstr("mix." + extension));
        EXPECT_FALSE(window.model().lastOutputPath);
        // The failure has to come before anything is written, so not even an incomplete output may
        // be left.
        EXPECT_FALSE(fileExists(output));
        window.model().dismissErrorAlert();
    }
}

TEST_F(WindowTest, SaysWhereTheOutputIsWhenNoFileManagerCanShowIt) {
    const std::string input = writeProject(folder.path() + "/Song");
    window.canReveal = false;
    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The conversion can end with a notice of its own. It is answered first, as the alert looked
    // for below has the same name.
    if (auto* warned = findVisible<QMessageBox>("noticeAlert")) warned->button(QMessageBox::Ok)->click();
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Cannot show the folder");
    // The message gives the full path of the file, so the user can go there by hand.
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(folder.path() + "/Song/kick.ptx"));
    alert->button(QMessageBox::Ok)->click();
}

TEST_F(WindowTest, ClosesOnlyOnceTheRunHasWrittenItsFile) {
    const std::string input = writeProject(folder.path() + "/Song");
    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.model().isConverting);
    // Closing during a run is put off: the window stays visible now and closes by itself later,
    // with no second call.
    window.window.close();
    EXPECT_TRUE(window.window.isVisible());
    // The window may go only after the run, so the file has to be there as soon as it is hidden.
    ASSERT_TRUE(waitFor([&] { return !window.window.isVisible(); }));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick.ptx"));
}

/// In a process of its own, as the program is: converts `input` as the window is set, and sends itself SIGTERM once
/// the first file appears in `watched`, which ends the process.
[[noreturn]] void convertAndStopOnceWritingIn(const std::string& settingsPath, const std::string& input,
                                              const std::string& watched,
                                              const std::map<std::string, Settings::Value>& set) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);  // The line that a stop prints, where the test reads it.
    // The handling of stop signals is set up before the run starts, so it is in force whenever the
    // signal comes.
    removeRunFilesOnStop();
    Window window(settingsPath);
    for (const auto& [key, value] : set) window.model().setSetting(key, value);
    window.drop({input});
    // The exit codes tell the failures apart: 2 for a load that failed, 3 further down for a run
    // that ended too soon. Neither is the code that a stop gives.
    if (!window.analysed()) std::_Exit(2);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The watching goes on in a thread of its own because this one must keep handling the window's
    // events. It takes a copy of the path, and it is detached since the process ends without
    // waiting for it.
    std::thread([watched] {
        while (!isDirectory(watched) || listDirectory(watched).empty()) std::this_thread::yield();
        ::kill(::getpid(), SIGTERM);
    }).detach();
    // The wait keeps the run going until the signal ends the process from the other thread.
    waitFor([&] { return !window.model().isConverting; }, 60'000);
    std::_Exit(3);  // The run ended before its first file was seen.
}

TEST(MainWindow, ARunStoppedBySIGTERMLeavesTheFoldersAsTheyWere) {
    // The run goes in a process of its own, which runs this test again and must find the same folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TemporaryDirectory scratch;
    // The "threadsafe" style starts the test program again for the child, which would make a
    // temporary folder of its own. The variable hands it the parent's folder instead: the parent
    // finds it unset and uses `scratch`, the child finds it set.
    const std::string root = environmentVariable("QUORVEL_STOPPED_RUN_FOLDER").value_or(scratch.path());
    const test::ScopedVariable shared("QUORVEL_STOPPED_RUN_FOLDER", root);
    const std::string settings = joinPath(root, "settings.json");
    const std::string folder = joinPath(root, "work");
    struct Case {
        std::string what;
        int64_t sampleRate;
        std::map<std::string, Settings::Value> set;
        // The signal is sent when a first file appears here, so the folder must be one that the
        // run creates or fills and not one that holds files beforehand.
        std::string watched;       ///< Below the folder.
        bool fromSession = false;  ///< The project is converted to a session first, which the window converts back.
    };
    const std::vector<Case> cases{
        {"a bundle",
         48000,
         {{"outputMode", int64_t{1}}, {"standaloneParentDir_rpp", joinPath(folder, "Delivery")}},
         "Delivery/reel/Audio Files"},
        {"a session beside the project whose files are resampled",
         44100,
         {{"outputMode", int64_t{0}}},
         "Reel/Audio Files"},
        {"a bundle of a session",
         48000,
         {{"outputMode", int64_t{1}}, {"standaloneParentDir_ptx", joinPath(folder, "Delivery")}},
         "Delivery/reel/Media",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty work folder, so the results of an earlier one cannot
        // appear in the listing.
        removeAll(folder);
        createDirectories(folder);
        // With 120 files the run still has most of its work ahead when the first one is seen and
        // the signal is sent.
        std::string input = writeProjectOfFiles(joinPath(folder, "Reel"), 120, c.sampleRate);
        if (c.fromSession) {
            const std::string session = withoutExtension(input) + ".ptx";
            ASSERT_TRUE(test::runQuorvel({"--convert", input, session}).succeeded());
            input = session;
        }
        // The child goes through the same preparation in the same folder, so it builds the same
        // files again and this listing still holds after it has ended.
        const auto before = listFilesRecursively(folder);
        // A stop by a signal ends with 128 plus its number; SIGTERM is 15 on Linux, so the code is
        // 143. The message is matched on the error stream, to which the child also sent its
        // standard output.
        EXPECT_EXIT(convertAndStopOnceWritingIn(settings, input, joinPath(folder, c.watched), c.set),
                    testing::ExitedWithCode(128 + SIGTERM), "Stopped by SIGTERM: nothing was changed\\.");
        // The listing must be the same as before, so files and copies that the run had already
        // begun are gone.
        EXPECT_EQ(listFilesRecursively(folder), before);
        // The folder made for the bundle is looked for by itself, since a listing of files need
        // not show an empty folder.
        EXPECT_FALSE(fileExists(joinPath(folder, "Delivery")));
    }
}

TEST_F(WindowTest, KeepsTheQuitNoticeUntilTheRunIsDone) {
    // Twenty files to resample give the run many steps, each of which could put its own status in
    // place of the notice.
    const std::string input = writeProjectOfFiles(folder / "Reel", 20, 44100);
    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.model().isConverting);
    window.window.close();
    const std::string notice = "Finishing the conversion before quitting...";
    std::set<std::string> shown;
    // The status is sampled at each turn of the wait, and only while the run is on, since the text
    // at its end is another one.
    ASSERT_TRUE(waitFor([&] {
        if (window.model().isConverting) shown.insert(window.model().statusMessage);
        return !window.window.isVisible();
    }));
    // The set must hold the notice and nothing else: one progress text in between would be a
    // second element.
    EXPECT_EQ(shown, std::set<std::string>{notice});
    EXPECT_TRUE(isRegularFile(folder / "Reel/reel.ptx"));
}

TEST_F(WindowTest, TakesAQuitAtOnceWhileARunCopiesAThousandFiles) {
    const std::string input = writeProjectOfFiles(folder / "Reel", 1000, 48000, 4800);
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("standaloneParentDir_rpp", folder / "Out");
    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The test goes on as soon as the first counts are seen, with nearly all of the thousand
    // copies still to come.
    ASSERT_TRUE(waitFor([&] { return window.model().statusMessage.starts_with("Copying audio files ("); }));
    // The quit comes as the user's key does, in the window's next turn, which the counts of the copies are not to
    // hold up until they are done.
    QAction* quit = nullptr;
    // The action is found by its text, as the menu shows it. The check after the loop fails if
    // there is none.
    for (QAction* action : window.window.findChildren<QAction*>()) {
        if (action->text() == "Quit") quit = action;
    }
    ASSERT_NE(quit, nullptr);
    std::string whenQuit;
    // A timer of 0 ms puts the quit behind the events already waiting. The status is noted just
    // before the trigger and shows how far the run had come when the window got to it.
    QTimer::singleShot(0, [&] {
        whenQuit = window.model().statusMessage;
        quit->trigger();
    });
    const std::string notice = "Finishing the conversion before quitting...";
    std::set<std::string> shownAfter;
    ASSERT_TRUE(waitFor([&] {
        // Until the quit has been noted, progress texts are allowed and ignored. After it,
        // whatever the window shows during the run is collected.
        if (!whenQuit.empty() && window.model().isConverting) shownAfter.insert(window.model().statusMessage);
        return !window.window.isVisible();
    }));
    // A window held up by the counts would reach the quit only after the copies, and the status
    // would no longer begin like this.
    EXPECT_THAT(whenQuit, testing::StartsWith("Copying audio files ("));
    EXPECT_EQ(shownAfter, std::set<std::string>{notice});
    EXPECT_TRUE(isRegularFile(folder / "Out/reel/reel.ptx"));
    // The quit waits for the run and does not cut it short, so all the copies have to be there.
    EXPECT_EQ(listDirectory(folder / "Out/reel/Audio Files").size(), 1000u);
}

TEST_F(WindowTest, SaysThatItWaitsForAnotherRunThatWritesIntoItsFolder) {
    const std::string input = writeProjectOfFiles(folder / "Reel", 2, 48000);
    // Another process holds the folder as a run does, until the test lets it go.
    int held[2];
    // Two pipes join the processes: `held` tells the test that the lock is taken, and `release`
    // keeps the other process waiting until the test closes its end.
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    // The child closes its own copy of the writing end of `release`, because its read ends only
    // when no process holds that end open. It leaves by `_exit`, which runs no destructors, so the
    // test's temporary folder is not removed from under it.
    if (other == 0) {
        const int reel = ::open((folder / "Reel").c_str(), O_RDONLY | O_DIRECTORY);
        // The byte is 1 only if the lock was obtained, and the test checks it. The lock lasts as
        // long as the child keeps the folder open, which is until it exits.
        char byte = ::flock(reel, LOCK_EX) == 0 ? 1 : 0;
        ::close(release[1]);
        (void)!::write(held[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    char locked = 0;
    // This read blocks until the child has tried to take the lock, so the conversion cannot start
    // before it. If the child ended early, the read would return 0 instead of waiting forever, as
    // the test has closed its own writing end.
    ASSERT_EQ(::read(held[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);

    ASSERT_TRUE(analyse({input}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    const std::string waiting = "Waiting for another run that writes into '" + (folder / "Reel") + "' to end...";
    auto* status = window.window.findChild<QLabel*>("statusMessage");
    // The text must also be visible, as a hidden label could hold it. Twenty seconds leave room
    // for the run to reach the lock and report it.
    EXPECT_TRUE(waitFor([&] { return status->isVisible() && status->text().toStdString() == waiting; }, 20'000))
        << status->text().toStdString();
    EXPECT_TRUE(window.model().isConverting);
    // While it waits the run has written no session, and it still counts as converting.
    EXPECT_FALSE(isRegularFile(folder / "Reel/reel.ptx"));

    ::close(release[1]);
    // Closing the test's end of `release` makes the child's read return, so the child exits and
    // its lock is released. Waiting for it here also makes sure that no ended process is left
    // behind.
    int ended = 0;
    ::waitpid(other, &ended, 0);
    ::close(held[0]);
    // No second click is needed: the waiting run goes on by itself once the folder is free.
    ASSERT_TRUE(window.converted());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! "));
    EXPECT_TRUE(isRegularFile(folder / "Reel/reel.ptx"));
}

}  // namespace
}  // namespace quorvel::ui
