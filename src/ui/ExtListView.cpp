/*
 * Shows one row model in two views, a report tree and an icon list, stacked so that only the view
 * chosen by the style is visible; both share the model and the selection model, so switching style
 * keeps the selection. Each row's first item carries an integer tag, which drags carry as text and
 * by which callers look rows up. An event filter on both views turns the active view's foreign
 * drags and drops, mouse releases, double clicks and key presses into the widget's signals.
 */
#include "ExtListView.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

namespace {

// Role under which each row's first item keeps its tag.
constexpr int kTagRole = Qt::UserRole + 1;

// Report cells with a grid line on their right and bottom edges.
class GridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The grid lines go over the normal cell in the palette's Mid colour, inside save and
        // restore so the painter's pen is left as it was.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// Drags carry the tags of the selected items, one per line.
class TaggedModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // A view asks for the mime data when it starts a drag of the selected items.
    std::function<void()> onDragStart;
    QStringList mimeTypes() const override
    {
        return {QString::fromLatin1(TExtListView::kItemTagsMime)};
    }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // The indexes hold one entry per selected cell, so a row selected across three columns
        // appears three times; rows are deduplicated, then sorted so tags run top to bottom
        // whatever the selection order.
        QStringList tags;
        QList<int> rows;
        for (const QModelIndex &i : indexes)
            if (!rows.contains(i.row()))
                rows << i.row();
        std::sort(rows.begin(), rows.end());
        for (int r : rows)
            tags << QString::number(item(r)->data(kTagRole).toInt());
        // The callback fires before the mime data exists, as the drag begins.
        if (onDragStart)
            onDragStart();
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(TExtListView::kItemTagsMime),
                      tags.join(QLatin1Char('\n')).toLatin1());
        return mime;
    }
};

void setUpView(QAbstractItemView *view, QStandardItemModel *model, QItemSelectionModel *selection)
{
    view->setModel(model);
    view->setSelectionModel(selection);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // DragOnly lets the views start drags but never take drops themselves; drops are handled by
    // the event filter.
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Drags from elsewhere go to the owner (see dragOver).
    view->viewport()->setAcceptDrops(true);
}

} // namespace

TExtListView::TExtListView(QWidget *parent)
    : QWidget(parent), m_model(new TaggedModel(this)),
      m_selection(new QItemSelectionModel(m_model, this)), m_report(new QTreeView(this)),
      m_icons(new QListView(this)), m_stack(new QStackedLayout(this))
{
    // The model cannot emit the widget's signal, so it calls back through this lambda.
    static_cast<TaggedModel *>(m_model)->onDragStart = [this] { emit dragStarted(); };
    m_stack->setContentsMargins(0, 0, 0, 0);
    setUpView(m_report, m_model, m_selection);
    m_report->setRootIsDecorated(false);
    m_report->setUniformRowHeights(true);
    m_report->setAllColumnsShowFocus(true);
    m_report->setItemDelegate(new GridLineDelegate(m_report));
    m_report->header()->setStretchLastSection(false);
    m_report->header()->setSectionsMovable(false);
    setUpView(m_icons, m_model, m_selection);
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setIconSize(QSize(32, 32));
    m_icons->setGridSize(QSize(96, 64));
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setMovement(QListView::Static);
    m_icons->setWordWrap(true);
    // The report is page 0 and the icons page 1; setViewStyle relies on this order.
    m_stack->addWidget(m_report);
    m_stack->addWidget(m_icons);
    // Viewports are filtered for mouse and drag events, the views themselves for key presses.
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_report), static_cast<QAbstractItemView *>(m_icons)}) {
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
}

void TExtListView::setColumns(const QStringList &captions, const QList<int> &widths,
                              const QList<Qt::Alignment> &alignments)
{
    // Widths and alignments apply only to the columns their lists reach. Alignments are kept in
    // the header data with vertical centring added, where addItem reads them back for new cells.
    m_model->setColumnCount(int(captions.size()));
    m_model->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c) {
        if (c < widths.size())
            m_report->setColumnWidth(c, widths[c]);
        if (c < alignments.size())
            m_model->setHeaderData(c, Qt::Horizontal, int(alignments[c] | Qt::AlignVCenter),
                                   Qt::TextAlignmentRole);
    }
}

void TExtListView::fitColumn(int column, int minimum)
{
    m_report->resizeColumnToContents(column);
    if (m_report->columnWidth(column) < minimum)
        m_report->setColumnWidth(column, minimum);
}

void TExtListView::setItemIcons(const QIcon &small, const QIcon &large)
{
    m_smallIcon = small;
    m_largeIcon = large;
    // Existing rows take the icon of the current style: small for the report, large for icons.
    for (int r = 0; r < count(); ++r)
        m_model->item(r)->setIcon(m_style == ViewStyle::Report ? m_smallIcon : m_largeIcon);
}

