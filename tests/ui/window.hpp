#pragma once

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>

#include <string>
#include <vector>

#include "platform/files.hpp"
#include "qt_app.hpp"
#include "ui/main_window.hpp"
#include "ui/widgets.hpp"

// The window as the tests drive it, and the sessions that they drop on it.

namespace quorvel::ui {

/// The film session of the corpus.
extern const std::string film;

/// The text of a REAPER project at `sampleRate` that holds `tracks`, and may begin with `head`, lines of its own.
std::string rppProjectText(const std::string& tracks, int64_t sampleRate = 48000, const std::string& head = "");

/// A track of a REAPER project, named so, that holds `items`.
std::string rppTrackText(const std::string& name, const std::string& items = "");

/// An item that plays `file` of that kind from `position` for `length` s, with `more`, lines of its own (fades, loops).
std::string rppItemText(const std::string& file, double position, double length, const std::string& more = "",
                        const std::string& kind = "WAVE");

/// A REAPER project with one track that plays "kick.wav" from beside it.
std::string writeProject(const std::string& folder);

/// A REAPER project of `count` tracks, each playing a file of its own beside it: silent and stereo, at `sampleRate`,
/// `frames` long (2 s by default).
std::string writeProjectOfFiles(const std::string& folder, int64_t count, int64_t sampleRate, int64_t frames = 0);

/// The window, with a desktop that records instead of opening things.
struct Window {
    explicit Window(const std::string& settingsPath) : store(settingsPath), window(store, recordingDesktop()) {
        window.show();
    }
    Desktop recordingDesktop() {
        return {.openFolder =
                    [this](const std::string& folder) {
                        revealed.push_back(folder);
                        return canReveal;
                    },
                .openAddress = [this](const std::string& address) { opened.push_back(address); }};
    }
    WindowModel& model() { return window.model(); }
    /// The button, which stays in view under what scrolls.
    QPushButton* convertButton() { return window.findChild<QPushButton*>("convertButton"); }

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
        delete mime;
    }
    bool analysed() {
        return test::waitFor([this] { return !model().isAnalyzing; });
    }
    bool converted() {
        return test::waitFor([this] { return !model().isConverting; });
    }

    QApplication& app = test::application();
    Settings store;
    MainWindow window;
    std::vector<std::string> revealed;
    std::vector<std::string> opened;
    bool canReveal = true;
};

/// What the window's tests start from: a folder of their own, and the window, whose settings lie in it.
class WindowTest : public testing::Test {
protected:
    const TemporaryDirectory folder;
    Window window{folder / "settings.json"};

    /// Drops `paths` on the window and waits until their analysis has ended.
    [[nodiscard]] bool analyse(const std::vector<std::string>& paths) {
        window.drop(paths);
        return window.analysed();
    }
    /// Drops `input` on the window set to write a bundle, with its video, into the folder's "Out", and waits until
    /// its analysis has ended.
    [[nodiscard]] bool analyseAsABundleWithVideo(const std::string& input);
    /// The film session of the corpus, copied into the folder's "Film".
    std::string copyOfTheFilm() const;
};

std::string copyOf(const std::string& source, const std::string& folder);

/// The texts that the window shows in its input group, the summary of what was dropped.
std::vector<std::string> inputSummaryTexts(MainWindow& window);

/// The texts of the input's summary once one of them starts with `start`, or as they are after a while: the summary
/// may be laid out in an event after the one that ends the analysis.
std::vector<std::string> inputSummaryTextsOnceShown(MainWindow& window, std::string_view start);

/// Opens the preflight row whose text starts so, and returns its popover; null when there is no such row.
Popover* openPopoverOfRow(MainWindow& window, const std::string& start);

/// Opens the preflight row whose text starts so, and returns the texts of its popover; empty when there is no such
/// row.
std::vector<std::string> openPreflightRow(MainWindow& window, const std::string& start);

/// Clicks the button of that text among the widget's children, as a user would.
void clickButton(QWidget* parent, const QString& text);

/// Clicks the radio button of that text among the widget's children.
void clickRadioButton(QWidget* parent, const QString& text);

/// Whether `widget`, in its window, lies whole on the screen of the tests, frame and all.
bool isOnTheScreen(QWidget* widget);

/// Whether `widget` can be seen whole where it is, without scrolling.
bool isInView(QWidget* widget);

}  // namespace quorvel::ui
