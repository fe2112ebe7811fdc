/*
 * Checks what a conversion started from the window may write, what it refuses, and how the window
 * explains a refusal. The tests build small projects in a temporary folder or copy corpus sessions
 * there, set names and modes through the fields or straight into the model's settings, and then
 * press Convert. Results are compared with the files on disk, with the visible notes and alerts,
 * and in places with the command line tool run on the same input. Listings or bytes taken before a
 * refused run are compared afterwards to show that it left the files alone. Setting outputMode to
 * 1 gives a bundle folder, and 0 gives a session linked to its media.
 */
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <regex>

#include "platform/atomic_file.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"
#include "ui/summary_texts.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::findVisible;

TEST_F(WindowTest, PromisesOnlyWhatARunMakesAndCountsAsTheCommandLineDoes) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    ASSERT_TRUE(analyseAsABundleWithVideo(input));
    // Its only video and every audio file are missing, so the bundle will hold no media folder.
    ASSERT_EQ(window.model().preflightResult->missingCount(PTXMissingFileKind::video), 1u);
    // Compared with the total instead of a fixed number: what matters is that no audio file is
    // left to copy.
    ASSERT_EQ(window.model().preflightResult->missingCount(PTXMissingFileKind::audio),
              window.model().preflightResult->fileCount(PTXMissingFileKind::audio));
    EXPECT_EQ(window.model().output().bundleContentsText(), "Will create v2021.3-film/ containing v2021.3-film.rpp.");
    // Hidden labels are still children of the window, so visibility has to be part of the test.
    EXPECT_FALSE(std::ranges::any_of(window.window.findChildren<QLabel*>(), [](QLabel* label) {
        return label->isVisible() && label->text().startsWith("Video files will be copied");
    }));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().lastOutputPath);
    EXPECT_FALSE(fileExists(folder.path() + "/Out/v2021.3-film/Video Files"));
    EXPECT_FALSE(fileExists(folder.path() + "/Out/v2021.3-film/Media"));
    // The same input goes through the command line, whose output then serves as the expected text,
    // so no counts are written into the test.
    const std::string cli = test::runQuorvel({"--convert", input, folder.path() + "/cli.rpp"}).output;
    // Items, fades and automation lanes are counted in the written project, as the command line counts them.
    std::smatch written;
    // Each group takes the number together with its noun. From "Written: 3 tracks, 12 items, 1
    // fade, 0 automation lanes" come "12 items", "1 fade" and "0 automation lanes", so singular
    // and plural must agree as well.
    ASSERT_TRUE(std::regex_search(
        cli, written, std::regex(R"(Written: \d+ tracks?, (\d+ items?), (\d+ fades?), (\d+ automation lanes?))")));
    // The separators are part of the match: without the leading comma and space, "2 items" would
    // also be found inside "12 items".
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", " + written[1].str() + ", "));
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", " + written[2].str() + ", "));
    // The lanes are followed by a semicolon since they close the list of counts.
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", " + written[3].str() + "; "));
    std::smatch files;
    // Line breaks on both sides make the group the whole rest of the Files line.
    ASSERT_TRUE(std::regex_search(cli, files, std::regex(R"(\nFiles: ([^\n]+)\n)")));
    EXPECT_THAT(window.model().statusMessage, testing::EndsWith("; files: " + files[1].str()));

    // One of a thing is one, not ones.
    ASSERT_TRUE(analyse({copyOf(test::corpusPath("ptx/v10.3-one-clip.ptx"), folder.path() + "/One")}));
    const std::vector<std::string> summary = inputSummaryTextsOnceShown(window.window, "1 track");
    EXPECT_THAT(summary, testing::Contains(testing::StartsWith("1 track, 1 clip, ")));
    // The leading space keeps a correct "11 files" from matching.
    EXPECT_THAT(summary, testing::Not(testing::Contains(testing::HasSubstr(" 1 files"))));
}

