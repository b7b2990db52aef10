/*
 * Paints the grid's caption row with gridcell::drawHeader and turns a left click into
 * sortRequested. A press records where it started, any movement while pressed marks it as moved,
 * and the release emits only for an unmoved left click on a section.
 */
#include "GridHeaderView.h"

#include "gridmodel/MyStringGrid.h"
#include "ui/GridCellPainter.h"

#include <QMouseEvent>
#include <QPainter>

TGridHeaderView::TGridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections are not made clickable; clicks are detected by the mouse handlers below instead.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(8);
}

QSize TGridHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The header is at least as tall as a default grid row, or as the font plus 2 pixels.
    size.setHeight(std::max(TMyStringGrid::kDefaultRowHeight, fontMetrics().height() + 2));
    return size;
}

void TGridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return;
    const QString caption = m->headerData(logicalIndex, Qt::Horizontal).toString();
    // Only the horizontal-centre flag in the model's alignment counts; anything else is drawn
    // left-aligned.
    const bool centred =
        m->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
        Qt::AlignHCenter;
    painter->setFont(font());
    gridcell::drawHeader(*painter, rect, caption,
                         centred ? gridcell::Alignment::Centred : gridcell::Alignment::Left);
}

void TGridHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press can become a sort click.
    m_pressed = event->button() == Qt::LeftButton;
    m_moved = false;
    m_pressPos = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

void TGridHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // A move of even one pixel cancels the click.
    if (m_pressed && event->position().toPoint() != m_pressPos)
        m_moved = true;
    QHeaderView::mouseMoveEvent(event);
}

void TGridHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && !m_moved && event->button() == Qt::LeftButton;
    m_pressed = false;
    // The base handler runs first, so any resize it tracks is finished before the sort is asked
    // for.
    QHeaderView::mouseReleaseEvent(event);
    if (!click)
        return;
    // Past the last section logicalIndexAt answers -1 and nothing is emitted.
    const int column = logicalIndexAt(event->position().toPoint());
    if (column >= 0)
        emit sortRequested(column);
}
