#pragma once

#include "gridmodel/RowsByKey.h"
#include "gridmodel/ShortRec.h"
#include "store/Records.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Whether an add or replace re-sorts the grid by its current sort column and scrolls to the row.
enum class Resort : bool { No, Yes };
// Whether rows inserted by InsertEntries become the selection.
enum class MarkRows : bool { No, Yes };

// What a sort compares; each column of a six- or five-column grid maps to one mode.
enum class SortMode : std::uint8_t { Title, Artist, Category, Duration, Origin, Date };

// The rows of a title grid, usable without a window: the database fills and edits it by title
// key, and a view (ui/MyStringGridView) shows it through the table-model interface.
//
// Rows are numbered as in a string grid: row 0 is the header (the captions), rows
// 1 .. RowCount()-1 are data rows. A data row without a TShortRec is an empty row; a grid without
// titles keeps RowCount() 2 with row 1 empty. The grid owns its TShortRec objects. Cell texts of
// titled rows are derived from the TShortRec by the column count (six: category, artist, title,
// duration, origin, date; five: the same without category; three: artist, title, duration);
// rows without one may hold free texts set through setCells (the program viewer's rows).
//
// For the table model, model row r is grid row r + 1 and the captions are the header data.
// RowCount() (capital R) counts the header row; rowCount() is the model's count without it.
//
// Row lookup by key is a hash, so the listings may call FindRowByKey for each title. Bulk work
// goes between BeginUpdate and EndUpdate: views are told once, at the end.
class TMyStringGrid : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kDefaultRowHeight = 16;
    // Model data role: true for marked rows.
    static constexpr int MarkedRole = Qt::UserRole + 1;
    // Model data role: the title key of the row, 0 for an empty row.
    static constexpr int KeyRole = Qt::UserRole + 2;

    explicit TMyStringGrid(QObject *parent = nullptr);
    ~TMyStringGrid() override;

    // Text widths in pixels, for column sizing. A view installs its font's measure; without one
    // every character counts 7 pixels.
    void setTextWidthFunction(std::function<int(const QString &)> measure);
    int textWidth(const QString &text) const;
    // The category names shown and sorted by: the category list's, by category key, rather than
    // the copy each title record carries, which may be cut short. An empty answer, or no
    // function, falls back to the record's copy.
    void setCategoryNames(std::function<QString(int categoryKey)> names);

    // --- string-grid state ---
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    // Grows with empty rows or shrinks freeing rows; never below 2.
    void setRowCount(int count);
    int ColCount() const { return static_cast<int>(m_captions.size()); }
    QString Cells(int column, int row) const;
    // Free text of a row without a title (ignored for titled rows and the header).
    void setCells(int column, int row, const QString &text);
    int ColWidths(int column) const;
    void setColWidth(int column, int width);
    bool isColumnCentred(int column) const;
    // The current row (the string grid's Row) and the first data row on screen.
    int Row() const { return m_row; }
    void setRow(int row);
    int TopRow() const { return m_topRow; }
    void setTopRow(int row);
    // How many data rows the view shows; 20 without a view.
    int VisibleRowCount() const { return m_visibleRows; }
    void setVisibleRowCount(int rows);
    const TShortRec *rowRec(int row) const;

    bool isSortable() const { return m_sortable; }
    void setSortable(bool on) { m_sortable = on; }
    bool isReorderable() const { return m_reorderable; }
    void setReorderable(bool on) { m_reorderable = on; }
    bool isSingleSelect() const { return m_singleSelect; }
    void setSingleSelect(bool on) { m_singleSelect = on; }
    int sortColumn() const { return m_sortColumn; }
    int previousSortColumn() const { return m_previousSortColumn; }
    SortMode sortMode() const { return m_sortMode; }
    int anchorRow() const { return m_anchorRow; }
    void setAnchorRow(int row) { m_anchorRow = row; }
    const QStringList &savedSelection() const { return m_savedSelection; }

    // Columns in update mode: row changes are not reported one by one; the last EndUpdate tells
    // the views that everything may have changed. Calls nest.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }

    // --- operations ---
    void SetColumns(const QStringList &captions);
    void SetColumnCentred(int column, bool centred);
    // Fits every column to its caption and widest text. While no fitted row has changed or gone,
    // only the rows added since the last fit are measured.
    void AutoSizeColumns();

    bool IsSelected(int row) const;
    void SetSelected(int row, bool marked);
    int SelectedCount() const;
    void ClearSelection();
    void SelectOnly(int row);
    void SaveSelection();
    void RestoreSelection();
    void SelectedKeys(QStringList &keys) const;
    void AllKeys(QStringList &keys) const;
    // A quick search shows the matching rows in a grid of their own (nullptr: every row shows).
    // Commands that take all titles of a grid take the rows shown.
    void setShownRows(TMyStringGrid *rows) { m_shownRows = rows; }
    const TMyStringGrid *shownRows() const { return m_shownRows ? m_shownRows.data() : this; }
    void ShownKeys(QStringList &keys) const { shownRows()->AllKeys(keys); }

    int TitleCount() const;
    qint64 TotalSeconds() const;
    int FindRowByKey(int key) const;
    TitleRec GetSummary(int row) const;

    // Six- or five-column form, ref -1. Returns the row filled.
    int AddTitle(const TitleRec &rec);
    // The same for a title as another grid's row holds it: the texts are shared, not encoded
    // again.
    int AddTitleCopy(const TShortRec &rec);
    // Makes room for `titles` more rows: a grid filled title by title then grows once.
    void ReserveTitles(int titles);
    int AddTitleSorted(const TitleRec &rec, Resort resort);
    void ReplaceTitle(const TitleRec &rec, Resort resort);
    // Fills data row `row` in six- or five-column form (loading puts title k into row k).
    void setTitleRow(int row, const TitleRec &rec);
    void setTitleRow(int row, const TitleBytes &record);

    // Three-column form, ref := the record's album key.
    int AddAlbumEntry(const TitleRec &rec);
    void SetAlbumRow(int row, const TitleRec &rec);
    void InsertEntries(const std::vector<TitleRec> &recs, int row, MarkRows mark);
    // Rewrites every row with the record's key, keeping each row's ref; returns how many.
    int UpdateTitle(const TitleRec &rec);

    void DeleteRowByKey(int key);
    int DeleteRowsByKeys(const QStringList &keys);
    void AppendRowsFrom(const TMyStringGrid &source, int ref);
    // Replaces every row by copies of the given titled data rows of `source` (a grid with the
    // same columns), in that order, unmarked; each keeps its ref.
    void CopyRowsFrom(const TMyStringGrid &source, const std::vector<int> &rows);

    // A stable sort by `column`. While the rows before those added at the end are in its order,
    // only the added rows are sorted in.
    void SortByColumn(int column);
    // The first rows on screen, row 1 current and nothing marked: how a grid opens.
    void showFirstRows();

    // Moves rows dropped inside the grid: the saved selection (the rows marked when the drag
    // started) moves, in its order, before `dropRow` (row 1 when that is not a data row) and stays
    // marked; when more than one data row remains, empty rows go. The columns are fitted again.
    void moveMarkedRows(int dropRow);

    // --- table model ---
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    void topRowChanged(int row);
    void columnWidthsChanged();
    // A sort could not list its rows ("i=" + row + " " + error); the rows kept their order.
    void sortFailed(const QString &message);

