/*
 * Builds and keeps the window's two tab controls. The album side opens with a fixed page holding a
 * check-box strip and AllAlbLV, the list of all albums. The category side opens with a fixed
 * summary page holding a caption strip, the ViewAllCB combo box and AllCatTV. Pages for single
 * categories and albums are added, renamed and removed by key. Each is kept as a Page in
 * m_categoryPages or m_albumPages and found by a linear scan on key, sheet or view. ViewAllCB
 * holds one entry per category page with the key as its data, plus key 0 for the summary. AllAlbLV
 * holds one row per album page tagged with its key. Key 0 stands for the summary page or for no
 * album. categoryViewMade, albumViewMade and stripCaptionSet let other code wire up new views and
 * react to strip text.
 */
#include "LibraryTabs.h"

#include "gridmodel/TitleSearch.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/Hint.h"
#include "ui/MyStringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

const QString LibraryTabs::kAllAlbumsCaption = QStringLiteral("  ALL ALBUMS  ");
const QString LibraryTabs::kAllCategoriesCaption = QStringLiteral("   ALL CATEGORIES   ");

namespace {

// Album names widen the name column beyond this so that they stay readable.
constexpr int kNameColumnWidth = 40;
const QString kGridHint = QStringLiteral("|Right mouse click for pop-up menu");

// A sunken panel label of the shared strip height. Its text is forced to black whatever the
// palette.
QLabel *makeStrip(const QString &caption, QWidget *parent)
{
    auto *strip = new QLabel(caption, parent);
    strip->setFixedHeight(LibraryTabs::kStripHeight);
    strip->setFrameShape(QFrame::Panel);
    strip->setFrameShadow(QFrame::Sunken);
    strip->setAlignment(Qt::AlignCenter);
    QPalette p = strip->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(p);
    return strip;
}

// Active and inactive tabs share one 11-pixel font, so only the background colour tells the
// current tab apart.
void setUpPageControl(TExtPageControl *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    QFont font = control->font();
    font.setPixelSize(11);
    control->setTabActiveFont(font);
    control->setTabInactiveFont(font);
    control->setTabActiveColor(control->palette().color(QPalette::Button));
    control->setTabInactiveColor(QColor(0xA0, 0xA0, 0xA4)); // 0xA4A0A0 as a Windows colour
    control->setTabActiveFontColor(control->palette().color(QPalette::WindowText));
    control->setTabInactiveFontColor(control->palette().color(QPalette::WindowText));
}

// No margins or spacing, so the strip sits directly on top of the view and both fill the sheet's
// width.
QVBoxLayout *sheetLayout(QWidget *sheet)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

// Both panels must already have a layout, because layout() is dereferenced below. Each control's
// first page, index 0, is its fixed page; pages added later follow it.
LibraryTabs::LibraryTabs(QFrame *albumPanel, QFrame *categoryPanel, TMyStringGrid &summaryGrid)
{
    Albums = new TExtPageControl(albumPanel);
    setUpPageControl(Albums, "Albums");
    auto *albumList = new QWidget;
    albumList->setObjectName(QStringLiteral("AllAlbTS"));
    QVBoxLayout *albumColumn = sheetLayout(albumList);
    Panel3 = new QFrame(albumList);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(kStripHeight);
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Sunken);
    CheckBox1 = new QCheckBox(QStringLiteral("show album details"), Panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    AllAlbLV = new TExtListView(albumList);
    AllAlbLV->setObjectName(QStringLiteral("AllAlbLV"));
    // The name column starts at kNameColumnWidth. addAlbumPage and renameAlbumPage refit it as
    // names arrive, and setAlbumTotals fits the two totals columns.
    AllAlbLV->setColumns(
        {QStringLiteral("Name"), QStringLiteral("Titles"), QStringLiteral("Duration")},
        {kNameColumnWidth, 37, 156}, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter});
    albumColumn->addWidget(Panel3);
    albumColumn->addWidget(AllAlbLV, 1);
    Albums->addPage(albumList, kAllAlbumsCaption, QStringLiteral("View, edit and play albums"));
    setHint(albumList, QStringLiteral("View, edit and play albums"));
    albumPanel->layout()->setContentsMargins(0, 0, 0, 0);
    albumPanel->layout()->addWidget(Albums);

