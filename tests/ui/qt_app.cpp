#include "qt_app.hpp"

#include <unistd.h>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorvel::test {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // One screen of the size of a small laptop's, on which the window must still show all it offers.
        const std::filesystem::path screens =
            std::filesystem::temp_directory_path() / ("ui-tests-screens-" + std::to_string(getpid()) + ".json");
        std::ofstream(screens) << R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": )" << screenSize().width()
                               << R"(, "height": )" << screenSize().height() << R"(, "logicalDpi": 96}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
        auto* made = new QApplication(argc, argv);
        std::filesystem::remove(screens);
        return made;
    }();
    return *app;
}

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace quorvel::test

// The font library keeps its caches until the process ends, which the leak checker of the sanitized build would report.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
