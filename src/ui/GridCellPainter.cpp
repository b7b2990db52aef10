/*
 * Shared drawing for title-grid cells. fitText trims a caption and cuts it down to the cell width
 * with "...", drawText places it inside the cell, and drawHeader paints a bevelled header cell
 * before drawing its caption the same way.
 */
#include "GridCellPainter.h"

#include <QPainter>

namespace gridcell {

QString fitText(const QString &text, const QFontMetrics &metrics, int width)
{
    const QString trimmed = text.trimmed();
    // E.g. an 80-pixel cell leaves 74 pixels for the text.
    const int room = width - kMargin;
    if (metrics.horizontalAdvance(trimmed) <= room)
        return trimmed;
    static const QString kDots = QStringLiteral("...");
    // The advance of a prefix grows with its length: search for the longest that fits.
    qsizetype low = 0;
    qsizetype high = trimmed.size();
    while (low < high) {
        // mid rounds up, so low always advances and the loop ends; if no prefix fits, low stays 0
        // and only "..." remains.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(trimmed.left(mid) + kDots) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    // Never split a surrogate pair.
    if (low > 0 && trimmed.at(low - 1).isHighSurrogate())
        --low;
    return trimmed.left(low) + kDots;
}

void drawText(QPainter &painter, const QRect &cell, const QString &text, Alignment alignment,
              const QColor &colour)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown = fitText(text, metrics, cell.width());
    // Text that is empty after trimming draws nothing.
    if (shown.isEmpty())
        return;
    painter.save();
    // IntersectClip keeps any clip the caller already set.
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.setPen(colour);
    const int width = metrics.horizontalAdvance(shown);
    const int x = alignment == Alignment::Centred ? cell.left() + (cell.width() - width) / 2
                                                  : cell.left() + kIndent;
    // The baseline is 1 pixel below the cell top plus the font ascent.
    painter.drawText(QPoint(x, cell.top() + kTopOffset + metrics.ascent()), shown);
    painter.restore();
}

void drawHeader(QPainter &painter, const QRect &cell, const QString &text, Alignment alignment)
{
    painter.fillRect(cell, kHeaderBackground);
    painter.save();
    painter.setPen(Qt::white);
    painter.drawLine(cell.topLeft(), cell.topRight());
    painter.drawLine(cell.topLeft(), cell.bottomLeft());
    painter.setPen(kHeaderShadow);
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    painter.restore();
    drawText(painter, cell, text, alignment, Qt::black);
}

} // namespace gridcell
