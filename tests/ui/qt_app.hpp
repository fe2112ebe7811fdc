#pragma once

#include <QApplication>
#include <QTest>
#include <functional>

#include "testing/environment.hpp"

namespace quorvel::test {

/// The size of the one screen of the tests.
inline QSize screenSize() { return {1024, 700}; }

/// The one application of the test program, on the offscreen platform, with a screen of `screenSize()`.
QApplication& application();

/// Runs the event loop until `done` holds; false when that takes longer than the conversions of the tests can.
bool waitFor(const std::function<bool()>& done, int milliseconds = 120'000);

/// The visible widget of that type and name among all windows and popovers; null when there is none.
template <typename T>
T* findVisible(const QString& name = {}) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* self = qobject_cast<T*>(top); self && (name.isEmpty() || top->objectName() == name)) return self;
        for (T* child : top->findChildren<T*>(name)) {
            if (child->isVisible()) return child;
        }
    }
    return nullptr;
}

}  // namespace quorvel::test
