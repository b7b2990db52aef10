#include "lists/CatList.h"

#include "lists/AlbList.h"
#include "lists/AsciiCase.h"
#include "lists/ListFile.h"
#include "lists/Totals.h"
#include "store/MyDB.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

const QStringList kSummaryColumns = {QStringLiteral("Category"), QStringLiteral("Artist"),
                                     QStringLiteral("Title"),    QStringLiteral("Duration"),
                                     QStringLiteral("Origin"),   QStringLiteral("Date obtained")};
const QStringList kCategoryColumns = kSummaryColumns.mid(1);

QString tabCaption(const QString &name)
{
    return QStringLiteral("  ") + name.trimmed() + QStringLiteral("  ");
}

QString viewAllText(const QString &name)
{
    return QStringLiteral("View all \"") + name + QStringLiteral("\" titles");
}

QString fittedName(const QString &name)
{
    return listfile::fitted(name.left(TCatList::kNameLength), categorylayout::kNameCapacity);
}

std::int32_t clampedSeconds(qint64 seconds)
{
    return std::int32_t(std::min<qint64>(seconds, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TCatList::TCatList(const QString &programFolder)
    : m_path(programFolder + QStringLiteral("Categories.des"))
{
    m_summary.SetColumns(kSummaryColumns);
    m_summary.SetColumnCentred(3, true);
    m_summary.SetColumnCentred(5, true);
    m_summary.setSortable(true);
    // Titles carry a 20-byte copy of their category's name; the rows show the list's.
    m_summary.setCategoryNames([this](int key) { return nameOfKey(key); });
    m_summaryCaption = totals::kNewCategoryCaption;
}

TCatList::~TCatList() = default;

TCatList::Category &TCatList::makeCategory(const CategoryRec &rec)
{
    auto category = std::make_unique<Category>();
    category->rec = rec;
    category->grid = std::make_unique<TMyStringGrid>();
    category->grid->SetColumns(kCategoryColumns);
    category->grid->SetColumnCentred(2, true);
    category->grid->SetColumnCentred(4, true);
    category->grid->setSortable(true);
    category->caption = totals::kNewCategoryCaption;
    if (m_pages)
        m_pages->addCategoryPage(rec.key, tabCaption(rec.name), viewAllText(rec.name),
                                 category->caption, category->grid.get());
    m_list.push_back(std::move(category));
    return *m_list.back();
}

bool TCatList::load(const QString &listName)
{
    m_path =
        m_path.left(m_path.lastIndexOf(QLatin1Char('/')) + 1) + listName + QStringLiteral(".des");
    while (!m_list.empty()) {
        if (m_pages)
            m_pages->removeCategoryPage(m_list.back()->rec.key);
        m_list.pop_back();
    }
    QByteArray bytes;
    m_notes.clear();
    if (!listfile::read(m_path, kRecordSize, bytes, m_error, m_notes))
        return false;
    if (!QFile::exists(m_path) && !listfile::write(m_path, {}, m_error))
        return false;
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    int dropped = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kRecordSize) {
        CategoryRec rec = decodeCategory(data + at);
        // A damaged list must not give two categories one key: the first one keeps it.
        if (rec.key < 1 || indexOfKey(rec.key) >= 0) {
            ++dropped;
            continue;
        }
        rec.titleCount = 0;
        rec.totalSeconds = 0;
        makeCategory(rec);
    }
    // The next save writes the list without them.
    if (dropped > 0 &&
        !listfile::keepCopyAside(m_path, dropped, QStringLiteral("a duplicate or non-positive key"),
                                 m_error, m_notes))
        return false;
    std::stable_sort(m_list.begin(), m_list.end(), [](const auto &a, const auto &b) {
        return asciicase::less(a->rec.name, b->rec.name);
    });
    return true;
}

TMyStringGrid *TCatList::gridOfKey(int key)
{
    const int index = indexOfKey(key);
    return index < 0 ? nullptr : m_list[size_t(index)]->grid.get();
}

int TCatList::keyOfName(const QString &name) const
{
    for (const auto &c : m_list) {
        if (c->rec.name == name)
            return c->rec.key;
    }
    return 0;
}

int TCatList::keyOfNameAnyCase(const QString &name) const
{
    for (const auto &c : m_list) {
        if (asciicase::equal(c->rec.name, name))
            return c->rec.key;
    }
    return 0;
}

QString TCatList::nameOfKey(int key) const
{
    const int index = indexOfKey(key);
    return index < 0 ? QString() : m_list[size_t(index)]->rec.name;
}

int TCatList::indexOfKey(int key) const
{
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i]->rec.key == key)
            return int(i);
    }
    return -1;
}

