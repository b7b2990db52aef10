#pragma once

#include <QIcon>
#include <QWidget>

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;

// A read-only, multi-select list of items with a caption, sub-item columns and a picture, shown
// either as a report (columns with grid lines, whole rows selected) or as large icons. Both
// views share one model and one selection. Dragging selected items starts by itself.
//
// Items are addressed by row; each carries an integer tag. Mouse releases, double-clicks and
// typed characters are reported through signals with points in list coordinates.
class TExtListView : public QWidget
{
    Q_OBJECT

public:
    enum class ViewStyle { Report, LargeIcon };
    static constexpr const char *kItemTagsMime = "application/x-tunevarium-list-tags";

    explicit TExtListView(QWidget *parent = nullptr);

    void setColumns(const QStringList &captions, const QList<int> &widths,
                    const QList<Qt::Alignment> &alignments);
    // Widens (never narrows below `minimum`) a report column to its widest text.
    void fitColumn(int column, int minimum);
    void setItemIcons(const QIcon &small, const QIcon &large);

    ViewStyle viewStyle() const { return m_style; }
    void setViewStyle(ViewStyle style);

    int count() const;
    int addItem(int tag, const QString &caption);
    void removeItem(int row);
    int rowOfTag(int tag) const;
    int tagAt(int row) const;
    QString caption(int row) const;
    void setCaption(int row, const QString &caption);
    QString subItem(int row, int column) const;
    void setSubItem(int row, int column, const QString &text);

    // The first selected row in list order, -1 for none; all selected rows in order.
    int selectedRow() const;
    QList<int> selectedRows() const;
    void selectOnly(int row);
    void clearSelection();
    // The row at a point of the list (as the signals report points), -1 for none.
    int rowAt(const QPoint &listPos) const;

    QAbstractItemView *activeView() const;
    QTreeView *reportView() const { return m_report; }
    QListView *iconView() const { return m_icons; }

signals:
    // A left-button release anywhere in the list, after the selection followed it.
    void itemClicked();
    void itemDoubleClicked();
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint listPos);
    void keyPressed(QChar key);
    // A drag of the selected items begins (before it runs).
    void dragStarted();
    // Drags that did not start in this list: the owner accepts or ignores them (they arrive
    // ignored). Points in list coordinates.
    void dragOver(QDragMoveEvent *event, QPoint listPos);
    void dragDrop(QDropEvent *event, QPoint listPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStandardItemModel *m_model = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    QTreeView *m_report = nullptr;
    QListView *m_icons = nullptr;
    QStackedLayout *m_stack = nullptr;
    ViewStyle m_style = ViewStyle::Report;
    QIcon m_smallIcon;
    QIcon m_largeIcon;
};