void TExtListView::setViewStyle(ViewStyle style)
{
    m_style = style;
    for (int r = 0; r < count(); ++r)
        m_model->item(r)->setIcon(style == ViewStyle::Report ? m_smallIcon : m_largeIcon);
    m_stack->setCurrentIndex(style == ViewStyle::Report ? 0 : 1);
}

int TExtListView::count() const
{
    return m_model->rowCount();
}

int TExtListView::addItem(int tag, const QString &caption)
{
    QList<QStandardItem *> row;
    auto *first =
        new QStandardItem(m_style == ViewStyle::Report ? m_smallIcon : m_largeIcon, caption);
    first->setData(tag, kTagRole);
    row << first;
    // Cells after the first take their column's alignment from the header; the first keeps the
    // default.
    for (int c = 1; c < m_model->columnCount(); ++c) {
        auto *cell = new QStandardItem;
        cell->setTextAlignment(
            Qt::Alignment(m_model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt()));
        row << cell;
    }
    // No editable flag: items can only be selected and dragged.
    for (QStandardItem *cell : row)
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    m_model->appendRow(row);
    return m_model->rowCount() - 1;
}

void TExtListView::removeItem(int row)
{
    if (row >= 0 && row < count())
        m_model->removeRow(row);
}

// A linear search; the first row holding the tag wins, -1 when none does.
int TExtListView::rowOfTag(int tag) const
{
    for (int r = 0; r < count(); ++r)
        if (m_model->item(r)->data(kTagRole).toInt() == tag)
            return r;
    return -1;
}

int TExtListView::tagAt(int row) const
{
    // Out of range answers tag 0.
    return row >= 0 && row < count() ? m_model->item(row)->data(kTagRole).toInt() : 0;
}

QString TExtListView::caption(int row) const
{
    return row >= 0 && row < count() ? m_model->item(row)->text() : QString();
}

void TExtListView::setCaption(int row, const QString &caption)
{
    if (row >= 0 && row < count())
        m_model->item(row)->setText(caption);
}

QString TExtListView::subItem(int row, int column) const
{
    // item() answers null outside the model, which gives empty text.
    const QStandardItem *cell = m_model->item(row, column);
    return cell ? cell->text() : QString();
}

void TExtListView::setSubItem(int row, int column, const QString &text)
{
    if (QStandardItem *cell = m_model->item(row, column))
        cell->setText(text);
}

int TExtListView::selectedRow() const
{
    // The lowest selected row, -1 when nothing is selected.
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> TExtListView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_selection->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TExtListView::selectOnly(int row)
{
    // An out-of-range row only clears the selection; otherwise the row becomes current and is
    // selected alone across all columns.
    if (row < 0 || row >= count()) {
        m_selection->clearSelection();
        return;
    }
    m_selection->setCurrentIndex(m_model->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TExtListView::clearSelection()
{
    m_selection->clearSelection();
}

QAbstractItemView *TExtListView::activeView() const
{
    if (m_style == ViewStyle::Report)
        return m_report;
    return m_icons;
}

int TExtListView::rowAt(const QPoint &listPos) const
{
    QAbstractItemView *view = activeView();
    // listPos is in this widget's coordinates and is mapped into the active view's viewport.
    const QModelIndex index = view->indexAt(view->viewport()->mapFrom(this, listPos));
    return index.isValid() ? index.row() : -1;
}

bool TExtListView::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the hidden view and its viewport fall through unhandled.
    QAbstractItemView *view = activeView();
    if (watched == view->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Every drag is ignored so the views never act as targets; only drags without the
            // item-tags format, coming from elsewhere, reach the owner, with the position mapped
            // into this widget's coordinates, and the owner decides whether to accept.
            drag->ignore();
            if (!drag->mimeData()->hasFormat(QString::fromLatin1(kItemTagsMime)))
                emit dragOver(drag, view->viewport()->mapTo(this, drag->position().toPoint()));
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            drop->ignore();
            if (!drop->mimeData()->hasFormat(QString::fromLatin1(kItemTagsMime)))
                emit dragDrop(drop, view->viewport()->mapTo(this, drop->position().toPoint()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = view->viewport()->mapTo(this, mouse->position().toPoint());
            const auto button = mouse->button();
            const auto modifiers = mouse->modifiers();
            // The view updates its selection first.
            view->viewport()->removeEventFilter(this);
            QApplication::sendEvent(view->viewport(), event);
            view->viewport()->installEventFilter(this);
            if (button == Qt::LeftButton)
                emit itemClicked();
            emit mouseReleased(button, modifiers, pos);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                // A left double click is swallowed so the view does not act on it; other buttons
                // pass through.
                emit itemDoubleClicked();
                return true;
            }
        }
    } else if (watched == view && event->type() == QEvent::KeyPress) {
        // Only the first character of the key text is passed on, and the key still reaches the
        // view.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty())
            emit keyPressed(text.at(0));
    }
    return QWidget::eventFilter(watched, event);
}
