/*
 * Runs an update check and shows what it found in a message box over the window. The answer comes
 * after the function has returned, so the callback carries what it needs and first checks that the
 * window still exists. The outcome decides whether there is an alert and which buttons it has.
 */
#include "ui/update_prompt.hpp"

#include <QPointer>
#include <QPushButton>

#include "ui/alerts.hpp"
#include "ui/update_check.hpp"

namespace quorvel::ui {

void runUpdateCheck(QWidget* window, WindowModel& model, bool silent, const BuildSettings& build) {
    // A build without a version is compared, and named in the alert, as 1.0.
    const std::string current = build.version.empty() ? "1.0" : build.version;
    checkForUpdates(build.updateServiceURL, build.updateServiceKey, current,
                    [window = QPointer<QWidget>(window), &model, silent,
                     changelog = build.changelogURL](const UpdateOutcome& outcome) {
                        // The window may have closed while the request was out. The model is held
                        // by plain reference, so it has to live as long as the window does.
                        if (!window) return;
                        const UpdateAlert alert = updateAlert(outcome, silent);
                        if (alert.title.empty()) return;
                        const bool failed = outcome.kind == UpdateOutcome::Kind::failed;
                        QMessageBox* box = alertBox(failed ? QMessageBox::Warning : QMessageBox::Information,
                                                    alert.title, alert.text, window);
                        box->setObjectName("updateAlert");
                        // Both addresses pass through here, and one of them comes from the
                        // service's answer, so anything but a web address is ignored. The window
                        // is checked again because a click can come much later.
                        const auto open = [window, &model](const std::string& address) {
                            if (window && model.desktop.openAddress && isWebAddress(address))
                                model.desktop.openAddress(address);
                        };
                        if (outcome.kind == UpdateOutcome::Kind::available) {
                            if (outcome.downloadURL) {
                                QPushButton* download = box->addButton("Download", QMessageBox::AcceptRole);
                                QObject::connect(download, &QPushButton::clicked,
                                                 [open, url = *outcome.downloadURL] { open(url); });
                                box->setDefaultButton(download);
                                box->addButton("Later", QMessageBox::RejectRole);
                            } else {
                                // Without an address there is nothing to download, and a plain OK
                                // takes the place of the two buttons.
                                box->setDefaultButton(box->addButton("OK", QMessageBox::AcceptRole));
                            }
                            QPushButton* news = box->addButton("What's New", QMessageBox::HelpRole);
                            // The button stays visible but disabled when the build names no
                            // changelog.
                            news->setEnabled(!changelog.empty());
                            QObject::connect(news, &QPushButton::clicked, [open, changelog] { open(changelog); });
                        } else {
                            box->addButton(QMessageBox::Ok);
                        }
                        // Returns at once instead of waiting for the user, so the click handlers
                        // above hold their own copies of the addresses.
                        box->open();
                    });
}

}  // namespace quorvel::ui
