/*
 * Builds the popover of check boxes for what a run converts, and paints the filter symbol. The
 * input's direction picks the list of items; a box takes its state from the model's settings when
 * built and writes back on a click. A setting changed elsewhere does not reach a popover that is
 * already open.
 */
#include "ui/track_data.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "ui/widgets.hpp"

namespace quorvel::ui {

void showTrackData(QWidget* anchor, WindowModel& model) {
    const TitledPopover made = titledPopover(anchor, "trackDataPopover", 280, 12, 6, "Track Data");
    Popover* popover = made.popover;
    QVBoxLayout* column = made.column;
    column->addWidget(divider());
    for (const TrackDataItem& item : model.isRPPInput() ? reaperToPTTrackDataList() : ptToReaperTrackDataList()) {
        // An item without a label stands for a dividing line.
        if (item.label.empty()) {
            column->addWidget(divider());
            continue;
        }
        auto* box = new QCheckBox(qt(std::string(item.label)));
        box->setObjectName(qt(std::string(item.key)));
        applyTextStyle(box, TextStyle::callout);
        box->setChecked(model.settings.flag(item.key));
        if (!item.help.empty()) box->setToolTip(qt(std::string(item.help)));
        // A click reports the user's choice, while setChecked above does not emit it. The popover
        // as context ends the connection with it; the model is held by reference and must outlive
        // it.
        QObject::connect(box, &QCheckBox::clicked, popover,
                         [&model, key = item.key](bool on) { model.setSetting(key, on); });
        column->addWidget(box);
    }
    popover->showBelowAnchor();
}

// The colours are read at the time of the call, so a changed palette needs a new icon.
QIcon filterIcon(const QPalette& palette) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette.color(QPalette::WindowText));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 60, 60);
    painter.setPen(QPen(palette.color(QPalette::Window), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(16, 22, 48, 22);
    painter.drawLine(21, 32, 43, 32);
    painter.drawLine(27, 42, 37, 42);
    return QIcon(pixmap);
}

}  // namespace quorvel::ui
