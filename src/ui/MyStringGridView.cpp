/*
 * Shows a TMyStringGrid in a QTableView that paints every cell itself and keeps the selection as
 * row marks inside the grid, not in Qt's selection model. Grid signals for the current row, top
 * row, column widths and reset drive the sync methods. Header resizes and scrollbar moves write
 * back to the grid only while m_syncing is down, so neither side echoes the other. Model row r - 1
 * holds the grid's row r, and data rows run from 1 to RowCount() - 1. A drag carries the marked
 * keys and a per-view source id: drops from this view onto a reorderable grid move rows, and other
 * drags go to the owner through signals.
 */
#include "MyStringGridView.h"

#include "gridmodel/MyStringGrid.h"
#include "ui/GridCellPainter.h"
#include "ui/GridHeaderView.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Marked rows navy with white text, other rows white with black text.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes the background and text colour from MarkedRole and centres only when the alignment
    // role has the AlignHCenter bit. The base paint is never called, so Qt's focus frame and
    // selection highlight never show.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool marked = index.data(TMyStringGrid::MarkedRole).toBool();
        painter->fillRect(option.rect,
                          marked ? gridcell::kMarkedBackground : gridcell::kRowBackground);
        // A cell with no alignment role gives 0 here, so it is drawn left-aligned.
        const bool centred = index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter;
        painter->setFont(option.font);
        gridcell::drawText(*painter, option.rect, index.data().toString(),
                           centred ? gridcell::Alignment::Centred : gridcell::Alignment::Left,
                           marked ? gridcell::kMarkedText : gridcell::kRowText);
    }
};

// The process id plus a per-process counter gives each view its own id, and views in another
// process differ by the pid. For example, the second view made in process 4321 gets "4321.2".
QByteArray nextSourceId()
{
    static quint64 serial = 0;
    return QByteArray::number(QCoreApplication::applicationPid()) + '.' +
           QByteArray::number(++serial);
}

// Drags scroll the grid when they come this close to its top or bottom edge.
constexpr int kAutoScrollMargin = 8;
// Over the captions, or this close below them, rows are dropped before the first row.
constexpr int kTopDropMargin = 3;

} // namespace

TMyStringGridView::TMyStringGridView(QWidget *parent)
    : QTableView(parent), m_sourceId(nextSourceId())
{
    // The header is installed before the font is set, so the font below reaches both the cells and
    // the captions.
    m_header = new TGridHeaderView(this);
    setHorizontalHeader(m_header);
    QFont gridFont = font();
    gridFont.setPixelSize(11);
    setFont(gridFont);
    m_header->setFont(gridFont);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // updateVisibleRows divides by this same constant, so the fixed row height keeps its
    // visible-row count true.
    verticalHeader()->setDefaultSectionSize(TMyStringGrid::kDefaultRowHeight);
    setItemDelegate(new GridCellDelegate(this));
    // Qt's selection stays empty; the marks live in the grid and are painted through MarkedRole.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // handleDrag scrolls by itself through setTopRow during reorder drags.
    setAutoScroll(false);
    // NoDragDrop turns off the item view's own drag handling, while accepting drops on both the
    // view and its viewport keeps drop events reaching the overrides below.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    connect(m_header, &TGridHeaderView::sortRequested, this, [this](int column) {
        if (!m_grid)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid->SortByColumn(column);
        QApplication::restoreOverrideCursor();
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A header section includes the grid line, so it is subtracted before the width is stored.
        // Under m_syncing the widths set by applyColumnWidths, such as a widened last column,
        // never become content widths.
        if (m_grid && !m_syncing)
            m_grid->setColWidth(column, size - gridLineWidth());
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_grid && !m_syncing)
            m_grid->setTopRow(value + 1);
    });
}

TMyStringGridView::~TMyStringGridView() = default;