int TCatList::highestKey() const
{
    int highest = 0;
    for (const auto &c : m_list)
        highest = std::max(highest, c->rec.key);
    return highest;
}

int TCatList::getOrCreate(const QString &name)
{
    if (const int key = keyOfName(name))
        return key;
    // The stored name is what a lookup compares from now on.
    const QString stored = fittedName(name);
    if (const int key = keyOfName(stored))
        return key;
    CategoryRec rec;
    rec.key = highestKey() + 1;
    rec.name = stored;
    makeCategory(rec);
    // A failed write keeps the category (errorText() tells why); the save at shutdown writes
    // the whole list again.
    writeFile();
    return rec.key;
}

void TCatList::rename(int key, const QString &newName)
{
    const QString name = fittedName(newName.trimmed());
    const int index = indexOfKey(key);
    // A blank name would have the category purged at shutdown while titles still name it.
    if (index < 0 || name.isEmpty() || m_list[size_t(index)]->rec.name == name)
        return;
    const int target = keyOfName(name);
    std::vector<TitleRec> moved;
    QStringList movedKeys;
    bool allWritten = true;
    if (m_store) {
        TitleRec rec;
        for (int position = 1; position <= m_store->count(); ++position) {
            if (!m_store->getRecordAt(position, rec) || !rec.live || rec.categoryKey != key)
                continue;
            if (target)
                rec.categoryKey = target;
            rec.categoryName = name;
            // Writing through also brings the title's album copies up to date.
            if (m_store->putRecordAt(rec, position) && m_store->getRecordAt(position, rec)) {
                moved.push_back(rec);
                movedKeys << QString::number(rec.titleKey);
            } else {
                allWritten = false;
            }
        }
    }
    if (!allWritten)
        m_error = QStringLiteral("Some titles could not be moved: %1").arg(m_store->errorText());
    m_summary.BeginUpdate();
    for (const TitleRec &rec : moved)
        m_summary.ReplaceTitle(rec, Resort::No);
    m_summary.EndUpdate();

    if (target) {
        TMyStringGrid &grid = *gridOfKey(target);
        grid.BeginUpdate();
        for (const TitleRec &rec : moved)
            grid.AddTitle(rec);
        finishGrid(grid);
        grid.EndUpdate();
        m_list[size_t(index)]->grid->DeleteRowsByKeys(movedKeys);
        refreshCategoryTotals(indexOfKey(target));
        refreshCategoryTotals(index);
        // Deleting the emptied category deletes no title; a title that could not be moved keeps
        // the category alive instead of being deleted with it.
        if (allWritten)
            deleteCategory(key);
        return;
    }
    Category &category = *m_list[size_t(index)];
    category.grid->BeginUpdate();
    for (const TitleRec &rec : moved)
        category.grid->ReplaceTitle(rec, Resort::No);
    category.grid->EndUpdate();
    category.rec.name = name;
    if (m_pages)
        m_pages->renameCategoryPage(key, tabCaption(name), viewAllText(name));
    writeFile();
}

