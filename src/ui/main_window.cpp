/*
 * Builds the main window once, then redraws it from the model whenever the model reports a change.
 * Controls do not alter each other: a click or an edit goes to the model or its settings, and
 * refresh() writes the new state back into the widgets. The build functions therefore only lay out
 * and connect, while the refresh functions decide what is visible, enabled and written. Writing
 * back relies on signals that only the user's own actions send, so a refresh does not store
 * settings again. The window also sizes itself to its content until the user resizes it, and puts
 * off closing while a conversion runs.
 */
#include "ui/main_window.hpp"

#include <fmt/core.h>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QValidator>

#include "media/folder_names.hpp"
#include "support/paths.hpp"
#include "ui/alerts.hpp"
#include "ui/bug_report.hpp"
#include "ui/build_settings.hpp"
#include "ui/menus.hpp"
#include "ui/preferences.hpp"
#include "ui/preflight_panel.hpp"
#include "ui/relink_sheet.hpp"
#include "ui/summary_texts.hpp"
#include "ui/track_data.hpp"
#include "ui/update_prompt.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {

// Line feeds at the start are skipped, the first line is split off, and the rest keeps its own
// line feeds: "\nDone\na\nb" gives "Done" and "a\nb". A text of nothing but line feeds gives two
// empty strings, and so does an empty one.
std::pair<std::string, std::string> splitStatus(const std::string& text) {
    const size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos) return {"", ""};
    const size_t feed = text.find('\n', start);
    if (feed == std::string::npos) return {text.substr(start), ""};
    return {text.substr(start, feed - start), text.substr(feed + 1)};
}

namespace {

/// The widest that the window makes itself: wider lines read worse, and a wide screen keeps room beside it.
constexpr int widestFitted = 960;

// Hands the label back through `value`, so that the caller can fill it at each refresh with
// showPath(). The row owns the button and the button's connection holds `browse`, so whatever
// `browse` captures must live as long as the row.
QWidget* pathRow(const QString& label, QLabel*& value, const std::function<void()>& browse) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = plainLabel(label.toStdString() + ":");
    title->setFixedWidth(130);
    layout->addWidget(title);
    value = plainLabel("Not selected");
    // With its size hint ignored, a long path cannot force the row, and with it the window, to
    // grow; showPath() shortens the text to the width that the label gets.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(value, 1);
    auto* button = new QPushButton("Browse...");
    button->setAccessibleName(label + " Browse");
    button->setAutoDefault(true);  // Enter presses it once it has the keyboard, as it does the Convert button.
    QObject::connect(button, &QPushButton::clicked, browse);
    layout->addWidget(button);
    return row;
}

/// A file by its name, or a folder by its whole path, which another session's folder may share its name with.
void showPath(QLabel* label, const std::optional<std::string>& path, bool whole = false) {
    const QString text = path ? qt(whole ? *path : lastPathComponent(*path)) : QString("Not selected");
    // At least 60 pixels are assumed, so that a label which is still very narrow keeps some
    // readable text. The cut is made in the middle, which leaves the start and the extension; the
    // tooltip has the whole path.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(60, label->width())));
    label->setToolTip(path ? plainToolTip(*path) : QString());
    // The same label serves both cases by turns, so the palette is reset before the tone for "Not
    // selected" is put on; otherwise a path chosen later could keep that tone.
    label->setPalette(QPalette());
    if (!path) applyTone(label, Tone::secondary);
}

QWidget* fieldRow(const QString& label, QLineEdit*& field) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = plainLabel(label.toStdString());
    title->setFixedWidth(100);
    layout->addWidget(title);
    field = new QLineEdit;
    field->setAccessibleName(label);
    layout->addWidget(field, 1);
    return row;
}

// Setting a line edit's text moves the cursor to the end and drops the undo history. Typing leads
// to a refresh, so without the comparison a letter typed in the middle of a name would throw the
// cursor to its end.
void setTextIfChanged(QLineEdit* field, const std::string& text) {
    if (field->text() != qt(text)) field->setText(qt(text));
}

/// A red note, added to `into` right under a field, that says what is wrong with it; hidden while nothing is.
QLabel* addRedNote(QVBoxLayout* into, const char* name) {
    auto* note = plainLabel("", TextStyle::caption);
    note->setObjectName(name);
    note->setWordWrap(true);
    applyColour(note, red());
    note->hide();
    into->addWidget(note);
    return note;
}

// No problem both empties and hides the note, so no old text is left behind in it.
void showNote(QLabel* note, const std::optional<std::string>& problem) {
    note->setText(qt(problem.value_or("")));
    note->setVisible(problem.has_value());
}

/// The note of a name field says what is wrong with the name, or else why it refused a key or a paste: that stays
/// while the name is typed on, until the field is left or the name has a problem of its own.
constexpr const char* refusalProperty = "refusal";

void showNameNote(QLabel* note, const std::optional<std::string>& problem) {
    // A real problem erases the stored refusal, so that the refusal does not come back once the
    // problem is solved.
    if (problem) note->setProperty(refusalProperty, QString());
    const QString refusal = note->property(refusalProperty).toString();
    // The order of precedence is the problem, then the stored refusal, then nothing, which hides
    // the note.
    showNote(note, problem ? problem : refusal.isEmpty() ? std::nullopt : std::optional(refusal.toStdString()));
}

