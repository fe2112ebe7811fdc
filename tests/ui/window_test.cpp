/*
 * Runs the real main window, relink window and update check under GoogleTest, with drops, mouse
 * clicks and key presses, and checks the widgets, the model behind them and the files on disk. A
 * typical case makes a temporary folder with a settings file and an input, builds a `Window` on
 * it, drops the input, waits for the analysis, presses Convert, waits for the run and then looks
 * at status, alerts and output. Both waits turn the event loop, so results read before them are
 * not there yet. Some cases also run the command-line program on the same input and compare its
 * counts.
 */
#include <fmt/core.h>
#include <unistd.h>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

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
#include "qt_app.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/wav_files.hpp"
#include "ui/build_settings.hpp"
#include "ui/main_window.hpp"
#include "ui/relink_window.hpp"
#include "ui/summary_texts.hpp"
#include "ui/update_check.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {
namespace {

using test::application;
using test::findVisible;
using test::waitFor;

// Relative to the corpus folder, so it goes through `test::corpusPath()` first. `copyOf()` keeps
// the file's name, which is why tests expect outputs called v2021.3-film.rpp or a bundle folder
// v2021.3-film: changing this constant means changing those names too.
const std::string film = "ptx/v2021.3-film.ptx";

/// A REAPER project with one track that plays "kick.wav" from beside it.
std::string writeProject(const std::string& folder) {
    // The WAV itself is not written here. A test that needs it on disk writes "kick.wav" beside
    // the project, and one that does not gets a project with one offline file, whose run ends with
    // warnings instead of a plain success.
    createDirectories(folder);
    writeFileAtomically(joinPath(folder, "kick.rpp"), R"(<REAPER_PROJECT 0.1 "7.0/x64" 0
  SAMPLERATE 48000 0 0
  TEMPO 120 4 4
  <TRACK
    NAME "Kick"
    <ITEM
      POSITION 0
      LENGTH 0.1
      NAME kick.wav
      <SOURCE WAVE
        FILE "kick.wav"
      >
    >
  >
>
)");
    return joinPath(folder, "kick.rpp");
}

/// A REAPER project of `count` tracks, each playing a file of its own beside it: silent and stereo, at `sampleRate`,
/// `frames` long (2 s by default).
std::string writeProjectOfFiles(const std::string& folder, int64_t count, int64_t sampleRate, int64_t frames = 0) {
    // The session rate stays 48000 whatever `sampleRate` says, so a call with 44100 gives files
    // that must be resampled and a call with 48000 gives files that can be copied as they are.
    std::string text = "<REAPER_PROJECT 0.1 \"7.0/x64\" 0\n  SAMPLERATE 48000 0 0\n";
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = fmt::format("take{}.wav", i);
        // Zero frames stands for two seconds at the file's own rate: at 44100 Hz that is 88200
        // frames. The item plays one second of it, so the media outlasts the item in the default
        // case.
        test::writeSilentWav(joinPath(folder, name), 2, frames > 0 ? frames : 2 * sampleRate, sampleRate);
        text += fmt::format(
            "  <TRACK\n    NAME \"T{0}\"\n    <ITEM\n      POSITION 0\n      LENGTH 1\n"
            "      <SOURCE WAVE\n        FILE \"{1}\"\n      >\n    >\n  >\n",
            i, name);
    }
    // The closing bracket of the project is added here, after the last track. It is the last '>'
    // of the file, which lets a test add tracks later by inserting text just before it.
    writeFileAtomically(joinPath(folder, "reel.rpp"), text + ">\n");
    return joinPath(folder, "reel.rpp");
}

/// The window, with a desktop that records instead of opening things.
struct Window {
    // `recordingDesktop()` runs before the recording vectors below are constructed. That works
    // because its callbacks only capture `this` and touch the vectors when the window calls them
    // later.
    explicit Window(const std::string& settingsPath) : store(settingsPath), window(store, recordingDesktop()) {
        window.show();
    }
    Desktop recordingDesktop() {
        return {.openFolder =
                    [this](const std::string& folder) {
                        revealed.push_back(folder);
                        // The answer tells the window whether a file manager took the folder. With
                        // `canReveal` false the window has to name the output's place in an alert
                        // instead; the request is recorded in both cases.
                        return canReveal;
                    },
                .openAddress = [this](const std::string& address) { opened.push_back(address); }};
    }
    WindowModel& model() { return window.model(); }
    /// The button, scrolled into view as a user would.
    QPushButton* convertButton() {
        // Looked up by object name at each call and scrolled into view, so a test can call this
        // again after a relayout and then ask where the button lies on the screen.
        auto* button = window.findChild<QPushButton*>("convertButton");
        window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(button);
        return button;
    }

    // Plays the two events of a real drag on the input group: entering it, then dropping. Paths
    // need not exist, and several may be given. The analysis that this starts is still running on
    // return, so a caller follows with `analysed()`.
    void drop(const std::vector<std::string>& paths) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(qt(path)));
        mime->setUrls(urls);
        QWidget* input = window.findChild<QWidget*>("inputGroup");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input, &event);
        // `sendEvent()` returns after the handlers have run, and a drop event does not own its
        // mime data, so it is freed here, once neither event needs it.
        delete mime;
    }
    bool analysed() {
        // Waits for the flag to fall, turning the event loop meanwhile, and gives false on a
        // timeout. If no analysis has started, the flag is already down and the wait ends at once,
        // so this belongs after a drop.
        return waitFor([this] { return !model().isAnalyzing; });
    }
    bool converted() {
        // The counterpart for a run. It too ends at once when nothing is converting, so tests that
        // depend on a run having started check `isConverting` or the files it wrote as well.
        return waitFor([this] { return !model().isConverting; });
    }

    // Members are built in the order declared here and destroyed in reverse. Qt needs the
    // application before the first widget, and the window takes the settings store in its
    // constructor, so application, store and window must stay in this order.
    QApplication& app = application();
    Settings store;
    MainWindow window;
    // The folders that the window asked the desktop to show, in the order asked. The tests compare
    // the whole vector, so a second request for the same folder would fail them.
    std::vector<std::string> revealed;
    std::vector<std::string> opened;
    bool canReveal = true;
};

// Tests work on copies because a run in link mode writes beside its input and bundles default to
// the input's folder. Both then land in the temporary folder, not in the corpus.
std::string copyOf(const std::string& source, const std::string& folder) {
    createDirectories(folder);
    const std::string path = joinPath(folder, lastPathComponent(source));
    writeFileAtomically(path, readFile(source));
    return path;
}

/// Drops `input` on a window set to write a bundle, with its video, into `output`.
void analyseAsABundleWithVideo(Window& window, const std::string& input, const std::string& output) {
    // Mode 1 writes a bundle with copied media, mode 0 writes a session beside the input that
    // links its media. The output folder is stored per input type, here for sessions, and the
    // helper returns without waiting for the analysis.
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("copyVideoStandalone", true);
    window.model().setSetting("standaloneParentDir_ptx", output);
    window.drop({input});
}

/// The texts that the window shows in its preflight group.
std::vector<std::string> preflightTexts(MainWindow& window) {
    // Deferred deletions are posted events that `processEvents()` does not deliver here, so they
    // are sent by name. Without this, labels of the previous analysis would still be children of
    // the group and their texts would be mixed with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // The rows of an earlier analysis.
    QCoreApplication::processEvents();
    std::vector<std::string> texts;
    for (QLabel* label : window.findChild<QGroupBox*>("preflightGroup")->findChildren<QLabel*>()) {
        // The group may hold labels that are hidden for the present input. `isVisible()` is also
        // false when a parent is hidden, so the result holds what is shown and not merely what
        // exists.
        if (label->isVisible()) texts.push_back(label->text().toStdString());
    }
    return texts;
}

/// The texts that the window shows in its input group, the summary of what was dropped.
std::vector<std::string> inputSummaryTexts(MainWindow& window) {
    // Reads the labels as they are at this moment, without turning the event loop. Straight after
    // an analysis the layout may be a step behind, in which case `inputSummaryTextsOnceShown()` is
    // the one to call.
    std::vector<std::string> texts;
    for (QLabel* label : window.findChild<QWidget*>("inputGroup")->findChildren<QLabel*>()) {
        if (label->isVisible()) texts.push_back(label->text().toStdString());
    }
    return texts;
}

/// The texts of the input's summary once one of them starts with `start`, or as they are after a while: the summary
/// may be laid out in an event after the one that ends the analysis.
std::vector<std::string> inputSummaryTextsOnceShown(MainWindow& window, std::string_view start) {
    // The result of the wait is left aside on purpose of the contract above: after a timeout the
    // caller still gets the texts that are there, and its matcher then fails while printing them.
    waitFor(
        [&] {
            return std::ranges::any_of(inputSummaryTexts(window),
                                       [&](const std::string& text) { return text.starts_with(start); });
        },
        10'000);
    return inputSummaryTexts(window);
}

/// Opens the preflight row whose text starts so, and returns its popover; null when there is no such row.
Popover* openPopoverOfRow(MainWindow& window, const std::string& start) {
    // Rows of an earlier analysis are deleted later, by a posted event. They have to go first, or
    // the search below could find and click an old row with the same start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();  // Lays the new rows out, so that they can be scrolled to.
    // The rows declare no type of their own to Qt, so they are told apart from other frames by the language.
    for (QFrame* frame : window.findChildren<QFrame*>()) {
        // The cast gives null for a frame that is not a row, and such frames are passed over. The
        // first row with a label that starts with `start` is used, so a prefix must be long enough
        // to tell rows apart: "Sample rate —" and "Sample rate resample" are two different rows.
        auto* row = dynamic_cast<InfoRow*>(frame);
        if (row == nullptr) continue;
        const auto labels = row->findChildren<QLabel*>();
        const bool named =
            std::ranges::any_of(labels, [&](QLabel* label) { return label->text().toStdString().starts_with(start); });
        if (!named) continue;
        window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(row);
        QTest::mouseClick(row, Qt::LeftButton);
        // A popover is a window of its own, so it is sought among the top-level widgets and not
        // below the main window. The first visible one is returned, so a popover opened before
        // must be closed first, or it may be taken for this row's.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = dynamic_cast<Popover*>(top); shown && shown->isVisible()) return shown;
        }
        return nullptr;
    }
    return nullptr;
}

/// Opens the preflight row whose text starts so, and returns the texts of its popover; empty when there is no such
/// row.
std::vector<std::string> openPreflightRow(MainWindow& window, const std::string& start) {
    Popover* popover = openPopoverOfRow(window, start);
    // An empty list makes a later `Contains` or size check fail with a readable message, where
    // using the null popover would end the whole test program.
    if (popover == nullptr) return {};
    std::vector<std::string> texts;
    // The texts are copied out before the popover closes, so the result does not depend on how
    // long its labels live after that. Closing it also keeps the next call from finding this
    // popover again.
    for (QLabel* label : popover->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    popover->close();
    return texts;
}

/// The lines of a list: the texts that start with a bullet.
std::vector<std::string> bulletLines(const std::vector<std::string>& texts) {
    // Headings, explanations and buttons of a popover come back as texts too; the bullet is what
    // marks an entry. The order shown is kept, which lets a test name the expected entries one
    // after another.
    std::vector<std::string> lines;
    std::ranges::copy_if(texts, std::back_inserter(lines),
                         [](const std::string& text) { return text.starts_with("• "); });
    return lines;
}

// Follows one button through its states: disabled with no input, "Convert to RPP" after the
// analysis, "Show in Folder" after the run, and back to converting once the same file is dropped
// again.
TEST(MainWindow, ConvertsADroppedSessionAndThenRevealsIt) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    EXPECT_FALSE(window.convertButton()->isEnabled());

    // The second path names a file that was never written. The window takes the first as its
    // input, and the rest of the test runs on that one.
    window.drop({input, folder.path() + "/other.rpp"});
    EXPECT_EQ(window.model().inputPath, input);
    ASSERT_TRUE(window.analysed());
    EXPECT_GT(window.model().ptxStats->trackCount, 50);
    ASSERT_TRUE(window.model().preflightResult);
    EXPECT_FALSE(window.model().preflightResult->missing.empty());
    EXPECT_TRUE(window.convertButton()->isEnabled());
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to RPP");

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // Read before any event loop turn: the click itself has to set the status, so that the window
    // does not look idle until the run first reports.
    EXPECT_EQ(window.model().statusMessage, "Converting...");
    ASSERT_TRUE(window.converted());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! "));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Film/v2021.3-film.rpp"));
    EXPECT_EQ(window.model().convertButtonTitle(), "Show in Folder");

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    EXPECT_EQ(window.revealed, std::vector<std::string>{folder.path() + "/Film"});

    // The same file again: the output exists, so the window asks first.
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // The new drop has taken back the "Show in Folder" state, so this press asks for a run again.
    // It returns while the question is open, which means the box does not block in a loop of its
    // own and the test can find it and answer it.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* question = findVisible<QMessageBox>("overwriteAlert");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text().toStdString(), "File exists");
    EXPECT_EQ(question->informativeText().toStdString(), "v2021.3-film.rpp already exists. Overwrite?");
    for (QAbstractButton* button : question->buttons()) {
        // The button is found by its text among those of the box. Answering starts the run within
        // the click, so the next check can look at `isConverting` without waiting.
        if (button->text() == "Overwrite") QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_TRUE(window.model().isConverting);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(window.model().lastOutputPath);
}