void TMyStringGridView::setGrid(TMyStringGrid *grid)
{
    // Only the old grid's connections to this view are dropped; other receivers of that grid are
    // left alone.
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    setModel(grid);
    if (!grid)
        return;
    // The lambda holds its own copy of these metrics, so the grid measures with the font as it is
    // now; a later font change does not reach it.
    const QFontMetrics metrics(font());
    grid->setTextWidthFunction(
        [metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    connect(grid, &TMyStringGrid::currentRowChanged, this, &TMyStringGridView::syncCurrentRow);
    connect(grid, &TMyStringGrid::topRowChanged, this, &TMyStringGridView::syncTopRow);
    connect(grid, &TMyStringGrid::columnWidthsChanged, this, &TMyStringGridView::applyColumnWidths);
    connect(grid, &TMyStringGrid::sortFailed, this, [this](const QString &message) {
        QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, this);
        box.exec();
    });
    // A reset can change the columns and the row count, so widths, scroll position and current
    // index are applied again.
    connect(grid, &QAbstractItemModel::modelReset, this, [this]() {
        applyColumnWidths();
        syncTopRow();
        syncCurrentRow();
    });
    // Applies the same syncs as a reset, and also gives the grid its first visible-row count.
    applyColumnWidths();
    updateVisibleRows();
    syncTopRow();
    syncCurrentRow();
}

QPoint TMyStringGridView::currentRowPoint() const
{
    QRect row;
    if (m_grid && m_grid->ColCount() > 0)
        row = visualRect(m_grid->index(m_grid->Row() - 1, 0));
    const QRect area = viewport()->rect();
    // Sixteen pixels in from the row's left, on the first pixel below it. The clamp keeps
    // scrolled-out rows at the nearest edge: a row whose bottom is at 300 in a 200-pixel viewport
    // yields y = 199.
    const QPoint below(row.isValid() ? row.left() + 16 : area.left(),
                       row.isValid() ? row.bottom() + 1 : area.top());
    return viewport()->mapToGlobal(QPoint(std::clamp(below.x(), area.left(), area.right()),
                                          std::clamp(below.y(), area.top(), area.bottom())));
}

int TMyStringGridView::gridRowAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos.y());
    // rowAt gives -1 below the last row; any other model row r becomes grid row r + 1.
    return row < 0 ? -1 : row + 1;
}

// --- model to view ---

void TMyStringGridView::syncCurrentRow()
{
    // Without columns there is no valid index to make current.
    if (!m_grid || !selectionModel() || m_grid->ColCount() == 0)
        return;
    // Keeps the column the user is in, or column 0 when there is no current index.
    const int column = std::max(currentIndex().column(), 0);
    // NoUpdate moves the current index only, so the grid's marks stay as they are.
    selectionModel()->setCurrentIndex(m_grid->index(m_grid->Row() - 1, column),
                                      QItemSelectionModel::NoUpdate);
}

void TMyStringGridView::syncTopRow()
{
    if (!m_grid)
        return;
    // The scroll range follows the row count only after the layout is redone.
    updateGeometries();
    m_syncing = true;
    // m_syncing stops the valueChanged handler from writing this value back into the grid.
    verticalScrollBar()->setValue(m_grid->TopRow() - 1);
    m_syncing = false;
}

void TMyStringGridView::applyColumnWidths()
{
    if (!m_grid)
        return;
    m_syncing = true;
    // A single column always takes the content path below, where it fills the whole band.
    if (m_columnFit == ColumnFit::View && m_grid->ColCount() > 1) {
        fitColumnsToView();
        m_syncing = false;
        return;
    }
    int used = 0;
    for (int c = 0; c < m_grid->ColCount(); ++c) {
        m_header->resizeSection(c, m_grid->ColWidths(c) + gridLineWidth());
        used += m_header->sectionSize(c);
    }
    // Columns narrower than the view leave no blank band at the right: the last one takes it,
    // on screen only (the grid keeps its content width).
    const int last = m_grid->ColCount() - 1;
    // Example with grid lines shown: a 500-pixel viewport and content widths 100 and 150 give
    // sections 101 and 151, so used is 252 and the last section grows by 248 to 399.
    if (last >= 0 && used < viewport()->width())
        m_header->resizeSection(last, m_header->sectionSize(last) + viewport()->width() - used);
    m_syncing = false;
}

