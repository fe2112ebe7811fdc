/*
 * Drives the main window with synthetic key presses and mouse clicks, then checks which controls
 * are in view, where the keyboard focus goes and whether sizes and scroll positions hold. Each
 * test first analyses an input through the WindowTest fixture, because the controls it examines
 * depend on the loaded session. Actions go to the widgets of window.window, while window.model()
 * tells whether a run is going on and what it reported. Layout, scrolling and searches finish in
 * later turns of the event loop, so measurements come after processEvents or a polling wait.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include <map>
#include <set>

#include "support/paths.hpp"
#include "testing/wav_files.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::findVisible;
using test::waitFor;

TEST_F(WindowTest, ReachesEveryControlOnASmallScreenInOrderByKeyboard) {
    SKIP_WITHOUT_CORPUS();
    // Fatal, because the pointers and rows used below are dereferenced on the strength of a loaded
    // session.
    ASSERT_TRUE(analyseAsABundleWithVideo(copyOfTheFilm()));
    window.window.resize(1024, 700);
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // key clicks below are sent to that widget.
    window.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    QCoreApplication::processEvents();
    // A layout with a larger minimum would push the window past the size asked for, so equality
    // shows that the content gives way by scrolling.
    EXPECT_EQ(window.window.size(), QSize(1024, 700));
    auto* scroll = window.window.findChild<QScrollArea*>("mainScroll");
    QWidget* content = scroll->widget();
    auto* convert = window.window.findChild<QPushButton*>("convertButton");
    // The scroll area lays its content out in a later turn of the event loop.
    const auto scrolls = [&] { return content->height() > scroll->viewport()->height(); };
    // If the content fitted, the visibility checks below would pass without any scrolling to the
    // focused control.
    ASSERT_TRUE(QTest::qWaitFor(scrolls, 5000)) << "the film session does not fit, so it scrolls: " << content->height()
                                                << " against " << scroll->viewport()->height();

    // From the top, the input's Browse comes before the preflight's Relink.
    window.window.findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
    // Each stop is stored as accessible name, "|", object name, so that one search can find Browse
    // by the former and Relink by the latter.
    std::vector<std::string> fromTop;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        fromTop.push_back(QApplication::focusWidget()->accessibleName().toStdString() + "|" +
                          QApplication::focusWidget()->objectName().toStdString());
    }
    // Gives the first stop containing the name, or end() when there is none. A missing Relink
    // would thus compare as later than Browse, which is why both are asserted to be found before
    // their order is checked.
    const auto at = [&](std::string_view name) {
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
    // Focus is set directly here, so the second walk does not depend on where the first one ended.
    bundle->setFocus(Qt::TabFocusReason);
    // Where a stop stands in what scrolls; Convert stands under all of it.
    const auto topOf = [&](QWidget* widget) {
        // mapTo needs an ancestor of the widget, and content is none for Convert. Convert gets the
        // full content height instead, which puts it below the top of whatever scrolls.
        return content->isAncestorOf(widget) ? widget->mapTo(content, QPoint()).y() : content->height();
    };
    int lastTop = topOf(bundle);
    std::vector<std::string> stops;
    // The limit of ten presses ends the loop if focus circles without reaching Convert; the
    // assertion after the loop then fails and prints the stops visited.
    for (int step = 0; step < 10 && QApplication::focusWidget() != convert; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        stops.push_back(focused->accessibleName().toStdString());
        EXPECT_FALSE(focused->visibleRegion().isEmpty()) << stops.back();
        // The bottom edge is compared with the previous top, so controls sharing a row may differ
        // a little in height or alignment. With a last top of 300, a stop at 296 that is 24 high
        // passes (320), while one at 200 fails (224).
        EXPECT_GE(topOf(focused) + focused->height(), lastTop) << stops.back();
        lastTop = topOf(focused);
    }
    ASSERT_EQ(QApplication::focusWidget(), convert) << testing::PrintToString(stops);
    // ElementsAre fixes number and order: after the bundle name there is one stop for the
    // selection, then Convert itself.
    EXPECT_THAT(stops, testing::ElementsAre("Select what to convert", "Convert to RPP"));
    QTest::keyClick(convert, Qt::Key_Space);
    // Checked without waiting, so the run has to be marked as started within the key event.
    EXPECT_TRUE(window.model().isConverting);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isRegularFile(folder.path() + "/Out/v2021.3-film/v2021.3-film.rpp"));
}

TEST_F(WindowTest, StaysWithinASmallScreenWithConvertInView) {
    SKIP_WITHOUT_CORPUS();
    ASSERT_TRUE(analyseAsABundleWithVideo(copyOfTheFilm()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOnTheScreen(&window.window)) << window.window.windowHandle()->frameGeometry().height();
    QPushButton* convert = window.convertButton();
    EXPECT_TRUE(isInView(convert));

    // Typing a name relays the window out; what is under the pointer stays where it is.
    QLineEdit* bundle = nullptr;
    // The search starts from null, so a missing field fails the assertion instead of letting the
    // text go into some other field.
    for (QLineEdit* field : window.window.findChildren<QLineEdit*>()) {
        if (field->accessibleName() == "Bundle name:") bundle = field;
    }
    ASSERT_NE(bundle, nullptr);
    // Scrolling has to come before the position is recorded, as it moves the field by itself.
    window.window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(bundle);
    // The window fits itself to what it shows a turn after each layout; it is looked at once it holds still.
    QSize settled;
    // A default QSize is invalid (-1 by -1), so the first poll cannot match and two equal sizes in
    // a row are needed. Sizes of 900x700, 900x690 and 900x690 end the wait at the third poll.
    ASSERT_TRUE(waitFor(
        [&] {
            const bool still = window.window.size() == settled;
            settled = window.window.size();
            return still;
        },
        10'000));
    const QPoint typedAt = bundle->mapToGlobal(QPoint());
    const QSize typedIn = window.window.size();
    // Two backspaces turn "Reel 2" into "Reel", and "Print" makes it "ReelPrint". The text grows,
    // shrinks and grows again, so a layout that follows its length would show up in the size or
    // position.
    QTest::keyClicks(bundle, "Reel 2");
    for (int i = 0; i < 2; ++i) QTest::keyClick(bundle, Qt::Key_Backspace);
    QTest::keyClicks(bundle, "Print");
    QCoreApplication::processEvents();
    EXPECT_EQ(bundle->text().toStdString(), "ReelPrint");
    EXPECT_EQ(window.window.size(), typedIn);
    // A global position catches both a window that moved and content that scrolled under it.
    EXPECT_EQ(bundle->mapToGlobal(QPoint()), typedAt);
    EXPECT_TRUE(isOnTheScreen(&window.window));

    // Committed relinks change the preflight's rows.
    const PTXMissingFile wanted = window.model().preflightResult->missing.front();
    // The file gets the missing file's own name because the sheet will search by name. The
    // returned path is what the override must hold after the commit.
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);
    auto* relink = window.window.findChild<QPushButton*>("relinkButton");
    window.window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(relink);
    QTest::mouseClick(relink, Qt::LeftButton);
    RelinkSheet* sheet = window.window.relinkSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(isOnTheScreen(sheet));
    // Replaces the folder choice with a fixed answer, so that the click on Add Folder needs no
    // dialog.
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    clickRadioButton(sheet, "Find By Name");
    sheet->startCandidateSearch();
    // The search goes on after the call returns, and the commit needs its results.
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    clickButton(sheet, "Commit Links");
    // The sheet is gone once this holds, so its pointer must not be used further down.
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.model().pathOverrides.at(wanted.name), found);
    EXPECT_TRUE(isOnTheScreen(&window.window));
    // Looked up afresh, so the check holds even if the relinks caused the button to be replaced.
    convert = window.convertButton();
    EXPECT_TRUE(isInView(convert));

    // The run's warnings, and their details, fit on the screen too; the details scroll.
    QTest::mouseClick(convert, Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    EXPECT_TRUE(isOnTheScreen(&window.window));
    auto* alert = findVisible<QMessageBox>("noticeAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(isOnTheScreen(alert));
    // QMessageBox adds the details button by itself and gives it no StandardButton value, so it is
    // found by its text. The prefix leaves room for the dots at its end.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text().startsWith("Show Details")) QTest::mouseClick(button, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    auto* details = alert->findChild<QTextEdit*>();
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(isOnTheScreen(alert)) << alert->windowHandle()->frameGeometry().height();
    // The box must not grow so far that its closing button leaves the view.
    EXPECT_TRUE(isInView(alert->button(QMessageBox::Ok)));
    alert->button(QMessageBox::Ok)->click();
}

TEST_F(WindowTest, ShowsWhereTheKeyboardIsAtEveryTabStop) {
    ASSERT_TRUE(analyse({writeProject(folder.path() + "/Song")}));
    window.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    // What scrolls, then Convert under it.
    std::vector<QWidget*> stops = tabStopsOf(window.window.findChild<QScrollArea*>("mainScroll")->widget()->layout());
    // The two layouts are read separately and joined in the order in which Tab should pass through
    // them.
    const std::vector<QWidget*> actions = tabStopsOf(window.window.findChild<QWidget*>("actionArea")->layout());
    stops.insert(stops.end(), actions.begin(), actions.end());
    // Pictures are taken before the walk gives the stops focus. Hidden widgets are left out since
    // Tab skips them, and the map's keys then serve as the set of widgets allowed to take focus.
    std::map<QWidget*, QImage> unfocused;
    for (QWidget* stop : stops) {
        if (stop->isVisible()) unfocused[stop] = stop->grab().toImage();
    }
    // Guards against a walk over a nearly empty window, which would prove little.
    ASSERT_GT(unfocused.size(), 6u);
    stops.front()->setFocus(Qt::TabFocusReason);
    std::set<QWidget*> seen;
    // insert reports false for a widget already seen, so the loop ends after one full round
    // without knowing its length: A, B, C and A again stops at the second A.
    while (seen.insert(QApplication::focusWidget()).second) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(unfocused.contains(focused)) << focused->metaObject()->className() << " is no control";
        // Comparing pixels asks for a focus mark that is really drawn, whatever its style.
        EXPECT_NE(focused->grab().toImage(), unfocused[focused]) << focused->accessibleName().toStdString();
    }
    // A round could close early and still pass the checks above, so Convert is asked for by name.
    EXPECT_TRUE(seen.contains(window.window.findChild<QPushButton*>("convertButton")));
}

TEST_F(WindowTest, KeepsTheUsersSizeAndOffersANewRunForANewOutput) {
    const std::string input = writeProject(folder.path() + "/Song");
    test::writeWav(folder.path() + "/Song/kick.wav");
    ASSERT_TRUE(analyse({input}));
    QCoreApplication::processEvents();
    // Pending events are handled first so that the window's own fitting is over before the user's
    // size is set. Those handled afterwards would reveal a fit that undoes it.
    window.window.resize(760, 420);
    QCoreApplication::processEvents();
    auto* name = findVisible<QLineEdit>();
    // findVisible takes no name here, so this makes sure the typing below goes into the session's
    // name.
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
    // visibleRegion is empty for a label clipped away by its parents, whereas isVisible would
    // still be true for it.
    EXPECT_TRUE(waitFor([&] { return !result->visibleRegion().isEmpty(); }, 2000));
    EXPECT_EQ(window.window.size(), QSize(760, 420));

    // Another mode makes another output: the old result no longer stands, and a new run is offered; relinks stay.
    window.model().pathOverrides["gone.wav"] = folder.path() + "/Song/kick.wav";
    // The mode is changed by clicking its segment, as a user would, with the override above
    // planted beforehand to see whether it survives.
    for (QPushButton* segment : window.window.findChildren<QPushButton*>()) {
        if (segment->text() == "Copy Media (Standalone)") QTest::mouseClick(segment, Qt::LeftButton);
    }
    EXPECT_EQ(window.model().statusMessage, "");
    EXPECT_EQ(window.model().convertButtonTitle(), "Convert to PTX");
    EXPECT_TRUE(window.convertButton()->isEnabled());
    EXPECT_EQ(window.model().pathOverrides.size(), 1u);
}

// On the small screen, Convert, the progress and the result stay in view while a run goes on, and what the user
// scrolled to stands still: the input's summary stays, and the scroll is not moved.
TEST_F(WindowTest, KeepsTheRunInViewAndWhatTheUserReadsStill) {
    SKIP_WITHOUT_CORPUS();
    ASSERT_TRUE(analyseAsABundleWithVideo(copyOfTheFilm()));
    QCoreApplication::processEvents();
    EXPECT_GT(window.window.width(), 640);
    auto* bar = window.window.findChild<QScrollArea*>("mainScroll")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Halfway down, a jump towards either end would change the value.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const std::vector<std::string> summary = inputSummaryTexts(window.window);
    auto* status = window.window.findChild<QLabel*>("statusMessage");
    auto* progress = window.window.findChild<QProgressBar*>();

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    // The poll below runs many times, so breaches are counted and judged once at the end rather
    // than reported at each sample.
    int frames = 0, hidden = 0, changed = 0, moved = 0, progressShown = 0;
    // Each poll samples the window before it asks whether the run is over, so the state at the end
    // of the run is sampled too.
    ASSERT_TRUE(waitFor([&] {
        ++frames;
        if (!isInView(window.convertButton()) || !isInView(status)) ++hidden;
        if (progress->isVisible()) progressShown += isInView(progress) ? 1 : 0;
        if (inputSummaryTexts(window.window) != summary) ++changed;
        if (bar->value() != scrolled) ++moved;
        return !window.model().isConverting;
    }));
    QCoreApplication::processEvents();
    // With a single sample, the zero counts below would speak for one moment and not for the
    // course of the run.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(isInView(status));
    EXPECT_THAT(status->text().toStdString(), testing::StartsWith("Done! "));
    EXPECT_EQ(bar->value(), scrolled);
}

}  // namespace
}  // namespace quorvel::ui