// Two sets of files are counted here. The pool is what the session lists, with its missing audio
// and video; the played files are those that clips use. The window's line, its statistics and
// three modes of the command line must agree on each.
TEST(MainWindow, CountsTheMissingFilesAsTheCommandLineDoes) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    // A few of the files that clips play are where they belong; the rest, and the video, were moved away.
    std::set<std::string> played;
    for (const ZelTrack& track : ptx::read::importPTXSession(input).tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            // MIDI clips and clips without a source file play no media, so they are left out. The
            // set holds a name once however many clips play it, since the counts compared below
            // are of files and not of clips.
            if (clip.sourceFile && !clip.midiNotes) played.insert(*clip.sourceFile);
        }
    }
    // More than three are needed for two reasons: `std::next(..., 3)` must stay within the set,
    // and at least one played file must remain offline for the warnings.
    ASSERT_GT(played.size(), 3u);
    for (const std::string& name : std::vector(played.begin(), std::next(played.begin(), 3)))
        test::writeWav(folder.path() + "/Film/Audio Files/" + name);

    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    const PTXPreflightResult& preflight = *window.model().preflightResult;
    const size_t poolAudio = preflight.fileCount(PTXMissingFileKind::audio);
    const size_t missingAudio = preflight.missingCount(PTXMissingFileKind::audio);
    const size_t poolVideo = preflight.fileCount(PTXMissingFileKind::video);
    const size_t missingVideo = preflight.missingCount(PTXMissingFileKind::video);
    // The preflight gives one session warning for each offline file that audio clips play, so
    // counting the warnings with this phrase counts those files. With three of them written above,
    // the result must be the number played less three.
    const auto offlineAudio = std::ranges::count_if(preflight.sessionWarnings, [](const auto& entry) {
        return entry.message.find("played by audio clips") != std::string::npos;
    });
    EXPECT_EQ(window.model().ptxStats->audioFileCount, std::ssize(played));
    EXPECT_EQ(offlineAudio, std::ssize(played) - 3);
    // The ending follows the number of videos in the pool: one gives "1 missing of 1 video file",
    // two would give "0 missing of 2 video files". The audio part has no such case here.
    EXPECT_EQ(window.window.findChild<QLabel*>("fileCountLine")->text().toStdString(),
              fmt::format("Pool: {} missing of {} audio files, {} missing of {} video file{}", missingAudio, poolAudio,
                          missingVideo, poolVideo, poolVideo == 1 ? "" : "s"));

    const Json preflightLine = parseJson(test::runQuorvel({"--preflight", input}).output);
    EXPECT_EQ(preflightLine["missingCount"], missingAudio);
    EXPECT_EQ(preflightLine["poolAudioFileCount"], poolAudio);
    EXPECT_EQ(preflightLine["videoMissingCount"], missingVideo);
    EXPECT_EQ(preflightLine["poolVideoFileCount"], poolVideo);
    EXPECT_EQ(parseJson(test::runQuorvel({"--info", input}).output)["audioFileCount"], played.size());
    // The command line words its count by the files that clips play, not by the pool, so it is
    // compared with `offlineAudio` and not with `missingAudio`.
    const std::string counted =
        fmt::format("missing {}, copy-failed 0 (of the {} files that clips play)", offlineAudio, played.size());
    EXPECT_THAT(test::runQuorvel({"--convert", input, folder.path() + "/cli.rpp"}).output, testing::HasSubstr(counted));

    // What the conversion will warn of about the session is in the preflight before it runs.
    const auto groups = preflightPanelContent(window.model().preflightResult, std::nullopt).warningGroups;
    // The groups are pairs of a heading and its entries; the projection on `first` lets the search
    // compare headings. The number of plug-in entries foreseen here must equal the "not carried"
    // lines that the run reports.
    const auto plugins = std::ranges::find(groups, std::string("Plug-ins"), &decltype(groups)::value_type::first);
    ASSERT_NE(plugins, groups.end());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::string details = window.model().notice->details;
    EXPECT_THAT(
        window.model().notice->message,
        testing::HasSubstr(fmt::format("Offline: {} of the {} files that clips play", offlineAudio, played.size())));
    size_t carried = 0;
    // Each search starts one character after the last hit, so the loop counts the phrase wherever
    // it stands in the details and ends when `find()` gives `npos`.
    for (size_t at = details.find("not carried"); at != std::string::npos; at = details.find("not carried", at + 1))
        ++carried;
    EXPECT_EQ(carried, plugins->second.size());
}

// Checks the list entry by entry: as many lines as offline files, no line twice, each with the
// name of a missing file and a clip position at its end.
TEST(MainWindow, NamesEachOfflineFileAndWhereItIsPlayed) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // Without a count the value becomes 0, and the next assertion ends the test, so a missing
    // count is reported as a failure and not used. More than 20 files also means that a list cut
    // off at 20 entries would fail the size check below.
    const size_t offline = window.model().offlineCount().value_or(0);
    ASSERT_GT(offline, 20u);

    const std::string title = fmt::format("Offline files — {} warnings", offline);
    const std::vector<std::string> lines = bulletLines(openPreflightRow(window.window, title));
    ASSERT_EQ(lines.size(), offline);
    EXPECT_EQ(std::set(lines.begin(), lines.end()).size(), offline) << "each line is another file";
    // Each line is one of the missing files, with the track and the time of the first clip that plays it.
    for (const std::string& line : lines) {
        const bool named = std::ranges::any_of(
            window.model().preflightResult->missing,
            [&](const PTXMissingFile& file) { return line.starts_with("• " + file.name + " — track '"); });
        EXPECT_TRUE(named) << line;
        // `MatchesRegex` compares the whole text, so the pattern begins with ".*" and ends at the
        // last digit. A line ending in "' @ 01:02:03" fits both patterns; one ending in "' @
        // 00:02:03" fits the first and fails the second, which would mean a time counted from
        // zero.
        EXPECT_THAT(line, testing::MatchesRegex(".*' @ [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")) << line;
        // In the session's timecode, which starts at one hour.
        EXPECT_THAT(line, testing::MatchesRegex(".*' @ 01:[0-9][0-9]:[0-9][0-9]")) << line;
    }
}

/// The lines of a run's alert under its heading of warnings that hold one of `marks`.
std::vector<std::string> warnedLines(const std::string& details, const std::vector<std::string_view>& marks) {
    // A line is taken once even if it holds several of the marks, and the order of the text is
    // kept. The views into `details` are copied into strings, so the result may outlive the text
    // it came from.
    std::vector<std::string> lines;
    for (const std::string_view line : split(details, '\n')) {
        if (std::ranges::any_of(marks, [&](std::string_view mark) { return line.find(mark) != line.npos; }))
            lines.emplace_back(line);
    }
    return lines;
}

TEST(MainWindow, APreflightOfASessionWarnsOfTheBusesThatItsRunWarnsOf) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    std::vector<std::string> foreseen;
    for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings)
        foreseen.push_back(withPlainNames(entry.message));
    // The two marks pick out the bus warnings from the rest of the details. They are string
    // literals, so the views in the vector stay valid.
    const std::vector<std::string_view> marks{"' plays into '", "' records '"};

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::vector<std::string> warned = warnedLines(window.model().notice->details, marks);
    // The session has a bus that plays nowhere and a track that records a bus.
    EXPECT_THAT(warned, testing::Contains(testing::HasSubstr("which no track takes as input and no output plays")));
    EXPECT_THAT(warned, testing::Contains(testing::HasSubstr("' records '")));
    // Inclusion one way and equal numbers below together show that the preflight and the run warn
    // of the same buses: nothing new appears in the run, and nothing foreseen is left out.
    for (const std::string& line : warned) EXPECT_THAT(foreseen, testing::Contains(line));
    // The foreseen messages are joined into lines so that the same filter runs over both sides.
    // Counting them in another way could differ on a message that holds both marks.
    std::string foreseenText;
    for (const std::string& line : foreseen) foreseenText += line + "\n";
    EXPECT_EQ(warnedLines(foreseenText, marks).size(), warned.size());
}

TEST(MainWindow, APreflightOfAProjectWarnsOfTheLoopCrossfadeThatItsRunShortens) {
    const TemporaryDirectory folder;
    // A loop of 1 s that repeats into the next item 2.7 s in, across a crossfade of 0.8 s.
    test::writeWav(folder.path() + "/Loop/loop.wav", {.frames = 48000, .sampleRate = 48000, .bitDepth = 16});
    // Four seconds at 48000 Hz, longer than either item that plays it, so this file does not come
    // to its end within an item. Only the one-second loop repeats.
    test::writeWav(folder.path() + "/Loop/tone.wav", {.frames = 4 * 48000, .sampleRate = 48000, .bitDepth = 16});
    // On the first track the crossfade runs from 2.7 s to 3.5 s, and the loop of 1 s repeats at
    // 3.0 s, so 3.0 - 2.7 = 0.3 s is left of the 0.8 s. On the second, the looped item starts 0.5
    // s into its source at 1.2 s, so it repeats at 1.7 s, inside a crossfade that lasts until 2.0
    // s. The two cover a loop that fades out and one that fades in.
    writeFileAtomically(folder.path() + "/Loop/loop.rpp", R"(<REAPER_PROJECT 0.1 "7.0/x64" 0
  SAMPLERATE 48000 0 0
  <TRACK
    NAME "Loop"
    <ITEM
      POSITION 0
      LENGTH 3.5
      LOOP 1
      FADEOUT 1 0.8
      NAME loop.wav
      <SOURCE WAVE
        FILE "loop.wav"
      >
    >
    <ITEM
      POSITION 2.7
      LENGTH 2
      FADEIN 1 0.8
      NAME tone.wav
      <SOURCE WAVE
        FILE "tone.wav"
      >
    >
  >
  <TRACK
    NAME "Into"
    <ITEM
      POSITION 0
      LENGTH 2
      FADEOUT 1 0.8
      NAME tone.wav
      <SOURCE WAVE
        FILE "tone.wav"
      >
    >
    <ITEM
      POSITION 1.2
      LENGTH 3
      LOOP 1
      FADEIN 1 0.8
      SOFFS 0.5
      NAME loop.wav
      <SOURCE WAVE
        FILE "loop.wav"
      >
    >
  >
>
)");
    Window window(folder.path() + "/settings.json");
    window.drop({folder.path() + "/Loop/loop.rpp"});
    ASSERT_TRUE(window.analysed());
    std::vector<std::string> foreseen;
    for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings) {
        // Other warnings may stand in the same list, so the phrase selects those about shortened
        // crossfades. The details of the run are filtered by the same phrase, which makes the two
        // lists comparable by size and by position.
        if (entry.message.find(" is shortened from ") != std::string::npos) foreseen.push_back(entry.message);
    }
    EXPECT_THAT(foreseen, testing::Contains(testing::HasSubstr("shortened from 0.800s to 0.300s")));
    EXPECT_THAT(foreseen, testing::Contains(testing::HasSubstr("which is as long as it plays before it repeats")));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::vector<std::string> warned = warnedLines(window.model().notice->details, {" is shortened from "});
    ASSERT_EQ(warned.size(), foreseen.size()) << window.model().notice->details;
    // Compared in order and by substring: the run's line may put something around the message,
    // such as a heading, but has to carry the foreseen text unchanged.
    for (size_t i = 0; i < warned.size(); ++i) EXPECT_THAT(warned[i], testing::HasSubstr(foreseen[i]));
}