/// Adds to `into` a row with a field that takes one name of `what` ("folder", "file"), or none for the default, and
/// under it the note that says why it refuses one; returns the note.
QLabel* addNameField(QVBoxLayout* into, const QString& label, QLineEdit*& field, const char* noteName,
                     std::string_view what) {
    // fieldRow() creates the line edit and assigns `field`, so this comes before everything that
    // uses it.
    into->addWidget(fieldRow(label, field));
    QLabel* note = addRedNote(into, noteName);
    // The check outlives this call inside the validator and the connection, so it keeps its own
    // string instead of the view. An empty name has no problem, because it stands for the default.
    const auto problemOf = [what = std::string(what)](const std::string& name) -> std::optional<std::string> {
        if (name.empty()) return std::nullopt;
        return nameProblem(name, what);
    };
    // The refused change never reaches the field, whose text is still the earlier one. So the
    // reason is kept as a property of the note and shown without a problem; a later refresh finds
    // it there and leaves it in view.
    field->setValidator(new NameValidator(field, problemOf, [note](const std::string& problem) {
        note->setProperty(refusalProperty, qt(problem + " The change was not taken."));
        showNameNote(note, std::nullopt);
    }));
    // Leaving the field ends the refusal, and the name that did stay is checked afresh. With the
    // note as the connection's context, the connection ends when the note is deleted.
    QObject::connect(field, &QLineEdit::editingFinished, note, [note, field, problemOf] {
        note->setProperty(refusalProperty, QString());
        showNameNote(note, problemOf(field->text().toStdString()));
    });
    return note;
}

}  // namespace

// The choosers and the model's callback are set first, then the widgets are built, and only then
// comes the first refresh, which writes into those widgets. The update check runs last, on a
// window that already shows its state, and only if the setting is on and the build has an address
// for it.
MainWindow::MainWindow(Settings& store, Desktop desktop) : model_(store, std::move(desktop)) {
    // The browse row calls this member at the click and not a copy of it, so a function assigned
    // in its place later is the one that runs. An empty optional means that the user cancelled,
    // and the caller then changes nothing.
    chooseInputFile = [this]() -> std::optional<std::string> {
        activateWindow();
        const QString file =
            QFileDialog::getOpenFileName(this, "Choose a session", {}, "Sessions (*.ptx *.rpp *.PTX *.RPP)");
        if (file.isEmpty()) return std::nullopt;
        return file.toStdString();
    };
    chooseFolder = [this]() -> std::optional<std::string> {
        activateWindow();
        const QString folder = QFileDialog::getExistingDirectory(this, "Choose a folder");
        if (folder.isEmpty()) return std::nullopt;
        return folder.toStdString();
    };
    // This is the one way from the model back to the window: what the model changes becomes
    // visible through it.
    model_.changed = [this] { refresh(); };
    setWindowTitle("Quorvel");
    setObjectName("main");
    build();
    addMenus(*this, model_);
    refresh();
    if (model_.settings.flag("autoCheckUpdates") && !buildSettings().updateServiceURL.empty())
        runUpdateCheck(this, model_, true);
}

// The model is a member and so still exists while this body runs. Cutting the callback keeps a
// late change from refreshing a window whose parts are being destroyed.
MainWindow::~MainWindow() { model_.changed = nullptr; }

