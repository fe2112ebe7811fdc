#pragma once

#include <QIcon>

#include "ui/window_model/window_model.hpp"

class QWidget;

// The Track Data popover: what of a session a run converts.

namespace quorvel::ui {

/// Opens the popover under `anchor`, with the items of the input's direction; each choice is stored at once.
void showTrackData(QWidget* anchor, WindowModel& model);

/// The filter symbol of the track-data button, drawn so that it follows the palette.
QIcon filterIcon(const QPalette& palette);

}  // namespace quorvel::ui