TEST(MainWindow, APreflightOfAProjectListsWhatItsRunWillReport) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath("rpp/v6-podcast.rpp"), folder.path() + "/Podcast");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // None of its nine files is here.
    std::vector<std::string> texts = preflightTexts(window.window);
    // The texts are checked for what must not appear as well. With each source missing there is
    // nothing to resample, which could be mistaken for everything being ready, so the lines that
    // promise readiness are ruled out.
    EXPECT_THAT(texts, testing::Contains("9 missing of 9 audio files"));
    EXPECT_THAT(texts, testing::Contains("Nothing to process among the files found — 9 files are missing."));
    EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("all source files are ready"))));
    EXPECT_THAT(texts, testing::Not(testing::Contains("No compatibility issues detected.")));
    EXPECT_THAT(texts, testing::Contains("Loop not expanded — 3 warnings"));
    // The heading counts warnings, not files: nine offline files make one warning, so the row
    // reads "1 warning" while its entry says "9 file(s)".
    const std::vector<std::string> offline = openPreflightRow(window.window, "Offline audio — 1 warning");
    EXPECT_THAT(offline, testing::Contains(testing::StartsWith("• 9 file(s) are not on disk")));
    const std::vector<std::string> loops = bulletLines(openPreflightRow(window.window, "Loop not expanded"));
    EXPECT_THAT(loops, testing::ElementsAre(testing::StartsWith("• Track 1"), testing::StartsWith("• intro"),
                                            testing::StartsWith("• Speedy (Live)")));

    // The recordings are found, at another rate than the one the project names but does not hold to; the songs stay
    // missing.
    std::map<int64_t, std::string> links;
    for (const PTXMissingFile& file : window.model().preflightResult->missing) {
        // Keyed by the file's index in the preflight, as the relink sheet's own links are. Just
        // the ".wav" files are given a place, five of the nine, so the counts below drop from 9
        // missing to 4.
        if (file.fileExtension == ".wav")
            links[file.index] = test::writeWav(folder.path() + "/Found/" + file.name, {.frames = 48000 * 30});
    }
    ASSERT_EQ(links.size(), 5u);
    // Gives the model its links directly, without opening the relink sheet. The preflight must
    // then be worked out again, or the rows read next would still describe the project without its
    // files.
    window.model().applyRelinkResult(links, *window.model().preflightResult);
    texts = preflightTexts(window.window);
    EXPECT_THAT(texts, testing::Contains("4 missing of 9 audio files"));
    EXPECT_THAT(texts, testing::Contains("Loop not expanded — 2 warnings"));
    // As beside the project, the session takes the files' rate, and nothing is resampled.
    EXPECT_THAT(texts, testing::Contains("Nothing to process among the files found — 4 files are missing."));
    EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("Sample rate resample"))));
    EXPECT_THAT(openPreflightRow(window.window, "Offline audio — 1 warning"),
                testing::Contains(testing::StartsWith("• 4 file(s) are not on disk")));

    // The run reports the same.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::string details = window.model().notice->details;
    size_t loopWarnings = 0;
    // Counts the tagged warnings in the details. The number must be the 2 that the preflight
    // showed after the relink, not the 3 from before it.
    for (size_t at = details.find("[Loop not expanded]"); at != std::string::npos;
         at = details.find("[Loop not expanded]", at + 1))
        ++loopWarnings;
    EXPECT_EQ(loopWarnings, 2u);
    EXPECT_THAT(details, testing::HasSubstr("[Offline audio]: 4 file(s) are not on disk"));
    // The files that the session links are told apart from those that play nothing.
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", 5 files, 4 offline, 48000 Hz"));
}

// Compares the promise made before a run with its result on disk, then the counts of the window's
// status with those of the command line for the same input.
TEST(MainWindow, PromisesOnlyWhatARunMakesAndCountsAsTheCommandLineDoes) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    analyseAsABundleWithVideo(window, input, folder.path() + "/Out");
    ASSERT_TRUE(window.analysed());
    // Its only video and every audio file are missing, so the bundle will hold no media folder.
    ASSERT_EQ(window.model().preflightResult->missingCount(PTXMissingFileKind::video), 1u);
    ASSERT_EQ(window.model().preflightResult->missingCount(PTXMissingFileKind::audio),
              window.model().preflightResult->fileCount(PTXMissingFileKind::audio));
    // With no media file on disk the text names the project file alone. Mentioning a media or
    // video folder here would promise something the run does not make, as the checks on the output
    // folder show.
    EXPECT_EQ(window.model().output().bundleContentsText(), "Will create v2021.3-film/ containing v2021.3-film.rpp.");
    EXPECT_FALSE(std::ranges::any_of(window.window.findChildren<QLabel*>(), [](QLabel* label) {
        return label->isVisible() && label->text().startsWith("Video files will be copied");
    }));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().lastOutputPath);
    EXPECT_FALSE(fileExists(folder.path() + "/Out/v2021.3-film/Video Files"));
    EXPECT_FALSE(fileExists(folder.path() + "/Out/v2021.3-film/Media"));
    const std::string cli = test::runQuorvel({"--convert", input, folder.path() + "/cli.rpp"}).output;
    const std::smatch fades = [&] {
        // A `std::smatch` holds iterators into the string that was searched, not copies. `cli`
        // therefore has to be a named string that outlives the matches, and searching the
        // temporary output directly would leave them dangling.
        std::smatch match;
        // Captures the number in a part such as "fades: 12)", which then has to appear in the
        // window's status as ", 12 fades, ". The commas around it keep 12 from matching within
        // 112.
        std::regex_search(cli, match, std::regex(R"(fades: (\d+)\))"));
        return match;
    }();
    ASSERT_FALSE(fades.empty());
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", " + fades[1].str() + " fades, "));
    // Items and automation lanes are counted in the written project, as the command line counts them.
    std::smatch written;
    // The captures keep number and noun together, such as "1 item" or "5 items", so the comparison
    // below covers the singular as well as the count. The lanes come last in the status, hence the
    // check on its end.
    ASSERT_TRUE(
        std::regex_search(cli, written, std::regex(R"(Written: \d+ tracks?, (\d+ items?), (\d+ automation lanes?))")));
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", " + written[1].str() + ", "));
    EXPECT_THAT(window.model().statusMessage, testing::EndsWith(", " + written[2].str()));

    // One of a thing is one, not ones.
    window.drop({copyOf(test::corpusPath("ptx/v10.3-one-clip.ptx"), folder.path() + "/One")});
    ASSERT_TRUE(window.analysed());
    const std::vector<std::string> summary = inputSummaryTextsOnceShown(window.window, "1 track");
    EXPECT_THAT(summary, testing::Contains(testing::StartsWith("1 track, 1 clip, ")));
    EXPECT_THAT(summary, testing::Not(testing::Contains(testing::HasSubstr(" 1 files"))));
}

TEST(MainWindow, ReachesEveryControlOnASmallScreenInOrderByKeyboard) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    analyseAsABundleWithVideo(window, input, folder.path() + "/Out");
    ASSERT_TRUE(window.analysed());
    // The size is checked again after the events have run, since the window fits itself to its
    // contents and could grow back past the size set here.
    window.window.resize(1024, 700);
    window.window.activateWindow();
    // Keyboard focus exists in the active window. Without this wait `focusWidget()` could be null
    // and the key events below would have no receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.window.size(), QSize(1024, 700));
    auto* scroll = window.window.findChild<QScrollArea*>("mainScroll");
    QWidget* content = scroll->widget();
    auto* convert = window.window.findChild<QPushButton*>("convertButton");
    // The scroll area lays its content out in a later turn of the event loop.
    const auto scrolls = [&] { return content->height() > scroll->viewport()->height(); };
    ASSERT_TRUE(QTest::qWaitFor(scrolls, 5000)) << "the film session does not fit, so it scrolls: " << content->height()
                                                << " against " << scroll->viewport()->height();

    // From the top, the input's Browse comes before the preflight's Relink.
    window.window.findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
    std::vector<std::string> fromTop;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Both names are kept, joined by a bar, because the two stops sought below are known by
        // different ones: the Browse button by its accessible name, the Relink button by its
        // object name.
        fromTop.push_back(QApplication::focusWidget()->accessibleName().toStdString() + "|" +
                          QApplication::focusWidget()->objectName().toStdString());
    }
    const auto at = [&](std::string_view name) {
        // Gives the end of the list when no stop has the name, so both results are checked against
        // the end before their positions are compared. Otherwise a stop that was never reached
        // would count as coming last.
        return std::ranges::find_if(fromTop,
                                    [&](const std::string& stop) { return stop.find(name) != std::string::npos; });
    };
    ASSERT_NE(at("Session file Browse"), fromTop.end()) << testing::PrintToString(fromTop);
    ASSERT_NE(at("relinkButton"), fromTop.end()) << testing::PrintToString(fromTop);
    EXPECT_LT(at("Session file Browse"), at("relinkButton"));

    // From the first field of the output to Convert, each stop is seen when it has the keyboard, below the last.
    auto* bundle = window.window.findChild<QLineEdit*>();
    for (QLineEdit* field : window.window.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Bundle name:") bundle = field;
    }
    bundle->setFocus(Qt::TabFocusReason);
    // Positions are taken in the coordinates of the scrolled content, not of the window. They stay
    // the same when the area scrolls to follow the focus, so tops of different stops can be
    // compared.
    int lastTop = bundle->mapTo(content, QPoint()).y();
    std::vector<std::string> stops;
    // The bound of ten ends the loop when Tab never reaches Convert; the assertion after it then
    // fails and prints the stops that were reached.
    for (int step = 0; step < 10 && QApplication::focusWidget() != convert; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        stops.push_back(focused->accessibleName().toStdString());
        EXPECT_FALSE(focused->visibleRegion().isEmpty()) << stops.back();
        // The bottom of the new stop is compared with the top of the last one, so two controls in
        // one row pass even if their tops differ a little, while a jump back up to an earlier row
        // fails.
        EXPECT_GE(focused->mapTo(content, QPoint()).y() + focused->height(), lastTop) << stops.back();
        lastTop = focused->mapTo(content, QPoint()).y();
    }
    ASSERT_EQ(QApplication::focusWidget(), convert) << testing::PrintToString(stops);
    EXPECT_THAT(stops, testing::ElementsAre("Select what to convert", "Convert to RPP"));
    // Space presses the focused button, so the run is started without the mouse and the whole path
    // from field to result works by keyboard.
    QTest::keyClick(convert, Qt::Key_Space);
    EXPECT_TRUE(window.model().isConverting);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isRegularFile(folder.path() + "/Out/v2021.3-film/v2021.3-film.rpp"));
}

/// Whether `widget`, in its window, lies whole on the screen of the tests, frame and all.
/// Clicks the button of that text among the widget's children, as a user would.
void clickButton(QWidget* parent, const QString& text) {
    // The text must match exactly, down to the one-character ellipsis in "Add Folder…". When no
    // button has it, nothing is clicked and the caller's next check is what fails.
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text) QTest::mouseClick(button, Qt::LeftButton);
    }
}

void clickRadioButton(QWidget* parent, const QString& text) {
    for (QRadioButton* button : parent->findChildren<QRadioButton*>()) {
        // `click()` acts on the button itself, with no pointer position involved, so it works
        // wherever the button lies in its sheet.
        if (button->text() == text) button->click();
    }
}