// Two parts stand one above the other: a scroll area with the title, input, preflight and output,
// and below it the fixed area with the button and the status. The scroll area takes all spare
// height through its stretch of 1.
void MainWindow::build() {
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);

    auto* corner = new QHBoxLayout;
    corner->setSpacing(4);
    auto* version = plainLabel(versionText(), TextStyle::tiny, Tone::tertiary);
    version->setObjectName("versionLabel");
    corner->addWidget(version);
    // A build without an address for bug reports offers no link that would do nothing.
    if (!buildSettings().supportAddress.empty()) {
        corner->addWidget(plainLabel("·", TextStyle::tiny, Tone::tertiary));
        corner->addWidget(buildBugReportLink());
    }
    corner->addStretch();
    gearButton_ = new QToolButton;
    gearButton_->setText("⚙");
    gearButton_->setAutoRaise(true);
    gearButton_->setToolTip("Preferences — default folder names");
    gearButton_->setAccessibleName("Preferences");
    applyTextStyle(gearButton_, TextStyle::title3);
    applyTone(gearButton_, Tone::secondary);
    connect(gearButton_, &QToolButton::clicked, this, [this] { showPreferences(gearButton_, model_); });
    corner->addWidget(gearButton_);
    column->addLayout(corner);

    auto* title = new QLabel("Quorvel");
    applyTextStyle(title, TextStyle::title2, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    // This sets the least width of the whole column: with the margins of 20 on each side, the
    // content asks for at least 460 pixels.
    title->setMinimumWidth(420);
    column->addWidget(buildInputGroup());

    preflightGroup_ = new QGroupBox("Preflight");
    preflightGroup_->setObjectName("preflightGroup");
    auto* preflightBody = new QVBoxLayout(preflightGroup_);
    preflightBody->setContentsMargins(8, 8, 8, 8);
    // The panel's rows get a layout of their own, which refresh() can empty and fill again without
    // touching the group or its margins.
    preflightColumn_ = new QVBoxLayout;
    preflightColumn_->setSpacing(4);
    preflightBody->addLayout(preflightColumn_);
    column->addWidget(preflightGroup_);

    column->addWidget(buildOutputGroup());
    // The stretch takes up spare height, so that the groups keep together at the top of a tall
    // window.
    column->addStretch();
    // A screen too small for all of it scrolls, so that every control can be reached.
    scroll_ = new QScrollArea;
    scroll_->setObjectName("mainScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view; otherwise it would stay at its own size and its
    // wrapped lines would not use a wider window.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls; the scroll follows them.
    scroll_->setWidget(central);
    // Convert, the progress and the result stand under what scrolls: they stay in view, and nothing that a run
    // changes there moves what the user scrolled to.
    actionArea_ = new QWidget;
    actionArea_->setObjectName("actionArea");
    auto* actions = new QVBoxLayout(actionArea_);
    actions->setContentsMargins(20, 8, 20, 12);
    actions->setSpacing(8);
    actions->addWidget(buildActionRow());
    actions->addWidget(buildStatusArea());
    auto* whole = new QWidget;
    auto* frame = new QVBoxLayout(whole);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(scroll_, 1);
    frame->addWidget(actionArea_);
    // The window fits what it shows once that is laid out, also when rows come or go between two changes of the model.
    central->installEventFilter(this);
    actionArea_->installEventFilter(this);
    setCentralWidget(whole);
    // The card is a child of the central widget, so it can be made only after that has been set.
    buildOverlay();
}

// Measures the content and the action area at the width that they will have, then resizes the
// window if the result is new. It is called after each refresh and after layout requests, so it
// has to be cheap and harmless to repeat.
void MainWindow::fitToContent() {
    // The window grows with what it shows, as far as the screen has room, until the user sizes it. It never shrinks,
    // which would move what is under the pointer; what does not fit scrolls.
    QWidget* central = scroll_->widget();
    // The scroll bar's width is reserved even while no bar shows, so that its appearance does not
    // make the content narrower than it was measured.
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    QSize content = central->sizeHint();
    // Wrapped lines take the height that they need at the width that they will have, which their hint does not say.
    const int width = std::max(content.width(), size().width() - bar);
    if (central->hasHeightForWidth()) content.setHeight(std::max(content.height(), central->heightForWidth(width)));
    const int actions =
        actionArea_->hasHeightForWidth() ? actionArea_->heightForWidth(width + bar) : actionArea_->sizeHint().height();
    content.setHeight(content.height() + actions);
    // Content of a size already handled ends here. This also stops the cycle in which a resize
    // causes a layout request, which causes another fit.
    if (content == fittedContent_) return;
    fittedContent_ = content;
    if (isSizedByUser_) return;
    // For example, content of 460 x 800, a bar of 14 and a menu bar of 24 ask for 474 x 824; a
    // window now 640 wide keeps its 640. On a screen 1920 wide the width then rises to 960, and
    // last of all the height is cut to what the screen has free.
    QSize wanted = QSize(content.width() + bar, content.height() + menuBar()->sizeHint().height()).expandedTo(size());
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        // resize() sets the size without the title bar and borders, so their share is taken off
        // the screen's room before the two are compared.
        const QSize frame = frameGeometry().size() - geometry().size();
        // Wider lines wrap less, so that more is in view at once; a wide screen leaves room beside the window.
        wanted.setWidth(std::max(wanted.width(), std::min(room.width() - frame.width(), widestFitted)));
        wanted = wanted.boundedTo(room.size() - frame);
    }
    if (wanted == size()) return;
    // This must be stored before resize(), because resizeEvent() compares the new size with it and
    // would otherwise take the window's own resize for the user's.
    fittedSize_ = wanted;
    resize(wanted);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The request arrives before the layout has been done again, when the size hints may still be
    // old. The timer of zero puts the fit off until the event loop comes round. The event itself
    // is passed on, not swallowed.
    if ((watched == scroll_->widget() || watched == actionArea_) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fitToContent(); });
    return QMainWindow::eventFilter(watched, event);
}

// After a fit to 960 x 824 the event carries exactly that size and nothing is noted; a drag to 970
// x 824 differs and marks the size as the user's. From then on fitToContent() still measures but
// no longer resizes. Sizes set before the window is visible do not count.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A size that the window did not give itself, once it is shown, is the user's.
    if (isVisible() && event->oldSize().isValid() && event->size() != fittedSize_) isSizedByUser_ = true;
}

QWidget* MainWindow::buildBugReportLink() {
    auto* report = new QPushButton("Report a bug");
    report->setObjectName("bugReportLink");
    report->setFlat(true);
    report->setCursor(Qt::PointingHandCursor);
    applyTextStyle(report, TextStyle::tiny);
    applyTone(report, Tone::tertiary);
    QFont underlined = report->font();
    underlined.setUnderline(true);
    report->setFont(underlined);
    // A link draws no frame, only one to show that it has the keyboard.
    report->setStyleSheet(
        "QPushButton { border: 1px solid transparent; border-radius: 2px; padding: 0; }"
        "QPushButton:focus { border-color: palette(highlight); }");
    connect(report, &QPushButton::clicked, this, [this] {
        // The shared context is written at the click, before the mail that reads it is put
        // together, so the report tells of the state at that moment.
        model_.shareBugReportContext();
        openBugReportMail(model_.desktop);
    });
    return report;
}