private:
    static constexpr std::array<int, 128> makeUnknownWidths()
    {
        std::array<int, 128> widths{};
        widths.fill(-1);
        return widths;
    }

    struct GridRow
    {
        std::unique_ptr<TShortRec> rec;
        QStringList cells;
        bool marked = false; // marks rows without a title in single-select grids
    };

    GridRow &at(int row) { return m_rows[static_cast<std::size_t>(row - 1)]; }
    const GridRow &at(int row) const { return m_rows[static_cast<std::size_t>(row - 1)]; }
    bool isDataRow(int row) const { return row >= 1 && row < RowCount(); }
    QString cellText(const GridRow &r, int column) const;
    QString categoryText(const TShortRec &rec) const;
    QString dateText(double obtained) const;
    // The short date of the system's locale, "?" for no date.
    static QString dayText(QDate date);
    int estimateWidth(const QString &text) const;

    void indexRec(TShortRec *rec, int row);
    void unindexRec(const TShortRec *rec);
    void renumberFrom(int row);
    int appendRow();
    void fillRow(int row, std::unique_ptr<TShortRec> rec);
    void insertRows(int before, std::vector<std::unique_ptr<TShortRec>> recs);
    void removeRow(int row);
    void removeEmptyRows();
    void rowChanged(int row);
    // Row `row` and those after it changed in place or moved: they are no longer known to be in
    // order, and the widths no longer known to fit.
    void rowsChangedFrom(int row);
    void rowRemoved(int row);
    void widenColumnsTo(int row);
    void fitColumns(std::size_t firstIndex);
    class SortKeys;
    // A sort's new order as the old row numbers, empty when the rows are in order already. The
    // first places the rows after m_orderedRows (nullopt when one holds no title); the second
    // sorts every row (nullopt, and sortFailed, when one holds no title).
    std::optional<std::vector<int>> orderWithAddedRows(SortKeys &keys);
    std::optional<std::vector<int>> orderOfAllRows(SortKeys &keys);
    bool sortPossible() const;
    bool modeOfColumn(int column, SortMode &mode) const;

    std::vector<GridRow> m_rows;
    // The same key may stand in several rows of an album.
    TRowsByKey m_byKey;
    QStringList m_captions;
    std::vector<int> m_widths;
    std::vector<bool> m_centred;
    std::function<int(const QString &)> m_measure;
    std::function<QString(int)> m_categoryNames;
    // Widths of single characters, for estimates.
    mutable std::array<int, 128> m_asciiWidths = makeUnknownWidths();
    mutable QHash<char16_t, int> m_otherWidths;
    mutable QHash<qint64, QString> m_dateTexts;

    // Data rows 1 .. m_orderedRows are in the order of the sort column: a sort places only the rows
    // added after them.
    int m_orderedRows = 0;
    // AutoSizeColumns fitted the widths to data rows 1 .. m_fittedRows, none of which has changed
    // or gone since: a fit measures only the rows added after them.
    int m_fittedRows = 0;
    qint64 m_totalSeconds = 0;
    int m_sortColumn = 0;
    int m_previousSortColumn = 0;
    SortMode m_sortMode = SortMode::Category;
    int m_anchorRow = -1;
    int m_row = 1;
    int m_topRow = 1;
    int m_visibleRows = 20;
    QStringList m_savedSelection;
    QPointer<TMyStringGrid> m_shownRows;
    bool m_sortable = false;
    bool m_reorderable = false;
    bool m_singleSelect = false;
    int m_updateDepth = 0;
};