bool isOnTheScreen(QWidget* widget) {
    const QRect screen = widget->screen()->availableGeometry();
    // The frame geometry belongs to the top-level window, so a child widget is judged by the
    // window it is in. A window handle exists once the window has been shown, which callers must
    // have done. The comparison with the screen size makes the answer false on a screen other than
    // the one the tests are laid out for.
    return screen.size() == test::screenSize() && screen.contains(widget->window()->windowHandle()->frameGeometry());
}

/// Whether `widget` can be seen whole where it is, without scrolling.
bool isInView(QWidget* widget) {
    // Three conditions: some of the widget is not clipped by its parents, its window fits on the
    // screen, and the widget's own rectangle in global coordinates does too.
    return !widget->visibleRegion().isEmpty() && isOnTheScreen(widget) &&
           widget->screen()->availableGeometry().contains(QRect(widget->mapToGlobal(QPoint()), widget->size()));
}

TEST(MainWindow, StaysWithinASmallScreenWithConvertInView) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    analyseAsABundleWithVideo(window, input, folder.path() + "/Out");
    ASSERT_TRUE(window.analysed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOnTheScreen(&window.window)) << window.window.windowHandle()->frameGeometry().height();
    QPushButton* convert = window.convertButton();
    EXPECT_TRUE(isInView(convert));

    // Typing a name relays the window out; what is under the pointer stays where it is.
    QLineEdit* bundle = nullptr;
    for (QLineEdit* field : window.window.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Bundle name:") bundle = field;
    }
    ASSERT_NE(bundle, nullptr);
    window.window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(bundle);
    // The window fits itself to what it shows a turn after each layout; it is looked at once it holds still.
    QSize settled;
    // A default `QSize` is invalid, so the first look cannot match and at least two are needed.
    // The wait ends when two looks in a row find the same size; measuring earlier would compare
    // the typing below with a size that was about to change anyway.
    ASSERT_TRUE(waitFor(
        [&] {
            const bool still = window.window.size() == settled;
            settled = window.window.size();
            return still;
        },
        10'000));
    const QPoint typedAt = bundle->mapToGlobal(QPoint());
    const QSize typedIn = window.window.size();
    // "Reel 2" less its last two characters is "Reel", and "Print" makes it "ReelPrint". Typing
    // and deleting both relay the window out, and the position and size noted above must survive
    // both.
    QTest::keyClicks(bundle, "Reel 2");
    for (int i = 0; i < 2; ++i) QTest::keyClick(bundle, Qt::Key_Backspace);
    QTest::keyClicks(bundle, "Print");
    QCoreApplication::processEvents();
    EXPECT_EQ(bundle->text().toStdString(), "ReelPrint");
    EXPECT_EQ(window.window.size(), typedIn);
    EXPECT_EQ(bundle->mapToGlobal(QPoint()), typedAt);
    EXPECT_TRUE(isOnTheScreen(&window.window));

    // Committed relinks change the preflight's rows.
    const PTXMissingFile wanted = window.model().preflightResult->missing.front();
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);
    auto* relink = window.window.findChild<QPushButton*>("relinkButton");
    window.window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(relink);
    QTest::mouseClick(relink, Qt::LeftButton);
    RelinkSheet* sheet = window.window.relinkSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(isOnTheScreen(sheet));
    // Replaces the folder dialog with a fixed answer, so that "Add Folder…" can be clicked without
    // a native dialog that the test could not operate. It has to be set before the click.
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    clickRadioButton(sheet, "Find By Name");
    sheet->startCandidateSearch();
    // The search goes on after the call returns. Committing before it has ended would find no
    // links to commit.
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    clickButton(sheet, "Commit Links");
    // A null sheet is the sign that it has closed. The rows of the preflight and the place of the
    // Convert button may have changed by then, so the button is fetched and scrolled to anew
    // below.
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.model().pathOverrides.at(wanted.name), found);
    EXPECT_TRUE(isOnTheScreen(&window.window));
    convert = window.convertButton();
    EXPECT_TRUE(isInView(convert));

    // The run's warnings, and their details, fit on the screen too; the details scroll.
    QTest::mouseClick(convert, Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isOnTheScreen(&window.window));
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(isOnTheScreen(alert));
    for (QAbstractButton* button : alert->buttons()) {
        // Matched by its beginning, since what follows the words is a matter of the message box.
        // The details open below the message and make the alert taller, so its place on the screen
        // is checked again after the events have run.
        if (button->text().startsWith("Show Details")) QTest::mouseClick(button, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    auto* details = alert->findChild<QTextEdit*>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(isOnTheScreen(alert)) << alert->windowHandle()->frameGeometry().height();
    EXPECT_TRUE(isInView(alert->button(QMessageBox::Ok)));
    alert->button(QMessageBox::Ok)->click();
}

TEST(MainWindow, ShowsWhereTheKeyboardIsAtEveryTabStop) {
    const TemporaryDirectory folder;
    Window window(folder.path() + "/settings.json");
    window.drop({writeProject(folder.path() + "/Song")});
    ASSERT_TRUE(window.analysed());
    window.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    // The stops come from the layout of the scrolled content. Those that are hidden for this input
    // are left out of the pictures below, and a later focus on a widget without a picture fails
    // the test.
    const std::vector<QWidget*> stops =
        tabStopsOf(window.window.findChild<QScrollArea*>("mainScroll")->widget()->layout());
    std::map<QWidget*, QImage> unfocused;
    for (QWidget* stop : stops) {
        // A picture of each control without the keyboard, taken before anything is focused. The
        // loop compares it with a picture of the same control while it has the focus: if they are
        // equal, a user could not see where the keyboard is.
        if (stop->isVisible()) unfocused[stop] = stop->grab().toImage();
    }
    ASSERT_GT(unfocused.size(), 6u);
    stops.front()->setFocus(Qt::TabFocusReason);
    std::set<QWidget*> seen;
    // `insert()` reports false for a widget already seen, so the loop ends when Tab has come round
    // to a known stop and needs no count of the controls.
    while (seen.insert(QApplication::focusWidget()).second) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // Checked before the lookup below, because `operator[]` on the map would add an empty
        // picture for an unknown widget, and the comparison would then pass for the wrong reason.
        ASSERT_TRUE(unfocused.contains(focused)) << focused->metaObject()->className() << " is no control";
        EXPECT_NE(focused->grab().toImage(), unfocused[focused]) << focused->accessibleName().toStdString();
    }
    EXPECT_TRUE(seen.contains(window.window.findChild<QPushButton*>("convertButton")));
}

TEST(MainWindow, RefusesToWriteOverItsInput) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path());
    const Bytes before = readFile(input);
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());

    auto* name = window.window.findChild<QLineEdit*>();
    for (QLineEdit* field : window.window.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Session name:") name = field;
    }
    // The field takes the full file name, extension included, so the output path becomes that of
    // the input in the same folder. The bytes read before are compared afterwards to show that the
    // refusal came before any writing.
    QTest::keyClicks(name, "v2021.3-film.ptx");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* alert = findVisible<QMessageBox>("errorAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Error");
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr("input file itself"));
    EXPECT_FALSE(window.model().isConverting);
    EXPECT_EQ(readFile(input), before);
    // Dismissing the alert also clears it in the model, which the next line checks. A message left
    // there could be shown a second time.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(window.model().errorAlert);
}

TEST(MainWindow, RelinksMissingFilesForTheConversion) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::string input = copyOf(test::corpusPath(film), folder.path() + "/Film");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // A file that a clip plays, so that the project must name it.
    std::set<std::string> played;
    for (const ZelTrack& track : window.model().cachedSession->tracks) {
        // The names that clips play are gathered from the model's own session. A missing file that
        // no clip plays would not do for this test, since the written project need not mention it.
        for (const ZelNestedClip& clip : track.clips) played.insert(clip.sourceFile.value_or(""));
    }
    const auto& missing = window.model().preflightResult->missing;
    const auto wantedAt =
        std::ranges::find_if(missing, [&](const PTXMissingFile& file) { return played.contains(file.name); });
    ASSERT_NE(wantedAt, missing.end());
    // A copy, since `missing` refers to a list inside the preflight that the commit replaces or
    // changes. The counts before the relink are taken here for the same reason.
    const PTXMissingFile wanted = *wantedAt;
    const size_t missingBefore = window.model().preflightResult->missing.size();
    const auto offlineBefore = window.model().offlineCount();
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);

    auto* relink = window.window.findChild<QPushButton*>("relinkButton");
    ASSERT_NE(relink, nullptr);
    QTest::mouseClick(relink, Qt::LeftButton);
    RelinkSheet* sheet = window.window.relinkSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    clickRadioButton(sheet, "Find By Name");
    sheet->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    // The whole map is compared, so the search must have found this one file and linked nothing
    // else, although many other files are missing too.
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{wanted.index, found}}));
    clickButton(sheet, "Commit Links");
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_EQ(window.model().preflightResult->missing.size(), missingBefore - 1);
    ASSERT_TRUE(offlineBefore);
    // The offline count falls together with the missing count because the file chosen above is one
    // that a clip plays. For an unplayed file only the latter would fall.
    EXPECT_EQ(window.model().offlineCount(), *offlineBefore - 1);
    EXPECT_EQ(window.model().pathOverrides.at(wanted.name), found);

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_THAT(readTextFile(folder.path() + "/Film/v2021.3-film.rpp"), testing::HasSubstr(found));
}

/// A written session's rate, and its tracks, each with its format and its clip count.
std::vector<std::string> tracksOf(const std::string& path) {
    const ZelFlatSession session = ptx::read::importPTXSession(path);
    // The rate comes first, then a line such as "Kick WAVE 1" for name, format and number of
    // clips, with "-" where a track states no format. Two sessions can then be compared with one
    // equality whose failure prints the difference.
    std::vector<std::string> tracks{std::to_string(session.sampleRate)};
    for (const ZelTrack& track : session.tracks)
        tracks.push_back(fmt::format("{} {} {}", track.name, track.formatRaw.value_or("-"), track.clips.size()));
    return tracks;
}

TEST(MainWindow, FindsAProjectsFileByItsNameAndKeepsItsLinkForReview) {
    const TemporaryDirectory folder;
    // A project that states no rate takes its files': a file that is not found cannot say it.
    const std::string input = writeProject(folder.path() + "/Song");
    // The whole line goes, indent and line break included, so the project remains well formed but
    // states no rate. The file below is at 96000 Hz, unlike the 48000 Hz that the removed line
    // gave, so the rate written later shows where it came from.
    writeFileAtomically(input, replacingAll(readTextFile(input), "  SAMPLERATE 48000 0 0\n", ""));
    const std::string found = test::writeWav(folder.path() + "/Found/kick.wav", {.sampleRate = 96000});
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // Gives null both when the window offers no Relink button and when the click opens no sheet.
    // The second use, with nothing missing any more, depends on the button still being there.
    const auto openSheet = [&]() -> RelinkSheet* {
        auto* relink = window.window.findChild<QPushButton*>("relinkButton");
        if (relink == nullptr) return nullptr;
        QTest::mouseClick(relink, Qt::LeftButton);
        return window.window.relinkSheet();
    };
    RelinkSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    // The default key asks for a file ID as well, which no file of a project has: its name finds it, and the sheet
    // says so.
    EXPECT_EQ(sheet->state().options.key, PTXLinkingOptions::Key::nameAndID);
    sheet->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    ASSERT_EQ(sheet->state().missing.size(), 1u);
    const int64_t index = sheet->state().missing.front().index;
    // Found although the key in force is still name and ID: the file has no ID to compare, so the
    // name decides. The link is keyed by the index noted above, which the second visit to the
    // sheet uses again.
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{index, found}}));
    sheet->selectMissing(index);
    auto* note = sheet->findChild<QLabel*>("candidatesByName");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), "'kick.wav' has no file ID, so it is looked for by its name alone.");
    clickButton(sheet, "Commit Links");
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_TRUE(window.model().preflightResult->missing.empty());

    // With nothing missing, the links can still be looked over, and one taken back is missing again.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{index, found}}));
    sheet->addSearchFolder(folder.path() + "/Found");
    sheet->selectMissing(index);
    sheet->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    // The only candidate is the file already linked, so toggling it takes the link away within the
    // sheet. Cancelling must then leave the model with its link, as the checks after the sheet has
    // closed show.
    sheet->toggleCandidate(0);
    EXPECT_TRUE(sheet->state().links.empty());
    sheet->cancelRelink();
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_TRUE(window.model().preflightResult->missing.empty());
    EXPECT_EQ(window.model().pathOverrides.at("kick.wav"), found);

    // The relinked file is read where it lies as it would be beside the project.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    const auto relinked = tracksOf(folder.path() + "/Song/kick.ptx");
    copyOf(found, folder.path() + "/Song");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    ASSERT_TRUE(window.model().preflightResult->missing.empty());
    // The second session gets a name of its own. The first one stays as it is and no question
    // about overwriting comes between the click and the run.
    window.model().setSetting("linkSessionName_rpp", std::string("beside"));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The two sessions must agree in rate, tracks, formats and clip counts, whether the file was
    // linked from another folder or found beside the project.
    EXPECT_EQ(relinked, tracksOf(folder.path() + "/Song/beside.ptx"));
}

