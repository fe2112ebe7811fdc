#include "ui/side_work.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <system_error>

#include "support/parallel.hpp"

namespace quorvel::ui {

void startBesideTheWindow(std::function<void()> work) {
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    try {
        // Shared, the result is let go without waiting for it: the window's thread goes on at once.
        (void)startBeside([shared] { (*shared)(); }).share();
    } catch (const std::system_error&) {
        (*shared)();
    }
}

void onWindowThread(std::function<void()> work) {
    // Work that ends once the window has closed has no one left to tell.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}  // namespace quorvel::ui
