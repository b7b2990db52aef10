#pragma once

#include "store/TitleViews.h"

#include <QStringList>

class TAlbList;
class TCatList;
class TMyDB;

// Keeps every listing current as the title store changes: the summary grid, the category grids,
// the album copies and all their totals. The store calls it after its files were written; the
// lists are borrowed and must outlive it.
class TLibraryViews : public TitleViews
{
public:
    TLibraryViews(TCatList &categories, TAlbList &albums);

    void titleAdded(const TitleRec &rec, AppendMode mode) override;
    void titleUpdated(const TitleRec &before, const TitleRec &after) override;
    void titleStored(const TitleRec &rec) override;
    void titleRemoved(const TitleRec &rec, ViewUpdate update) override;
    void durationChanged(const TitleRec &rec) override;
    void titlesRemovedFromAlbums(const QStringList &keys) override;
    void loadStarted(int liveCount) override;
    void titleLoaded(int row, const TitleBytes &record) override;
    void loadFinished() override;

    // Deletes titles as a group: from the store, every album, the summary grid and every
    // category grid, then refreshes the totals. Answers how many the store deleted.
    int deleteTitles(TMyDB &store, const QStringList &keyTexts);

private:
    TCatList &m_categories;
    TAlbList &m_albums;
};
