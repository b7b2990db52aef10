#pragma once

#include <QString>

class TMyStringGrid;

// The category side of the library window as the lists see it: the summary page (page 0) with
// its totals strip and "View all" list, and one page per category with a totals strip and a
// grid. The lists own the grids' rows; a page shows the grid it was given until the page is
// removed. Keys are category keys.
class CategoryPages
{
public:
    virtual ~CategoryPages() = default;

    // Appends a page after the existing ones, with its tab caption, its "View all" entry on the
    // summary page (also the tab's hint) and its strip's first caption.
    virtual void addCategoryPage(int key, const QString &tabCaption, const QString &viewAllText,
                                 const QString &caption, TMyStringGrid *grid) = 0;
    virtual void renameCategoryPage(int key, const QString &tabCaption,
                                    const QString &viewAllText) = 0;
    // Frees the page and its "View all" entry, then activates the page that becomes current.
    virtual void removeCategoryPage(int key) = 0;
    // Totals strips, shown in black.
    virtual void setSummaryCaption(const QString &text) = 0;
    virtual void setCategoryCaption(int key, const QString &text) = 0;
    // The category whose page is active; 0 for the summary page.
    virtual int activeCategoryKey() const = 0;
};

// The album side: the summary page with the album list (one item per album with a count and
// a time column) and one page per album with a totals strip and a member grid.
class AlbumPages
{
public:
    virtual ~AlbumPages() = default;

    virtual void addAlbumPage(int key, const QString &tabCaption, const QString &name,
                              const QString &caption, TMyStringGrid *grid) = 0;
    virtual void renameAlbumPage(int key, const QString &tabCaption, const QString &name) = 0;
    // Frees the page and the list item, activates the page that becomes current and repaints
    // the album list.
    virtual void removeAlbumPage(int key) = 0;
    // The strip caption and the list item's two value columns; the list is repainted.
    virtual void setAlbumTotals(int key, const QString &caption, const QString &countText,
                                const QString &timeText) = 0;
    // The album whose page is shown; 0 while the album list page is shown.
    virtual int shownAlbumKey() const = 0;
    // The album of the selected item of the album list; 0 when none is selected.
    virtual int selectedListAlbumKey() const = 0;
    // The album whose list item lies at (x, y) in the album list; 0 when none.
    virtual int albumKeyAtListPoint(int x, int y) const = 0;
    // The data row under (x, y) in the grid of the shown album; -1 when there is none.
    virtual int gridRowAtPoint(int x, int y) const = 0;
};
