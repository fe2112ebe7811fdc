/*
 * Builds REAPER projects as text, writes them to folders, and finds, clicks and reads the main
 * window's widgets for the tests. The text functions nest, items into a track and tracks into a
 * project, and each result ends in a newline, so several can simply be joined. The widget
 * functions search by object name, type or text. Rows may be laid out or deleted only in later
 * events, which is why some functions process events or wait before they look.
 */
#include "window.hpp"

#include <fmt/core.h>
#include <QLabel>
#include <QRadioButton>

#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ui {

const std::string film = "ptx/v2021.3-film.ptx";

// Neither `head` nor `tracks` gets a separator, so each must end its own last line, or the next
// element would run into it.
std::string rppProjectText(const std::string& tracks, int64_t sampleRate, const std::string& head) {
    return fmt::format("<REAPER_PROJECT 0.1 \"7.0/x64\" 0\n  SAMPLERATE {} 0 0\n{}{}>\n", sampleRate, head, tracks);
}

std::string rppTrackText(const std::string& name, const std::string& items) {
    return fmt::format("  <TRACK\n    NAME \"{}\"\n{}  >\n", name, items);
}

std::string rppItemText(const std::string& file, double position, double length, const std::string& more,
                        const std::string& kind) {
    // `more` lands between LENGTH and the SOURCE block and needs its own indentation and newline.
    // The file name is put between the quotes unescaped.
    return fmt::format(
        "    <ITEM\n      POSITION {}\n      LENGTH {}\n{}      <SOURCE {}\n        FILE \"{}\"\n      >\n    >\n",
        position, length, more, kind, file);
}

// Writes the project alone: a test that needs the audio has to put "kick.wav" into the folder
// itself.
std::string writeProject(const std::string& folder) {
    createDirectories(folder);
    const std::string path = joinPath(folder, "kick.rpp");
    writeFileAtomically(
        path, rppProjectText(rppTrackText("Kick", rppItemText("kick.wav", 0, 0.1, "      NAME kick.wav\n")), 48000,
                             "  TEMPO 120 4 4\n"));
    return path;
}

// Zero or negative `frames` means 2 * sampleRate, for example 96000 at 48000 Hz. The rate goes to
// the audio files only, while the project text keeps its default of 48000. Each item lasts 1 s,
// however long its file is.
std::string writeProjectOfFiles(const std::string& folder, int64_t count, int64_t sampleRate, int64_t frames) {
    std::string tracks;
    for (int64_t i = 0; i < count; ++i) {
        const std::string name = fmt::format("take{}.wav", i);
        test::writeSilentWav(joinPath(folder, name), 2, frames > 0 ? frames : 2 * sampleRate, sampleRate);
        tracks += rppTrackText(fmt::format("T{}", i), rppItemText(name, 0, 1));
    }
    writeFileAtomically(joinPath(folder, "reel.rpp"), rppProjectText(tracks));
    return joinPath(folder, "reel.rpp");
}

std::string copyOf(const std::string& source, const std::string& folder) {
    createDirectories(folder);
    const std::string path = joinPath(folder, lastPathComponent(source));
    writeFileAtomically(path, readFile(source));
    return path;
}

std::string WindowTest::copyOfTheFilm() const { return copyOf(test::corpusPath(film), folder / "Film"); }

// The settings are in place before the drop, so the analysis already runs with them. The result
// says that the analysis ended, not that the session loaded.
bool WindowTest::analyseAsABundleWithVideo(const std::string& input) {
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("copyVideoStandalone", true);
    window.model().setSetting("standaloneParentDir_ptx", folder / "Out");
    return analyse({input});
}

std::vector<std::string> inputSummaryTexts(MainWindow& window) {
    std::vector<std::string> texts;
    for (QLabel* label : window.findChild<QWidget*>("inputGroup")->findChildren<QLabel*>()) {
        // Qt counts a label as visible only if its ancestors are shown too, so a hidden window
        // gives an empty list.
        if (label->isVisible()) texts.push_back(label->text().toStdString());
    }
    return texts;
}

std::vector<std::string> inputSummaryTextsOnceShown(MainWindow& window, std::string_view start) {
    // The wait's result is dropped on purpose: after a timeout the caller's own matcher fails and
    // prints the texts that were there.
    test::waitFor(
        [&] {
            return std::ranges::any_of(inputSummaryTexts(window),
                                       [&](const std::string& text) { return text.starts_with(start); });
        },
        10'000);
    return inputSummaryTexts(window);
}

Popover* openPopoverOfRow(MainWindow& window, const std::string& start) {
    // Rows already marked for deletion go first, or the search could find an old one with the same
    // text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();  // Lays the new rows out, so that they can be scrolled to.
    // The rows declare no type of their own to Qt, so they are told apart from other frames by the language.
    for (QFrame* frame : window.findChildren<QFrame*>()) {
        auto* row = dynamic_cast<InfoRow*>(frame);
        if (row == nullptr) continue;
        const auto labels = row->findChildren<QLabel*>();
        const bool named =
            std::ranges::any_of(labels, [&](QLabel* label) { return label->text().toStdString().starts_with(start); });
        if (!named) continue;
        window.findChild<QScrollArea*>("mainScroll")->ensureWidgetVisible(row);
        QTest::mouseClick(row, Qt::LeftButton);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = dynamic_cast<Popover*>(top); shown && shown->isVisible()) return shown;
        }
        // The first matching row decides: if its click shows no popover, the result is null and no
        // later row is tried.
        return nullptr;
    }
    return nullptr;
}

std::vector<std::string> openPreflightRow(MainWindow& window, const std::string& start) {
    Popover* popover = openPopoverOfRow(window, start);
    if (popover == nullptr) return {};
    std::vector<std::string> texts;
    // The texts are copied out before the popover closes, so the result does not depend on its
    // labels.
    for (QLabel* label : popover->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    popover->close();
    return texts;
}

void clickButton(QWidget* parent, const QString& text) {
    // Without a matching button nothing happens and no failure is recorded, so the caller has to
    // check the effect.
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text) QTest::mouseClick(button, Qt::LeftButton);
    }
}

void clickRadioButton(QWidget* parent, const QString& text) {
    for (QRadioButton* button : parent->findChildren<QRadioButton*>()) {
        // click() acts on the button directly, without a mouse position, so it also works when the
        // button is scrolled out of view.
        if (button->text() == text) button->click();
    }
}

// The window must have been shown before, as windowHandle() is null until the native window
// exists. A screen of another size than the tests expect gives false, even if the window fits on
// it.
bool isOnTheScreen(QWidget* widget) {
    const QRect screen = widget->screen()->availableGeometry();
    return screen.size() == test::screenSize() && screen.contains(widget->window()->windowHandle()->frameGeometry());
}

bool isInView(QWidget* widget) {
    // The visible region is empty for a widget that is hidden or scrolled away entirely. The
    // position is mapped to global coordinates because the screen's geometry is given in them.
    return !widget->visibleRegion().isEmpty() && isOnTheScreen(widget) &&
           widget->screen()->availableGeometry().contains(QRect(widget->mapToGlobal(QPoint()), widget->size()));
}

}  // namespace quorvel::ui