TEST(MainWindow, ConvertsAProjectIntoAStandaloneBundle) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    ASSERT_TRUE(window.model().rppReport);
    EXPECT_EQ(window.model().rppReport->trackCount, 1);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");

    for (QPushButton* segment : window.window.findChildren<QPushButton*>()) {
        // The output mode is a row of buttons, and this one has to store mode 1 in the settings,
        // as the next check reads. Other tests set that value directly.
        if (segment->text() == "Copy Media (Standalone)") QTest::mouseClick(segment, Qt::LeftButton);
    }
    EXPECT_EQ(window.model().settings.integer("outputMode"), 1);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // One track of the project and its master make the two written tracks. The file is beside the
    // project this time, so there is neither an error nor a notice with warnings.
    EXPECT_EQ(window.model().statusMessage,
              "Done! 2 tracks written from the project's 1 and its master, 1 file, 48000 Hz");
    EXPECT_FALSE(window.model().errorAlert);
    EXPECT_FALSE(window.model().notice);
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick/kick.ptx"));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick/Audio Files/kick.wav"));
    // The button opens the folder in the desktop's file manager, and says so in this platform's words.
    std::vector<std::string> shown;
    // The button shows its caption in labels of its own, so its text is read from them. Hidden and
    // empty ones are skipped; the accessible name is checked apart, as a screen reader does not
    // get the labels.
    for (QLabel* part : window.convertButton()->findChildren<QLabel*>()) {
        if (part->isVisible() && !part->text().isEmpty()) shown.push_back(part->text().toStdString());
    }
    EXPECT_EQ(shown, std::vector<std::string>{"Show in Folder"});
    EXPECT_EQ(window.convertButton()->accessibleName().toStdString(), "Show in Folder");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    EXPECT_EQ(window.revealed, std::vector<std::string>{folder.path() + "/Song/kick"});
}

TEST(MainWindow, TakesOneNameForEachMediaFolder) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    Window window(folder.path() + "/settings.json");
    for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
    }
    auto* field = findVisible<QLineEdit>("pref_ptAudioFolderName");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(findVisible<QLabel>("folderNameProblem"), nullptr);
    // What the field shows and what is stored can differ while a name is being typed, so the test
    // reads both. This one asks the settings each time, not a value kept from before.
    const auto stored = [&] { return window.model().settings.text("pref_ptAudioFolderName"); };
    // An absent or hidden note gives an empty string, so "no problem shown" and a given wording
    // can be checked with the same call.
    const auto problem = [&] {
        auto* note = findVisible<QLabel>("folderNameProblem");
        return note ? note->text().toStdString() : std::string();
    };

    // A "/" is refused as it is typed or pasted, and the field says why right under it.
    field->selectAll();
    // The keys arrive one by one: the five letters are taken and the "/" is refused, so the field
    // keeps "Stems" while the note quotes "Stems/", the text that the last key would have made.
    QTest::keyClicks(field, "Stems/");
    EXPECT_EQ(field->text().toStdString(), "Stems");
    EXPECT_THAT(problem(), testing::AllOf(testing::StartsWith("\"Stems/\" is not a folder name"),
                                          testing::EndsWith("The change was not taken.")));
    auto* note = findVisible<QLabel>("folderNameProblem");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->parentWidget(), field->parentWidget());
    // Every line of the reason is shown.
    QCoreApplication::processEvents();
    // The reason wraps over several lines, so the height it needs depends on the width it has. A
    // smaller height would cut lines off, and the window around it has to have grown for the same
    // reason.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_GE(note->window()->height(), note->window()->sizeHint().height());
    // Both positions are taken in the coordinates of the window, so their difference is how far
    // the note lies below the field. It must be positive and less than three times the field's
    // height, which rules out a note at the foot of the window.
    const int below = note->mapTo(field->window(), QPoint()).y() - field->mapTo(field->window(), QPoint()).y();
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 3 * field->height());
    // Typing goes on after the refused key at the same place: "Stems" and "Mix" give "StemsMix",
    // the note no longer stands in the way, and the name is stored.
    QTest::keyClicks(field, "Mix");
    EXPECT_EQ(field->text().toStdString(), "StemsMix");
    EXPECT_EQ(stored(), "StemsMix");
    QApplication::clipboard()->setText("../../X");
    field->selectAll();
    // A paste is judged as a whole. The selected text is not replaced by part of it, so the field
    // still reads "StemsMix" afterwards.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "StemsMix");
    EXPECT_THAT(problem(), testing::StartsWith("\"../../X\" is not a folder name"));
    // ".." may stand while a longer name is typed, but is never stored.
    field->selectAll();
    // Here the shown text and the stored one part: the field reads ".." while the settings keep
    // "StemsMix". Adding "Stems" makes "..Stems", which is one name and not a path, so it is
    // stored and the note goes.
    QTest::keyClicks(field, "..");
    EXPECT_EQ(field->text().toStdString(), "..");
    EXPECT_EQ(stored(), "StemsMix");
    EXPECT_THAT(problem(), testing::StartsWith("\"..\" is not a folder name"));
    QTest::keyClicks(field, "Stems");
    EXPECT_EQ(stored(), "..Stems");
    EXPECT_EQ(problem(), "");
    field->window()->close();

    // A stored path, from a settings file edited by hand, is shown with its problem and can be mended key by key.
    window.model().setSetting("pref_ptVideoFolderName", std::string("Mov/"));
    for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
        if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
    }
    auto* video = findVisible<QLineEdit>("pref_ptVideoFolderName");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->text().toStdString(), "Mov/");
    EXPECT_THAT(problem(), testing::StartsWith("\"Mov/\" is not a folder name"));
    // Puts the cursor at the end without selecting, so that Backspace removes just the "/". The
    // field must accept this step from a bad name to a good one, and once it is good a new "/" is
    // refused again.
    video->end(false);
    QTest::keyClick(video, Qt::Key_Backspace);
    EXPECT_EQ(window.model().settings.text("pref_ptVideoFolderName"), "Mov");
    EXPECT_EQ(problem(), "");
    QTest::keyClicks(video, "/");
    EXPECT_EQ(video->text().toStdString(), "Mov");
    video->window()->close();

    // A stored name that is a path, from a hand-edited settings file, stops the run before it writes anything.
    window.model().setSetting("pref_ptAudioFolderName", std::string("../../X"));
    window.model().setSetting("outputMode", int64_t{1});
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    // The listing of the whole temporary folder is compared before and after the click, so a
    // folder or file made anywhere in it before the refusal would show. The names alone could not
    // tell a changed file.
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

TEST(MainWindow, TakesOneNameForTheBundleAndTheSessionInsideTheChosenFolder) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    Window window(folder.path() + "/settings.json");
    window.model().setSetting("outputMode", int64_t{1});
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    const auto before = listFilesRecursively(folder.path());
    // Takes the object name of the note, since bundle name and session name have a note each. No
    // visible note gives an empty string.
    const auto problem = [](const char* name) {
        auto* note = findVisible<QLabel>(name);
        return note ? note->text().toStdString() : std::string();
    };
    // The fields are told apart by their accessible names, and a name that no field has gives
    // null, which the callers assert on before typing.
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
    // Half-typed names are allowed to stand but block the button. A refused character is another
    // case: the field keeps its text, and the note adds that the change was not taken.
    EXPECT_THAT(problem("bundleNameProblem"), testing::StartsWith("\"..\" is not a folder name"));
    EXPECT_FALSE(window.convertButton()->isEnabled());
    QTest::keyClicks(bundle, "/");
    EXPECT_EQ(bundle->text().toStdString(), "..");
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
    // The model gives the same reason as the note beside the field. The click after it goes to a
    // disabled button, which Qt ignores, so no run may start.
    EXPECT_EQ(window.model().convertBlockedReason(), "\" \" is not a folder name: a folder name is more than spaces");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    EXPECT_FALSE(window.model().isConverting);

    // A path stored by hand in the settings file is not written to either.
    window.model().setSetting("bundleNameOverride_rpp", std::string("../evil"));
    EXPECT_THAT(problem("bundleNameProblem"), testing::StartsWith("\"../evil\" is not a folder name"));
    EXPECT_FALSE(window.model().output().outputPath());
    // Calls the model directly, past the disabled button, to show that the check does not rest on
    // the button alone. With no valid output path the run must not begin, and the folder's listing
    // stays the same.
    window.model().startConversion();
    EXPECT_FALSE(window.model().isConverting);
    EXPECT_EQ(listFilesRecursively(folder.path()), before);
    EXPECT_FALSE(fileExists(folder.path() + "/evil"));

    // The session's name in link mode is one file name, with no control characters.
    window.model().setSetting("outputMode", int64_t{0});
    // The name holds a real tab, while the message shows it as a backslash and a "t", so the user
    // can see a character that would otherwise look like a space. The doubled backslash in the
    // expected text stands for that one.
    window.model().setSetting("linkSessionName_rpp", std::string("Mix\tA"));
    EXPECT_EQ(problem("sessionNameProblem"),
              "\"Mix\\tA\" is not a file name: a file name holds no control characters, such as tabs or line breaks");
    EXPECT_FALSE(window.convertButton()->isEnabled());
    auto* session = field("Session name:");
    ASSERT_NE(session, nullptr);
    session->selectAll();
    QTest::keyClicks(session, "Mix A");
    EXPECT_EQ(problem("sessionNameProblem"), "");
    EXPECT_EQ(listFilesRecursively(folder.path()), before);

    // A name that is one name converts into the chosen folder, however it starts.
    window.model().setSetting("outputMode", int64_t{1});
    bundle->selectAll();
    // Two dots at the start are fine as long as the whole is one name: the bundle goes to a folder
    // "..Reel" inside the project's folder, and not to one above it.
    QTest::keyClicks(bundle, "..Reel");
    EXPECT_EQ(problem("bundleNameProblem"), "");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/..Reel/..Reel.ptx"));
}