// The last column keeps its content width, and its caption shows whole even where the grid
// measured it without the view's font. The other columns get what they need, the narrowest
// first; when the room runs short the rest is split evenly, so that one long text does not
// leave the other columns nothing but dots. Room left over widens the column beside the kept
// one.
void TMyStringGridView::fitColumnsToView()
{
    // Called only from applyColumnWidths with at least two columns, so order below is never empty
    // and shares is never zero inside the loop.
    const int lines = gridLineWidth();
    const int last = m_grid->ColCount() - 1;
    const QString caption = m_grid->headerData(last, Qt::Horizontal).toString();
    // Adds the cell margin so the caption fits the same padding as the cells.
    const int captionWidth = m_header->fontMetrics().horizontalAdvance(caption) + gridcell::kMargin;
    const int kept = std::max(m_grid->ColWidths(last), captionWidth) + lines;
    m_header->resizeSection(last, kept);

    std::vector<int> order(static_cast<std::size_t>(last));
    std::iota(order.begin(), order.end(), 0);
    // Sorts by content width; the stable sort keeps columns of equal width in column order.
    std::ranges::stable_sort(order, {}, [this](int c) { return m_grid->ColWidths(c); });
    std::vector<int> sizes(order.size());
    // Clamped at zero when the kept column is already wider than the viewport, so every other
    // column then gets 0.
    int room = std::max(viewport()->width() - kept, 0);
    int shares = last;
    for (int c : order) {
        const int size = std::min(m_grid->ColWidths(c) + lines, room / shares);
        sizes[static_cast<std::size_t>(c)] = size;
        room -= size;
        --shares;
    }
    // sizes is indexed by column, so the leftover goes to the column just left of the kept one.
    sizes.back() += room;
    for (int c = 0; c < last; ++c)
        m_header->resizeSection(c, sizes[static_cast<std::size_t>(c)]);
}

void TMyStringGridView::setColumnFit(ColumnFit fit)
{
    m_columnFit = fit;
    // In View mode the viewport width decides the sections, so the header cannot be dragged by
    // hand.
    m_header->setSectionResizeMode(fit == ColumnFit::View ? QHeaderView::Fixed
                                                          : QHeaderView::Interactive);
    applyColumnWidths();
}

// A column's width is that of its cells; the grid line beside them comes on top, as the
// section of the header includes it.
int TMyStringGridView::gridLineWidth() const
{
    return showGrid() ? 1 : 0;
}

void TMyStringGridView::updateVisibleRows()
{
    // Integer division counts only whole rows. If the row height were 18, a 100-pixel viewport
    // would count 5.
    if (m_grid)
        m_grid->setVisibleRowCount(viewport()->height() / TMyStringGrid::kDefaultRowHeight);
}

void TMyStringGridView::resizeEvent(QResizeEvent *event)
{
    // The base runs first so the viewport already has its new size when it is measured.
    QTableView::resizeEvent(event);
    updateVisibleRows();
    applyColumnWidths();
}

// --- mouse ---

void TMyStringGridView::mousePressEvent(QMouseEvent *event)
{
    // With a grid the base press handler never runs, so focus, current index and marks are all set
    // here.
    if (!m_grid)
        return QTableView::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int row = gridRowAt(pos);
    // Only a left press can start a drag or a deferred collapse.
    m_buttonDown = event->button() == Qt::LeftButton;
    m_moved = false;
    m_pressPos = pos;
    m_pressRow = row;
    // A press below the last row leaves the current row and the marks alone but is still reported.
    if (row > 0) {
        m_grid->setRow(row);
        const int column = columnAt(pos.x());
        if (column >= 0)
            selectionModel()->setCurrentIndex(m_grid->index(row - 1, column),
                                              QItemSelectionModel::NoUpdate);
        applyClickSelection(row, event->modifiers());
    }
    emit gridMouseDown(event->button(), event->modifiers(), pos);
}

