#pragma once

#include "ui/build_settings.hpp"
#include "ui/window_model/window_model.hpp"

class QWidget;

// The update check as the window runs it: the request, then the alert that says what it found.

namespace quorvel::ui {

/// Checks for a newer version at the service that `build` names and says what was found over `window`; a silent check
/// says only that one is out.
void runUpdateCheck(QWidget* window, WindowModel& model, bool silent, const BuildSettings& build = buildSettings());

}  // namespace quorvel::ui
