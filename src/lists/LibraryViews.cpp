/*
 * Implements TitleViews, the store's callbacks, by updating the summary grid, the category grid of
 * each title, the album copies and the totals. An interactive append sorts and refreshes totals at
 * once, while loading and batch edits avoid per-title sorting. A load runs loadStarted, then
 * titleLoaded for each row, then loadFinished; between the first and the last call the grids stay
 * in an update block. deleteTitles is a batch path that removes keys from the store and from every
 * listing at once.
 */
#include "lists/LibraryViews.h"

#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "store/MyDB.h"

TLibraryViews::TLibraryViews(TCatList &categories, TAlbList &albums)
    : m_categories(categories), m_albums(albums)
{
}

void TLibraryViews::titleAdded(const TitleRec &rec, AppendMode mode)
{
    // Only an interactive append re-sorts and refreshes the totals; quieter appends just place the
    // row.
    const Resort resort = mode == AppendMode::Interactive ? Resort::Yes : Resort::No;
    m_categories.summaryGrid().AddTitleSorted(rec, resort);
    if (TMyStringGrid *grid = m_categories.gridOfKey(rec.categoryKey))
        grid->AddTitleSorted(rec, resort);
    if (mode == AppendMode::Interactive)
        m_categories.refreshAllTotals();
}

void TLibraryViews::titleUpdated(const TitleRec &before, const TitleRec &after)
{
    // Rows are updated in place: an edit of many titles must not sort the grids once per title.
    // Only a title that changes category is placed by the sort order of its new grid.
    if (before.categoryKey != after.categoryKey) {
        // The row leaves the old grid by its key, and the title's new category grid places it by
        // that grid's sort order.
        if (TMyStringGrid *old = m_categories.gridOfKey(before.categoryKey))
            old->DeleteRowByKey(after.titleKey);
        if (TMyStringGrid *grid = m_categories.gridOfKey(after.categoryKey))
            grid->AddTitleSorted(after, Resort::Yes);
    } else if (TMyStringGrid *grid = m_categories.gridOfKey(after.categoryKey)) {
        grid->ReplaceTitle(after, Resort::No);
    }
    m_categories.summaryGrid().ReplaceTitle(after, Resort::No);
    // A change of title text alone changes no totals, so the refresh is skipped.
    if (before.categoryKey != after.categoryKey || before.duration != after.duration)
        m_categories.refreshAllTotals();
}

void TLibraryViews::titleStored(const TitleRec &rec)
{
    m_albums.updateCopies(rec);
}

void TLibraryViews::titleRemoved(const TitleRec &rec, ViewUpdate update)
{
    // With None, the caller clears the grids itself, as TLibraryEditor::deleteTitles does in one
    // batch.
    if (update == ViewUpdate::None)
        return;
    m_categories.summaryGrid().DeleteRowByKey(rec.titleKey);
    // Any other mode removes the row from the summary grid; only SummaryAndCategory also clears
    // the category grid.
    if (update == ViewUpdate::SummaryAndCategory) {
        if (TMyStringGrid *grid = m_categories.gridOfKey(rec.categoryKey))
            grid->DeleteRowByKey(rec.titleKey);
    }
    m_categories.refreshAllTotals();
}

void TLibraryViews::durationChanged(const TitleRec &rec)
{
    m_categories.summaryGrid().ReplaceTitle(rec, Resort::No);
    if (TMyStringGrid *grid = m_categories.gridOfKey(rec.categoryKey))
        grid->ReplaceTitle(rec, Resort::No);
    m_categories.refreshAllTotals();
}

void TLibraryViews::titlesRemovedFromAlbums(const QStringList &keys)
{
    m_albums.removeTitlesEverywhere(keys);
}

void TLibraryViews::loadStarted(int liveCount)
{
    m_categories.clearAllGrids();
    m_categories.summaryGrid().BeginUpdate();
    // The summary grid is sized up front so that titleLoaded can write each record straight into
    // its row.
    m_categories.summaryGrid().ReserveTitles(liveCount);
    m_categories.summaryGrid().setRowCount(liveCount + 1);
    for (int i = 0; i < m_categories.count(); ++i)
        m_categories.at(i).grid->BeginUpdate();
}

void TLibraryViews::titleLoaded(int row, const TitleBytes &record)
{
    m_categories.summaryGrid().setTitleRow(row, record);
}

void TLibraryViews::loadFinished()
{
    m_categories.finishLoadedGrids();
    // The sorts kept the row that was current while loading; a library opens at its top.
    for (int i = 0; i < m_categories.count(); ++i) {
        m_categories.at(i).grid->showFirstRows();
        m_categories.at(i).grid->EndUpdate();
    }
    m_categories.summaryGrid().showFirstRows();
    m_categories.summaryGrid().EndUpdate();
}

// Keys are normalised through toInt so they match the grids' numeric keys: " 007" becomes "7", and
// text that does not parse becomes "0". Every listing drops all the normalised keys, whatever
// number the store reports as deleted.
int TLibraryViews::deleteTitles(TMyDB &store, const QStringList &keyTexts)
{
    if (keyTexts.isEmpty())
        return 0;
    const int deleted = store.deleteKeys(keyTexts);
    QStringList keys;
    for (const QString &text : keyTexts)
        keys << QString::number(text.trimmed().toInt());
    m_albums.removeTitlesEverywhere(keys);
    m_categories.summaryGrid().DeleteRowsByKeys(keys);
    for (int i = 0; i < m_categories.count(); ++i)
        m_categories.at(i).grid->DeleteRowsByKeys(keys);
    m_categories.refreshAllTotals();
    return deleted;
}
