#pragma once

#include <QIcon>

namespace quorvel::ui {

/// The program's icon, drawn at the sizes a desktop asks for. The installed SVG shows the same picture.
QIcon applicationIcon();

}  // namespace quorvel::ui
