/*
 * A table model over a one-based grid. Row 0 is the caption row, and data row r lives in m_rows at
 * index r-1, holding either an owned title record (TShortRec) or plain cell texts. Records are
 * indexed by key in m_byKey, alongside a running total of seconds, and each record stores its own
 * row number, which renumberFrom keeps current after inserts, removals and sorts. Two watermarks
 * save work: m_orderedRows counts the leading rows already in sort order, so a re-sort places only
 * the rows after them, and m_fittedRows counts the rows already covered by the column widths, so
 * AutoSizeColumns measures only later rows. BeginUpdate and EndUpdate nest and wrap bulk changes
 * in one model reset; single changes made outside them emit insert, remove and dataChanged
 * signals.
 */
#include "gridmodel/MyStringGrid.h"

#include "store/DayCount.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>

namespace {

constexpr int kDefaultColWidth = 64;
// Added to a measured text width to give a column width.
constexpr int kTextMargin = 6;
// Pixels per UTF-16 unit when no measuring function is set.
constexpr int kHeadlessCharWidth = 7;
// A character's width for estimates is measured over a run of this many.
constexpr int kRun = 16;

// A text of a sort item: a span of the sort's arena holding the field with the ASCII letters
// a-z folded to capitals, so that comparing two texts is one memcmp. Every other byte keeps its
// value and compares unsigned.
struct FoldedText
{
    // An offset rather than a pointer, so a FoldedText stays valid while the arena's string grows.
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

class SortArena
{
public:
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }
    FoldedText add(QByteArrayView text)
    {
        FoldedText folded{static_cast<std::uint32_t>(m_bytes.size()),
                          static_cast<std::uint32_t>(text.size())};
        for (char c : text)
            m_bytes.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c);
        return folded;
    }
    int compare(FoldedText a, FoldedText b) const
    {
        const int common = static_cast<int>(std::min(a.size, b.size));
        // memcmp compares bytes as unsigned. When the common prefix ties, the shorter text sorts
        // first, so "AB" comes before "ABC".
        if (int c = std::memcmp(m_bytes.data() + a.offset, m_bytes.data() + b.offset,
                                static_cast<std::size_t>(common)))
            return c;
        return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
    }

private:
    std::string m_bytes;
};

// Compares as SortArena does, without copying the texts.
int foldedCompare(QByteArrayView a, QByteArrayView b)
{
    const auto fold = [](char c) {
        // Returns unsigned char so that bytes above 127 sort above ASCII, as memcmp does in
        // SortArena; both paths then order rows alike, which the incremental and full sorts depend
        // on.
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (const int d = fold(a[i]) - fold(b[i]))
            return d;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The sort item of one row: the texts its mode compares, in order of precedence, and the numbers.
struct SortItem
{
    // Four slots, the most any mode in textsOf uses (Category mode).
    std::array<FoldedText, 4> texts;
    // The numbers are copied into the item, so duration and date sorts never touch the records.
    std::int32_t seconds;
    double obtained;
    int row;
};

// The texts each mode compares, most significant first.
std::vector<TShortRec::Text> textsOf(SortMode mode)
{
    // Duration and Date compare numbers, so they have no texts.
    switch (mode) {
    case SortMode::Title:
        return {TShortRec::Title};
    case SortMode::Artist:
        return {TShortRec::LastName, TShortRec::FirstName, TShortRec::Title};
    case SortMode::Category:
        return {TShortRec::Category, TShortRec::LastName, TShortRec::FirstName, TShortRec::Title};
    case SortMode::Origin:
        return {TShortRec::Origin};
    case SortMode::Duration:
    case SortMode::Date:
        return {};
    }
    return {};
}

// A row in six- or five-column form, from a title or a stored record.
template <typename Title> std::unique_ptr<TShortRec> titleRow(const Title &title)
{
    auto row = std::make_unique<TShortRec>(title);
    // Rows made from a title get ref -1; AppendRowsFrom sets a ref of its own instead.
    row->ref = -1;
    return row;
}

} // namespace

TMyStringGrid::TMyStringGrid(QObject *parent) : QAbstractTableModel(parent)
{
    // Starts with one blank data row, the placeholder shown while the grid has no titles.
    m_rows.resize(1);
}

TMyStringGrid::~TMyStringGrid() = default;

void TMyStringGrid::setTextWidthFunction(std::function<int(const QString &)> measure)
{
    // A new measure voids everything measured with the old one: the fitted rows and the
    // per-character caches of estimateWidth.
    m_measure = std::move(measure);
    m_fittedRows = 0;
    m_asciiWidths.fill(-1);
    m_otherWidths.clear();
}

int TMyStringGrid::textWidth(const QString &text) const
{
    // Example without a measure: "Hello" gives 5 * 7 = 35 pixels.
    return m_measure ? m_measure(text) : static_cast<int>(text.size()) * kHeadlessCharWidth;
}

// --- string-grid state ---

void TMyStringGrid::setRowCount(int count)
{
    // Never fewer than two rows, the caption row and one data row. Dropped records are unindexed
    // so that key lookups and the seconds total stay right.
    count = std::max(count, 2);
    if (count == RowCount())
        return;
    BeginUpdate();
    while (RowCount() > count) {
        if (const TShortRec *rec = m_rows.back().rec.get())
            unindexRec(rec);
        m_rows.pop_back();
    }
    // Both watermarks must stay within the rows that remain. A fitted count past the end is reset
    // to 0, because the dropped rows' widths may still be in the column widths.
    m_orderedRows = std::min(m_orderedRows, count - 1);
    if (m_fittedRows > count - 1)
        m_fittedRows = 0;
    m_rows.resize(static_cast<std::size_t>(count - 1));
    EndUpdate();
}

QString TMyStringGrid::Cells(int column, int row) const
{
    if (column < 0 || column >= ColCount())
        return {};
    // Row 0 is served from the captions, not from m_rows.
    if (row == 0)
        return m_captions[column];
    if (!isDataRow(row))
        return {};
    return cellText(at(row), column);
}

void TMyStringGrid::setCategoryNames(std::function<QString(int categoryKey)> names)
{
    m_categoryNames = std::move(names);
    m_orderedRows = 0;
    m_fittedRows = 0;
}

// The name from the category list wins; an empty name falls back to the record's own copy of the
// category.
QString TMyStringGrid::categoryText(const TShortRec &rec) const
{
    if (m_categoryNames) {
        const QString name = m_categoryNames(rec.categoryKey);
        if (!name.isEmpty())
            return name;
    }
    return rec.category();
}

QString TMyStringGrid::cellText(const GridRow &r, int column) const
{
    if (const TShortRec *rec = r.rec.get()) {
        // Six columns: category, artist, title, duration, origin, date; five drop the category;
        // three (album rows) are artist, title, duration.
        int field = column;
        // Five and three columns both shift by one because both drop the category; three columns
        // stop at duration. Any other column count shows the row's stored cell texts instead of
        // the record.
        switch (ColCount()) {
        case 6:
            break;
        case 5:
            ++field;
            break;
        case 3:
            ++field;
            break;
        default:
            return column < r.cells.size() ? r.cells[column] : QString();
        }
        switch (field) {
        case 0:
            return categoryText(*rec);
        case 1:
            return rec->artist();
        case 2:
            return rec->title();
        case 3:
            return rec->durationText();
        case 4:
            return rec->origin();
        case 5:
            return dateText(rec->obtained);
        }
        return {};
    }
    if (column < r.cells.size() && !r.cells[column].isEmpty())
        return r.cells[column];
    // An empty row's first cell holds a single blank.
    return column == 0 ? QStringLiteral(" ") : QString();
}

QString TMyStringGrid::dateText(double obtained) const
{
    // The day alone: a date-time would look up the local time zone for every title. The text is
    // kept per day as the day count rounds (a time within half a millisecond of midnight is the
    // next day's).
    const QDate date = daycount::toDate(obtained);
    // An invalid date has no day to key the cache by, so it is not cached and shows "?".
    if (!date.isValid())
        return dayText(date);
    const qint64 day = date.toJulianDay();
    auto it = m_dateTexts.constFind(day);
    if (it != m_dateTexts.constEnd())
        return *it;
    const QString text = dayText(date);
    m_dateTexts.insert(day, text);
    return text;
}

QString TMyStringGrid::dayText(QDate date)
{
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat)
                          : QStringLiteral("?");
}