// Both the drop target and the Browse button end in the model's loadInputFile(). The summary's
// layout starts empty and is filled by refreshInput(), which also decides whether the drop zone
// and the error line show.
QWidget* MainWindow::buildInputGroup() {
    auto* group = new DropGroupBox("Input", [this](const QList<QUrl>& urls) { return handleDrop(urls); });
    group->setObjectName("inputGroup");
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    dropZone_ = new DropZone;
    column->addWidget(dropZone_);
    column->addWidget(pathRow("Session file", inputName_, [this] {
        if (const auto file = chooseInputFile()) model_.loadInputFile(*file);
    }));
    summary_ = new QVBoxLayout;
    summary_->setSpacing(2);
    column->addLayout(summary_);
    inputError_ = plainLabel("", TextStyle::caption);
    inputError_->setWordWrap(true);
    inputError_->setObjectName("inputError");
    applyColour(inputError_, red());
    column->addWidget(inputError_);
    return group;
}

// Only the first of several dropped items counts. The answer is false just for an empty list: a
// remote address or a file of another type is accepted and then ignored. The extension is compared
// in lower case, so "Song.PTX" loads.
bool MainWindow::handleDrop(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return false;
    const QUrl& first = urls.front();
    if (!first.isLocalFile()) return true;
    const std::string path = first.toLocalFile().toStdString();
    const std::string extension = lowercaseExtension(path);
    if (extension == "ptx" || extension == "rpp") model_.loadInputFile(path);
    return true;
}

// Builds the boxes of both output modes at once; refreshOutput() shows the one that fits the
// setting. Each box keeps its widgets and texts while it is hidden.
QWidget* MainWindow::buildOutputGroup() {
    outputGroup_ = new QGroupBox("Output");
    auto* column = new QVBoxLayout(outputGroup_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto* segments = new QWidget;
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    const char* labels[] = {"Link to source", "Copy Media (Standalone)"};
    // The index is the button's id, and the id is what the setting "outputMode" stores: 0 for
    // linking, 1 for copying. Changing the order of the labels would change the meaning of
    // settings already saved.
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(labels[i]);
        segment->setCheckable(true);
        segment->setMinimumHeight(24);
        // With their own widths ignored and equal stretch, both halves are equally wide, however
        // long their labels are.
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        modeGroup_->addButton(segment, i);
        segmentRow->addWidget(segment, 1);
    }
    // This signal comes from a click and not from setChecked(), so the refresh that marks the
    // current mode does not write the setting again.
    connect(modeGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setSetting("outputMode", int64_t{id}); });
    column->addWidget(segments);

    explanation_ = plainLabel("", TextStyle::caption, Tone::secondary);
    explanation_->setWordWrap(true);
    explanation_->setObjectName("outputExplanation");
    column->addWidget(explanation_);

    standaloneBox_ = new QWidget;
    auto* standalone = new QVBoxLayout(standaloneBox_);
    standalone->setContentsMargins(0, 0, 0, 0);
    standalone->setSpacing(8);
    standalone->addWidget(pathRow("Output folder", standaloneFolder_, [this] { browseFolder("standaloneParentDir"); }));
    copyVideo_ = new QCheckBox("Copy video files");
    applyTextStyle(copyVideo_, TextStyle::callout);
    copyVideo_->setToolTip(
        "Copy video pool files into the output bundle. Off by default — video is typically multi-GB "
        "and the receiving DAW can link by absolute path.");
    connect(copyVideo_, &QCheckBox::clicked, this, [this](bool on) { model_.setSetting("copyVideoStandalone", on); });
    standalone->addWidget(copyVideo_);
    videoTarget_ = plainLabel("", TextStyle::caption2, Tone::secondary);
    videoTarget_->setContentsMargins(20, 0, 0, 0);
    videoTarget_->setWordWrap(true);
    standalone->addWidget(videoTarget_);
    bundleNameProblem_ = addNameField(standalone, "Bundle name:", bundleName_, "bundleNameProblem", "folder");
    // textEdited reports only what the user types, not the setText() of a refresh. The name is
    // stored under a key for the current direction, so a PTX input and an RPP input each remember
    // their own.
    connect(bundleName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setSetting(WindowSettings::perDirection("bundleNameOverride", model_.isRPPInput()), text.toStdString());
    });
    bundleContents_ = plainLabel("", TextStyle::caption2, Tone::secondary);
    bundleContents_->setWordWrap(true);
    standalone->addWidget(bundleContents_);
    bundleSpace_ = addRedNote(standalone, "bundleSpaceProblem");
    column->addWidget(standaloneBox_);

    linkBox_ = new QWidget;
    auto* link = new QVBoxLayout(linkBox_);
    link->setContentsMargins(0, 0, 0, 0);
    link->setSpacing(8);
    sameFolder_ = new QCheckBox("Save in same folder as source");
    applyTextStyle(sameFolder_, TextStyle::callout);
    connect(sameFolder_, &QCheckBox::clicked, this,
            [this](bool on) { model_.setSetting("linkSaveInSourceFolder", on); });
    link->addWidget(sameFolder_);
    // The row is kept as well as its label, because refreshOutput() looks for the Browse button
    // inside it.
    linkFolderRow_ = pathRow("Output folder", linkFolder_, [this] { browseFolder("linkCustomDir"); });
    link->addWidget(linkFolderRow_);
    sessionNameProblem_ = addNameField(link, "Session name:", sessionName_, "sessionNameProblem", "file");
    connect(sessionName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setSetting(WindowSettings::perDirection("linkSessionName", model_.isRPPInput()), text.toStdString());
    });
    column->addWidget(linkBox_);
    return outputGroup_;
}