TEST(MainWindow, WritesABundleAndListsTheMediaItCouldNotTake) {
    const TemporaryDirectory folder;
    createDirectories(folder.path() + "/Cut");
    test::writeWav(folder.path() + "/Cut/kick.wav");
    // One track plays a WAV that is there, the other a video whose path does not exist. The run
    // has to write the session for the first and report the second by name, as a success with a
    // notice and not as an error.
    writeFileAtomically(folder.path() + "/Cut/cut.rpp", R"(<REAPER_PROJECT 0.1 "7.0/x64" 0
  SAMPLERATE 48000 0 0
  <TRACK
    NAME "Kick"
    <ITEM
      POSITION 0
      LENGTH 0.1
      <SOURCE WAVE
        FILE "kick.wav"
      >
    >
  >
  <TRACK
    NAME "Picture"
    <ITEM
      POSITION 0
      LENGTH 2
      <SOURCE VIDEO
        FILE "/nowhere/reel1.mov"
      >
    >
  >
>
)");
    Window window(folder.path() + "/settings.json");
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("copyVideoStandalone", true);
    window.drop({folder.path() + "/Cut/cut.rpp"});
    ASSERT_TRUE(window.analysed());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isRegularFile(folder.path() + "/Cut/cut/cut.ptx"));
    EXPECT_TRUE(window.model().lastOutputPath);
    EXPECT_FALSE(window.model().errorAlert);
    ASSERT_TRUE(window.model().notice);
    EXPECT_EQ(window.model().notice->title, "Conversion succeeded");
    EXPECT_THAT(window.model().notice->message, testing::HasSubstr("reel1.mov"));
}

TEST(MainWindow, EndsARunThatWroteItsFileWithASuccessThatListsTheWarnings) {
    const TemporaryDirectory folder;
    createDirectories(folder.path() + "/Early");
    // The item's file is nowhere, and the marker lies before the session start.
    writeFileAtomically(folder.path() + "/Early/early.rpp", R"(<REAPER_PROJECT 0.1 "7.0/x64" 0
  SAMPLERATE 48000 0 0
  MARKER 1 -1 "Early" 0
  <TRACK
    NAME "Dialogue"
    <ITEM
      POSITION 0
      LENGTH 0.1
      <SOURCE WAVE
        FILE "gone.wav"
      >
    >
  >
>
)");
    Window window(folder.path() + "/settings.json");
    window.drop({folder.path() + "/Early/early.rpp"});
    ASSERT_TRUE(window.analysed());
    EXPECT_EQ(window.model().offlineCount(), 1u);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(window.model().lastOutputPath);
    EXPECT_EQ(findVisible<QMessageBox>("errorAlert"), nullptr);
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Conversion succeeded");
    // The alert lists warnings but announces a written file, so it must not carry the icon that a
    // failed run has.
    EXPECT_NE(alert->icon(), QMessageBox::Warning);
    const std::string message = alert->informativeText().toStdString();
    EXPECT_THAT(message, testing::StartsWith("early.ptx was written, with these warnings:"));
    // In the report's order: the file that plays nothing, then what the writer of the session moved.
    const size_t offline = message.find("gone.wav");
    const size_t marker = message.find("marker 'Early' lies before the session start — moved there");
    EXPECT_NE(offline, std::string::npos) << message;
    EXPECT_NE(marker, std::string::npos) << message;
    EXPECT_LT(offline, marker);
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(window.model().notice);
}

/// The counts that a run shows on its bar: one line for each change of its status, from the press of Convert to the
/// end of the run.
struct BarCounts {
    std::vector<std::string> lines;  ///< "Copying video files (1/7)", in the order shown.
    // The totals that were seen behind the slash. A run with a single bar leaves one number in the
    // set; separate bars for copying and converting would leave several.
    std::set<int> totals;
    int done = 0;             ///< The highest count shown.
    bool isMonotonic = true;  ///< The bar never went back.
    bool endsEmpty = false;   ///< Once the run is over, no bar is shown.
};

BarCounts convertCounting(Window& window) {
    BarCounts counts;
    double last = 0;
    // The window's own callback is kept and called from the new one, so the widgets are refreshed
    // as usual while the test listens. It is put back before the function returns, because the new
    // one refers to local variables.
    const auto shown = window.model().changed;
    window.model().changed = [&] {
        const WindowModel& model = window.model();
        std::smatch count;
        // Takes a status such as "Copying video files (1/7)" apart into its text, the count 1 and
        // the total 7. The bracket may also go on after a comma. A status without such a count is
        // passed over.
        if (std::regex_search(model.statusMessage, count, std::regex(R"(^(.+) \((\d+)/(\d+)[,)])"))) {
            counts.lines.push_back(count[0].str());
            counts.done = std::max(counts.done, std::stoi(count[2].str()));
            counts.totals.insert(std::stoi(count[3].str()));
            // A count without a bar is as wrong as a bar that moves back, so both clear the flag.
            // An equal fraction passes: the status may change while no further file is done.
            if (!model.progressFraction || *model.progressFraction < last) counts.isMonotonic = false;
            last = model.progressFraction.value_or(last);
        }
        if (shown) shown();
    };
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    const bool converted = window.converted();
    // From here on `counts` and `last` are no longer written to by the model. Leaving the lambda
    // in place would have it use them after they are gone.
    window.model().changed = shown;
    EXPECT_TRUE(converted);
    EXPECT_TRUE(window.model().lastOutputPath) << window.model().errorAlert.value_or("");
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
        // Inserted before the last '>', which closes the project, so each new track becomes the
        // last one inside it. The text is written back to the file in one go after the additions.
        text.insert(text.rfind('>'),
                    fmt::format("  <TRACK\n    NAME \"{}\"\n    <ITEM\n      POSITION 0\n      "
                                "LENGTH 1\n      <SOURCE {}\n        FILE \"{}\"\n      >\n    >\n  >\n",
                                name, source, file));
    };
    for (int64_t i = 3; i < 5; ++i) {
        test::writeSilentWav(folder / fmt::format("Reel/take{}.wav", i), 2, 96000, 48000);
        addTrack(fmt::format("T{}", i), "WAVE", fmt::format("take{}.wav", i));
    }
    for (const std::string side : {"L", "R"}) {
        // One channel each, named ".L" and ".R" beside a common stem: the pair is merged into one
        // file, so the two count once on the bar.
        test::writeSilentWav(folder / ("Reel/room." + side + ".wav"), 1, 96000, 48000);
        addTrack("Room " + side, "WAVE", "room." + side + ".wav");
    }
    // Any bytes will do as a video, since the run copies the file and does not decode it.
    writeFileAtomically(folder / "Reel/reel.mov", std::string(4096, 'v'));
    addTrack("Picture", "VIDEO", "reel.mov");
    writeFileAtomically(input, text);

    struct Case {
        std::string input;
        int64_t mode;
        int files;
    };
    // The sums are 3 resampled + 2 copied + 1 merged + 1 video = 7 for the bundle, 3 + 1 = 4
    // beside the project, and 3 + 2 + 1 = 6 audio files on the way back. The order matters: the
    // third case reads the session that the first one wrote.
    std::vector<Case> cases{
        {input, 1, 7},                          // A bundle: every file, the video too.
        {input, 0, 4},                          // Beside the project: the conversions and the merge.
        {folder / "Reel/reel/reel.ptx", 1, 6},  // Back from the bundle: the six audio files that it holds.
    };
    // A session whose video is on disk, and three of the files that its clips play.
    if (isDirectory(test::corpusPath("ptx"))) {
        const std::string session = copyOf(test::corpusPath(film), folder / "Film");
        std::set<std::string> played;
        for (const ZelTrack& track : ptx::read::importPTXSession(session).tracks) {
            for (const ZelNestedClip& clip : track.clips) {
                if (clip.sourceFile && !clip.midiNotes) played.insert(*clip.sourceFile);
            }
        }
        // Three audio files and the video below make the 4 that this case expects. The rest of the
        // session's files are missing, and missing files must not be counted on the bar.
        for (const std::string& name : std::vector(played.begin(), std::next(played.begin(), 3)))
            test::writeWav(folder / ("Film/Audio Files/" + name));
        createDirectories(folder / "Film/Video Files");
        writeFileAtomically(folder / "Film/Video Files/TMI-S1_Video.mov", std::string(4096, 'v'));
        cases.push_back({session, 1, 4});
    }
    for (const auto& [path, mode, files] : cases) {
        SCOPED_TRACE(fmt::format("{} in mode {}", path, mode));
        Window window(folder / "settings.json");
        window.model().setSetting("outputMode", mode);
        window.model().setSetting("copyVideoStandalone", true);
        window.drop({path});
        ASSERT_TRUE(window.analysed());
        const BarCounts counts = convertCounting(window);
        // Equality with a set of one number demands that some count was shown and that its total
        // never changed during the run.
        EXPECT_EQ(counts.totals, std::set{files}) << testing::PrintToString(counts.lines);
        EXPECT_EQ(counts.done, files) << testing::PrintToString(counts.lines);
        EXPECT_TRUE(counts.isMonotonic) << testing::PrintToString(counts.lines);
        EXPECT_TRUE(counts.endsEmpty);
    }
}

TEST(MainWindow, SaysBeforeARunWhatItWillDoAndAfterItWhatItDid) {
    const TemporaryDirectory folder;
    const std::string input = writeProjectOfFiles(folder / "Reel", 1, 44100);
    Window window(folder / "settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    const std::string foreseen = "File 'take0.wav' is 44100 Hz — will be resampled to 48000 Hz on convert.";
    // The file is at 44100 Hz in a project at 48000 Hz. The same sentence comes back after the run
    // in the past tense, "was resampled", and the future form must be gone by then.
    EXPECT_THAT(openPreflightRow(window.window, "Sample rate —"), testing::Contains(testing::HasSubstr(foreseen)));
    // Link mode writes the files that it must resample, and says so and where.
    const std::string explanation = window.window.findChild<QLabel*>("outputExplanation")->text().toStdString();
    EXPECT_THAT(explanation, testing::Not(testing::HasSubstr("nothing will be copied")));
    EXPECT_THAT(explanation, testing::HasSubstr("Derivative files (resampled) will be created in:\nReel/Audio Files/"));
    EXPECT_THAT(openPreflightRow(window.window, "Sample rate resample"),
                testing::Contains(testing::HasSubstr("written into the audio folder beside the .ptx")));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The derived file carries the new rate in its name and lies in the audio folder beside the
    // session, the place that the explanation gave before the run.
    EXPECT_TRUE(isRegularFile(folder / "Reel/Audio Files/take0_sr48.wav"));
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    const std::string message = alert->informativeText().toStdString();
    // The message is read from the alert on the screen and not from the model, so the change of
    // wording is checked where a user sees it.
    EXPECT_THAT(message, testing::HasSubstr("File 'take0.wav' is 44100 Hz — was resampled to 48000 Hz."));
    EXPECT_THAT(message, testing::Not(testing::HasSubstr("will be resampled")));
    alert->button(QMessageBox::Ok)->click();
}

TEST(MainWindow, ListsEveryEntryOfAPopoverWithinTheScreen) {
    const TemporaryDirectory folder;
    // As many files as a list shows at once, and more than the screen has room for; a page holds 20 files.
    for (const int64_t files : {9, 45}) {
        const std::string input = writeProjectOfFiles(folder / fmt::format("Reel{}", files), files, 44100);
        Window window(folder / "settings.json");
        window.drop({input});
        ASSERT_TRUE(window.analysed());
        for (const auto& [row, shown] :
             {std::pair{"Sample rate resample", std::min<int64_t>(files, 20)}, std::pair{"Sample rate —", files}}) {
            SCOPED_TRACE(fmt::format("{} of {} files", row, files));
            Popover* popover = openPopoverOfRow(window.window, row);
            ASSERT_NE(popover, nullptr);
            QCoreApplication::processEvents();
            EXPECT_TRUE(popover->screen()->availableGeometry().contains(popover->windowHandle()->frameGeometry()))
                << popover->windowHandle()->frameGeometry().y() << "+"
                << popover->windowHandle()->frameGeometry().height();
            auto* list = popover->findChild<QScrollArea*>();
            ASSERT_NE(list, nullptr);
            std::vector<QLabel*> entries;
            for (QLabel* label : list->widget()->findChildren<QLabel*>()) {
                // The popover may hold other labels in its list, such as headings. The entries are
                // those that name a file, and these are called "take0.wav" and so on.
                if (label->text().contains("take")) entries.push_back(label);
            }
            ASSERT_EQ(std::ssize(entries), shown);
            // What fits is shown whole; the rest is a scroll away.
            if (shown == 9) {
                EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
            } else if (shown == 45) {
                EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
            }
            for (QLabel* entry : entries) {
                list->ensureWidgetVisible(entry);
                // An entry is whole when the part that can be seen is as large as the entry
                // itself. Scrolling to it first makes the check hold for entries further down as
                // well, and fails for one that is cut at the side.
                EXPECT_EQ(entry->visibleRegion().boundingRect().size(), entry->size()) << entry->text().toStdString();
            }
            popover->close();
        }
    }
}

TEST(MainWindow, SaysWhenABundleWillNotFitInTheFreeSpace) {
    const TemporaryDirectory folder;
    // Files of 4 GB each, more than the disk has free, that take no room on it until they are copied.
    constexpr int64_t frames = 1'000'000'000;
    const auto available = static_cast<int64_t>(std::filesystem::space(folder.path()).available);
    // A frame takes 4 bytes, so a file takes 4 GB. With 10 GB free, 10 / 4 rounds down to 2, and 2
    // + 2 = 4 files need 16 GB. Adding one would already make up for the rounding; the second
    // leaves a margin if space is freed during the test.
    const std::string input = writeProjectOfFiles(folder / "Reel", available / (4 * frames) + 2, 48000, frames);
    Window window(folder / "settings.json");
    window.model().setSetting("outputMode", int64_t{1});
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    auto* note = findVisible<QLabel>("bundleSpaceProblem");
    ASSERT_NE(note, nullptr);
    // The amounts depend on the disk, so the text is matched by a pattern: the need is in GB,
    // while the free space may come in any unit from B to GB. The path at the end must be the
    // folder that the bundle goes to.
    EXPECT_THAT(note->text().toStdString(),
                testing::MatchesRegex("The bundle's copies need [0-9.]+ GB, but only [0-9.]+ [KMG]?B are free on the "
                                      "disk of .*/Reel\\."));
    // A session beside the project copies nothing.
    window.model().setSetting("outputMode", int64_t{0});
    EXPECT_EQ(findVisible<QLabel>("bundleSpaceProblem"), nullptr);
}

TEST(MainWindow, AFileLoadedDuringARunKeepsItsOwnButton) {
    const TemporaryDirectory folder;
    const std::string first = writeProject(folder.path() + "/One");
    const std::string second = writeProject(folder.path() + "/Two");
    Window window(folder.path() + "/settings.json");
    window.drop({first});
    ASSERT_TRUE(window.analysed());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.model().isConverting);
    // Dropped while the first run is under way. The first file must still be written, but its
    // result belongs to the input before, so the window must not offer to show it for the second.
    window.drop({second});
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.analysed());
    EXPECT_TRUE(isRegularFile(folder.path() + "/One/kick.ptx"));
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_TRUE(window.convertButton()->isEnabled());
}