TEST_F(WindowTest, RefusesToWriteOverItsInput) {
    SKIP_WITHOUT_CORPUS();
    // A copy is used because this test aims the output at its own input.
    const std::string input = copyOf(test::corpusPath(film), folder.path());
    const Bytes before = readFile(input);
    ASSERT_TRUE(analyse({input}));

    auto* name = window.window.findChild<QLineEdit*>();
    for (QLineEdit* field : window.window.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Session name:") name = field;
    }
    // The input's own file name, extension included, makes the output path meet the input path.
    QTest::keyClicks(name, "v2021.3-film.ptx");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* alert = findVisible<QMessageBox>("errorAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Error");
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr("input file itself"));
    EXPECT_FALSE(window.model().isConverting);
    // The whole content is compared, so a partial or repeated write would show, not just a missing
    // file.
    EXPECT_EQ(readFile(input), before);
    alert->button(QMessageBox::Ok)->click();
    // Closing the alert must also clear the model's record of it.
    EXPECT_FALSE(window.model().errorAlert);
}

TEST_F(WindowTest, RefusesAFileOfAnotherKindAtTheOutputWithoutAskingFirst) {
    const std::string project = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    ASSERT_TRUE(analyse({project}));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    const std::string session = folder.path() + "/Song/kick.ptx";
    // The session written by this first run is the existing output of the first case below, and
    // its copy is the input for conversions in the other direction.
    ASSERT_TRUE(isRegularFile(session));
    const std::string sessionCopy = copyOf(session, folder.path() + "/Session");

    // A file of the kind that is written is replaced once the user says so; any other, or a folder, is refused, and
    // nothing asked.
    const struct {
        // Empty notes leave the output as it stands. An empty refusal means that the overwrite
        // question is expected in place of an error.
        std::string input;
        std::string output;
        std::string notes;
        std::string refusal;
        bool folder = false;  ///< A folder, with the notes in it, takes the output's name.
    } cases[] = {
        {project, session, "", ""},
        {project, session, "notes of the mix",
         "The output 'kick.ptx' is already there and is no Pro Tools session; it is not replaced. Choose another "
         "name"},
        {sessionCopy, folder.path() + "/Session/kick.rpp", "notes of the mix",
         "The output 'kick.rpp' is already there and is no REAPER project; it is not replaced. Choose another name"},
        {project, session, "notes of the mix",
         "The output 'kick.ptx' is a folder; it is not replaced. Choose another name for the Pro Tools session", true},
        {sessionCopy, folder.path() + "/Session/kick.rpp", "notes of the mix",
         "The output 'kick.rpp' is a folder; it is not replaced. Choose another name for the REAPER project", true},
    };
    // The cases share files, so their order counts: the first needs the real session, which the
    // second overwrites with notes and the fourth turns into a folder. The copied session lies in
    // its own folder and stays usable as input.
    for (const auto& [input, output, notes, refusal, isFolder] : cases) {
        // The notes are either the output itself or a file inside the folder that takes its name.
        const std::string notesFile = isFolder ? output + "/notes.txt" : output;
        if (isFolder) {
            // An earlier case has left a text file under this name, and a folder cannot be created
            // while it stands there.
            std::filesystem::remove(output);
            createDirectories(output);
        }
        if (!notes.empty()) writeFileAtomically(notesFile, notes);
        ASSERT_TRUE(analyse({input}));
        // Ensures that the prepared file or folder is the one the run would write to; otherwise
        // the expected message would be tested against another path.
        ASSERT_EQ(window.model().output().outputPath(), output);
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        // Exactly one kind of alert belongs to each case: the question when nothing is refused,
        // and no question when something is.
        EXPECT_EQ(findVisible<QMessageBox>("overwriteAlert") != nullptr, refusal.empty()) << output;
        auto* alert = findVisible<QMessageBox>("errorAlert");
        // Without an error alert the text counts as empty, which is what the first case expects.
        EXPECT_EQ(alert ? alert->informativeText().toStdString() : "", refusal);
        EXPECT_FALSE(window.model().isConverting);
        if (!notes.empty()) {
            // For a folder, this shows that what lies inside it was left alone too.
            EXPECT_EQ(readTextFile(notesFile), notes);
        }
        EXPECT_EQ(isDirectory(output), isFolder);
        // done(0) ends a dialog without pressing one of its buttons, so the overwrite question is
        // closed without a yes.
        for (auto* shown : {alert, findVisible<QMessageBox>("overwriteAlert")}) {
            if (shown != nullptr) shown->done(0);
        }
        // An alert waiting for deletion is destroyed here, as the loop does not return to an event
        // loop that would do it. The next case then starts without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WindowTest, TakesOneNameForEachMediaFolder) {
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
    }
    auto* field = findVisible<QLineEdit>("pref_ptAudioFolderName");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(findVisible<QLabel>("folderNameProblem"), nullptr);
    // Reads the setting itself, because the text in the field and the stored name may differ while
    // typing.
    const auto stored = [&] { return window.model().settings.text("pref_ptAudioFolderName"); };
    // The label is looked up at each call, and no visible label counts as an empty text, so "no
    // problem" can be compared like any other message.
    const auto problem = [&] {
        auto* note = findVisible<QLabel>("folderNameProblem");
        return note ? note->text().toStdString() : std::string();
    };

    // A "/" is refused as it is typed or pasted, and the field says why right under it.
    field->selectAll();
    // The typing replaces the selected text. The note quotes the text as it would have become,
    // "Stems/", while the field keeps "Stems".
    QTest::keyClicks(field, "Stems/");
    EXPECT_EQ(field->text().toStdString(), "Stems");
    EXPECT_THAT(problem(), testing::AllOf(testing::StartsWith("\"Stems/\" is not a folder name"),
                                          testing::EndsWith("The change was not taken.")));
    auto* note = findVisible<QLabel>("folderNameProblem");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->parentWidget(), field->parentWidget());
    // Every line of the reason is shown.
    QCoreApplication::processEvents();
    // heightForWidth gives the height the wrapped text needs at its present width; a smaller label
    // would cut off lines.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // The dialog has to grow along with the note, or the layout would squeeze its rows.
    EXPECT_GE(note->window()->height(), note->window()->sizeHint().height());
    // Both positions are taken in the same window, so their difference is the distance down from
    // field to note. For a field 24 pixels high, the note must start between 1 and 71 pixels below
    // the field's top.
    const int below = note->mapTo(field->window(), QPoint()).y() - field->mapTo(field->window(), QPoint()).y();
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 3 * field->height());
    // The refused key left the cursor after "Stems", so typing goes on from there and the longer
    // name is stored.
    QTest::keyClicks(field, "Mix");
    EXPECT_EQ(field->text().toStdString(), "StemsMix");
    EXPECT_EQ(stored(), "StemsMix");
    QApplication::clipboard()->setText("../../X");
    field->selectAll();
    // A paste is refused as one change: the selected name stays whole, and no stripped remainder
    // of the clipboard text takes its place.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "StemsMix");
    EXPECT_THAT(problem(), testing::StartsWith("\"../../X\" is not a folder name"));
    // ".." may stand while a longer name is typed, but is never stored.
    field->selectAll();
    QTest::keyClicks(field, "..");
    EXPECT_EQ(field->text().toStdString(), "..");
    // Here field and setting part: the field shows "..", while the setting keeps the last usable
    // name.
    EXPECT_EQ(stored(), "StemsMix");
    EXPECT_THAT(problem(), testing::StartsWith("\"..\" is not a folder name"));
    QTest::keyClicks(field, "Stems");
    // Just the bare ".." is refused; a name that merely begins with dots is an ordinary one.
    EXPECT_EQ(stored(), "..Stems");
    EXPECT_EQ(problem(), "");
    // Closing hides this field and its note, so the lookups after the dialog is opened again find
    // the new ones.
    field->window()->close();

    // A stored path, from a settings file edited by hand, is shown with its problem and can be mended key by key.
    window.model().setSetting("pref_ptVideoFolderName", std::string("Mov/"));
    // The dialog is opened after the setting is changed, so the field starts out with the unusable
    // name.
    for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
    }
    auto* video = findVisible<QLineEdit>("pref_ptVideoFolderName");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->text().toStdString(), "Mov/");
    EXPECT_THAT(problem(), testing::StartsWith("\"Mov/\" is not a folder name"));
    // end(false) puts the cursor at the end without selecting, so that Backspace removes the "/"
    // alone and "Mov/" becomes "Mov".
    video->end(false);
    QTest::keyClick(video, Qt::Key_Backspace);
    EXPECT_EQ(window.model().settings.text("pref_ptVideoFolderName"), "Mov");
    EXPECT_EQ(problem(), "");
    // Once the name is mended the usual rule holds again, and a new "/" is not taken.
    QTest::keyClicks(video, "/");
    EXPECT_EQ(video->text().toStdString(), "Mov");
    video->window()->close();

    // A stored name that is a path, from a hand-edited settings file, stops the run before it writes anything.
    window.model().setSetting("pref_ptAudioFolderName", std::string("../../X"));
    // Bundle mode is chosen because it is the one that puts copies into a media folder and so
    // needs the stored name.
    window.model().setSetting("outputMode", int64_t{1});
    ASSERT_TRUE(analyse({input}));
    // Taken after the analysis and right before the click, so a difference could come only from
    // the run.
    const auto before = listFilesRecursively(folder.path());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* alert = findVisible<QMessageBox>("errorAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_THAT(alert->informativeText().toStdString(),
                testing::StartsWith("The audio folder \"../../X\" is not a folder name"));
    EXPECT_FALSE(window.model().isConverting);
    EXPECT_EQ(listFilesRecursively(folder.path()), before);
    EXPECT_FALSE(fileExists(folder.path() + "/Song/kick"));
    alert->button(QMessageBox::Ok)->click();
}