void TMyStringGridView::applyClickSelection(int row, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A press on a marked row keeps the selection: the press may begin a drag of all of it.
    if (m_grid->IsSelected(row) && !shift && !ctrl) {
        m_collapsePending = true;
        return;
    }
    m_collapsePending = false;
    // A single-select grid always clears, so Shift and Ctrl cannot gather more than one row there.
    if ((!m_grid->IsSelected(row) && !shift && !ctrl) || m_grid->isSingleSelect())
        m_grid->ClearSelection();
    const int anchor = m_grid->anchorRow();
    // Shift and Ctrl need an anchor on a data row. Without one, the click falls through to mark
    // the row and make it the anchor, added to the marks Ctrl kept.
    if ((shift || ctrl) && anchor > 0 && anchor < m_grid->RowCount()) {
        if (shift && !m_grid->IsSelected(row)) {
            // Inclusive range: anchor 3 and a Shift-click on 7 mark rows 3 to 7. Shift on a row
            // already marked adds nothing.
            for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
                m_grid->SetSelected(r, true);
        }
        if (ctrl)
            m_grid->SetSelected(row, !m_grid->IsSelected(row));
        // Modifier clicks keep the anchor and do not save the selection.
        return;
    }
    m_grid->SetSelected(row, true);
    m_grid->setAnchorRow(row);
    m_grid->SaveSelection();
}

void TMyStringGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grid)
        return QTableView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // Hovering with no button lifts the block a double-click set.
    if (event->buttons() == Qt::NoButton) {
        m_dragBlocked = false;
        return;
    }
    if (m_buttonDown && pos != m_pressPos)
        m_moved = true;
    // Distance is measured from the press point as the sum of x and y offsets.
    const bool farEnough =
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    // m_dragging guards against starting a second drag, and the press must have been a left press
    // on a data row.
    if ((event->buttons() & Qt::LeftButton) && m_buttonDown && m_pressRow > 0 && !m_dragging &&
        !m_dragBlocked && farEnough)
        startRowDrag();
}

void TMyStringGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_grid)
        return QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    // startRowDrag clears m_collapsePending after its drag, so only a press and release without a
    // drag collapses the marks.
    if (event->button() == Qt::LeftButton && !m_dragging && m_collapsePending && m_pressRow > 0)
        m_grid->SelectOnly(m_pressRow);
    if (event->button() == Qt::LeftButton) {
        m_collapsePending = false;
        m_buttonDown = false;
    }
    emit gridMouseUp(event->button(), event->modifiers(), pos);
    if (event->button() == Qt::LeftButton && m_pressRow > 0)
        emit gridClick();
}

void TMyStringGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_grid)
        return QTableView::mouseDoubleClickEvent(event);
    // The double-click's own press set a deferred collapse; it is cancelled here and drags wait
    // for a buttonless move.
    m_collapsePending = false;
    m_dragBlocked = true;
    if (gridRowAt(event->position().toPoint()) > 0)
        m_grid->SelectOnly(m_grid->Row());
    emit gridDblClick();
}

// --- empty grid ---

void TMyStringGridView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    // Repaints so the text appears or goes at once.
    viewport()->update();
}

bool TMyStringGridView::showsEmptyText() const
{
    // Shown only with a grid that holds no titles and a non-empty text.
    return !m_emptyText.isEmpty() && m_grid && m_grid->TitleCount() == 0;
}

