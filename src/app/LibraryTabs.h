#pragma once

#include "lists/LibraryPages.h"

#include <QList>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QWidget;
class TExtListView;
class TExtPageControl;
class TMyStringGrid;
class TMyStringGridView;

// The two page controls of the library window and what their pages hold: on the album side
// the album list page ("  ALL ALBUMS  ") and one page per album, on the category side the
// summary page ("   ALL CATEGORIES   ") and one page per category. The lists drive the pages
// through the page interfaces; clicks and keys in the grids are passed on through signals
// naming the grid view.
class LibraryTabs : public QObject, public CategoryPages, public AlbumPages
{
    Q_OBJECT

public:
    static const QString kAllAlbumsCaption;
    static const QString kAllCategoriesCaption;
    static constexpr int kStripHeight = 19;

    // Builds the page controls into the two panels; `summaryGrid` is shown on the summary page.
    LibraryTabs(QFrame *albumPanel, QFrame *categoryPanel, TMyStringGrid &summaryGrid);
    ~LibraryTabs() override;

    TExtPageControl *Albums = nullptr;
    TExtPageControl *Categories = nullptr;
    TExtListView *AllAlbLV = nullptr;
    QFrame *Panel3 = nullptr; // the strip above the album list
    QCheckBox *CheckBox1 = nullptr;
    QLabel *AllCatPT = nullptr;
    QComboBox *ViewAllCB = nullptr; // the "View all" entries of the summary page
    TMyStringGridView *AllCatTV = nullptr;

    // The grid view of the active page of each side; nullptr on "ALL ALBUMS".
    TMyStringGridView *activeCategoryView() const;
    TMyStringGridView *shownAlbumView() const;
    QList<TMyStringGridView *> categoryViews() const;
    QList<TMyStringGridView *> albumViews() const;
    QString categoryStripText(int key) const;
    QString albumStripText(int key) const;
    // The strip above a grid view (its totals caption) and the row that holds it, where the
    // quick search box goes; nullptr for a view that is no page's.
    QLabel *stripOf(const TMyStringGridView *view) const;
    QHBoxLayout *stripRowOf(const TMyStringGridView *view) const;
    int albumPageIndex(int key) const;
    int categoryPageIndex(int key) const;

    // Whether tabs made from now on show; the summary tabs always do.
    void setAlbumTabsShown(bool shown) { m_albumTabsShown = shown; }
    void setCategoryTabsShown(bool shown) { m_categoryTabsShown = shown; }

    // CategoryPages
    void addCategoryPage(int key, const QString &tabCaption, const QString &viewAllText,
                         const QString &caption, TMyStringGrid *grid) override;
    void renameCategoryPage(int key, const QString &tabCaption,
                            const QString &viewAllText) override;
    void removeCategoryPage(int key) override;
    void setSummaryCaption(const QString &text) override;
    void setCategoryCaption(int key, const QString &text) override;
    int activeCategoryKey() const override;

    // AlbumPages
    void addAlbumPage(int key, const QString &tabCaption, const QString &name,
                      const QString &caption, TMyStringGrid *grid) override;
    void renameAlbumPage(int key, const QString &tabCaption, const QString &name) override;
    void removeAlbumPage(int key) override;
    void setAlbumTotals(int key, const QString &caption, const QString &countText,
                        const QString &timeText) override;
    int shownAlbumKey() const override;
    int selectedListAlbumKey() const override;
    // Points in list coordinates; grid points in the shown grid's viewport coordinates.
    int albumKeyAtListPoint(int x, int y) const override;
    int gridRowAtPoint(int x, int y) const override;

signals:
    void categoryViewMade(TMyStringGridView *view);
    void albumViewMade(TMyStringGridView *view);
    // A list set the totals caption of the strip above the view.
    void stripCaptionSet(TMyStringGridView *view);

private:
    struct Page
    {
        int key = 0;
        QWidget *sheet = nullptr;
        QLabel *strip = nullptr;
        QHBoxLayout *stripRow = nullptr;
        TMyStringGridView *view = nullptr;
    };
    Page makePage(int key, const QString &caption, TMyStringGrid *grid, const QString &hint);
    const Page *categoryPage(int key) const;
    const Page *albumPage(int key) const;
    const Page *pageOf(const TMyStringGridView *view) const;
    void viewAllActivated(int index);

    QList<Page> m_categoryPages;
    QList<Page> m_albumPages;
    QHBoxLayout *m_summaryStripRow = nullptr;
    bool m_albumTabsShown = true;
    bool m_categoryTabsShown = true;
};