void TMyStringGrid::setCells(int column, int row, const QString &text)
{
    if (!isDataRow(row) || column < 0 || column >= ColCount())
        return;
    GridRow &r = at(row);
    // Title rows ignore writes, because their texts come from the record. A plain row's cells grow
    // to the full column count on first write.
    if (r.rec)
        return;
    if (r.cells.size() <= column)
        r.cells.resize(ColCount());
    r.cells[column] = text;
    rowsChangedFrom(row);
    rowChanged(row);
}

int TMyStringGrid::ColWidths(int column) const
{
    if (column < 0 || column >= ColCount())
        return 0;
    return m_widths[static_cast<std::size_t>(column)];
}

void TMyStringGrid::setColWidth(int column, int width)
{
    if (column < 0 || column >= ColCount() || m_widths[static_cast<std::size_t>(column)] == width)
        return;
    m_widths[static_cast<std::size_t>(column)] = width;
    // A width set by hand may be narrower than texts already fitted, so the next AutoSizeColumns
    // measures from row 1 again.
    m_fittedRows = 0;
    emit columnWidthsChanged();
}

bool TMyStringGrid::isColumnCentred(int column) const
{
    return column >= 0 && column < ColCount() && m_centred[static_cast<std::size_t>(column)];
}

void TMyStringGrid::setRow(int row)
{
    // Clamped into 1..RowCount()-1; the signal fires only on an actual change. setTopRow below
    // works the same way.
    row = std::clamp(row, 1, RowCount() - 1);
    if (row == m_row)
        return;
    m_row = row;
    emit currentRowChanged(row);
}

void TMyStringGrid::setTopRow(int row)
{
    row = std::clamp(row, 1, RowCount() - 1);
    if (row == m_topRow)
        return;
    m_topRow = row;
    emit topRowChanged(row);
}

void TMyStringGrid::setVisibleRowCount(int rows)
{
    // At least 1, so the half-screen arithmetic in ReplaceTitle always has a screen to work with.
    m_visibleRows = std::max(rows, 1);
}

const TShortRec *TMyStringGrid::rowRec(int row) const
{
    return isDataRow(row) ? at(row).rec.get() : nullptr;
}