void TMyStringGridView::paintEvent(QPaintEvent *event)
{
    // The rows are painted first, so the text lies over the empty grid.
    QTableView::paintEvent(event);
    if (!showsEmptyText())
        return;
    QPainter painter(viewport());
    QFont guide = font();
    guide.setPixelSize(14);
    painter.setFont(guide);
    // Grey: readable, yet plainly no row of the grid.
    painter.setPen(QColor(100, 100, 100));
    // Below the empty first row, kept off the edges.
    const int top = TMyStringGrid::kDefaultRowHeight;
    // Twenty pixels off each side, and starting below the height of one row.
    const QRect room = viewport()->rect().adjusted(20, top, -20, 0);
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

// --- drag start ---

void TMyStringGridView::startRowDrag()
{
    // Set before exec so drag events delivered to this view during the drag see it.
    m_dragging = true;
    if (!m_grid->isSingleSelect()) {
        m_grid->RestoreSelection();
        m_grid->SaveSelection();
    }
    // Zero or one marked row picks the one-title cursor.
    m_dragCursor = m_grid->SelectedCount() < 2 ? DragCursor::OneTitle : DragCursor::ManyTitles;
    emit gridStartDrag();

    auto *drag = new QDrag(this);
    drag->setMimeData(createDragMime());
    const QPixmap cursor = dragcursors::pixmap(m_dragCursor);
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        drag->setDragCursor(cursor, action);
    // exec runs its own event loop until the drop or cancel, so drops on this same grid are
    // handled by handleDrag before it returns. Only Move and Copy are offered, Move by default.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);

    // The drag took the button release.
    m_dragging = false;
    m_buttonDown = false;
    m_collapsePending = false;
    // Clears any drop row left from the drag.
    m_dropRow = -1;
}

QMimeData *TMyStringGridView::createDragMime() const
{
    auto *mime = new QMimeData;
    QStringList keys;
    if (m_grid)
        m_grid->SelectedKeys(keys);
    // No grid gives an empty key list but still a source id.
    mime->setData(kTitleKeysMime, keys.join(QLatin1Char('\n')).toUtf8());
    mime->setData(kSourceGridMime, m_sourceId);
    return mime;
}

// --- drops ---

bool TMyStringGridView::event(QEvent *event)
{
    // Drags over the captions reach the view itself rather than its viewport.
    switch (event->type()) {
    // Over the captions the drag reaches the view, so its position is mapped into viewport
    // coordinates. The y is then negative, which dropRowAt reads as before the first row.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        return handleDrag(event, viewport()->mapFrom(this, drop->position().toPoint()));
    }
    case QEvent::DragLeave:
        return handleDrag(event, QPoint());
    default:
        return QTableView::event(event);
    }
}

void TMyStringGridView::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags over the viewport arrive here already in viewport coordinates, through the scroll
    // area's viewport handling.
    handleDrag(event, event->position().toPoint());
}

void TMyStringGridView::dragMoveEvent(QDragMoveEvent *event)
{
    handleDrag(event, event->position().toPoint());
}

void TMyStringGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    handleDrag(event, QPoint());
}

void TMyStringGridView::dropEvent(QDropEvent *event)
{
    handleDrag(event, event->position().toPoint());
}

bool TMyStringGridView::isDragSource(const QMimeData *mime) const
{
    // A null mime, or data from another view or process, carries a different id or none.
    return mime && mime->data(kSourceGridMime) == m_sourceId;
}

bool TMyStringGridView::fromThisGrid(const QDropEvent *event) const
{
    return isDragSource(event->mimeData());
}

bool TMyStringGridView::ownReorderDrag(const QDropEvent *event) const
{
    return m_grid && m_grid->isReorderable() && fromThisGrid(event);
}

int TMyStringGridView::dropRowAt(const QPoint &viewportPos) const
{
    // Within kTopDropMargin of the top, including above the viewport, the drop goes before row 1.
    if (viewportPos.y() < kTopDropMargin)
        return 1;
    const int row = gridRowAt(viewportPos);
    // Below the last row the last data row is returned.
    return row > 0 ? row : m_grid->RowCount() - 1;
}

bool TMyStringGridView::handleDrag(QEvent *event, const QPoint &viewportPos)
{
    if (!m_grid)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // Foreign drags are accepted at enter so their moves reach the owner. The grid's own rows
        // are refused here when it is not reorderable.
        if (ownReorderDrag(enter) || !fromThisGrid(enter))
            enter->acceptProposedAction();
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        // Ignored by default; the owner may accept a foreign drag while handling gridDragOver.
        if (!ownReorderDrag(move)) {
            move->ignore();
            if (!fromThisGrid(move))
                emit gridDragOver(move, gridRowAt(viewportPos));
            return true;
        }
        // Each move within 8 pixels of an edge scrolls one row; positions over the captions count
        // as the top edge.
        if (viewportPos.y() < kAutoScrollMargin)
            m_grid->setTopRow(m_grid->TopRow() - 1);
        else if (viewportPos.y() > viewport()->height() - kAutoScrollMargin)
            m_grid->setTopRow(m_grid->TopRow() + 1);
        // The drop row shows as the only marked row while the rows are over the grid.
        const int row = dropRowAt(viewportPos);
        // Re-marks only when the drop row changed or something else altered the marks, so repeated
        // moves over one row do no work.
        if (row != m_dropRow || m_grid->SelectedCount() != 1) {
            m_dropRow = row;
            m_grid->ClearSelection();
            m_grid->SetSelected(row, true);
        }
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Clears the marks only if this drag showed a drop row.
        if (m_dropRow != -1) {
            m_grid->ClearSelection();
            m_dropRow = -1;
        }
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!ownReorderDrag(drop)) {
            drop->ignore();
            if (!fromThisGrid(drop))
                emit gridDragDrop(drop, gridRowAt(viewportPos));
            return true;
        }
        // Prefers the row shown during the move, and computes it from the position only if none
        // was shown.
        const int row = m_dropRow > 0 ? m_dropRow : dropRowAt(viewportPos);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid->moveMarkedRows(row);
        QApplication::restoreOverrideCursor();
        m_dropRow = -1;
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