    Categories = new TExtPageControl(categoryPanel);
    setUpPageControl(Categories, "Categories");
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("AllCatTS"));
    QVBoxLayout *summaryColumn = sheetLayout(summary);
    auto *stripRow = new QHBoxLayout;
    stripRow->setSpacing(0);
    AllCatPT = makeStrip(QStringLiteral("0 titles  ---  0:00"), summary);
    AllCatPT->setObjectName(QStringLiteral("AllCatPT"));
    ViewAllCB = new QComboBox(summary);
    ViewAllCB->setObjectName(QStringLiteral("ViewAllCB"));
    ViewAllCB->setFixedHeight(kStripHeight);
    // The panel may be dragged down to 140 pixels: the entries never widen it.
    ViewAllCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ViewAllCB->setMinimumContentsLength(12);
    // Data 0 marks the summary entry. viewAllActivated and the tab-change handler below both treat
    // key 0 as "show page 0".
    ViewAllCB->addItem(QStringLiteral("View all titles"), 0);
    stripRow->addWidget(AllCatPT, 1);
    stripRow->addWidget(ViewAllCB);
    // Kept so stripRowOf can return the summary's strip row, just as it does for pages.
    m_summaryStripRow = stripRow;
    AllCatTV = new TMyStringGridView(summary);
    AllCatTV->setObjectName(QStringLiteral("AllCatTV"));
    AllCatTV->setGrid(&summaryGrid);
    setHint(AllCatTV, kGridHint);
    summaryColumn->addLayout(stripRow);
    summaryColumn->addWidget(AllCatTV, 1);
    Categories->addPage(summary, kAllCategoriesCaption, QStringLiteral("View all titles"));
    categoryPanel->layout()->setContentsMargins(0, 0, 0, 0);
    categoryPanel->layout()->addWidget(Categories);
    for (TExtPageControl *control : {Albums, Categories})
        control->setMinimumSize(100, 100);

    // activated fires only on a user's choice, so the setCurrentIndex calls in the handler below
    // never run viewAllActivated again.
    connect(ViewAllCB, &QComboBox::activated, this, &LibraryTabs::viewAllActivated);
    // Keeps the combo in step with the current tab. Index 0, index -1 and an index past the page
    // list give key 0. A key with no entry makes findData return -1, which std::max turns into the
    // summary entry 0.
    connect(Categories, &QTabWidget::currentChanged, this, [this](int index) {
        const int key = index > 0 && index - 1 < m_categoryPages.size() ? activeCategoryKey() : 0;
        const int entry = ViewAllCB->findData(key);
        ViewAllCB->setCurrentIndex(std::max(entry, 0));
    });
}

LibraryTabs::~LibraryTabs() = default;

// The sheet has no parent until a page control adds it. Strip and view are its children, so
// deleting the sheet deletes both. The strip sits in its own horizontal row, so stripRowOf callers
// can put widgets beside it.
LibraryTabs::Page LibraryTabs::makePage(int key, const QString &caption, TMyStringGrid *grid,
                                        const QString &hint)
{
    Page page;
    page.key = key;
    page.sheet = new QWidget;
    QVBoxLayout *column = sheetLayout(page.sheet);
    page.strip = makeStrip(caption, page.sheet);
    page.view = new TMyStringGridView(page.sheet);
    page.view->setGrid(grid);
    setHint(page.view, hint);
    page.stripRow = new QHBoxLayout;
    page.stripRow->setSpacing(0);
    page.stripRow->addWidget(page.strip, 1);
    column->addLayout(page.stripRow);
    column->addWidget(page.view, 1);
    return page;
}

// Key 0 selects the summary. Any other key shows its category's tab before selecting it, even
// while category tabs are hidden. For example, choosing key 5 with m_categoryTabsShown false still
// makes that tab visible. A key with no page does nothing.
void LibraryTabs::viewAllActivated(int index)
{
    const int key = ViewAllCB->itemData(index).toInt();
    if (key == 0) {
        Categories->setCurrentIndex(0);
        return;
    }
    if (const Page *page = categoryPage(key)) {
        const int tab = Categories->indexOf(page->sheet);
        Categories->setTabVisible(tab, true);
        Categories->setCurrentIndex(tab);
    }
}

// Returns the first page with the key. The pointer points into m_categoryPages, so it holds only
// until that list next changes.
const LibraryTabs::Page *LibraryTabs::categoryPage(int key) const
{
    for (const Page &p : m_categoryPages)
        if (p.key == key)
            return &p;
    return nullptr;
}

const LibraryTabs::Page *LibraryTabs::albumPage(int key) const
{
    for (const Page &p : m_albumPages)
        if (p.key == key)
            return &p;
    return nullptr;
}

// Category pages are searched before album pages. AllCatTV is in neither list, so stripOf and
// stripRowOf check for it first.
const LibraryTabs::Page *LibraryTabs::pageOf(const TMyStringGridView *view) const
{
    for (const QList<Page> *pages : {&m_categoryPages, &m_albumPages})
        for (const Page &p : *pages)
            if (p.view == view)
                return &p;
    return nullptr;
}

