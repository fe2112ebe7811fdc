#pragma once

#include "ui/window_model/window_model.hpp"

class QWidget;

// The Preferences popover: the default names of a bundle's media folders.

namespace quorvel::ui {

/// Opens the popover under `anchor`; each name that it takes is stored at once.
void showPreferences(QWidget* anchor, WindowModel& model);

}  // namespace quorvel::ui