// A cancelled dialog leaves the setting as it was. The direction is read after the dialog has
// closed, so the folder goes to the direction that holds at that time.
void MainWindow::browseFolder(std::string_view stem) {
    if (const auto folder = chooseFolder())
        model_.setSetting(WindowSettings::perDirection(stem, model_.isRPPInput()), *folder);
}

// The button has no text of its own: a spinner, a title and the offline count lie in a layout
// inside it, with a stretch on either side to centre them. refreshActions() therefore has to
// supply the accessible name and the least width itself.
QWidget* MainWindow::buildActionRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    trackDataButton_ = new QToolButton;
    trackDataButton_->setAutoRaise(true);
    trackDataButton_->setIconSize(QSize(22, 22));
    trackDataButton_->setIcon(filterIcon(palette()));
    trackDataButton_->setToolTip("Select what to convert");
    trackDataButton_->setAccessibleName("Select what to convert");
    connect(trackDataButton_, &QToolButton::clicked, this, [this] { showTrackData(trackDataButton_, model_); });
    layout->addWidget(trackDataButton_);

    convertButton_ = new ConvertButton;
    convertButton_->setObjectName("convertButton");
    convertButton_->setDefault(true);
    convertButton_->setMinimumHeight(36);
    convertButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* label = new QHBoxLayout(convertButton_);
    label->setContentsMargins(10, 0, 10, 0);
    label->setSpacing(6);
    label->addStretch();
    convertSpinner_ = new QProgressBar;
    // Equal ends of the range turn the bar into a busy indicator without a percentage.
    convertSpinner_->setRange(0, 0);
    convertSpinner_->setTextVisible(false);
    convertSpinner_->setFixedSize(36, 8);
    label->addWidget(convertSpinner_);
    convertTitle_ = new QLabel;
    applyTextStyle(convertTitle_, TextStyle::body, true);
    label->addWidget(convertTitle_);
    offline_ = new QLabel;
    applyColour(offline_, red());
    label->addWidget(offline_);
    label->addStretch();
    // The parts cover the button, so they let the mouse through; otherwise a click on the title
    // would not press it.
    for (QWidget* part : std::initializer_list<QWidget*>{convertSpinner_, convertTitle_, offline_})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(convertButton_, &QPushButton::clicked, this, [this] { model_.convertButtonAction(); });
    layout->addWidget(convertButton_, 1);

    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(row);
    convertBlocked_ = plainLabel("", TextStyle::caption);
    convertBlocked_->setObjectName("convertBlockedReason");
    convertBlocked_->setWordWrap(true);
    applyColour(convertBlocked_, red());
    column->addWidget(convertBlocked_);
    return box;
}