TEST(MainWindow, ALoadedSessionShowsNothingOfTheOneBefore) {
    const TemporaryDirectory folder;
    const std::string first = writeProject(folder.path() + "/One");
    test::writeWav(folder.path() + "/One/kick.wav");
    createDirectories(folder.path() + "/Two");
    writeFileAtomically(folder.path() + "/Two/pair.rpp", R"(<REAPER_PROJECT 0.1 "7.0/x64" 0
  SAMPLERATE 44100 0 0
  <TRACK
    NAME "A"
  >
  <TRACK
    NAME "B"
  >
>
)");
    // An ordinary file that the settings below name as the output folder. No folder can be made
    // inside it, so the run fails when it tries to write, after a normal analysis.
    writeFileAtomically(folder.path() + "/file", "not a folder");
    Window window(folder.path() + "/settings.json");
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("standaloneParentDir_rpp", folder.path() + "/file");
    window.drop({first});
    ASSERT_TRUE(window.analysed());

    // A run that writes nothing ends with the "Error" alert and leaves its reason under the input...
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    auto* error = findVisible<QMessageBox>("errorAlert");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text().toStdString(), "Error");
    EXPECT_EQ(error->icon(), QMessageBox::Warning);
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_TRUE(window.window.findChild<QLabel*>("inputError")->isVisible());
    error->button(QMessageBox::Ok)->click();

    // ...until the next run, which succeeds.
    window.model().setSetting("standaloneParentDir_rpp", folder.path() + "/Out");
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_FALSE(window.model().lastErrorText);
    EXPECT_FALSE(window.window.findChild<QLabel*>("inputError")->isVisible());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! 2 tracks written"));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Out/kick/kick.ptx"));

    // The second project differs from the first in track count and rate, 2 tracks at 44100 Hz, so
    // anything left over from the first, such as "48000" in the summary, can be told from the new
    // values.
    window.drop({folder.path() + "/Two/pair.rpp"});
    ASSERT_TRUE(window.analysed());
    EXPECT_EQ(window.model().statusMessage, "");
    EXPECT_FALSE(window.window.findChild<QWidget*>("statusMessage")->isVisible());
    EXPECT_FALSE(window.model().progressFraction);
    EXPECT_FALSE(window.model().lastOutputPath);
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_EQ(window.model().rppReport->trackCount, 2);
    const std::vector<std::string> summary = inputSummaryTextsOnceShown(window.window, "Session SR: ");
    EXPECT_THAT(summary, testing::Contains(testing::StartsWith("Session SR: 44100 Hz")));
    EXPECT_THAT(summary, testing::Not(testing::Contains(testing::HasSubstr("48000"))));
}

TEST(MainWindow, ASessionThatDidNotLoadCannotBeConverted) {
    const TemporaryDirectory folder;
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the project fails as text before its
    // contents matter. The other file is readable but no session, which covers the second reader.
    writeFileAtomically(folder.path() + "/bad.rpp", "\xff\xfe not text");
    writeFileAtomically(folder.path() + "/bad.ptx", "neither a session nor anything else");
    for (const std::string name : {"bad.rpp", "bad.ptx"}) {
        Window window(folder.path() + "/settings.json");
        window.drop({folder.path() + "/" + name});
        ASSERT_TRUE(window.analysed());
        ASSERT_TRUE(window.model().lastErrorText) << name;
        EXPECT_FALSE(window.convertButton()->isEnabled()) << name;
        auto* reason = window.window.findChild<QLabel*>("convertBlockedReason");
        EXPECT_TRUE(reason->isVisible()) << name;
        EXPECT_THAT(reason->text().toStdString(), testing::HasSubstr("did not load, so there is nothing to convert: " +
                                                                     *window.model().lastErrorText));
        // Asks the model past the disabled button. The request must be refused there too, since
        // the keyboard or a menu could lead to the same call.
        window.model().requestConversion();
        EXPECT_FALSE(window.model().isConverting) << name;
        // Nor does it promise a bundle.
        window.model().setSetting("outputMode", int64_t{1});
        // The labels are searched across the whole window rather than by name, so the promise of a
        // bundle is ruled out wherever it might be shown.
        for (QLabel* label : window.window.findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_THAT(label->text().toStdString(), testing::Not(testing::HasSubstr("Will create")));
            }
        }
    }
}

TEST(MainWindow, SaysWhereTheOutputIsWhenNoFileManagerCanShowIt) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    Window window(folder.path() + "/settings.json");
    // Makes the recording desktop refuse. It must be set before the second click below, the one
    // that asks for the folder.
    window.canReveal = false;
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The WAV was never written, so the run may end with a notice of its own. That alert has the
    // same object name as the one expected next and would be found in its place if it stayed open.
    if (auto* warned = findVisible<QMessageBox>("noticeAlert")) warned->button(QMessageBox::Ok)->click();
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "Cannot show the folder");
    EXPECT_THAT(alert->informativeText().toStdString(), testing::HasSubstr(folder.path() + "/Song/kick.ptx"));
    alert->button(QMessageBox::Ok)->click();
}

TEST(MainWindow, OffersOnlyWhatThisBuildHas) {
    const TemporaryDirectory folder;
    Window window(folder.path() + "/settings.json");
    const std::string version = window.window.findChild<QLabel*>("versionLabel")->text().toStdString();
    EXPECT_THAT(version, testing::Not(testing::HasSubstr("?")));
    // Link and menu entries have to follow the build's settings in both directions: present when
    // an address is set, absent when it is empty. The test therefore holds for either kind of
    // build.
    EXPECT_EQ(window.window.findChild<QWidget*>("bugReportLink") != nullptr, !buildSettings().supportAddress.empty());
    std::vector<std::string> actions;
    for (QAction* action : window.window.findChildren<QAction*>()) actions.push_back(action->text().toStdString());
    EXPECT_EQ(std::ranges::count(actions, "Check for Updates..."), buildSettings().updateServiceURL.empty() ? 0 : 1);
    EXPECT_EQ(std::ranges::count(actions, "Report a Bug…"), buildSettings().supportAddress.empty() ? 0 : 1);
}

TEST(MainWindow, ClosesOnlyOnceTheRunHasWrittenItsFile) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.model().isConverting);
    // Closing during a run is put off, so the window is still visible right after the call. It
    // closes by itself later, and by then the session has to be on disk.
    window.window.close();
    EXPECT_TRUE(window.window.isVisible());
    ASSERT_TRUE(waitFor([&] { return !window.window.isVisible(); }));
    EXPECT_TRUE(isRegularFile(folder.path() + "/Song/kick.ptx"));
}

/// In a process of its own, as the program is: converts `input` as the window is set, and sends itself SIGTERM once
/// the first file appears in `watched`, which ends the process.
[[noreturn]] void convertAndStopOnceWritingIn(const std::string& settingsPath, const std::string& input,
                                              const std::string& watched,
                                              const std::map<std::string, Settings::Value>& set) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);  // The line that a stop prints, where the test reads it.
    removeRunFilesOnStop();
    Window window(settingsPath);
    for (const auto& [key, value] : set) window.model().setSetting(key, value);
    window.drop({input});
    // The exit codes tell the failures apart: 2 for an analysis that did not end, 3 for a run that
    // was over too soon. Neither is the 143 that a stop by SIGTERM gives, so the parent's check
    // fails on both.
    if (!window.analysed()) std::_Exit(2);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The main thread has to turn the event loop for the run to proceed, so another thread watches
    // the folder. It takes a copy of the path because it is detached and shares no lifetime with
    // this function. It sends the signal as soon as the folder exists and holds something.
    std::thread([watched] {
        while (!isDirectory(watched) || listDirectory(watched).empty()) std::this_thread::yield();
        ::kill(::getpid(), SIGTERM);
    }).detach();
    waitFor([&] { return !window.model().isConverting; }, 60'000);
    // `_Exit()` ends the process without running destructors, so the window is not taken down
    // while the watching thread still runs.
    std::_Exit(3);  // The run ended before its first file was seen.
}

TEST(MainWindow, ARunStoppedBySIGTERMLeavesTheFoldersAsTheyWere) {
    // The run goes in a process of its own, which runs this test again and must find the same folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TemporaryDirectory scratch;
    // The child makes a temporary folder of its own, which the parent does not know. The variable,
    // set below for as long as the test lasts, hands the parent's folder down, so both look at the
    // same files.
    const std::string root = environmentVariable("QUORVEL_STOPPED_RUN_FOLDER").value_or(scratch.path());
    const test::ScopedVariable shared("QUORVEL_STOPPED_RUN_FOLDER", root);
    const std::string settings = joinPath(root, "settings.json");
    const std::string folder = joinPath(root, "work");
    struct Case {
        std::string what;
        int64_t sampleRate;
        std::map<std::string, Settings::Value> set;
        // The place where the first output of this case appears. Its arrival is what sets off the
        // signal, so it must be a folder that is missing or empty before the run.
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
        // The child passes through this setup as well, so each time it starts from an empty folder
        // and writes the same files. Leftovers from the previous case would otherwise count among
        // the files to keep.
        removeAll(folder);
        createDirectories(folder);
        // With 120 files the run has much left to do when the first one appears, so the signal
        // arrives in the middle of the work and not after its end.
        std::string input = writeProjectOfFiles(joinPath(folder, "Reel"), 120, c.sampleRate);
        if (c.fromSession) {
            const std::string session = withoutExtension(input) + ".ptx";
            ASSERT_TRUE(test::runQuorvel({"--convert", input, session}).succeeded());
            input = session;
        }
        const auto before = listFilesRecursively(folder);
        // A process stopped by a signal reports 128 plus its number, 128 + 15 = 143 for SIGTERM.
        // The parent lists the folder afterwards, so the clean-up is judged from outside the
        // process that did it.
        EXPECT_EXIT(convertAndStopOnceWritingIn(settings, input, joinPath(folder, c.watched), c.set),
                    testing::ExitedWithCode(128 + SIGTERM), "Stopped by SIGTERM: nothing was changed\\.");
        EXPECT_EQ(listFilesRecursively(folder), before);
        EXPECT_FALSE(fileExists(joinPath(folder, "Delivery")));
    }
}

