#pragma once

#include "ui/window_model/window_model.hpp"

class QMainWindow;

// The window's menus: About, the update check, Quit, and the ways to reach the maker.

namespace quorvel::ui {

/// Adds the menus to `window`'s menu bar. What this build has no address for is not offered.
void addMenus(QMainWindow& window, WindowModel& model);

/// Opens a new mail to the maker with the bug-report context as it stands.
void openBugReportMail(const Desktop& desktop);

}  // namespace quorvel::ui
