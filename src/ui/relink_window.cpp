/*
 * Runs relinking as a window of its own that ends with one answer and an exit status.
 * loadPreflight() reads the session beside the window, then shows either the relink sheet or an
 * error page in the same stack. Committing, cancelling, closing the window and finding nothing
 * missing all go through end(), which calls finish_ once at most. A status of 0 comes with an
 * answer, 1 with none.
 */
#include "ui/relink_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cstdio>

#include "convert/session_files.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "ui/alerts.hpp"
#include "ui/relink_sheet.hpp"
#include "ui/relink_state.hpp"
#include "ui/side_work.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {

RelinkWindow::RelinkWindow(std::string sessionPath, std::function<void(const std::optional<std::string>&, int)> finish)
    : sessionPath_(std::move(sessionPath)), finish_(std::move(finish)) {
    if (!finish_) {
        // By default the answer goes to standard output, byte for byte and with no newline added,
        // and the application exits with the status. A cancel writes nothing, which sets it apart
        // from the answer "{}".
        finish_ = [](const std::optional<std::string>& answer, int status) {
            if (answer) {
                std::fwrite(answer->data(), 1, answer->size(), stdout);
                std::fflush(stdout);
            }
            QCoreApplication::exit(status);
        };
    }
    setWindowTitle("Quorvel");
    pages_ = new QStackedLayout(this);
    auto* loading = new QWidget;
    loading->setMinimumSize(400, 200);
    auto* column = new QVBoxLayout(loading);
    column->addStretch();
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(200);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    auto* label = plainLabel("Loading preflight…", TextStyle::body, Tone::secondary);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch();
    pages_->addWidget(loading);
}

void RelinkWindow::loadPreflight() {
    // The window may be closed and deleted while the session loads. The pointer then turns null,
    // and the result is dropped on the window thread.
    QPointer<RelinkWindow> window(this);
    startBesideTheWindow([window, path = absolutePath(sessionPath_)] {
        std::optional<PTXPreflightResult> result;
        std::string failure;
        try {
            // A file that is no whole session would show no missing file, which answers that all are linked.
            result = runPTXPreflight(ptx::read::openWholeSession(path), audioFilesFolder(path), videoFilesFolder(path));
        } catch (const std::exception& error) {
            // An empty result marks the failure; the message is carried along, since the exception
            // itself stays on the side thread.
            failure = error.what();
        }
        onWindowThread([window, result = std::move(result), failure] {
            if (!window) return;
            if (result) return window->applyLoadedPreflight(*result);
            window->showLoadError(failure);
        });
    });
}

void RelinkWindow::applyLoadedPreflight(const PTXPreflightResult& result) {
    // With nothing to relink, the window answers at once and the sheet is never built.
    if (result.missing.empty()) return end("{}", 0);
    // A copy, because the commit handler below runs long after `result` may be gone.
    const std::vector<PTXMissingFile> missing = result.missing;
    sheet_ = new RelinkSheet(
        missing,
        [this, missing](const RelinkSheet::Links& links) {
            const std::vector<std::string> uncarried = linksTheAnswerCannotCarry(missing, links);
            // Only a full answer ends the window. Otherwise the links that stand in the way are
            // listed and the sheet stays open, so the user can change them and commit again.
            if (uncarried.empty()) return end(relinkAnswer(missing, links), 0);
            // An answer without them would tell the caller that those files were left unlinked.
            std::string message =
                "These links cannot be handed back, as the name or the path is no UTF-8 text, which the answer is "
                "written in. Link these files to others, or leave them unlinked:\n";
            for (const std::string& line : uncarried) message += "\n" + line;
            QMessageBox* alert = alertBox(QMessageBox::Warning, "Links cannot be handed back", message, this);
            alert->setObjectName("uncarriedLinks");
            alert->addButton(QMessageBox::Ok);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            // Opens without blocking, so the handler returns while the alert is still shown; the
            // alert deletes itself when closed.
            alert->open();
        },
        [this] { end(std::nullopt, 1); });
    // Strips the dialog of its window role, so that it appears as a page of the stack and not as a
    // second window.
    sheet_->setWindowFlags(Qt::Widget);
    pages_->addWidget(sheet_);
    pages_->setCurrentWidget(sheet_);
    resize(900, 600);
}

void RelinkWindow::showLoadError(const std::string& message) {
    auto* failure = new QWidget;
    failure->setMinimumSize(400, 200);
    auto* column = new QVBoxLayout(failure);
    column->setSpacing(12);
    column->addStretch();
    auto* sign = new QLabel("⚠");
    QFont large = sign->font();
    large.setPointSizeF(large.pointSizeF() * 2);  // as large as a window's title
    sign->setFont(large);
    applyColour(sign, orange());
    auto* title = new QLabel("Relink failed");
    applyTextStyle(title, TextStyle::headline);
    auto* detail = plainLabel(message, TextStyle::caption, Tone::secondary);
    detail->setObjectName("loadError");
    detail->setWordWrap(true);
    detail->setFixedWidth(360);
    detail->setAlignment(Qt::AlignCenter);
    // A wrapped label asks for too little height inside a stack, which would cut the message off.
    detail->setMinimumHeight(detail->heightForWidth(360));
    auto* cancel = new QPushButton("Cancel");
    connect(cancel, &QPushButton::clicked, this, [this] { end(std::nullopt, 1); });
    for (QWidget* widget : std::initializer_list<QWidget*>{sign, title, detail, cancel})
        column->addWidget(widget, 0, Qt::AlignCenter);
    column->addStretch();
    pages_->addWidget(failure);
    pages_->setCurrentWidget(failure);
    cancel->setFocus();
    resize(failure->sizeHint().expandedTo(QSize(400, 200)));
}

// The flag is set before finish_ runs, as finish_ may itself close the window and so come back
// here. After a commit with status 0, the cancel with status 1 that closeEvent() sends is thereby
// ignored.
void RelinkWindow::end(const std::optional<std::string>& answer, int status) {
    if (ended_) return;
    ended_ = true;
    finish_(answer, status);
}

void RelinkWindow::closeEvent(QCloseEvent* event) {
    // Closing is cancelling: the caller must not wait for an answer that never comes.
    end(std::nullopt, 1);
    event->accept();
}

}  // namespace quorvel::ui
