#pragma once

#include "gridmodel/MyStringGrid.h"
#include "lists/LibraryPages.h"
#include "lists/NameDirectories.h"
#include "store/Records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TAlbList;
class TMyDB;

// What the sort commands of the category side sort by.
enum class SortCommand { Duration, Origin, DateObtained };

// The categories and the listings of the category side: the summary grid with every title, one
// grid per category, and their totals. Every title has one category; deleting a category deletes
// its titles from the library and from every album. Names compare exactly (case-sensitive).
//
// The list owns the summary grid and the category grids; the pages (if any) show them and must
// drop a category's grid when told to remove its page. Store, albums and pages are borrowed and
// must outlive their link.
class TCatList : public CategoryNames
{
public:
    static constexpr int kRecordSize = categorylayout::kSize;
    static constexpr int kNameLength = 40;

    struct Category
    {
        CategoryRec rec;
        std::unique_ptr<TMyStringGrid> grid;
        QString caption;
    };

    // The list file is `programFolder` (ending with '/') + list name + ".des".
    explicit TCatList(const QString &programFolder);
    ~TCatList() override;

    void setPages(CategoryPages *pages) { m_pages = pages; }
    void setStore(TMyDB *store) { m_store = store; }
    void setAlbums(TAlbList *albums) { m_albums = albums; }

    TMyStringGrid &summaryGrid() { return m_summary; }
    QString summaryCaption() const { return m_summaryCaption; }
    QString filePath() const { return m_path; }
    QString errorText() const { return m_error; }
    // What the last load kept aside, one sentence each.
    QStringList loadNotes() const { return m_notes; }

    // Reads the list (an empty file is created when there is none) in place of the categories
    // held so far, makes a page and a grid for every category in file order, then sorts the
    // list by name.
    bool load(const QString &listName = QStringLiteral("Categories"));

    int count() const { return int(m_list.size()); }
    const Category &at(int index) const { return *m_list[size_t(index)]; }
    TMyStringGrid *gridOfKey(int key);

    int keyOfName(const QString &name) const;
    int keyOfNameAnyCase(const QString &name) const;
    QString nameOfKey(int key) const;
    QString categoryName(int categoryKey) const override { return nameOfKey(categoryKey); }
    int indexOfKey(int key) const;
    int highestKey() const;
    // The key of the category named exactly `name`, created when missing (and the file
    // written at once).
    int getOrCreate(const QString &name);
    // Renames (a blank name is refused) and writes the file; a name that another category has
    // exactly merges this category into that one.
    void rename(int key, const QString &newName);
    // Deletes the category with its titles (from the store, the summary grid and every album)
    // and writes the file; `onTitle` is called with the key of each deleted title. When a title
    // cannot be deleted the deletion stops there and the category stays with the titles left;
    // false then, with errorText() telling how far it got.
    bool deleteCategory(int key, const std::function<void(int)> &onTitle = {});
    bool deleteActive(const std::function<void(int)> &onTitle = {});
    // Names with their keys, sorted by name (any case).
    void fillNameLists(QStringList &names, QList<int> &keys) const;
    // Purges the categories without live titles or without a name and writes the file; an empty
    // list or an unlinked store leaves the file as it is.
    bool save();

    // --- listings and totals ---
    void refreshSummaryTotals();
    void refreshCategoryTotals(int index);
    void refreshAllTotals();
    void clearAllGrids();
    // Sorts and sizes every grid (category columns follow the summary's widths), then totals.
    void finishAllGrids();
    // Finishes a load that filled the summary grid alone: the category grids get the summary's
    // rows in its sorted order, so each is in order already when it sorts as the summary does
    // (a stable sort of the whole keeps the order of every part), then all are finished.
    void finishLoadedGrids();
    // The active category's grid, or the summary grid when the summary page is active.
    TMyStringGrid &gridOfActivePage();
    void sortActive(SortCommand command);
    // Lets a grid sort by its current column and size its columns to their texts.
    static void finishGrid(TMyStringGrid &grid);
    static void emptyGrid(TMyStringGrid &grid);

private:
    Category &makeCategory(const CategoryRec &rec);
    void finishCategoryGrids();
    bool writeFile();

    QString m_path;
    QString m_error;
    QStringList m_notes;
    std::vector<std::unique_ptr<Category>> m_list;
    TMyStringGrid m_summary;
    QString m_summaryCaption;
    CategoryPages *m_pages = nullptr;
    TMyDB *m_store = nullptr;
    TAlbList *m_albums = nullptr;
};
