/*
 * Paints the drag cursors into a transparent 32 by 32 pixmap, sheets first and the arrow over
 * them.
 */
#include "DragCursors.h"

#include <QPainter>
#include <QPainterPath>

namespace dragcursors {

namespace {

// A white outline keeps the black arrow visible on dark backgrounds.
void drawArrow(QPainter &p)
{
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 16);
    arrow.lineTo(4, 12);
    arrow.lineTo(7, 19);
    arrow.lineTo(9, 18);
    arrow.lineTo(6, 11);
    arrow.lineTo(11, 11);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
}

// A sheet with a folded corner and a few text lines.
void drawSheet(QPainter &p, QPoint topLeft)
{
    const QRect sheet(topLeft, QSize(11, 13));
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QColor(0x00, 0x00, 0x80));
    // With a 13-pixel-high sheet the rule lines fall 3, 6 and 9 pixels below its top.
    for (int y = sheet.top() + 3; y < sheet.bottom() - 1; y += 3)
        p.drawLine(sheet.left() + 2, y, sheet.right() - 2, y);
}

} // namespace

QPixmap pixmap(DragCursor kind)
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (kind == DragCursor::OneTitle) {
        drawSheet(p, QPoint(14, 16));
    } else {
        // Three sheets step down and left; the last drawn, at (14, 18), lies in front.
        drawSheet(p, QPoint(18, 12));
        drawSheet(p, QPoint(16, 15));
        drawSheet(p, QPoint(14, 18));
    }
    drawArrow(p);
    return image;
}

} // namespace dragcursors