void TMyStringGrid::BeginUpdate()
{
    // Nested calls only count depth, and only the outermost call begins a model reset. While depth
    // is above 0, the single-row signals elsewhere are held back because the reset covers them.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void TMyStringGrid::EndUpdate()
{
    // An unmatched call is ignored. The outermost call clamps the current and top rows into the
    // new range and drops an anchor past the end before ending the reset, then reports both rows
    // because views were reset.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    m_row = std::clamp(m_row, 1, RowCount() - 1);
    m_topRow = std::clamp(m_topRow, 1, RowCount() - 1);
    if (m_anchorRow >= RowCount())
        m_anchorRow = -1;
    endResetModel();
    emit currentRowChanged(m_row);
    emit topRowChanged(m_topRow);
}

// --- row bookkeeping ---

void TMyStringGrid::indexRec(TShortRec *rec, int row)
{
    rec->m_row = row;
    // m_byKey can hold several records under one key (UpdateTitle walks them all), so unindexRec
    // removes this exact record, not the whole key.
    m_byKey.insert(rec->key, rec);
    // A duration of 0 or less means unknown and adds nothing.
    m_totalSeconds += std::max(rec->seconds, 0);
}

void TMyStringGrid::unindexRec(const TShortRec *rec)
{
    m_byKey.remove(rec->key, rec);
    m_totalSeconds -= std::max(rec->seconds, 0);
}

void TMyStringGrid::rowsChangedFrom(int row)
{
    // A change at row r leaves rows 1..r-1 in order, so the ordered watermark falls to at most
    // r-1; with 10 ordered rows, a change at row 4 gives 3. A change inside the fitted rows may
    // have removed the widest text, so fitting restarts from row 1.
    m_orderedRows = std::min(m_orderedRows, row - 1);
    if (row <= m_fittedRows)
        m_fittedRows = 0;
}

void TMyStringGrid::rowRemoved(int row)
{
    // The rows left keep their order, but the widths may now be wider than any text.
    if (row <= m_orderedRows)
        --m_orderedRows;
    if (row <= m_fittedRows)
        m_fittedRows = 0;
}

void TMyStringGrid::renumberFrom(int row)
{
    // Each record carries its row number; FindRowByKey and the callers that follow a record
    // through a sort read it.
    for (int r = std::max(row, 1); r < RowCount(); ++r)
        if (TShortRec *rec = at(r).rec.get())
            rec->m_row = r;
}

int TMyStringGrid::appendRow()
{
    // Model rows are zero-based: grid row r is model row r-1.
    const int row = RowCount();
    if (!isUpdating())
        beginInsertRows(QModelIndex(), row - 1, row - 1);
    m_rows.emplace_back();
    if (!isUpdating())
        endInsertRows();
    return row;
}

void TMyStringGrid::fillRow(int row, std::unique_ptr<TShortRec> rec)
{
    GridRow &r = at(row);
    // A replaced record hands its selection mark to the new one, and the old record is unindexed
    // first so the seconds total counts the row once. Any plain cells and plain mark on the row
    // are dropped.
    if (r.rec) {
        rec->selected = r.rec->selected;
        unindexRec(r.rec.get());
    }
    indexRec(rec.get(), row);
    r.rec = std::move(rec);
    r.cells.clear();
    r.marked = false;
    rowsChangedFrom(row);
    rowChanged(row);
}

void TMyStringGrid::insertRows(int before, std::vector<std::unique_ptr<TShortRec>> recs)
{
    if (recs.empty())
        return;
    // Clamped to 1..RowCount(); RowCount() itself means after the last row. Records are indexed
    // with their final row numbers, and renumberFrom then moves the rows pushed down.
    before = std::clamp(before, 1, RowCount());
    const int n = static_cast<int>(recs.size());
    if (!isUpdating())
        beginInsertRows(QModelIndex(), before - 1, before - 1 + n - 1);
    rowsChangedFrom(before);
    std::vector<GridRow> rows(recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
        indexRec(recs[i].get(), before + static_cast<int>(i));
        rows[i].rec = std::move(recs[i]);
    }
    m_rows.insert(m_rows.begin() + (before - 1), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    renumberFrom(before);
    if (!isUpdating())
        endInsertRows();
}

void TMyStringGrid::removeRow(int row)
{
    if (!isUpdating())
        beginRemoveRows(QModelIndex(), row - 1, row - 1);
    if (const TShortRec *rec = at(row).rec.get())
        unindexRec(rec);
    rowRemoved(row);
    m_rows.erase(m_rows.begin() + (row - 1));
    renumberFrom(row);
    if (m_anchorRow >= RowCount())
        m_anchorRow = -1;
    if (!isUpdating())
        endRemoveRows();
    // Re-clamps the current and top rows into the shorter grid.
    setRow(m_row);
    setTopRow(m_topRow);
}

void TMyStringGrid::removeEmptyRows()
{
    // Removes rows holding neither a record nor cells; if none remain, one blank row is put back.
    // It emits no model signals of its own.
    auto isEmpty = [](const GridRow &r) { return !r.rec && r.cells.isEmpty(); };
    rowsChangedFrom(1);
    std::erase_if(m_rows, isEmpty);
    if (m_rows.empty())
        m_rows.resize(1);
    renumberFrom(1);
}

void TMyStringGrid::rowChanged(int row)
{
    if (!isUpdating() && ColCount() > 0)
        emit dataChanged(index(row - 1, 0), index(row - 1, ColCount() - 1));
}

void TMyStringGrid::widenColumnsTo(int row)
{
    bool changed = false;
    // Only widens, never narrows.
    for (int c = 0; c < ColCount(); ++c) {
        const int wanted = textWidth(Cells(c, row)) + kTextMargin;
        int &width = m_widths[static_cast<std::size_t>(c)];
        if (width < wanted) {
            width = wanted;
            changed = true;
        }
    }
    // The fitted watermark advances only when this row directly follows the fitted rows (9 fitted,
    // row 10 gives 10); otherwise the rows in between would count as fitted without being
    // measured.
    if (m_fittedRows == row - 1)
        m_fittedRows = row;
    if (changed)
        emit columnWidthsChanged();
}

// --- operations ---

void TMyStringGrid::SetColumns(const QStringList &captions)
{
    beginResetModel();
    // Empty captions keep the current column count and rename the columns "Column 0", "Column 1"
    // and so on; new captions set the count.
    if (captions.isEmpty()) {
        for (int c = 0; c < ColCount(); ++c)
            m_captions[c] = QStringLiteral("Column ") + QString::number(c);
    } else {
        m_captions.clear();
        for (const QString &caption : captions)
            m_captions.append(caption.trimmed());
    }
    // Existing columns keep their widths and new ones start at 64; each is then widened to fit its
    // caption plus the margin.
    m_widths.resize(static_cast<std::size_t>(ColCount()), kDefaultColWidth);
    m_orderedRows = 0;
    m_fittedRows = 0;
    m_centred.resize(static_cast<std::size_t>(ColCount()), false);
    for (int c = 0; c < ColCount(); ++c) {
        int &width = m_widths[static_cast<std::size_t>(c)];
        width = std::max(width, textWidth(m_captions[c]) + kTextMargin);
    }
    endResetModel();
    emit columnWidthsChanged();
}

void TMyStringGrid::SetColumnCentred(int column, bool centred)
{
    if (column < 0 || column >= ColCount())
        return;
    m_centred[static_cast<std::size_t>(column)] = centred;
    // Model row 0 is grid row 1, so the last model row is RowCount()-2.
    if (!isUpdating() && RowCount() > 1)
        emit dataChanged(index(0, column), index(RowCount() - 2, column));
}

void TMyStringGrid::AutoSizeColumns()
{
    // Fitted rows 1..n sit at indexes 0..n-1, so n is the first index still to fit.
    fitColumns(static_cast<std::size_t>(m_fittedRows));
    m_fittedRows = RowCount() - 1;
}

void TMyStringGrid::fitColumns(std::size_t firstIndex)
{
    // Measuring every cell of a large grid is slow. The sum of the characters' own widths is a
    // close estimate (kerning and ligatures move it by a pixel or two), so texts are measured in
    // order of falling estimate, each distinct text once, until no estimate plus the largest
    // excess of a measured text over its estimate can beat the widest text found.
    constexpr int kAlwaysMeasured = 32;
    // A title's ASCII texts are estimated from its bytes: no string is built for most cells. Their
    // characters' widths are taken from runs of each, unrounded: widths rounded one by one fall
    // short by up to a pixel a character, and every text within that reach of the widest would
    // have to be measured.
    // They are kept in 1/1024 pixels, so that adding them up is integer arithmetic.
    constexpr int kUnitsPerPixel = 1024;
    std::array<std::int32_t, 128> asciiWidths;
    asciiWidths.fill(-1);
    // The estimate of an ASCII text, none for other texts.
    const auto asciiEstimate = [this, &asciiWidths](const auto &text) -> std::optional<int> {
        std::int64_t width = 0;
        for (const auto c : text) {
            std::uint32_t code = 0;
            if constexpr (std::is_same_v<std::remove_cv_t<decltype(c)>, QChar>)
                code = c.unicode();
            else
                code = static_cast<unsigned char>(c);
            // A code of 128 or more makes the whole text non-ASCII; the caller then falls back to
            // estimateWidth.
            if (code >= asciiWidths.size())
                return std::nullopt;
            std::int32_t &known = asciiWidths[code];
            // Example: a run of 16 copies measuring 113 pixels gives 113 * 1024 / 16 = 7232 units,
            // or 7.0625 pixels a character.
            if (known < 0)
                known = static_cast<std::int32_t>(
                    std::lround(textWidth(QString(kRun, QChar(char16_t(code)))) *
                                double(kUnitsPerPixel) / kRun));
            width += known;
        }
        // Rounds to the nearest pixel: three such characters give 21696 units, and (21696 + 512) /
        // 1024 = 21.
        return static_cast<int>((width + kUnitsPerPixel / 2) / kUnitsPerPixel);
    };
    const auto estimateCell = [&](const GridRow &r, int column) {
        const TShortRec *rec = r.rec.get();
        const int field = column + (ColCount() == 6 ? 0 : 1);
        // Plain rows, grids without a measure and other column counts are estimated from the
        // cell's full text.
        if (!rec || !m_measure || (ColCount() != 6 && ColCount() != 5 && ColCount() != 3))
            return estimateWidth(cellText(r, column));
        static constexpr TShortRec::Text kTexts[] = {TShortRec::Category, TShortRec::Artist,
                                                     TShortRec::Title, TShortRec::DurationText,
                                                     TShortRec::Origin};
        const std::optional<int> estimate =
            field <= 4 ? asciiEstimate(rec->bytes(kTexts[field])) : std::nullopt;
        return estimate ? *estimate : estimateWidth(cellText(r, column));
    };
    // One pass over the rows for every column: a big grid's rows are read once, not per column.
    const auto columns = static_cast<std::size_t>(ColCount());
    std::vector<std::vector<std::pair<int, int>>> columnCandidates(columns); // estimate, row
    std::vector<int> widestEstimates(columns, 0);
    const auto addCandidate = [&](std::size_t column, int estimate, std::size_t index) {
        int &widestEstimate = widestEstimates[column];
        widestEstimate = std::max(widestEstimate, estimate);
        // Keeps only estimates within a tenth of the widest estimate so far, but no closer than 8
        // pixels: with a widest of 200 the bar is 180, with a widest of 50 it is 42. Earlier
        // candidates that a later, wider estimate leaves behind stay in the list, and the break
        // below cuts them off.
        if (estimate >= widestEstimate - std::max(widestEstimate / 10, 8))
            columnCandidates[column].emplace_back(estimate, static_cast<int>(index));
    };
    // Titles share days: each day's text is made and estimated once, for the first of its rows.
    const std::size_t dateColumn = ColCount() == 6 ? 5 : ColCount() == 5 ? 4 : columns;
    constexpr qint64 kNoDay = std::numeric_limits<qint64>::min();
    std::vector<std::pair<qint64, std::size_t>> days; // Julian day, row
    // A category shown by the list's name has one text per key: each key is estimated once, by
    // the text shown rather than the title's copy, which may be cut short. Titles of a key
    // without a name show their copies, which are estimated one by one.
    const bool namedCategories = ColCount() == 6 && m_categoryNames;
    QHash<int, bool> categoryNamed;
    const auto estimateCategoryOnce = [&](const TShortRec &rec, std::size_t index) {
        if (auto it = categoryNamed.constFind(rec.categoryKey); it != categoryNamed.constEnd())
            return *it;
        const QString name = m_categoryNames(rec.categoryKey);
        categoryNamed.insert(rec.categoryKey, !name.isEmpty());
        if (name.isEmpty())
            return false;
        const std::optional<int> estimate = m_measure ? asciiEstimate(name) : std::nullopt;
        addCandidate(0, estimate ? *estimate : estimateWidth(name), index);
        return true;
    };
    for (std::size_t i = firstIndex; i < m_rows.size(); ++i) {
        const TShortRec *rec = m_rows[i].rec.get();
        for (std::size_t c = 0; c < columns; ++c) {
            if (rec && c == dateColumn) {
                const QDate date = daycount::toDate(rec->obtained);
                // Every invalid date shares kNoDay, so "?" is made and estimated once.
                days.emplace_back(date.isValid() ? date.toJulianDay() : kNoDay, i);
                continue;
            }
            // A category with a name is estimated once per key and skips the per-cell estimate;
            // keys without a name fall through to estimateCell.
            if (rec && c == 0 && namedCategories && estimateCategoryOnce(*rec, i))
                continue;
            addCandidate(c, estimateCell(m_rows[i], static_cast<int>(c)), i);
        }
    }
    // Sorted by day, then by row, so each day's first entry carries its lowest row.
    std::sort(days.begin(), days.end());
    for (std::size_t d = 0; d < days.size(); ++d) {
        if (d > 0 && days[d].first == days[d - 1].first)
            continue;
        const qint64 day = days[d].first;
        const QString text = dayText(day == kNoDay ? QDate() : QDate::fromJulianDay(day));
        const std::optional<int> estimate = m_measure ? asciiEstimate(text) : std::nullopt;
        addCandidate(dateColumn, estimate ? *estimate : estimateWidth(text), days[d].second);
    }
    for (int c = 0; c < ColCount(); ++c) {
        auto &candidates = columnCandidates[static_cast<std::size_t>(c)];
        // Widest estimate first, so the loop below can stop early.
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        QSet<QString> measured;
        // The text of a title's cell follows from its bytes (and the category key): a big grid
        // repeats few texts in some columns, and each repeat is skipped before its text is made.
        QSet<std::pair<int, QByteArrayView>> seen;
        const int field = c + (ColCount() == 6 ? 0 : 1);
        const bool fromBytes =
            (ColCount() == 6 || ColCount() == 5 || ColCount() == 3) && field <= 4;
        // Rows before firstIndex are fitted already: their widest text is in the width.
        int widest = firstIndex == 0 ? textWidth(m_captions[c])
                                     : m_widths[static_cast<std::size_t>(c)] - kTextMargin;
        // The largest excess seen, negative when every estimate so far was too wide: starting at
        // 0 would measure every text tied with an estimate that overshoots.
        int excess = std::numeric_limits<int>::min() / 2;
        for (const auto &[estimate, index] : candidates) {
            // Once 32 distinct texts are measured, the loop stops when even the largest overshoot
            // seen cannot lift the next estimate above the widest width: with a widest of 180 and
            // an excess of 3, an estimate of 177 ends it.
            if (measured.size() >= kAlwaysMeasured && estimate + excess <= widest)
                break;
            const GridRow &row = m_rows[static_cast<std::size_t>(index)];
            if (const TShortRec *rec = row.rec.get(); rec && fromBytes) {
                static constexpr TShortRec::Text kTexts[] = {
                    TShortRec::Category, TShortRec::Artist, TShortRec::Title,
                    TShortRec::DurationText, TShortRec::Origin};
                // The category key is part of the pair because a category's shown text can depend
                // on the key as well as the bytes.
                const int category = field == 0 ? rec->categoryKey : 0;
                const std::pair<int, QByteArrayView> bytes{category, rec->bytes(kTexts[field])};
                if (seen.contains(bytes))
                    continue;
                seen.insert(bytes);
            }
            const QString text = cellText(row, c);
            if (measured.contains(text))
                continue;
            measured.insert(text);
            const int width = textWidth(text);
            excess = std::max(excess, width - estimate);
            widest = std::max(widest, width);
        }
        // Set, not widened: the width becomes the widest measured text, which on a full fit starts
        // at the caption, plus the margin.
        m_widths[static_cast<std::size_t>(c)] = widest + kTextMargin;
    }
    emit columnWidthsChanged();
}

int TMyStringGrid::estimateWidth(const QString &text) const
{
    // Each UTF-16 unit is measured on its own and cached across calls: the lower codes in
    // m_asciiWidths, the others in m_otherWidths. A text's estimate is the sum of these widths.
    if (!m_measure)
        return textWidth(text);
    int width = 0;
    for (QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < m_asciiWidths.size()) {
            int &known = m_asciiWidths[code];
            if (known < 0)
                known = textWidth(QString(ch));
            width += known;
            continue;
        }
        auto it = m_otherWidths.constFind(code);
        if (it == m_otherWidths.constEnd())
            it = m_otherWidths.insert(code, textWidth(QString(ch)));
        width += *it;
    }
    return width;
}

bool TMyStringGrid::IsSelected(int row) const
{
    if (!isDataRow(row))
        return false;
    const GridRow &r = at(row);
    // A title row's mark lives in its record; a plain row's mark counts only in single-select
    // mode, and SetSelected below writes it only then.
    if (r.rec)
        return r.rec->selected;
    return m_singleSelect && r.marked;
}

void TMyStringGrid::SetSelected(int row, bool marked)
{
    if (!isDataRow(row))
        return;
    GridRow &r = at(row);
    bool &mark = r.rec ? r.rec->selected : r.marked;
    if (!r.rec && !m_singleSelect)
        return;
    if (mark == marked)
        return;
    mark = marked;
    rowChanged(row);
}

int TMyStringGrid::SelectedCount() const
{
    int count = 0;
    for (int r = 1; r < RowCount(); ++r)
        count += IsSelected(r) ? 1 : 0;
    return count;
}

void TMyStringGrid::ClearSelection()
{
    int first = 0;
    int last = 0;
    for (int row = 1; row < RowCount(); ++row) {
        GridRow &r = at(row);
        bool &mark = r.rec ? r.rec->selected : r.marked;
        // Clears plain-row marks too, even those IsSelected ignores, and reports the span from the
        // first to the last cleared row in one signal.
        if (mark) {
            mark = false;
            first = first ? first : row;
            last = row;
        }
    }
    if (first && !isUpdating())
        emit dataChanged(index(first - 1, 0), index(last - 1, std::max(ColCount() - 1, 0)));
}

void TMyStringGrid::SelectOnly(int row)
{
    ClearSelection();
    SetSelected(row, true);
    m_anchorRow = row;
}

void TMyStringGrid::SaveSelection()
{
    m_savedSelection.clear();
    // Saves row numbers, not keys: RestoreSelection marks whatever rows then stand at those
    // numbers.
    for (int r = 1; r < RowCount(); ++r)
        if (IsSelected(r))
            m_savedSelection.append(QString::number(r));
}

void TMyStringGrid::RestoreSelection()
{
    for (const QString &text : m_savedSelection)
        SetSelected(text.toInt(), true);
}

void TMyStringGrid::SelectedKeys(QStringList &keys) const
{
    keys.clear();
    for (const GridRow &r : m_rows)
        if (r.rec && r.rec->selected)
            keys.append(QString::number(r.rec->key));
}

void TMyStringGrid::AllKeys(QStringList &keys) const
{
    keys.clear();
    for (const GridRow &r : m_rows)
        if (r.rec)
            keys.append(QString::number(r.rec->key));
}

int TMyStringGrid::TitleCount() const
{
    return static_cast<int>(m_byKey.size());
}

qint64 TMyStringGrid::TotalSeconds() const
{
    return m_totalSeconds;
}

int TMyStringGrid::FindRowByKey(int key) const
{
    int found = -1;
    m_byKey.forEach(key, [&found](const TShortRec *rec) {
        // With several rows under one key, the lowest row number wins; -1 when the key is absent.
        if (found < 0 || rec->m_row < found)
            found = rec->m_row;
    });
    return found;
}

TitleRec TMyStringGrid::GetSummary(int row) const
{
    const TShortRec *rec = rowRec(row);
    return rec ? rec->toTitle() : TitleRec{};
}

int TMyStringGrid::AddTitle(const TitleRec &rec)
{
    const int last = RowCount() - 1;
    // The last row is reused when it holds no title, such as the placeholder; otherwise a row is
    // appended.
    const int row = at(last).rec ? appendRow() : last;
    fillRow(row, titleRow(rec));
    return row;
}

int TMyStringGrid::AddTitleCopy(const TShortRec &rec)
{
    const int last = RowCount() - 1;
    const int row = at(last).rec ? appendRow() : last;
    auto copy = std::make_unique<TShortRec>(rec);
    copy->ref = -1;
    copy->selected = false;
    fillRow(row, std::move(copy));
    return row;
}

void TMyStringGrid::ReserveTitles(int titles)
{
    m_rows.reserve(m_rows.size() + static_cast<std::size_t>(std::max(titles, 0)));
    m_byKey.reserve(m_byKey.size() + std::max(titles, 0));
}

int TMyStringGrid::AddTitleSorted(const TitleRec &rec, Resort resort)
{
    int row = AddTitle(rec);
    if (resort == Resort::No)
        return row;
    // Widened while the row is still last: the rows fitted before stay fitted.
    widenColumnsTo(row);
    const TShortRec *added = at(row).rec.get();
    SortByColumn(m_sortColumn);
    // The record pointer outlives the sort because rows move their records along; its m_row gives
    // the new place, which is then shown three rows below the top.
    row = added->m_row;
    setRow(row);
    setTopRow(std::max(row - 3, 1));
    return row;
}

void TMyStringGrid::ReplaceTitle(const TitleRec &rec, Resort resort)
{
    const int row = FindRowByKey(rec.titleKey);
    if (row < 0)
        return;
    fillRow(row, titleRow(rec));
    if (resort == Resort::No)
        return;
    const TShortRec *replaced = at(row).rec.get();
    SortByColumn(m_sortColumn);
    const int newRow = replaced->m_row;
    if (newRow == row)
        return;
    // Show the moved row mid-screen; near either end show the first or the last screen.
    const int half = m_visibleRows / 2;
    const int dataRows = RowCount() - 1;
    if (newRow <= half)
        setTopRow(1);
    else if (newRow > dataRows - half)
        setTopRow(std::max(dataRows - m_visibleRows + 1, 1));
    else
        setTopRow(newRow - half);
}

void TMyStringGrid::setTitleRow(int row, const TitleRec &rec)
{
    if (isDataRow(row))
        fillRow(row, titleRow(rec));
}

void TMyStringGrid::setTitleRow(int row, const TitleBytes &record)
{
    if (isDataRow(row))
        fillRow(row, titleRow(record));
}

int TMyStringGrid::AddAlbumEntry(const TitleRec &rec)
{
    const int last = RowCount() - 1;
    const int row = at(last).rec ? appendRow() : last;
    fillRow(row, std::make_unique<TShortRec>(rec));
    return row;
}

void TMyStringGrid::SetAlbumRow(int row, const TitleRec &rec)
{
    if (isDataRow(row))
        fillRow(row, std::make_unique<TShortRec>(rec));
}

void TMyStringGrid::InsertEntries(const std::vector<TitleRec> &recs, int row, MarkRows mark)
{
    if (recs.empty())
        return;
    BeginUpdate();
    // The placeholder row of a grid without titles gives way to the first titles.
    if (TitleCount() == 0) {
        rowsChangedFrom(1);
        m_rows.clear();
    }
    if (mark == MarkRows::Yes)
        ClearSelection();
    std::vector<std::unique_ptr<TShortRec>> rows;
    rows.reserve(recs.size());
    for (const TitleRec &rec : recs) {
        rows.push_back(std::make_unique<TShortRec>(rec));
        rows.back()->selected = mark == MarkRows::Yes;
    }
    // A row below 1 inserts at the top, and one past the end appends.
    const int before = row < 1 ? 1 : std::min(row, RowCount());
    insertRows(before, std::move(rows));
    EndUpdate();
}

int TMyStringGrid::UpdateTitle(const TitleRec &rec)
{
    int count = 0;
    // Copied before the loop because fillRow changes m_byKey while it runs. Each row keeps its ref
    // and, through fillRow, its selection mark.
    const QList<const TShortRec *> holders = m_byKey.values(rec.titleKey);
    for (const TShortRec *holder : holders) {
        const int row = holder->m_row;
        auto updated = std::make_unique<TShortRec>(rec);
        updated->ref = holder->ref;
        fillRow(row, std::move(updated));
        ++count;
    }
    return count;
}

void TMyStringGrid::DeleteRowByKey(int key)
{
    const int row = FindRowByKey(key);
    if (row < 0)
        return;
    if (RowCount() == 2) {
        // The only data row stays, blank.
        GridRow &r = at(row);
        unindexRec(r.rec.get());
        r.rec.reset();
        r.cells.clear();
        r.marked = false;
        rowsChangedFrom(row);
        rowChanged(row);
        return;
    }
    removeRow(row);
}

int TMyStringGrid::DeleteRowsByKeys(const QStringList &keys)
{
    QSet<int> wanted;
    for (const QString &text : keys) {
        bool ok = false;
        // Keys are trimmed, and text that is not an integer is skipped.
        const int key = text.trimmed().toInt(&ok);
        if (ok)
            wanted.insert(key);
    }
    int count = 0;
    int orderedGone = 0;
    // Counted first, so a call that matches nothing changes nothing. Ordered rows that go are
    // taken off the watermark: 10 ordered with rows 3 and 12 gone leaves 9.
    for (int row = 1; row < RowCount(); ++row) {
        const TShortRec *rec = at(row).rec.get();
        if (rec && wanted.contains(rec->key)) {
            ++count;
            orderedGone += row <= m_orderedRows ? 1 : 0;
        }
    }
    if (count == 0)
        return 0;
    // The rows left keep their order.
    m_orderedRows -= orderedGone;
    m_fittedRows = 0;
    BeginUpdate();
    std::erase_if(m_rows, [&](const GridRow &r) {
        if (!r.rec || !wanted.contains(r.rec->key))
            return false;
        unindexRec(r.rec.get());
        return true;
    });
    if (m_rows.empty())
        m_rows.resize(1);
    renumberFrom(1);
    EndUpdate();
    return count;
}

void TMyStringGrid::AppendRowsFrom(const TMyStringGrid &source, int ref)
{
    if (ColCount() != source.ColCount() || source.TitleCount() == 0)
        return;
    // Copied before anything is appended: the source may be this grid.
    std::vector<std::unique_ptr<TShortRec>> copies;
    copies.reserve(static_cast<std::size_t>(source.TitleCount()));
    for (const GridRow &r : source.m_rows) {
        if (!r.rec)
            continue;
        copies.push_back(std::make_unique<TShortRec>(*r.rec));
        // Each copy gets the given ref and no mark; a grid without titles drops its placeholder
        // first.
        copies.back()->ref = ref;
        copies.back()->selected = false;
    }
    BeginUpdate();
    if (TitleCount() == 0) {
        rowsChangedFrom(1);
        m_rows.clear();
    }
    insertRows(RowCount(), std::move(copies));
    EndUpdate();
}

void TMyStringGrid::CopyRowsFrom(const TMyStringGrid &source, const std::vector<int> &rows)
{
    // Replaces every row with copies of the listed source rows, skipping numbers that hold no
    // title; a grid never copies from itself. If nothing was copied, one blank row remains.
    if (ColCount() != source.ColCount() || &source == this)
        return;
    std::vector<std::unique_ptr<TShortRec>> copies;
    copies.reserve(rows.size());
    for (int row : rows) {
        const TShortRec *rec = source.rowRec(row);
        if (!rec)
            continue;
        copies.push_back(std::make_unique<TShortRec>(*rec));
        copies.back()->selected = false;
    }
    BeginUpdate();
    rowsChangedFrom(1);
    m_rows.clear();
    m_byKey.clear();
    m_totalSeconds = 0;
    m_byKey.reserve(qsizetype(copies.size()));
    insertRows(1, std::move(copies));
    if (m_rows.empty())
        m_rows.resize(1);
    EndUpdate();
}

bool TMyStringGrid::modeOfColumn(int column, SortMode &mode) const
{
    static constexpr SortMode kSix[] = {SortMode::Category, SortMode::Artist, SortMode::Title,
                                        SortMode::Duration, SortMode::Origin, SortMode::Date};
    if (ColCount() == 6 && column >= 0 && column < 6) {
        mode = kSix[column];
        return true;
    }
    // Only six- and five-column grids sort; in a five-column grid, column c is six-column c + 1.
    if (ColCount() == 5 && column >= 0 && column < 5) {
        mode = kSix[column + 1];
        return true;
    }
    return false;
}

bool TMyStringGrid::sortPossible() const
{
    // Needs sorting switched on, at least two data rows, and a title in row 1, which a grid
    // showing only its placeholder lacks.
    return m_sortable && RowCount() - 1 >= 2 && at(1).rec;
}

// What a sort compares of a row. Each category's shown name is looked up once.
class TMyStringGrid::SortKeys
{
public:
    SortKeys(SortMode mode, std::function<QByteArray(const TShortRec &)> categoryName)
        : m_mode(mode), m_fields(textsOf(mode)), m_categoryName(std::move(categoryName))
    {
    }
    SortMode mode() const { return m_mode; }
    const std::vector<TShortRec::Text> &fields() const { return m_fields; }
    QByteArrayView bytes(const TShortRec &rec, TShortRec::Text field)
    {
        if (field != TShortRec::Category || !m_categoryName)
            return rec.bytes(field);
        auto it = m_names.constFind(rec.categoryKey);
        if (it == m_names.constEnd())
            it = m_names.insert(rec.categoryKey, m_categoryName(rec));
        // A name's bytes stay where they are while the hash grows.
        return *it;
    }
    // The order of two rows, as the sort items of SortArena compare them.
    bool less(const TShortRec &a, const TShortRec &b)
    {
        // Duration sorts ascending and Date newest first. Equal rows give false, so stable sorts
        // keep them in their order.
        switch (m_mode) {
        case SortMode::Duration:
            return a.seconds < b.seconds;
        case SortMode::Date:
            return a.obtained > b.obtained;
        default:
            for (TShortRec::Text field : m_fields)
                if (const int c = foldedCompare(bytes(a, field), bytes(b, field)))
                    return c < 0;
            return false;
        }
    }

private:
    SortMode m_mode;
    std::vector<TShortRec::Text> m_fields;
    std::function<QByteArray(const TShortRec &)> m_categoryName;
    QHash<int, QByteArray> m_names;
};

void TMyStringGrid::SortByColumn(int column)
{
    SortMode mode;
    if (!sortPossible() || !modeOfColumn(column, mode))
        return;

    // The current row keeps its place on screen when it is visible.
    const TShortRec *current = nullptr;
    int distance = 0;
    if (m_row >= m_topRow && m_row < m_topRow + m_visibleRows) {
        current = at(m_row).rec.get();
        distance = m_row - m_topRow;
    }
    // A new column voids the ordered prefix, since those rows were ordered by another key.
    if (column != m_sortColumn)
        m_orderedRows = 0;
    m_previousSortColumn = m_sortColumn;
    m_sortColumn = column;
    m_sortMode = mode;

    SortKeys keys(mode, m_categoryNames ? std::function<QByteArray(const TShortRec &)>(
                                              [this](const TShortRec &rec) {
                                                  return categoryText(rec).toUtf8();
                                              })
                                        : nullptr);
    // The cheap path places only the rows after the ordered prefix; it declines when nothing is
    // ordered or a later row holds no title, and the full sort runs instead.
    std::optional<std::vector<int>> order = orderWithAddedRows(keys);
    if (!order)
        order = orderOfAllRows(keys);
    if (!order)
        return;
    // Rows before the first that moves keep their places.
    std::size_t first = 0;
    // Example: an order of 1, 2, 5, 3, 4 stops at first = 2, so rows 1 and 2 are left untouched.
    while (first < order->size() && (*order)[first] == static_cast<int>(first) + 1)
        ++first;
    if (first == order->size()) {
        m_orderedRows = RowCount() - 1;
        if (current)
            SetSelected(m_row, true);
        return;
    }
    BeginUpdate();
    std::vector<GridRow> moved;
    moved.reserve(order->size() - first);
    for (std::size_t i = first; i < order->size(); ++i)
        moved.push_back(std::move(at((*order)[i])));
    std::move(moved.begin(), moved.end(), m_rows.begin() + static_cast<std::ptrdiff_t>(first));
    renumberFrom(static_cast<int>(first) + 1);
    m_orderedRows = RowCount() - 1;
    // Rows not yet fitted may now stand anywhere.
    if (m_fittedRows < m_orderedRows)
        m_fittedRows = 0;
    if (current) {
        m_row = current->m_row;
        SetSelected(m_row, true);
        // The current row is marked and kept the same distance below the top as before.
        m_topRow = std::max(m_row - distance, 1);
    }
    EndUpdate();
}

std::optional<std::vector<int>> TMyStringGrid::orderWithAddedRows(SortKeys &keys)
{
    // Example: ordered rows A, C and E (1-3) and an added D (4). D belongs before the first
    // ordered row it sorts before, E at 3, so the order is 1, 2, 4, 3.
    const int ordered = m_orderedRows;
    if (ordered < 1)
        return std::nullopt;
    std::vector<int> added;
    for (int row = ordered + 1; row < RowCount(); ++row) {
        if (!at(row).rec)
            return std::nullopt;
        added.push_back(row);
    }
    if (added.empty())
        return std::vector<int>{};
    const auto less = [&](int a, int b) { return keys.less(*at(a).rec, *at(b).rec); };
    std::stable_sort(added.begin(), added.end(), less);
    // Each added row goes after the ordered rows that do not sort after it, as a stable sort of
    // every row would place it.
    std::vector<int> order;
    order.reserve(m_rows.size());
    int next = 1;
    for (const int row : added) {
        // next only moves forward: the added rows are sorted, so each one's place is at or after
        // the previous one's.
        const auto rows = std::views::iota(next, ordered + 1);
        const int place = *std::ranges::partition_point(rows, [&](int p) { return !less(row, p); });
        for (; next < place; ++next)
            order.push_back(next);
        order.push_back(row);
    }
    for (; next <= ordered; ++next)
        order.push_back(next);
    return order;
}

std::optional<std::vector<int>> TMyStringGrid::orderOfAllRows(SortKeys &keys)
{
    const std::vector<TShortRec::Text> &fields = keys.fields();
    SortArena arena;
    std::vector<SortItem> items;
    items.reserve(m_rows.size());
    for (int row = 1; row < RowCount(); ++row) {
        const TShortRec *rec = at(row).rec.get();
        if (!rec) {
            emit sortFailed(QStringLiteral("i=") + QString::number(row) +
                            QStringLiteral(" Row holds no title"));
            return std::nullopt;
        }
        if (row == 1) {
            // The arena is reserved from row 1's text sizes plus 8 bytes a text, times the number
            // of rows.
            std::size_t perRow = 0;
            for (TShortRec::Text field : fields)
                perRow += static_cast<std::size_t>(keys.bytes(*rec, field).size()) + 8;
            arena.reserve(perRow * m_rows.size());
        }
        SortItem item{{}, rec->seconds, rec->obtained, row};
        for (std::size_t i = 0; i < fields.size(); ++i)
            item.texts[i] = arena.add(keys.bytes(*rec, fields[i]));
        items.push_back(item);
    }
    const SortMode mode = keys.mode();
    const std::size_t textCount = fields.size();
    auto less = [&](const SortItem &a, const SortItem &b) {
        switch (mode) {
        case SortMode::Duration:
            return a.seconds < b.seconds;
        case SortMode::Date:
            return a.obtained > b.obtained;
        default:
            for (std::size_t i = 0; i < textCount; ++i)
                if (int c = arena.compare(a.texts[i], b.texts[i]))
                    return c < 0;
            return false;
        }
    };
    // Rows in order are left as they are; those after the first out of order are sorted, then
    // merged in, which orders them as a whole sort would.
    const auto unsorted = std::is_sorted_until(items.begin(), items.end(), less);
    std::stable_sort(unsorted, items.end(), less);
    std::inplace_merge(items.begin(), unsorted, items.end(), less);
    std::vector<int> order;
    order.reserve(items.size());
    for (const SortItem &item : items)
        order.push_back(item.row);
    return order;
}

void TMyStringGrid::showFirstRows()
{
    // Resets marks, the saved selection and the anchor, then shows row 1 at the top.
    ClearSelection();
    m_savedSelection.clear();
    m_anchorRow = -1;
    setRow(1);
    setTopRow(1);
}

void TMyStringGrid::moveMarkedRows(int dropRow)
{
    BeginUpdate();
    rowsChangedFrom(1);
    // A saved selection, when present, replaces the current marks before the move.
    if (!m_savedSelection.isEmpty()) {
        ClearSelection();
        RestoreSelection();
    }
    std::vector<std::unique_ptr<TShortRec>> moved;
    // Taking records out leaves blank rows in place, so dropRow still names the same row; the
    // blanks are removed only after the insert.
    for (GridRow &r : m_rows) {
        if (r.rec && r.rec->selected) {
            unindexRec(r.rec.get());
            moved.push_back(std::move(r.rec));
        }
    }
    if (!moved.empty()) {
        insertRows(isDataRow(dropRow) ? dropRow : 1, std::move(moved));
        if (RowCount() - 1 > 1)
            removeEmptyRows();
        AutoSizeColumns();
    }
    EndUpdate();
}

// --- table model ---

int TMyStringGrid::rowCount(const QModelIndex &parent) const
{
    // Flat table with no caption row: there is one model row fewer than grid rows.
    return parent.isValid() ? 0 : RowCount() - 1;
}

int TMyStringGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColCount();
}

QVariant TMyStringGrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return Cells(index.column(), row);
    case Qt::TextAlignmentRole:
        return isColumnCentred(index.column()) ? QVariant(Qt::AlignHCenter | Qt::AlignTop)
                                               : QVariant(Qt::AlignLeft | Qt::AlignTop);
    case MarkedRole:
        return IsSelected(row);
    case KeyRole: {
        const TShortRec *rec = rowRec(row);
        // Plain rows report key 0.
        return rec ? rec->key : 0;
    }
    default:
        return {};
    }
}

QVariant TMyStringGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColCount()) {
        if (role == Qt::DisplayRole)
            return m_captions[section];
        if (role == Qt::TextAlignmentRole)
            return isColumnCentred(section) ? QVariant(Qt::AlignHCenter | Qt::AlignTop)
                                            : QVariant(Qt::AlignLeft | Qt::AlignTop);
    }
    // The vertical header numbers rows from 1, matching the grid's row numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}