QLabel *LibraryTabs::stripOf(const TMyStringGridView *view) const
{
    if (view == AllCatTV)
        return AllCatPT;
    const Page *p = pageOf(view);
    return p ? p->strip : nullptr;
}

QHBoxLayout *LibraryTabs::stripRowOf(const TMyStringGridView *view) const
{
    if (view == AllCatTV)
        return m_summaryStripRow;
    const Page *p = pageOf(view);
    return p ? p->stripRow : nullptr;
}

// Falls back to AllCatTV when the summary, or any sheet that is not a category page, is current.
TMyStringGridView *LibraryTabs::activeCategoryView() const
{
    if (const Page *p = categoryPage(activeCategoryKey()))
        return p->view;
    return AllCatTV;
}

// nullptr while the all-albums list page is current.
TMyStringGridView *LibraryTabs::shownAlbumView() const
{
    const Page *p = albumPage(shownAlbumKey());
    return p ? p->view : nullptr;
}

// The summary view comes first, then the category views in the order their pages were added.
QList<TMyStringGridView *> LibraryTabs::categoryViews() const
{
    QList<TMyStringGridView *> views{AllCatTV};
    for (const Page &p : m_categoryPages)
        views << p.view;
    return views;
}

QList<TMyStringGridView *> LibraryTabs::albumViews() const
{
    QList<TMyStringGridView *> views;
    for (const Page &p : m_albumPages)
        views << p.view;
    return views;
}

// Key 0 reads the summary strip; a key with no page gives an empty string.
QString LibraryTabs::categoryStripText(int key) const
{
    if (key == 0)
        return AllCatPT->text();
    const Page *p = categoryPage(key);
    return p ? p->strip->text() : QString();
}

QString LibraryTabs::albumStripText(int key) const
{
    const Page *p = albumPage(key);
    return p ? p->strip->text() : QString();
}

// -1 when no album page has the key; categoryPageIndex below does the same.
int LibraryTabs::albumPageIndex(int key) const
{
    const Page *p = albumPage(key);
    return p ? Albums->indexOf(p->sheet) : -1;
}

int LibraryTabs::categoryPageIndex(int key) const
{
    const Page *p = categoryPage(key);
    return p ? Categories->indexOf(p->sheet) : -1;
}

// With key 7 the sheet is named "CategorySheet7". A new tab follows m_categoryTabsShown, so it
// matches the current show/hide mode. The signal is sent after the page is appended, so handlers
// can already find it through pageOf.
void LibraryTabs::addCategoryPage(int key, const QString &tabCaption, const QString &viewAllText,
                                  const QString &caption, TMyStringGrid *grid)
{
    Page page = makePage(key, caption, grid, kGridHint);
    page.sheet->setObjectName(QStringLiteral("CategorySheet%1").arg(key));
    const int tab = Categories->addPage(page.sheet, tabCaption, viewAllText);
    Categories->setTabVisible(tab, m_categoryTabsShown);
    ViewAllCB->addItem(viewAllText, key);
    m_categoryPages << page;
    emit categoryViewMade(page.view);
}

// A key with no page is ignored. The tab hint becomes the same text as the combo entry, as it is
// when the page is added.
void LibraryTabs::renameCategoryPage(int key, const QString &tabCaption, const QString &viewAllText)
{
    const Page *p = categoryPage(key);
    if (!p)
        return;
    const int tab = Categories->indexOf(p->sheet);
    Categories->setTabText(tab, tabCaption);
    Categories->setTabHint(tab, viewAllText);
    const int entry = ViewAllCB->findData(key);
    if (entry >= 0)
        ViewAllCB->setItemText(entry, viewAllText);
}

// The page and its combo entry are removed before removePage. The tab-change handler that
// removePage sets off therefore sees neither and picks the neighbour's key or 0. Deleting the
// sheet also deletes its strip and view. A key with no page does nothing.
void LibraryTabs::removeCategoryPage(int key)
{
    for (int i = 0; i < m_categoryPages.size(); ++i) {
        if (m_categoryPages[i].key != key)
            continue;
        const Page page = m_categoryPages.takeAt(i);
        ViewAllCB->removeItem(ViewAllCB->findData(key));
        // The page control makes a neighbour current, which runs the tab change.
        Categories->removePage(Categories->indexOf(page.sheet));
        delete page.sheet;
        return;
    }
}

// Sending the view rather than the text lets listeners find the strip through stripOf.
void LibraryTabs::setSummaryCaption(const QString &text)
{
    AllCatPT->setText(text);
    emit stripCaptionSet(AllCatTV);
}

