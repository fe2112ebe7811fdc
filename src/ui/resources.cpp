/*
 * Paints the program's icon in code, so no image file is read here. One routine draws in a fixed
 * 64-unit square and runs afresh for each size, so a small icon is rendered for its own pixels,
 * not shrunk from a large one.
 */
#include "ui/resources.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvel::ui {
namespace {

/// A rounded tile with two opposed arrows: one session becoming the other.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined; clearing it keeps the corners outside the tile
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are units of a 64-unit square: at size 16 the factor is 0.25.
    painter.scale(size / 64.0, size / 64.0);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, QColor(54, 92, 168));
    fill.setColorAt(1, QColor(28, 48, 96));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);

    painter.setPen(QPen(QColor(255, 255, 255), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(16, 25), QPointF(46, 25));
    painter.drawPolyline(QPolygonF({QPointF(39, 18), QPointF(46, 25), QPointF(39, 32)}));
    painter.setPen(QPen(QColor(255, 196, 80), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(48, 41), QPointF(18, 41));
    painter.drawPolyline(QPolygonF({QPointF(25, 34), QPointF(18, 41), QPointF(25, 48)}));
    return pixmap;
}

}  // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace quorvel::ui