// --- keyboard and focus ---

void TMyStringGridView::keyPressEvent(QKeyEvent *event)
{
    if (!m_grid)
        return QTableView::keyPressEvent(event);
    // Every key is reported before it is handled, including Tab and Enter.
    emit gridKeyDown(event->key(), event->modifiers());
    const int last = m_grid->RowCount() - 1;
    const int page = std::max(m_grid->VisibleRowCount(), 1);
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        target = m_grid->Row() - 1;
        break;
    case Qt::Key_Down:
        target = m_grid->Row() + 1;
        break;
    case Qt::Key_PageUp:
        // Example: row 3 and a page of 10 give -7, which the clamp below turns into 1.
        target = m_grid->Row() - page;
        break;
    case Qt::Key_PageDown:
        target = m_grid->Row() + page;
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = last;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit gridKeyPress(QChar(13));
        if (m_enterKey == EnterKey::Play)
            emit playRequested();
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab navigation inside the table is off, so the base moves the focus to the next widget.
        return QTableView::keyPressEvent(event);
    default:
        // Keys without text are swallowed without a gridKeyPress; keys with text send their first
        // character.
        if (!event->text().isEmpty())
            emit gridKeyPress(event->text().at(0));
        event->accept();
        return;
    }
    // Clamped to the data rows, 1 to RowCount() - 1.
    target = std::clamp(target, 1, last);
    if (target != m_grid->Row())
        moveCurrentByKey(target, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void TMyStringGridView::moveCurrentByKey(int row, bool extend)
{
    const int anchor = m_grid->anchorRow();
    if (extend && anchor > 0 && anchor < m_grid->RowCount()) {
        // The range excludes the anchor and the target, which is marked next, and marks outside it
        // are kept. Anchor 4 and target 8 mark rows 5, 6, 7, then 8.
        for (int r = std::min(anchor, row) + 1; r < std::max(anchor, row); ++r)
            m_grid->SetSelected(r, true);
        m_grid->SetSelected(row, true);
    } else {
        m_grid->ClearSelection();
        m_grid->SetSelected(row, true);
        // A later Shift+arrow extends from the row the keyboard moved to.
        m_grid->setAnchorRow(row);
    }
    m_grid->setRow(row);
    // Scroll no more than needed to show the row.
    const int visible = std::max(m_grid->VisibleRowCount(), 1);
    // Example: top 5 and 10 visible rows put row 16 past the bottom, so the top becomes 7.
    if (row < m_grid->TopRow())
        m_grid->setTopRow(row);
    else if (row >= m_grid->TopRow() + visible)
        m_grid->setTopRow(row - visible + 1);
}

void TMyStringGridView::focusInEvent(QFocusEvent *event)
{
    // Focus returning from a popup or the menu bar follows no clear in focusOutEvent, so nothing
    // is restored then.
    if (m_grid && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::MenuBarFocusReason)
        m_grid->RestoreSelection();
    QTableView::focusInEvent(event);
}

void TMyStringGridView::focusOutEvent(QFocusEvent *event)
{
    // Another control has the focus: no highlight here until it comes back. Menus opened over
    // the grid do not count.
    if (m_grid && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::MenuBarFocusReason) {
        // Saved before clearing, so focusInEvent can mark the same rows again.
        m_grid->SaveSelection();
        m_grid->ClearSelection();
    }
    QTableView::focusOutEvent(event);
}