TEST(MainWindow, KeepsTheUsersSizeAndOffersANewRunForANewOutput) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    Window window(folder.path() + "/settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    QCoreApplication::processEvents();
    window.window.resize(760, 420);
    QCoreApplication::processEvents();
    auto* name = findVisible<QLineEdit>();
    // The search above takes any visible field, so this makes sure that it is the session's name.
    // Typing then relays the window out, and the size of 760 by 420 set by hand must stay.
    ASSERT_EQ(name->accessibleName(), "Session name:");
    QTest::keyClicks(name, "Mix");
    QCoreApplication::processEvents();
    EXPECT_EQ(window.window.size(), QSize(760, 420));

    // The result line comes into view when the run ends, however far the window was scrolled.
    window.window.findChild<QScrollArea*>("mainScroll")->verticalScrollBar()->setValue(0);
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_THAT(window.model().statusMessage, testing::StartsWith("Done! "));
    EXPECT_EQ(window.model().convertButtonTitle(), "Show in Folder");
    auto* result = window.window.findChild<QLabel*>("statusMessage");
    EXPECT_TRUE(waitFor([&] { return !result->visibleRegion().isEmpty(); }, 2000));
    EXPECT_EQ(window.window.size(), QSize(760, 420));

    // Another mode makes another output: the old result no longer stands, and a new run is offered; relinks stay.
    window.model().pathOverrides["gone.wav"] = folder.path() + "/Song/kick.wav";
    for (QPushButton* segment : window.window.findChildren<QPushButton*>()) {
        if (segment->text() == "Copy Media (Standalone)") QTest::mouseClick(segment, Qt::LeftButton);
    }
    EXPECT_EQ(window.model().statusMessage, "");
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_TRUE(window.convertButton()->isEnabled());
    EXPECT_EQ(window.model().pathOverrides.size(), 1u);
}

TEST(MainWindow, KeepsTheQuitNoticeUntilTheRunIsDone) {
    const TemporaryDirectory folder;
    // Twenty files that need resampling give the run many steps, each of which could put its own
    // progress text over the notice.
    const std::string input = writeProjectOfFiles(folder / "Reel", 20, 44100);
    Window window(folder / "settings.json");
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.model().isConverting);
    window.window.close();
    const std::string notice = "Finishing the conversion before quitting...";
    std::set<std::string> shown;
    ASSERT_TRUE(waitFor([&] {
        // Statuses are gathered while the run lasts, at each look. The set must end up with the
        // notice alone, so a progress message seen even once would fail the test.
        if (window.model().isConverting) shown.insert(window.model().statusMessage);
        return !window.window.isVisible();
    }));
    EXPECT_EQ(shown, std::set<std::string>{notice});
    EXPECT_TRUE(isRegularFile(folder / "Reel/reel.ptx"));
}

TEST(MainWindow, BrowsesOnEnterAndShowsTheWholeFolderAndOneFileAsOne) {
    const TemporaryDirectory folder;
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    const std::string chosen = folder.path() + "/Out/full2";
    createDirectories(chosen);
    Window window(folder.path() + "/settings.json");
    // Stands in for the folder dialog of the main window, which would otherwise wait for a user
    // when Return is pressed on the button.
    window.window.chooseFolder = [&] { return std::optional(chosen); };
    window.model().setSetting("outputMode", int64_t{1});
    window.drop({input});
    ASSERT_TRUE(window.analysed());
    QPushButton* browse = nullptr;
    for (QPushButton* button : window.window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->accessibleName() == "Output folder Browse") browse = button;
    }
    ASSERT_NE(browse, nullptr);
    browse->setFocus(Qt::TabFocusReason);
    QTest::keyClick(browse, Qt::Key_Return);
    EXPECT_EQ(window.model().settings.text("standaloneParentDir_rpp"), chosen);
    // Another session's folder may have the same last name: the row shows the whole path.
    bool shown = false;
    for (QLabel* label : window.window.findChildren<QLabel*>()) {
        // The tooltip holds the full path and thereby identifies the label. Its text may be that
        // path or a shortened form, which then has to start with "/", contain the ellipsis and end
        // in the folder's name, so a bare "full2" does not pass.
        if (label->isVisible() && label->toolTip().contains(QString::fromStdString(chosen))) {
            shown = label->text().toStdString() == chosen ||
                    (label->text().contains("…") && label->text().endsWith("full2") && label->text().startsWith("/"));
        }
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.model().fillBugReportContext().sessionSummary, "1 track, 1 clip, 48000 Hz");
}

TEST(MainWindow, ShowsWhyAProjectCannotBeRead) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder.path() + "/bad.rpp", "\xff\xfe not text");
    Window window(folder.path() + "/settings.json");
    window.drop({folder.path() + "/bad.rpp"});
    ASSERT_TRUE(window.analysed());
    // The reason has to name the encoding, and no report may exist. An empty string stands in for
    // a missing error, so the check fails with a message instead of reading an empty optional.
    EXPECT_THAT(window.model().lastErrorText.value_or(""), testing::HasSubstr("Not UTF-8"));
    EXPECT_FALSE(window.model().rppReport);
    auto* error = window.window.findChild<QLabel*>("inputError");
    EXPECT_TRUE(error->isVisible());
}

TEST(MainWindow, KeepsFolderNamesForTheCommandLine) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    // The default place and not one in the temporary folder, because the command-line program is
    // run without being told of a settings file and has to find the same one.
    const std::string settingsPath = Settings::defaultPath();
    {
        Window window(settingsPath);
        for (QToolButton* button : window.window.findChildren<QToolButton*>()) {
            if (button->accessibleName() == "Preferences") QTest::mouseClick(button, Qt::LeftButton);
        }
        auto* field = findVisible<QLineEdit>("pref_reaperAudioFolderName");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "Media");
        field->selectAll();
        QTest::keyClicks(field, "Stems");
        // Closing the preferences and leaving the block end the first window before the second is
        // built, so the name that the second shows must have come from the stored file.
        field->window()->close();
    }
    Window restarted(settingsPath);
    EXPECT_EQ(restarted.model().settings.text("pref_reaperAudioFolderName"), "Stems");
    const ProcessResult info = test::runQuorvel({"--info", test::corpusPath(film)});
    EXPECT_EQ(parseJson(info.output)["pref_reaperAudioFolderName"], "Stems");
}

TEST(RelinkWindow, AnswersWithTheChosenLinksOrCancels) {
    SKIP_WITHOUT_CORPUS();
    application();
    const TemporaryDirectory folder;
    std::optional<std::string> answer;
    int status = -1;
    // The window reports through this callback, with the links as text and an exit status. The
    // status starts at -1, a value that neither ending uses, so a callback that was never made can
    // be told from a cancel.
    const auto finish = [&](const std::optional<std::string>& text, int code) {
        answer = text;
        status = code;
    };
    {
        RelinkWindow window(folder.path() + "/absent.ptx", finish);
        window.show();
        window.loadPreflight();
        ASSERT_TRUE(waitFor([&] { return findVisible<QLabel>("loadError") != nullptr; }));
        // Closing without committing, here after a file that could not be loaded, has to answer
        // with status 1 and no text, so that a caller can tell it from an empty set of links.
        window.close();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(answer, std::nullopt);
    }
    const std::string input = copyOf(test::corpusPath(film), folder.path());
    RelinkWindow window(input, finish);
    window.show();
    window.loadPreflight();
    ASSERT_TRUE(waitFor([&] { return window.sheet() != nullptr; }));
    // A copy again: the sheet's state is about to change through the search and the commit.
    const PTXMissingFile wanted = window.sheet()->state().missing.front();
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);
    window.sheet()->addSearchFolder(folder.path() + "/Found");
    clickRadioButton(window.sheet(), "Find By Name");
    window.sheet()->startCandidateSearch();
    // Waits until the sheet has something to commit, which needs a finished search with at least
    // one link found. Committing then answers at once, so the status can be read on the next line.
    ASSERT_TRUE(waitFor([&] { return window.sheet()->state().canCommit(); }));
    window.sheet()->commitLinks();
    EXPECT_EQ(status, 0);
    Json expected = Json::object();
    // The answer is a JSON object from the name of a missing file to the path chosen for it.
    // Comparing parsed values keeps the test free of spacing and escaping.
    expected[wanted.name] = found;
    EXPECT_EQ(parseJson(answer.value_or("")), expected);
}

/// Answers every request on the loopback address with one reply, and keeps the requests.
struct ReplyServer {
    explicit ReplyServer(std::string body) {
        // No port is given, so the system picks a free one and tests can run side by side.
        // `address()` asks the server which it was, and is of use once this call has been made.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, body] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, body] {
                // A request may arrive in several pieces, each with its own signal. They are
                // collected until the blank line that ends the headers, and the reply goes out
                // then.
                request += socket->readAll().toStdString();
                if (request.find("\r\n\r\n") == std::string::npos) return;
                socket->write(
                    QByteArray::fromStdString("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Content-Length: " +
                                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body));
                // Closes after what was written has been sent, so the reply is not cut short. It
                // matches the "Connection: close" header above.
                socket->disconnectFromHost();
            });
        });
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }
    QTcpServer server;
    std::string request;
};

UpdateOutcome check(const std::string& address, const std::string& current) {
    // Stays empty until the callback has run, which tells a reply from none. After a timeout the
    // expectation has failed already, and a default outcome is returned so that the test can go
    // on.
    std::optional<UpdateOutcome> outcome;
    checkForUpdates(address, "key-1", current, [&](const UpdateOutcome& done) { outcome = done; });
    EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 20'000));
    return outcome.value_or(UpdateOutcome{});
}

TEST(UpdateCheck, AsksTheServiceAndComparesVersions) {
    application();
    ReplyServer newer(R"([{"value":{"version":"1.10","download_url":"https://example.org/get"}}])");
    // The parts of a version are compared as numbers: 10 is more than 9, so 1.10 is newer than
    // 1.9, although as text it would sort before it. The same answer checked against 1.10 itself
    // means up to date.
    const UpdateOutcome available = check(newer.address(), "1.9");
    EXPECT_EQ(available.kind, UpdateOutcome::Kind::available);
    EXPECT_EQ(available.downloadURL, "https://example.org/get");
    EXPECT_THAT(newer.request, testing::StartsWith("GET /rest/v1/app_config?key=eq.latest_version&select=value "));
    EXPECT_THAT(newer.request, testing::HasSubstr("apikey: key-1\r\n"));
    EXPECT_EQ(updateAlert(available, true).title, "Update Available");

    EXPECT_EQ(check(newer.address(), "1.10").kind, UpdateOutcome::Kind::upToDate);
    // A reply that arrives but lists no version counts as unreadable, which is kept apart from a
    // request that failed, such as the one without an address below.
    ReplyServer empty("[]");
    EXPECT_EQ(check(empty.address(), "1.0").kind, UpdateOutcome::Kind::unreadable);

    const UpdateOutcome failed = check("", "1.0");
    EXPECT_EQ(failed.kind, UpdateOutcome::Kind::failed);
    // The second argument decides whether a failure is shown: with false it gives an alert, with
    // true an empty title, so nothing to show. An available update above has its title even with
    // true.
    EXPECT_EQ(updateAlert(failed, false).title, "Update check failed");
    EXPECT_EQ(updateAlert(failed, true).title, "");
}

}  // namespace
}  // namespace quorvel::ui
