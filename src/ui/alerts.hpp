#pragma once

#include <QMessageBox>
#include <string>

// The alerts of the window, as every desktop shows them.

namespace quorvel::ui {

/// An alert with its title in bold over its message, as every desktop shows it, also one that draws no title bar.
/// The message is plain text, which can be selected and copied: it may quote file names.
QMessageBox* alertBox(QMessageBox::Icon icon, const std::string& title, const std::string& message, QWidget* parent);

/// Puts the message of `box` where it can scroll. The box's message is set for good: setting it anew, as any other text
/// of the box, would lay the box out again without the scrolling.
void scrollTheMessage(QMessageBox* box);

}  // namespace quorvel::ui
