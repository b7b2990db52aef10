#pragma once

#include "lists/AlbList.h"
#include "lists/CatList.h"
#include "lists/DMM2.h"
#include "lists/LibraryPages.h"
#include "lists/LibraryViews.h"
#include "store/DbTestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The library window's pages as the lists drive them: what each page shows, which page is
// active, and what lies under a point.
class RecordingPages : public CategoryPages, public AlbumPages
{
public:
    struct Page
    {
        QString tabCaption;
        QString viewAll; // categories: the "View all" entry; albums: the list item's name
        QString caption;
        QString countText;
        QString timeText;
        TMyStringGrid *grid = nullptr;
    };
    QMap<int, Page> categories;
    QMap<int, Page> albums;
    QList<int> categoryOrder;
    QString summaryCaption;
    int activeCategory = 0;
    int shownAlbum = 0;
    int selectedAlbum = 0;
    int albumAtPoint = 0;
    int rowAtPoint = -1;

    void addCategoryPage(int key, const QString &tabCaption, const QString &viewAllText,
                         const QString &caption, TMyStringGrid *grid) override;
    void renameCategoryPage(int key, const QString &tabCaption,
                            const QString &viewAllText) override;
    void removeCategoryPage(int key) override;
    void setSummaryCaption(const QString &text) override { summaryCaption = text; }
    void setCategoryCaption(int key, const QString &text) override;
    int activeCategoryKey() const override { return activeCategory; }

    void addAlbumPage(int key, const QString &tabCaption, const QString &name,
                      const QString &caption, TMyStringGrid *grid) override;
    void renameAlbumPage(int key, const QString &tabCaption, const QString &name) override;
    void removeAlbumPage(int key) override;
    void setAlbumTotals(int key, const QString &caption, const QString &countText,
                        const QString &timeText) override;
    int shownAlbumKey() const override { return shownAlbum; }
    int selectedListAlbumKey() const override { return selectedAlbum; }
    int albumKeyAtListPoint(int, int) const override { return albumAtPoint; }
    int gridRowAtPoint(int, int) const override { return rowAtPoint; }
};

// A whole library in a temporary program folder, wired as the main window wires it: the data
// module with its store and performers, the category and album lists, and the listings.
struct Library
{
    QTemporaryDir dir;
    QString folder;
    RecordingPages pages;
    RecordingFeedback feedback;
    std::unique_ptr<TDMM2> dm;
    std::unique_ptr<TCatList> categories;
    std::unique_ptr<TAlbList> albums;
    std::unique_ptr<TLibraryViews> views;

    Library();
    ~Library();
    // Loads the lists and opens the store as the deferred start-up does.
    void start();
    // Saves albums and categories and closes the data module as shutdown does.
    void shutDown();
    // A new run of the program on the same folder: fresh lists, pages and data module.
    void restart();
    TMyDB &store() { return dm->store(); }
    // Adds a title with a one-byte archive; answers its key.
    int add(const QString &title, const QString &category, const QString &first,
            const QString &last, int seconds, AppendMode mode = AppendMode::Quiet);
    // Keys of the grid's titled rows, top to bottom, as text "1,2,3".
    static QString keysOf(const TMyStringGrid &grid);
};
