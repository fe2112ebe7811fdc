/*
 * Builds the application and Help menus and the mail that carries a bug report. Each entry that
 * needs an address depends on buildSettings(), so an empty address drops the entry. The handlers
 * run later and work through the window and model given to addMenus, reading settings and context
 * at the time of the click. Addresses are opened through the model's Desktop.
 */
#include "ui/menus.hpp"

#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

#include "ui/bug_report.hpp"
#include "ui/build_settings.hpp"
#include "ui/update_prompt.hpp"
#include "ui/widgets.hpp"

namespace quorvel::ui {

void addMenus(QMainWindow& window, WindowModel& model) {
    QMenu* application = window.menuBar()->addMenu("Quorvel");
    application->addAction("About Quorvel", &window, [&window] {
        const auto& build = buildSettings();
        QString credits = "Pro Tools (PTX) ↔ Reaper (RPP) converter";
        // The address is escaped because it goes inside a quoted href: a quote or ampersand in it
        // would otherwise break the link.
        if (!build.feedbackURL.empty())
            credits += "<br><br>Feedback: <a href=\"" + qt(build.feedbackURL).toHtmlEscaped() + "\">Telegram Group</a>";
        QMessageBox about(&window);
        about.setWindowTitle("About Quorvel");
        about.setIconPixmap(window.windowIcon().pixmap(64, 64));
        about.setText("<b>Quorvel</b><br>Version " + qt(build.version.empty() ? "1.0" : build.version));
        about.setInformativeText(credits);
        about.setTextFormat(Qt::RichText);
        about.exec();
    });
    // What this build has no address for is not offered: it could only fail.
    if (!buildSettings().updateServiceURL.empty()) {
        application->addAction("Check for Updates...", &window,
                               [&window, &model] { runUpdateCheck(&window, model, false); });
        QAction* automatic = application->addAction("Check for Updates Automatically");
        automatic->setCheckable(true);
        automatic->setChecked(model.settings.flag("autoCheckUpdates"));
        // Connected after setChecked, so that showing the stored value does not write it back as
        // if the user had changed it.
        QObject::connect(automatic, &QAction::toggled, &window,
                         [&model](bool on) { model.setSetting("autoCheckUpdates", on); });
    }
    application->addSeparator();
    // Quit closes the window, so the window's own closeEvent runs first and can hold the close
    // back.
    application->addAction("Quit", QKeySequence::Quit, &window, &QWidget::close);

    // Returning here keeps an empty Help menu off the menu bar when there would be no entry for
    // it.
    if (buildSettings().supportAddress.empty() && buildSettings().feedbackURL.empty()) return;
    QMenu* help = window.menuBar()->addMenu("Help");
    if (!buildSettings().supportAddress.empty()) {
        // The menu sends the context as the window last left it.
        help->addAction("Report a Bug…", QKeySequence("Ctrl+Shift+?"), &window,
                        [&model] { openBugReportMail(model.desktop); });
    }
    if (!buildSettings().feedbackURL.empty()) {
        help->addAction("Feedback (Telegram)", &window, [&model] {
            // Without an openAddress handler, choosing the entry does nothing.
            if (model.desktop.openAddress) model.desktop.openAddress(buildSettings().feedbackURL);
        });
    }
}

void openBugReportMail(const Desktop& desktop) {
    const auto& build = buildSettings();
    // An empty version or build number is sent as "?", so the report shows that it is unknown. The
    // About box shows "1.0" for an empty version instead.
    const auto known = [](const std::string& text) { return text.empty() ? std::string("?") : text; };
    const std::string link = bugReportMailLink(BugReportContext::shared(), build.supportAddress, known(build.version),
                                               known(build.buildNumber));
    if (desktop.openAddress) desktop.openAddress(link);
}

}  // namespace quorvel::ui