TEST_F(WindowTest, TakesOneNameForTheBundleAndTheSessionInsideTheChosenFolder) {
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    window.model().setSetting("outputMode", int64_t{1});
    ASSERT_TRUE(analyse({input}));
    const auto before = listFilesRecursively(folder.path());
    // The note's object name is passed in, since the bundle and the session each have a note of
    // their own.
    const auto problem = [](const char* name) {
        auto* note = findVisible<QLabel>(name);
        return note ? note->text().toStdString() : std::string();
    };
    // Matches hidden fields as well, because findChildren does not look at visibility, and gives
    // null when no field has the name.
    const auto field = [&](const QString& name) -> QLineEdit* {
        for (QLineEdit* edit : window.window.findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == name) return edit;
        }
        return nullptr;
    };
    auto* bundle = field("Bundle name:");
    ASSERT_NE(bundle, nullptr);
    bundle->setFocus();

    // ".." may stand while a name is typed, and says why it cannot be converted; the "/" after it is refused.
    QTest::keyClicks(bundle, "..");
    EXPECT_THAT(problem("bundleNameProblem"), testing::StartsWith("\"..\" is not a folder name"));
    // Unlike a refused key, ".." stays in the field, so it is the button that must hold back the
    // conversion.
    EXPECT_FALSE(window.convertButton()->isEnabled());
    QTest::keyClicks(bundle, "/");
    EXPECT_EQ(bundle->text().toStdString(), "..");
    // The note quotes the refused attempt "../", while the field still holds "..".
    EXPECT_THAT(problem("bundleNameProblem"), testing::AllOf(testing::StartsWith("\"../\" is not a folder name"),
                                                             testing::EndsWith("The change was not taken.")));
    QApplication::clipboard()->setText("../evil");
    bundle->selectAll();
    QTest::keyClick(bundle, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bundle->text().toStdString(), "..");
    EXPECT_THAT(problem("bundleNameProblem"), testing::StartsWith("\"../evil\" is not a folder name"));

    // A name of spaces only is no name either; the button says why it cannot convert.
    bundle->selectAll();
    QTest::keyClicks(bundle, " ");
    EXPECT_EQ(problem("bundleNameProblem"), "\" \" is not a folder name: a folder name is more than spaces");
    EXPECT_FALSE(window.convertButton()->isEnabled());
    EXPECT_EQ(window.model().convertBlockedReason(), "\" \" is not a folder name: a folder name is more than spaces");
    // A click on a disabled button does nothing in Qt, so this confirms that the mouse cannot get
    // past the block.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    EXPECT_FALSE(window.model().isConverting);

    // A path stored by hand in the settings file is not written to either.
    window.model().setSetting("bundleNameOverride_rpp", std::string("../evil"));
    EXPECT_THAT(problem("bundleNameProblem"), testing::StartsWith("\"../evil\" is not a folder name"));
    // The path is optional and is empty while the name cannot be used, so there is no target that
    // a run could take.
    EXPECT_FALSE(window.model().output().outputPath());
    // Called directly because the button is disabled: the model has to refuse by itself, whatever
    // the widgets allow.
    window.model().startConversion();
    EXPECT_FALSE(window.model().isConverting);
    EXPECT_EQ(listFilesRecursively(folder.path()), before);
    // Followed as a path from the Song folder, "../evil" would land here, one level up.
    EXPECT_FALSE(fileExists(folder.path() + "/evil"));

    // The session's name in link mode is one file name, with no control characters.
    window.model().setSetting("outputMode", int64_t{0});
    window.model().setSetting("linkSessionName_rpp", std::string("Mix\tA"));
    // The message shows the tab as a backslash and a "t", so that the reader can see which
    // character is meant.
    EXPECT_EQ(problem("sessionNameProblem"),
              "\"Mix\\tA\" is not a file name: a file name holds no control characters, such as tabs or line breaks");
    EXPECT_FALSE(window.convertButton()->isEnabled());
    auto* session = field("Session name:");
    ASSERT_NE(session, nullptr);
    session->selectAll();
    // Retyping the name with a plain space is enough to clear the note.
    QTest::keyClicks(session, "Mix A");
    EXPECT_EQ(problem("sessionNameProblem"), "");
    // A "/" typed within a name is refused, and the note says so while the rest of the name is typed, until the field
    // is left.
    session->selectAll();
    QTest::keyClicks(session, "Mix/B");
    // The slash is dropped and the "B" after it is taken, which gives "MixB"; the note goes on
    // quoting "Mix/", the text at the moment of refusal.
    EXPECT_EQ(session->text().toStdString(), "MixB");
    EXPECT_THAT(problem("sessionNameProblem"), testing::AllOf(testing::StartsWith("\"Mix/\" is not a file name"),
                                                              testing::EndsWith("The change was not taken.")));
    // Return finishes the editing, and with it the note about a change that was not taken goes
    // away.
    QTest::keyClick(session, Qt::Key_Return);
    EXPECT_EQ(problem("sessionNameProblem"), "");
    EXPECT_EQ(listFilesRecursively(folder.path()), before);

    // A name that is one name converts into the chosen folder, however it starts.
    window.model().setSetting("outputMode", int64_t{1});
    // The pointer found at the start is used again, so the field has to outlive both changes of
    // mode. Its text is replaced as a whole, whatever was stored meanwhile.
    bundle->selectAll();
    QTest::keyClicks(bundle, "..Reel");
    EXPECT_EQ(problem("bundleNameProblem"), "");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // One name serves twice, for the bundle's folder and for the session in it.
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/..Reel/..Reel.ptx"));
}

