#pragma once

#include "store/Records.h"

#include <QStringList>

// Whether an append also re-sorts the grids, scrolls to the new row and refreshes the totals
// (Interactive), or leaves that to a finish after a bulk import (Quiet).
enum class AppendMode { Interactive, Quiet };

// Which grids a deletion reaches.
enum class ViewUpdate { None, Summary, SummaryAndCategory };

// The views the title store keeps current: the all-titles grid, the category grids, the totals
// and the albums' member copies. The store calls these after its files have been written.
class TitleViews
{
public:
    virtual ~TitleViews() = default;

    // A title was appended: add it to the summary grid and its category's grid; with
    // Interactive also sort, scroll to it and refresh that category's caption and all totals.
    virtual void titleAdded(const TitleRec &rec, AppendMode mode) = 0;
    // Update record: when the category key differs, the title moves from the old category's
    // grid to the new one, else its row is updated in place; its summary row follows.
    virtual void titleUpdated(const TitleRec &before, const TitleRec &after) = 0;
    // A record was rewritten: the title's copies in every album follow, with their totals.
    virtual void titleStored(const TitleRec &rec) = 0;
    // A title was deleted: remove its summary row and, with SummaryAndCategory, its category
    // row; then refresh the category totals.
    virtual void titleRemoved(const TitleRec &rec, ViewUpdate update) = 0;
    // Set duration: both grids and the totals show the new duration.
    virtual void durationChanged(const TitleRec &rec) = 0;
    // Titles deleted through the data module leave every album.
    virtual void titlesRemovedFromAlbums(const QStringList &keys) = 0;

    // Load into views: the summary grid gets liveCount data rows and the category grids are
    // emptied; titleLoaded fills summary row `row` (1-based) from a live stored record;
    // loadFinished fills the category grids and lets every grid sort and total itself.
    virtual void loadStarted(int liveCount) = 0;
    virtual void titleLoaded(int row, const TitleBytes &record) = 0;
    virtual void loadFinished() = 0;
};
