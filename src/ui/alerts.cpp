/*
 * Builds message boxes and then adjusts the labels that Qt made inside them, recognising each by
 * its text. The second function swaps the message's label for a scrolling widget in the same grid
 * cell, so the box must already have its informative text.
 */
#include "ui/alerts.hpp"

#include <QGridLayout>
#include <QLabel>

#include "ui/widgets.hpp"

namespace quorvel::ui {

QMessageBox* alertBox(QMessageBox::Icon icon, const std::string& title, const std::string& message, QWidget* parent) {
    auto* box = new QMessageBox(icon, qt(title), qt(title), QMessageBox::NoButton, parent);
    // Closing the box deletes it, so a caller must not use the pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(qt(message));
    // Qt creates the message's label in `setInformativeText`, so this search has to come after it.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        if (label->text() == qt(title)) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        } else if (label->text() == qt(message)) {
            label->setMinimumWidth(340);  // Long paths read better on a wider alert than the box would choose.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }
    return box;
}

void scrollTheMessage(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr) return;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const int index = grid->indexOf(label);
        if (label->text() != box->informativeText() || index < 0) continue;
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // This deletes only the layout item; the label itself lives on and is handed to the
        // `ScrollingMessage`.
        delete grid->takeAt(index);
        grid->addWidget(new ScrollingMessage(label), row, column, rowSpan, columnSpan);
        return;
    }
}

}  // namespace quorvel::ui