TEST_F(WindowTest, SaysWhenABundleWillNotFitInTheFreeSpace) {
    // Files of 4 GB each, more than the disk has free, that take no room on it until they are copied.
    constexpr int64_t frames = 1'000'000'000;
    // Each file counts for 4 bytes a frame, or 4,000,000,000 bytes. With 10 GB free, the division
    // gives 2 and the project gets 4 files, or 16 GB. Adding 2 after rounding down keeps the need
    // more than one whole file above the free space, so small changes on the disk during the test
    // do not matter. The 64-bit type of frames is needed, as the product exceeds a 32-bit int.
    const auto available = static_cast<int64_t>(std::filesystem::space(folder.path()).available);
    const std::string input = writeProjectOfFiles(folder / "Reel", available / (4 * frames) + 2, 48000, frames);
    window.model().setSetting("outputMode", int64_t{1});
    ASSERT_TRUE(analyse({input}));
    auto* note = findVisible<QLabel>("bundleSpaceProblem");
    ASSERT_NE(note, nullptr);
    // The need is at least several GB, so its unit is fixed, while the free space may be shown in
    // any unit, down to plain bytes.
    EXPECT_THAT(note->text().toStdString(),
                testing::MatchesRegex("The bundle's copies need [0-9.]+ GB, but only [0-9.]+ [KMG]?B are free on the "
                                      "disk of .*/Reel\\."));
    // A session beside the project copies nothing.
    window.model().setSetting("outputMode", int64_t{0});
    // The note has to go with the change of mode alone, without another analysis.
    EXPECT_EQ(findVisible<QLabel>("bundleSpaceProblem"), nullptr);
}

