#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QUrl>
#include <clocale>
#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"
#include "support/arguments.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "ui/main_window.hpp"
#include "ui/relink_window.hpp"
#include "ui/resources.hpp"
#include "ui/widgets.hpp"

namespace {

/// Whether an X display is there to talk to. A local one has its socket; a remote one is trusted.
bool xDisplayAnswers(const std::string& display) {
    if (!display.starts_with(':')) return !display.empty();
    const std::string number = display.substr(1, display.find('.') - 1);
    return quorvel::fileExists("/tmp/.X11-unix/X" + number);
}

/// Whether Qt has anything to put a window on; without, it would end the process with a crash.
bool hasDisplay() {
    using quorvel::environmentVariable;
    const std::string platform = environmentVariable("QT_QPA_PLATFORM").value_or("");
    const bool x = xDisplayAnswers(environmentVariable("DISPLAY").value_or(""));
    const bool wayland = environmentVariable("WAYLAND_DISPLAY").has_value();
    if (platform.empty()) return x || wayland;
    if (platform.starts_with("xcb")) return x;
    if (platform.starts_with("wayland")) return wayland;
    return true;
}

quorvel::ui::Desktop systemDesktop() {
    return {.openFolder =
                [](const std::string& folder) {
                    return QDesktopServices::openUrl(QUrl::fromLocalFile(quorvel::ui::qt(folder)));
                },
            .openAddress =
                [](const std::string& address) {
                    if (!address.empty()) QDesktopServices::openUrl(QUrl(quorvel::ui::qt(address)));
                }};
}

}  // namespace

int quorvelModuleMain(int argc, char** argv) {
    if (!hasDisplay()) {
        quorvel::logText("ERROR: No display to open the window on; set DISPLAY, or use a command such as --convert");
        return 1;
    }
    QApplication application(argc, argv);
    // Qt takes the user's locale for numbers, but every text we write uses a full stop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Quorvel");
    QApplication::setDesktopFileName("quorvel");
    QApplication::setWindowIcon(quorvel::ui::applicationIcon());

    const std::vector<std::string> words(argv, argv + argc);
    const auto relink = quorvel::Arguments(words).after("--relink");
    if (relink && relink->size() > 0) {
        quorvel::ui::RelinkWindow window((*relink)[0]);
        window.show();
        window.loadPreflight();
        return application.exec();
    }
    quorvel::Settings settings;
    quorvel::ui::MainWindow window(settings, systemDesktop());
    window.show();
    return application.exec();
}