void LibraryTabs::setCategoryCaption(int key, const QString &text)
{
    if (const Page *p = categoryPage(key)) {
        p->strip->setText(text);
        emit stripCaptionSet(p->view);
    }
}

// 0 when the summary, or no category page, is current.
int LibraryTabs::activeCategoryKey() const
{
    QWidget *current = Categories->currentWidget();
    for (const Page &p : m_categoryPages)
        if (p.sheet == current)
            return p.key;
    return 0;
}

// The album tab has no hint. The list row is tagged with the key, and its totals start at "0"
// titles and "0:00" until setAlbumTotals sets them.
void LibraryTabs::addAlbumPage(int key, const QString &tabCaption, const QString &name,
                               const QString &caption, TMyStringGrid *grid)
{
    Page page = makePage(key, caption, grid, kGridHint);
    page.sheet->setObjectName(QStringLiteral("AlbumSheet%1").arg(key));
    // The album panel is narrow: its grids fit it rather than scroll sideways.
    page.view->setColumnFit(TMyStringGridView::ColumnFit::View);
    const int tab = Albums->addPage(page.sheet, tabCaption, QString());
    Albums->setTabVisible(tab, m_albumTabsShown);
    const int row = AllAlbLV->addItem(key, name);
    AllAlbLV->setSubItem(row, 1, QStringLiteral("0"));
    AllAlbLV->setSubItem(row, 2, QStringLiteral("0:00"));
    AllAlbLV->fitColumn(0, kNameColumnWidth);
    m_albumPages << page;
    emit albumViewMade(page.view);
}

// The list row is found by its tag, and the name column is refitted for the new name.
void LibraryTabs::renameAlbumPage(int key, const QString &tabCaption, const QString &name)
{
    const Page *p = albumPage(key);
    if (!p)
        return;
    Albums->setTabText(Albums->indexOf(p->sheet), tabCaption);
    AllAlbLV->setCaption(AllAlbLV->rowOfTag(key), name);
    AllAlbLV->fitColumn(0, kNameColumnWidth);
}

// The list row goes first, then the tab and the sheet with its strip and view; update() repaints
// the list afterwards.
void LibraryTabs::removeAlbumPage(int key)
{
    for (int i = 0; i < m_albumPages.size(); ++i) {
        if (m_albumPages[i].key != key)
            continue;
        const Page page = m_albumPages.takeAt(i);
        AllAlbLV->removeItem(AllAlbLV->rowOfTag(key));
        Albums->removePage(Albums->indexOf(page.sheet));
        delete page.sheet;
        AllAlbLV->update();
        return;
    }
}

// The strip is set only when the album has a page, but the list row's totals are set and fitted in
// either case.
void LibraryTabs::setAlbumTotals(int key, const QString &caption, const QString &countText,
                                 const QString &timeText)
{
    if (const Page *p = albumPage(key)) {
        p->strip->setText(caption);
        emit stripCaptionSet(p->view);
    }
    const int row = AllAlbLV->rowOfTag(key);
    AllAlbLV->setSubItem(row, 1, countText);
    AllAlbLV->setSubItem(row, 2, timeText);
    // The totals columns are as wide as their texts, so that the panel's default width shows
    // them whole.
    AllAlbLV->fitColumn(1, 0);
    AllAlbLV->fitColumn(2, 0);
}

// 0 while the all-albums list page is current.
int LibraryTabs::shownAlbumKey() const
{
    QWidget *current = Albums->currentWidget();
    for (const Page &p : m_albumPages)
        if (p.sheet == current)
            return p.key;
    return 0;
}

int LibraryTabs::selectedListAlbumKey() const
{
    return AllAlbLV->tagAt(AllAlbLV->selectedRow());
}

// The point is in AllAlbLV's own coordinates.
int LibraryTabs::albumKeyAtListPoint(int x, int y) const
{
    return AllAlbLV->tagAt(AllAlbLV->rowAt(QPoint(x, y)));
}

// The point is in the coordinates of the shown album's grid. With no album page shown the result
// is -1. Rows 0 and -1 are returned unmapped; only rows above 0 go through sourceRow.
int LibraryTabs::gridRowAtPoint(int x, int y) const
{
    TMyStringGridView *view = shownAlbumView();
    if (!view)
        return -1;
    const int row = view->gridRowAt(QPoint(x, y));
    // A searched album shows its matches: the drop goes before the same title in the album.
    if (const TTitleSearch *search = TTitleSearch::ofResults(view->grid()); search && row > 0)
        return search->sourceRow(row);
    return row;
}