bool TCatList::deleteCategory(int key, const std::function<void(int)> &onTitle)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return false;
    QStringList removed;
    bool allDeleted = true;
    if (m_store) {
        // The rows go below in one pass each, not title by title.
        TitleRec rec;
        for (int position = 1; position <= m_store->count() && allDeleted; ++position) {
            if (!m_store->getRecordAt(position, rec) || !rec.live || rec.categoryKey != key)
                continue;
            if (m_store->deleteAt(position, ViewUpdate::None))
                removed << QString::number(rec.titleKey);
            else
                allDeleted = false;
        }
    }
    if (onTitle) {
        for (const QString &k : removed)
            onTitle(k.toInt());
    }
    if (!removed.isEmpty()) {
        m_summary.DeleteRowsByKeys(removed);
        if (m_albums)
            m_albums->removeTitlesEverywhere(removed);
    }
    if (!allDeleted) {
        // The titles that are left keep their category: a live title never names a category
        // that is gone.
        m_error = QStringLiteral("Only %1 titles could be deleted: %2")
                      .arg(removed.size())
                      .arg(m_store->errorText());
        m_list[size_t(index)]->grid->DeleteRowsByKeys(removed);
        refreshCategoryTotals(index);
        refreshSummaryTotals();
        return false;
    }
    if (m_pages)
        m_pages->removeCategoryPage(key);
    m_list.erase(m_list.begin() + index);
    refreshSummaryTotals();
    return writeFile();
}

bool TCatList::deleteActive(const std::function<void(int)> &onTitle)
{
    const int key = m_pages ? m_pages->activeCategoryKey() : 0;
    return key != 0 && deleteCategory(key, onTitle);
}

void TCatList::fillNameLists(QStringList &names, QList<int> &keys) const
{
    std::vector<const CategoryRec *> sorted;
    for (const auto &c : m_list)
        sorted.push_back(&c->rec);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CategoryRec *a, const CategoryRec *b) {
        return asciicase::less(a->name, b->name);
    });
    names.clear();
    keys.clear();
    for (const CategoryRec *rec : sorted) {
        names << rec->name;
        keys << rec->key;
    }
}

bool TCatList::save()
{
    // The purge counts titles: a store without the library's titles would make every entry
    // unused.
    if (!m_store || !m_store->holdsLibrary() || m_list.empty())
        return true;
    QSet<int> used;
    TitleRec rec;
    for (int position = 1; position <= m_store->count(); ++position) {
        if (m_store->getRecordAt(position, rec) && rec.live)
            used.insert(rec.categoryKey);
    }
    for (int i = int(m_list.size()) - 1; i >= 0; --i) {
        const CategoryRec &c = m_list[size_t(i)]->rec;
        if (used.contains(c.key) && !c.name.trimmed().isEmpty())
            continue;
        if (m_pages)
            m_pages->removeCategoryPage(c.key);
        m_list.erase(m_list.begin() + i);
    }
    return writeFile();
}