QWidget* MainWindow::buildStatusArea() {
    statusArea_ = new QWidget;
    auto* column = new QVBoxLayout(statusArea_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    statusFirst_ = plainLabel("", TextStyle::caption, Tone::secondary);
    statusFirst_->setObjectName("statusMessage");
    statusFirst_->setWordWrap(true);
    column->addWidget(statusFirst_);
    statusProgress_ = new QProgressBar;
    // A thousand steps let the bar move in tenths of a percent; refresh() scales the fraction to
    // match.
    statusProgress_->setRange(0, 1000);
    statusProgress_->setTextVisible(false);
    statusProgress_->setMaximumHeight(8);
    column->addWidget(statusProgress_);
    statusSecond_ = plainLabel("", TextStyle::caption2, Tone::tertiary);
    // The second line may hold a long path, so its length must not count towards the width of the
    // window.
    statusSecond_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(statusSecond_);
    return statusArea_;
}

// The card floats over the window and belongs to no layout, so refresh() has to size, centre and
// raise it. It lets the mouse through, and the controls below it stay usable.
void MainWindow::buildOverlay() {
    overlay_ = new QFrame(centralWidget());
    overlay_->setObjectName("statusCard");
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->setStyleSheet(
        "#statusCard { background: rgba(30, 30, 34, 225); border-radius: 20px; }"
        "#statusCard QLabel { color: white; }");
    // 220 pixels for the text and 28 for the margin on each side, 276 in all; the margins below
    // must agree with this sum.
    overlay_->setFixedWidth(220 + 56);
    auto* column = new QVBoxLayout(overlay_);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(10);
    overlaySpinner_ = new QProgressBar;
    overlaySpinner_->setRange(0, 0);
    overlaySpinner_->setTextVisible(false);
    overlaySpinner_->setMaximumHeight(10);
    column->addWidget(overlaySpinner_);
    overlayCheck_ = new QLabel("✓");
    QFont check = overlayCheck_->font();
    check.setPointSizeF(check.pointSizeF() * 2.6);
    overlayCheck_->setFont(check);
    column->addWidget(overlayCheck_);
    overlayTitle_ = new QLabel;
    overlayTitle_->setTextFormat(Qt::PlainText);
    applyTextStyle(overlayTitle_, TextStyle::headline);
    column->addWidget(overlayTitle_);
    overlayDetail_ = new QLabel;
    overlayDetail_->setTextFormat(Qt::PlainText);
    overlayDetail_->setWordWrap(true);
    applyTextStyle(overlayDetail_, TextStyle::caption);
    overlayDetail_->setStyleSheet("color: rgba(255, 255, 255, 180);");
    column->addWidget(overlayDetail_);
    for (QLabel* label : {overlayCheck_, overlayTitle_, overlayDetail_}) label->setAlignment(Qt::AlignCenter);
    overlayOpacity_ = new QGraphicsOpacityEffect(overlay_);
    overlay_->setGraphicsEffect(overlayOpacity_);
    overlayFade_ = new QPropertyAnimation(overlayOpacity_, "opacity", this);
    // Both fades end here, but only the one that went down to nothing hides the card. The small
    // margin spares an exact comparison of floating-point numbers.
    connect(overlayFade_, &QPropertyAnimation::finished, this, [this] {
        if (overlayOpacity_->opacity() < 0.01) overlay_->hide();
    });
    overlay_->hide();
}

void MainWindow::showCard(bool shown) {
    // Each refresh calls this, so an unchanged wish must return at once; otherwise the fade would
    // start again with every report of progress.
    if (shown == cardShown_) return;
    cardShown_ = shown;
    overlayFade_->stop();
    overlayFade_->setDuration(shown ? 150 : 300);
    overlayFade_->setEasingCurve(shown ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    // Starting at the present opacity avoids a jump when a fade is turned round: a card caught at
    // 0.4 on its way out rises from 0.4 to 1 within 150 milliseconds.
    overlayFade_->setStartValue(overlayOpacity_->opacity());
    overlayFade_->setEndValue(shown ? 1.0 : 0.0);
    if (shown) overlay_->show();
    overlayFade_->start();
}

void MainWindow::openRelinkSheet() {
    const auto preflight = model_.relinkPreflight();
    // There is nothing to relink without a preflight, and a second call while a sheet is open must
    // not put another one over it.
    if (!preflight || relinkSheet_) return;
    const PTXPreflightResult& sheetPreflight = *preflight;
    relinkSheet_ = new RelinkSheet(
        sheetPreflight.missing,
        [this, sheetPreflight](const RelinkSheet::Links& links) {
            model_.applyRelinkResult(links, sheetPreflight);
            // The callback is called from the sheet itself, so deletion waits for the event loop
            // instead of destroying an object whose code is still running.
            if (relinkSheet_) relinkSheet_->deleteLater();
        },
        [this] {
            if (relinkSheet_) relinkSheet_->deleteLater();
        },
        this);
    relinkSheet_->chooseFolder = chooseFolder;
    relinkSheet_->setLinks(model_.currentLinks());
    // The modality takes effect only if it is set before the sheet is shown. It blocks this window
    // and leaves other windows of the program alone.
    relinkSheet_->setWindowModality(Qt::WindowModal);
    relinkSheet_->show();
}

// Everything is read anew from the model, so a caller need not say what changed. The order matters
// at the end: the window is fitted once all texts are in place, then the alerts open, and closing
// comes last because nothing should touch the window after it.
void MainWindow::refresh() {
    refreshInput();
    // The panel is rebuilt only when the model counts a new version; rebuilding it for each step
    // of progress would cost time and take the keyboard focus from its rows.
    if (shownPreflight_ != model_.preflightVersion) {
        shownPreflight_ = model_.preflightVersion;
        clearLayout(preflightColumn_);
        buildPreflightPanel(
            preflightColumn_, model_.preflightResult, model_.rppReport, [this] { openRelinkSheet(); },
            !model_.relinkedFiles.empty());
        // The panel's rows are made after the rest, so Tab is told to take them where they stand.
        const std::vector<QWidget*> stops = tabStopsOf(scroll_->widget()->layout());
        // Neighbours are linked pair by pair: stops A, B and C give A to B, then B to C.
        for (size_t i = 1; i < stops.size(); ++i) setTabOrder(stops[i - 1], stops[i]);
    }
    preflightGroup_->setVisible(model_.hasPreflightContent());
    refreshOutput();
    refreshActions();

    const auto [first, second] = splitStatus(model_.statusMessage);
    statusArea_->setVisible(!model_.statusMessage.empty());
    statusFirst_->setText(qt(first));
    statusProgress_->setVisible(model_.progressFraction.has_value());
    // The fraction is kept between 0 and 1 before it is scaled, so 0.375 sets 375 and 1.2 sets
    // 1000.
    if (model_.progressFraction)
        statusProgress_->setValue(static_cast<int>(std::clamp(*model_.progressFraction, 0.0, 1.0) * 1000));
    statusSecond_->setVisible(!second.empty());
    std::string secondLine = second;
    // The second part may have several lines but its label shows one, so line feeds become blanks
    // before the text is cut to 420 pixels.
    std::replace(secondLine.begin(), secondLine.end(), '\n', ' ');
    statusSecond_->setText(statusSecond_->fontMetrics().elidedText(qt(secondLine), Qt::ElideMiddle, 420));

    const bool card = model_.showAnalysisStatus && model_.analysisTitle;
    // The texts are set only while the card is wanted. When it is not, they stay as they were, so
    // the card fades out with its last message and not empty.
    if (card) {
        overlaySpinner_->setVisible(model_.analysisBusy);
        overlayCheck_->setVisible(!model_.analysisBusy);
        overlayTitle_->setText(qt(*model_.analysisTitle));
        overlayDetail_->setVisible(model_.analysisDetail.has_value());
        overlayDetail_->setText(qt(model_.analysisDetail.value_or("")));
        // The height depends on the texts just set, so the card is measured before it is centred.
        // In an area 960 wide, a card of 276 stands at 342. In a low window its top edge stays at
        // 0 instead of going out of sight.
        overlay_->adjustSize();
        const QSize area = centralWidget()->size();
        overlay_->move((area.width() - overlay_->width()) / 2, std::max(0, (area.height() - overlay_->height()) / 2));
        overlay_->raise();
    }
    showCard(card);
    fitToContent();
    refreshAlerts();
    // This completes a close that closeEvent() put off: the first refresh after the run has ended
    // closes the window, and that second attempt is accepted.
    if (quitWhenIdle_ && !model_.isConverting) close();
}

// The drop zone gives way to the summary once a file is chosen. Lines from a PTX session come
// first and those of an RPP report are added after them; with neither, the list is empty and the
// old lines are cleared.
void MainWindow::refreshInput() {
    dropZone_->setVisible(!model_.inputPath);
    showPath(inputName_, model_.inputPath);
    std::vector<std::string> lines;
    if (model_.ptxStats) lines = ptxSummaryLines(*model_.ptxStats);
    if (model_.rppReport) {
        const auto more = rppSummaryLines(*model_.rppReport);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // The lines are made again only when they change, so that they stand still while a run redraws the rest.
    if (lines != shownSummary_) {
        shownSummary_ = lines;
        clearLayout(summary_);
        addSummaryLines(lines);
    }
    inputError_->setVisible(model_.lastErrorText.has_value());
    inputError_->setText(qt(model_.lastErrorText.value_or("")));
}

void MainWindow::addSummaryLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        auto* label = plainLabel(line, TextStyle::caption, Tone::secondary);
        label->setWordWrap(true);
        summary_->addWidget(label);
    }
}

// The settings decide what is shown here, and only the box of the current mode is brought up to
// date. The hidden one catches up in the refresh after the mode changes.
void MainWindow::refreshOutput() {
    outputGroup_->setVisible(model_.inputPath.has_value());
    const OutputContext output = model_.output();
    const bool standalone = output.isStandalone();
    modeGroup_->button(standalone ? 1 : 0)->setChecked(true);
    explanation_->setText(qt(output.outputModeExplanation()));
    // A file that did not load makes nothing, so nothing is promised of it.
    const bool loaded = model_.cachedSession || model_.rppProject || model_.isAnalyzing;
    explanation_->setVisible(loaded);
    standaloneBox_->setVisible(standalone);
    linkBox_->setVisible(!standalone);
    if (standalone) {
        showPath(standaloneFolder_, output.standaloneParentDirectory(), true);
        copyVideo_->setChecked(model_.settings.flag("copyVideoStandalone"));
        const std::string bundle = output.effectiveBundleName();
        videoTarget_->setVisible(output.copiesVideo());
        // A bundle "Mix" with a video folder "Video" reads "Mix/Video/"; while there is no usable
        // bundle name, "<bundle>" stands in its place.
        videoTarget_->setText(qt("Video files will be copied to: " + (bundle.empty() ? "<bundle>" : bundle) + "/" +
                                 output.videoFolderName() + "/"));
        setTextIfChanged(bundleName_, output.directional("bundleNameOverride"));
        // The placeholder shows the default name that holds while the field is empty, so the user
        // sees the result without typing.
        bundleName_->setPlaceholderText(qt(output.defaultBaseName()));
        showNameNote(bundleNameProblem_, output.outputNameProblem());
        bundleContents_->setText(qt(output.bundleContentsText()));
        bundleContents_->setVisible(loaded);
        showNote(bundleSpace_, output.bundleSpaceProblem());
    } else {
        const bool same = model_.settings.flag("linkSaveInSourceFolder");
        sameFolder_->setChecked(same);
        // The folder that the project goes into is shown in either case; only one of the user's own is browsed for.
        const auto folder =
            same && model_.inputPath ? std::optional(parentPath(*model_.inputPath)) : output.linkCustomDirectory();
        showPath(linkFolder_, folder, true);
        // Only the button is switched off, not the whole row, so the path beside it stays
        // readable.
        for (QPushButton* browse : linkFolderRow_->findChildren<QPushButton*>()) browse->setEnabled(!same);
        setTextIfChanged(sessionName_, output.directional("linkSessionName"));
        sessionName_->setPlaceholderText(qt(output.defaultSessionFileName()));
        showNameNote(sessionNameProblem_, output.outputNameProblem());
    }
}

// Title, spinner, offline count and reason for refusal all come from the model, so the button
// cannot promise something that the model would turn down. A count of 3 reads "(3 offline)";
// without a count the label is hidden.
void MainWindow::refreshActions() {
    convertTitle_->setText(qt(model_.convertButtonTitle()));
    convertButton_->setAccessibleName(qt(model_.convertButtonTitle()));
    convertSpinner_->setVisible(model_.isConverting);
    const auto offline = model_.offlineCount();
    offline_->setVisible(offline.has_value());
    if (offline) offline_->setText(qt(fmt::format("({} offline)", *offline)));
    convertButton_->setEnabled(model_.convertButtonEnabled());
    convertTitle_->setEnabled(convertButton_->isEnabled());
    const auto blocked = model_.convertBlockedReason();
    convertBlocked_->setVisible(blocked.has_value());
    convertBlocked_->setText(qt(blocked.value_or("")));
    // The tooltip gives the reason while conversion is blocked, and the ordinary help otherwise.
    convertButton_->setToolTip(qt(blocked.value_or(model_.convertButtonHelp())));
    // The button's own size hint knows nothing of the layout inside it, so the least width is
    // taken from that layout; otherwise a longer title or count could be cut off.
    convertButton_->setMinimumWidth(convertButton_->layout()->sizeHint().width());
}

// The boxes are opened without waiting, so a refresh returns at once and the answer arrives later
// through `finished`. Further refreshes come while a box is open, which is why each kind is opened
// only if it has no box yet.
void MainWindow::refreshAlerts() {
    if (model_.errorAlert) {
        if (!errorBox_) {
            errorBox_ = alertBox(QMessageBox::Warning, "Error", *model_.errorAlert, this);
            errorBox_->addButton(QMessageBox::Ok);
            errorBox_->setObjectName("errorAlert");
            connect(errorBox_, &QMessageBox::finished, this, [this] { model_.dismissErrorAlert(); });
            errorBox_->open();
        }
        // An error that changes while its box is open is written into that same box. Equal texts
        // are left alone, so that a refresh does not disturb what the user is reading.
        if (errorBox_->informativeText() != qt(*model_.errorAlert))
            errorBox_->setInformativeText(qt(*model_.errorAlert));
        // The whole of a list that the message shortens opens below it, where it can be read and copied.
        if (errorBox_->detailedText() != qt(model_.errorDetails)) errorBox_->setDetailedText(qt(model_.errorDetails));
    }
    if (model_.notice && !noticeBox_) {
        noticeBox_ = alertBox(QMessageBox::Information, model_.notice->title, model_.notice->message, this);
        noticeBox_->setObjectName("noticeAlert");
        if (!model_.notice->details.empty()) noticeBox_->setDetailedText(qt(model_.notice->details));
        noticeBox_->addButton(QMessageBox::Ok);
        scrollTheMessage(noticeBox_);
        // The pointer is cleared before the model is told, because dismissing may lead straight to
        // a refresh that wants to open the next notice.
        connect(noticeBox_, &QMessageBox::finished, this, [this] {
            noticeBox_ = nullptr;  // It is deleted later; the next notice needs a box of its own.
            model_.dismissNotice();
        });
        noticeBox_->open();
    }
    if (model_.showOverwriteAlert && !overwriteBox_) {
        const auto output = model_.output().outputPath();
        overwriteBox_ = alertBox(QMessageBox::Question, "File exists",
                                 lastPathComponent(output.value_or("")) + " already exists. Overwrite?", this);
        overwriteBox_->setObjectName("overwriteAlert");
        QPushButton* overwrite = overwriteBox_->addButton("Overwrite", QMessageBox::AcceptRole);
        QPushButton* cancel = overwriteBox_->addButton("Cancel", QMessageBox::RejectRole);
        // Escape and Enter both choose Cancel, so a file is overwritten only on a deliberate
        // choice of the other button.
        overwriteBox_->setEscapeButton(cancel);
        overwriteBox_->setDefaultButton(cancel);
        // The answer is read from the box first, then the question is withdrawn, and only then
        // does the run start, so that refreshes during the run do not find the question still
        // pending.
        connect(overwriteBox_, &QMessageBox::finished, this, [this, overwrite, box = overwriteBox_.data()] {
            const bool confirmed = box->clickedButton() == overwrite;
            model_.dismissOverwriteAlert();
            if (confirmed) model_.startConversion();
        });
        overwriteBox_->open();
    }
}

// During a run the close is refused and remembered. Once the model reports the end, refresh()
// calls close() again, and this time the event is accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (model_.isConverting) {
        // The run finishes its file first; the window closes when it has.
        quitWhenIdle_ = true;
        model_.isQuitting = true;
        model_.statusMessage = "Finishing the conversion before quitting...";
        // The status was written straight into the model, which does not call back for that, so
        // the window is refreshed by hand. It cannot close here, because the run is still marked
        // as going on.
        refresh();
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The icon is drawn in the palette's colours, so a change between light and dark needs a new
    // one. Palette events can come before the button has been built, hence the check.
    if (event->type() == QEvent::PaletteChange && trackDataButton_) trackDataButton_->setIcon(filterIcon(palette()));
}

}  // namespace quorvel::ui
