#pragma once

#include "gridmodel/MyStringGrid.h"
#include "ui/DragCursors.h"

#include <QByteArray>
#include <QPointer>
#include <QTableView>

class QMimeData;
class TGridHeaderView;

// The title grid on screen: a table view over a TMyStringGrid (not owned) that draws every cell
// itself and keeps the grid's own selection by row marks, independent of Qt's selection model.
//
// Mouse: a press on an unmarked row without modifiers selects only that row and makes it the
// anchor; Shift marks the range from the anchor, Ctrl inverts the row; a press on a marked row
// keeps the selection so that all marked rows can be dragged, and collapses it to that row on
// release when no drag started. Keys that move the current row extend (Shift) or replace the
// selection. Losing the focus saves and clears the marks; regaining it marks them again.
//
// Dragging rows starts a drag of this widget (the one-title or many-titles cursor); in a
// reorderable grid rows dropped on the grid itself move before the row under the cursor.
// Everything else (clicks, keys, drags from other widgets) goes to the owner through signals.
class TMyStringGridView : public QTableView
{
    Q_OBJECT

public:
    // How the columns take the view's width. Content: each its content width (the grid's
    // ColWidths), the last one also taking any blank band at the right. View: exactly the
    // view's width, the last column keeping its content width (a short figure such as a
    // duration) and the others sharing the rest, texts cut short with dots where it is too
    // little; the view's width decides, so such columns are not resized by hand. The grid's
    // widths stay its content widths either way.
    enum class ColumnFit { Content, View };

    // What Enter does besides being forwarded as a key press: nothing, or ask to play the
    // marked titles (the all-titles grid).
    enum class EnterKey { Forward, Play };

    // Mime types of a drag of title rows: the marked title keys in decimal, one per line, and
    // the identity of the grid they come from, by which a grid knows its own rows coming back.
    static constexpr const char *kTitleKeysMime = "application/x-tunevarium-title-keys";
    static constexpr const char *kSourceGridMime = "application/x-tunevarium-source-grid";

    explicit TMyStringGridView(QWidget *parent = nullptr);
    ~TMyStringGridView() override;

    void setGrid(TMyStringGrid *grid);
    TMyStringGrid *grid() const { return m_grid; }
    TGridHeaderView *gridHeader() const { return m_header; }

    // A short text painted in the middle of the grid while it holds no title (what to do
    // first); empty for none.
    void setEmptyText(const QString &text);
    const QString &emptyText() const { return m_emptyText; }
    // Whether the empty text shows now.
    bool showsEmptyText() const;

    void setColumnFit(ColumnFit fit);
    ColumnFit columnFit() const { return m_columnFit; }

    void setEnterKey(EnterKey key) { m_enterKey = key; }
    EnterKey enterKey() const { return m_enterKey; }

    // Where a menu for the current row opens, in global coordinates: just below the row, or at
    // the grid's nearest edge when the row is scrolled out of sight.
    QPoint currentRowPoint() const;
    // The data row (1-based) at a point of the viewport, -1 below the last row.
    int gridRowAt(const QPoint &viewportPos) const;
    // While rows of this grid are dragged over it: the row they would be dropped before.
    int dropRow() const { return m_dropRow; }
    bool isDragging() const { return m_dragging; }
    // The cursor chosen at the last drag start.
    DragCursor lastDragCursor() const { return m_dragCursor; }
    // What a drag of the marked rows carries.
    QMimeData *createDragMime() const;
    // Whether a drag's data came from this grid.
    bool isDragSource(const QMimeData *mime) const;

signals:
    void gridClick();
    void gridDblClick();
    void gridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void gridKeyPress(QChar key);
    void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void gridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // Emitted when a drag of marked rows begins, before the drag runs.
    void gridStartDrag();
    void playRequested();
    // Drags that did not start in this grid (or any drag over a grid that is not reorderable):
    // the owner accepts or ignores them. `row` is the data row under the cursor, -1 if none.
    void gridDragOver(QDragMoveEvent *event, int row);
    void gridDragDrop(QDropEvent *event, int row);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyClickSelection(int row, Qt::KeyboardModifiers modifiers);
    void moveCurrentByKey(int row, bool extend);
    void startRowDrag();
    int dropRowAt(const QPoint &viewportPos) const;
    bool handleDrag(QEvent *event, const QPoint &viewportPos);
    bool fromThisGrid(const QDropEvent *event) const;
    bool ownReorderDrag(const QDropEvent *event) const;

    void syncCurrentRow();
    void syncTopRow();
    void applyColumnWidths();
    void fitColumnsToView();
    int gridLineWidth() const;
    void updateVisibleRows();

    QPointer<TMyStringGrid> m_grid;
    TGridHeaderView *m_header = nullptr;
    EnterKey m_enterKey = EnterKey::Forward;
    ColumnFit m_columnFit = ColumnFit::Content;
    QString m_emptyText;

    // Transient mouse state.
    bool m_buttonDown = false;
    bool m_moved = false;
    bool m_dragging = false;
    bool m_collapsePending = false;
    // After a double-click no drag starts until the mouse moved with the button up.
    bool m_dragBlocked = false;
    int m_pressRow = -1;
    QPoint m_pressPos;
    int m_dropRow = -1;
    DragCursor m_dragCursor = DragCursor::OneTitle;

    bool m_syncing = false;
    const QByteArray m_sourceId;
};