bool TCatList::writeFile()
{
    QByteArray bytes(qsizetype(m_list.size()) * kRecordSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<std::uint8_t *>(bytes.data());
    for (size_t i = 0; i < m_list.size(); ++i)
        encodeCategory(m_list[i]->rec, out + i * kRecordSize);
    return listfile::write(m_path, bytes, m_error);
}

void TCatList::refreshSummaryTotals()
{
    m_summaryCaption = totals::caption(m_summary.TitleCount(), m_summary.TotalSeconds());
    if (m_pages)
        m_pages->setSummaryCaption(m_summaryCaption);
}

void TCatList::refreshCategoryTotals(int index)
{
    if (index < 0 || index >= count())
        return;
    Category &c = *m_list[size_t(index)];
    const int titles = c.grid->TitleCount();
    const qint64 seconds = c.grid->TotalSeconds();
    c.rec.titleCount = titles;
    c.rec.totalSeconds = clampedSeconds(seconds);
    c.caption = totals::caption(titles, seconds);
    if (m_pages)
        m_pages->setCategoryCaption(c.rec.key, c.caption);
}

void TCatList::refreshAllTotals()
{
    refreshSummaryTotals();
    for (int i = 0; i < count(); ++i)
        refreshCategoryTotals(i);
}

void TCatList::emptyGrid(TMyStringGrid &grid)
{
    grid.BeginUpdate();
    grid.setRowCount(2);
    if (const TShortRec *rec = grid.rowRec(1))
        grid.DeleteRowByKey(rec->key);
    grid.EndUpdate();
}

void TCatList::clearAllGrids()
{
    emptyGrid(m_summary);
    for (const auto &c : m_list)
        emptyGrid(*c->grid);
}

void TCatList::finishGrid(TMyStringGrid &grid)
{
    // No update bracket: a grid whose rows stay in place keeps its views as they are. Fitted while
    // the rows added since the last finish are still last: only they are measured.
    grid.AutoSizeColumns();
    grid.SortByColumn(grid.sortColumn());
}

void TCatList::finishAllGrids()
{
    finishGrid(m_summary);
    finishCategoryGrids();
}

void TCatList::finishLoadedGrids()
{
    // The summary's rows are in the library's order until it sorts: a category grid sorted by
    // another column takes them so, as a grid filled title by title would hold them. Sorted by
    // category (names by key), the summary orders each category's titles by artist.
    const int summaryColumn = m_summary.sortColumn();
    QHash<int, TMyStringGrid *> sortedAlike;
    QHash<int, TMyStringGrid *> sortedOtherwise;
    for (const auto &c : m_list) {
        const int column = c->grid->sortColumn();
        const bool alike = column + 1 == summaryColumn || (column == 0 && summaryColumn == 0);
        (alike ? sortedAlike : sortedOtherwise).insert(c->rec.key, c->grid.get());
    }
    const auto copyRows = [this](const QHash<int, TMyStringGrid *> &grids) {
        if (grids.isEmpty())
            return;
        for (int row = 1; row < m_summary.RowCount(); ++row) {
            const TShortRec *rec = m_summary.rowRec(row);
            if (TMyStringGrid *grid = rec ? grids.value(rec->categoryKey) : nullptr)
                grid->AddTitleCopy(*rec);
        }
    };
    QHash<int, int> titles;
    for (int row = 1; row < m_summary.RowCount(); ++row) {
        if (const TShortRec *rec = m_summary.rowRec(row))
            ++titles[rec->categoryKey];
    }
    for (const auto &c : m_list)
        c->grid->ReserveTitles(titles.value(c->rec.key));
    copyRows(sortedOtherwise);
    m_summary.SortByColumn(m_summary.sortColumn());
    copyRows(sortedAlike);
    m_summary.AutoSizeColumns();
    finishCategoryGrids();
}

void TCatList::finishCategoryGrids()
{
    // A category grid's widths are the summary's, which has sized itself to every title: sizing
    // each category grid to its own texts first would measure every title twice.
    for (const auto &c : m_list) {
        TMyStringGrid &grid = *c->grid;
        grid.SortByColumn(grid.sortColumn());
        for (int column = 0; column < grid.ColCount(); ++column)
            grid.setColWidth(column, m_summary.ColWidths(column + 1));
    }
    refreshAllTotals();
}

TMyStringGrid &TCatList::gridOfActivePage()
{
    TMyStringGrid *grid = m_pages ? gridOfKey(m_pages->activeCategoryKey()) : nullptr;
    return grid ? *grid : m_summary;
}

void TCatList::sortActive(SortCommand command)
{
    TMyStringGrid &grid = gridOfActivePage();
    // The summary grid has the "Category" column in front.
    const int shift = &grid == &m_summary ? 1 : 0;
    switch (command) {
    case SortCommand::Duration:
        grid.SortByColumn(2 + shift);
        break;
    case SortCommand::Origin:
        grid.SortByColumn(3 + shift);
        break;
    case SortCommand::DateObtained:
        grid.SortByColumn(4 + shift);
        break;
    }
}