TEST_F(WindowTest, BrowsesOnEnterAndShowsTheWholeFolderAndOneFileAsOne) {
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    const std::string chosen = folder.path() + "/Out/full2";
    createDirectories(chosen);
    // Answers the folder choice with a fixed path, so that no dialog waits for a user.
    window.window.chooseFolder = [&] { return std::optional(chosen); };
    window.model().setSetting("outputMode", int64_t{1});
    ASSERT_TRUE(analyse({input}));
    QPushButton* browse = nullptr;
    for (QPushButton* button : window.window.findChildren<QPushButton*>()) {
        // Visibility is checked because a hidden button of the same name could not take the focus
        // that the key press needs.
        if (button->isVisible() && button->accessibleName() == "Output folder Browse") browse = button;
    }
    ASSERT_NE(browse, nullptr);
    browse->setFocus(Qt::TabFocusReason);
    // By default a QPushButton outside a dialog answers Space but not Return, so Return is tested
    // separately.
    QTest::keyClick(browse, Qt::Key_Return);
    EXPECT_EQ(window.model().settings.text("standaloneParentDir_rpp"), chosen);
    // Another session's folder may have the same last name: the row shows the whole path.
    bool shown = false;
    for (QLabel* label : window.window.findChildren<QLabel*>()) {
        // The row is found by its tooltip, which holds the whole path even when the visible text
        // is shortened.
        if (label->isVisible() && label->toolTip().contains(QString::fromStdString(chosen))) {
            // Either the path stands in full, or it is shortened in the middle: it still starts at
            // the root "/" and ends with "full2", with the ellipsis between.
            shown = label->text().toStdString() == chosen ||
                    (label->text().contains("…") && label->text().endsWith("full2") && label->text().startsWith("/"));
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.model().fillBugReportContext().sessionSummary, "1 track, 1 clip, 48000 Hz");
}

TEST(MainWindow, KeepsFolderNamesForTheCommandLine) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    // The default settings file is used, and not one in a temporary folder, so that the separate
    // command line process below reads the same names.
    const std::string settingsPath = Settings::defaultPath();
    {
        // The inner scope destroys this window before the next one is built, so the second reads
        // what was saved and shares no state with the first.
        Window window(settingsPath);
        for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
            if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
        }
        auto* field = findVisible<QLineEdit>("pref_reaperAudioFolderName");
        ASSERT_NE(field, nullptr);
        // Checks the starting value, so that finding "Stems" later is known to come from this edit
        // and not from settings already there.
        EXPECT_EQ(field->text(), "Media");
        field->selectAll();
        QTest::keyClicks(field, "Stems");
        field->window()->close();
    }
    Window restarted(settingsPath);
    EXPECT_EQ(restarted.model().settings.text("pref_reaperAudioFolderName"), "Stems");
    // A separate process shares nothing in memory with the windows, so the name can reach it only
    // by way of what was stored.
    const ProcessResult info = test::runQuorvel({"--info", test::corpusPath(film)});
    EXPECT_EQ(parseJson(info.output)["pref_reaperAudioFolderName"], "Stems");
}

}  // namespace
}  // namespace quorvel::ui
