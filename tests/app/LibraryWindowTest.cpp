/*
 * Drives the library window of the composed main window with real mouse and key events, and checks
 * its tabs, total captions, menu states, panel separator, pop-up menu, play commands, saved state
 * and quick search. The fixture writes window settings, composes the window parts, waits for them
 * to show and closes the splash. Its helpers then build a small library on it: six titles in three
 * categories and two albums. Clicks go through QTest to the tab bars, grid viewports and album
 * list, and events are processed after each one, so the window updates as it would for a user.
 * Many tests run their cases in sequence on one window, and each case starts from the state the
 * previous one left.
 */
#include "app/LibraryWindow.h"
#include "ComposedWindowTest.h"
#include "ProgramSettings.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "app/QuickSearch.h"
#include "app/SplashFrm.h"
#include "platform/IniFile.h"
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"
#include "ui/MyStringGridView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A one-second title: two notes of half a second at 120 beats per minute, 480 ticks a beat.
QByteArray shortTitleFile()
{
    const QByteArray body = QByteArray::fromHex("00903C64"
                                                "8360803C00"
                                                "00903C64"
                                                "8360803C00"
                                                "00FF2F00");
    // The chunk length is four bytes, most significant first, and only the last byte is set; this
    // holds while the body is shorter than 256 bytes.
    const char length[] = {0, 0, 0, char(body.size())};
    // The fixed leading bytes come first, then the track tag, the four length bytes and the body.
    return QByteArray::fromHex("4D546864000000060000000101E0") + "MTrk" + QByteArray(length, 4) +
           body;
}

// Whether the main window plays as the program's does (on the paced null output).
enum class WithPlayback { No, Yes };

// A main window with its library and library window on a program folder of its own, started
// as the program starts, and closed (saving everything) as the program closes.
class LibraryWindowTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so this set-up has
        // to stop here itself.
        if (HasFatalFailure())
            return;
        // Window position, size and AlbPanelWidth 260 are written before the program starts, so
        // every test begins with the same geometry; the saved-state test's 210 is this 260 less a
        // 50-pixel drag.
        ASSERT_TRUE(writeUnattendedSettings(folder(), "[Format]\r\nTop=20\r\nLeft=20\r\n"
                                                      "Width=900\r\nHeight=560\r\n"
                                                      "AlbPanelWidth=260\r\n"));
    }

    // Playback is composed only when asked for; the seams carry hooks such as playKeys, through
    // which a test captures what the window would play.
    void startProgram(MasterSeams seams = {}, WithPlayback playback = WithPlayback::No)
    {
        WindowParts parts = WindowPart::LibraryWindow;
        if (playback == WithPlayback::Yes)
            parts |= WindowPart::Playback;
        compose(parts, {}, std::move(seams));
        // Stops this helper when showing failed, so the splash is not closed on a window that
        // never appeared.
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        closeSplash();
    }
    void restartProgram(MasterSeams seams = {})
    {
        // Ends the program, which saves its state, and starts it again on the same folder; the
        // restart is always without playback, whatever the first start used.
        endProgram();
        startProgram(std::move(seams));
    }

    int addTitle(const QString &title, const QString &category, int seconds)
    {
        // getOrCreate gives the key of the named category and makes it on first use, so titles
        // with the same category name share one category and one tab.
        const int categoryKey = m_library->categories().getOrCreate(category);
        // Every title gets the same performer; the quick search tests find titles by these words.
        const int performerKey = m_library->DMM2().performerList()->getOrCreate("Ann", "Player");
        // Every title is a real packed MIDI file, so that it plays.
        const QString midi = m_runtime.filePath("title.mid");
        QFile f(midi);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(shortTitleFile());
        f.close();
        const QString source = m_runtime.filePath("packed.zip");
        // The archive path is the same for every title, so any earlier archive is removed before
        // the title is packed into it.
        QFile::remove(source);
        EXPECT_TRUE(m_library->zip().ZipTitleFile(midi, source));
        // The returned key, as decimal text, is what the grids, albums and play seam carry; the
        // origin "/music/<title>.mid" is searchable text too.
        return m_library->DMM2().addTitle(source, title, AppendMode::Quiet, 45000.5, seconds,
                                          performerKey, categoryKey, "/music/" + title + ".mid");
    }
    // Makes the album (when missing) and puts the titles in it, in this order.
    int addAlbum(const QString &name, const QList<int> &titles)
    {
        TAlbList &albums = m_library->albums();
        const int key = albums.getOrCreate(name);
        // addTitles is aimed at the album grid, so the album's page is made current first and the
        // page shown before is restored afterwards.
        LibraryTabs &t = tabs();
        const int before = t.Albums->currentIndex();
        t.Albums->setCurrentIndex(t.albumPageIndex(key));
        // Titles are inserted last first, each with -1 positions, and the album ends up in the
        // listed order: for example, Road trip reads Highway, Stone, Scarborough.
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            EXPECT_TRUE(
                albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, {QString::number(*it)}));
        t.Albums->setCurrentIndex(before);
        return key;
    }
    // Three categories, two albums.
    void addSmallLibrary()
    {
        // Key lists keep creation order, so m_rock[1] is Thunder at 65 seconds; Rock totals 200 +
        // 65 + 3605 = 3870 seconds, which is 1:04:30.
        m_rock = {addTitle("Highway", "Rock", 200), addTitle("Thunder", "Rock", 65),
                  addTitle("Stone", "Rock", 3605)};
        m_jazz = {addTitle("Blue in Green", "Jazz", 330), addTitle("So What", "Jazz", 545)};
        m_folk = {addTitle("Scarborough", "Folk", 190)};
        m_library->categories().finishAllGrids();
        addAlbum("Evening", {m_jazz[0], m_rock[1]});
        addAlbum("Road trip", {m_rock[0], m_rock[2], m_folk[0]});
        // The library was changed directly rather than through the window, so the window's tabs
        // and totals are rebuilt from the lists here.
        m_window->CategoriesChange();
        m_window->AlbumsChange();
    }

    void openCategory(int index) { clickTab(tabs().Categories, index); }
    // Grid rows count from 1, as in clickGridRow.
    void markCategoryRow(int index, int row)
    {
        clickTab(tabs().Categories, index);
        clickGridRow(tabs().activeCategoryView(), row);
    }
    // A click marks one row and anchors it; Ctrl+click then inverts it: no mark is left.
    void unmarkCategoryRows(int index)
    {
        clickTab(tabs().Categories, index);
        TMyStringGridView *view = tabs().activeCategoryView();
        // Marks row 1 and makes it the anchor for the Ctrl+click that follows.
        clickGridRow(view, 1);
        clickGridRow(view, 1, Qt::LeftButton, Qt::ControlModifier);
        ASSERT_EQ(view->grid()->SelectedCount(), 0);
    }
    void openAlbum(int index) { clickTab(tabs().Albums, index); }
    void markAlbumRow(int index, int row)
    {
        clickTab(tabs().Albums, index);
        clickGridRow(tabs().shownAlbumView(), row);
    }
    void selectListAlbum(int row)
    {
        clickTab(tabs().Albums, 0);
        clickAlbumItem(row);
    }
    void clearListSelection()
    {
        clickTab(tabs().Albums, 0);
        // The list tab is clicked again after the selection is cleared, so the window updates from
        // the empty selection; the "no album selected" case expects every album item to be
        // disabled.
        tabs().AllAlbLV->clearSelection();
        clickTab(tabs().Albums, 0);
    }

    LibraryTabs &tabs() { return m_window->tabs(); }
    LibraryMenus &menus() { return m_window->menus(); }

    void clickTab(TExtPageControl *control, int index, Qt::MouseButton button = Qt::LeftButton)
    {
        QTabBar *bar = control->tabBar();
        // A hidden tab has no place to click, so the helper stops instead of clicking somewhere
        // else on the bar.
        ASSERT_TRUE(bar->isTabVisible(index));
        QTest::mouseClick(bar, button, {}, bar->tabRect(index).center());
        // Events are processed so that the page change and its handlers finish before the test
        // checks their effects.
        QApplication::processEvents();
    }
    void clickGridRow(TMyStringGridView *view, int row, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {})
    {
        // Grid row 1 is model row 0; shownTitles also starts at grid row 1.
        const QRect cell = view->visualRect(view->model()->index(row - 1, 0));
        QTest::mouseClick(view->viewport(), button, modifiers, cell.center());
        QApplication::processEvents();
    }
    QPoint albumItemPoint(int row)
    {
        // Centre of a row of the album list's report view; the row counts from 0.
        QTreeView *report = tabs().AllAlbLV->reportView();
        const QRect r = report->visualRect(report->model()->index(row, 0));
        return r.center();
    }
    void clickAlbumItem(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTreeView *report = tabs().AllAlbLV->reportView();
        QTest::mouseClick(report->viewport(), button, {}, albumItemPoint(row));
        QApplication::processEvents();
    }
    void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
    {
        // In Qt a move event has no button of its own; the buttons held go in the buttons
        // argument, so a drag passes LeftButton there and a release passes none.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, {});
        QApplication::sendEvent(w, &e);
    }

    // Title keys of each category in creation order, filled by addSmallLibrary.
    QList<int> m_rock, m_jazz, m_folk;
};

TEST_F(LibraryWindowTest, EveryCategoryAndAlbumIsATabWithItsTotals)
{
    startProgram();
    addSmallLibrary();
    LibraryTabs &t = tabs();

    // The summary tab, then Rock, Jazz and Folk in creation order.
    ASSERT_EQ(t.Categories->count(), 4);
    EXPECT_EQ(t.Categories->tabText(0), "   ALL CATEGORIES   ");
    EXPECT_EQ(t.Categories->TabHints[0], "View all titles");
    // Categories come in creation order; the hint and the "View all" entry name them.
    EXPECT_EQ(t.Categories->tabText(1), "  Rock  ");
    EXPECT_EQ(t.Categories->TabHints[1], "View all \"Rock\" titles");
    EXPECT_EQ(t.ViewAllCB->itemText(2), "View all \"Jazz\" titles");
    // All six titles: 200 + 65 + 3605 + 330 + 545 + 190 = 4935 seconds, which is 1:22:15.
    EXPECT_EQ(t.AllCatPT->text(), "6 titles  ---  1:22:15");
    const int rock = m_library->categories().keyOfName("Rock");
    EXPECT_EQ(t.categoryStripText(rock), "3 titles  ---  1:04:30");

    // The list tab plus Evening and Road trip; the list itself has two rows.
    ASSERT_EQ(t.Albums->count(), 3);
    EXPECT_EQ(t.Albums->tabText(0), "  ALL ALBUMS  ");
    EXPECT_EQ(t.Albums->tabText(1), " Evening         ");
    ASSERT_EQ(t.AllAlbLV->count(), 2);
    EXPECT_EQ(t.AllAlbLV->caption(1), "Road trip");
    EXPECT_EQ(t.AllAlbLV->subItem(1, 1), "3");
    // Road trip: 200 + 3605 + 190 = 3995 seconds, which is 1:06:35.
    EXPECT_EQ(t.AllAlbLV->subItem(1, 2), "1:06:35");
    EXPECT_EQ(t.albumStripText(t.AllAlbLV->tagAt(1)), "3 titles  ---  1:06:35");

    // A "View all" entry opens its category's tab.
    t.ViewAllCB->setCurrentIndex(2);
    // activated fires only for a user's choice and not for setCurrentIndex, so the test emits it
    // to reach the window's handler.
    emit t.ViewAllCB->activated(2);
    EXPECT_EQ(t.Categories->tabText(t.Categories->currentIndex()), "  Jazz  ");
    EXPECT_EQ(t.ViewAllCB->currentIndex(), 2);
    // Going back to the summary tab puts the combo box back on its first entry.
    clickTab(t.Categories, 0);
    EXPECT_EQ(t.ViewAllCB->currentIndex(), 0);

    // The sort items act on the active page's grid.
    clickTab(t.Categories, 1);
    TMyStringGrid &grid = *m_library->categories().gridOfKey(rock);
    // Sorting Rock by duration gives Thunder (65), Highway (200), Stone (3605), so Thunder comes
    // first and Stone last.
    m_window->menus().Duration1->trigger();
    EXPECT_EQ(grid.Cells(1, 1), "Thunder");
    EXPECT_EQ(grid.Cells(1, 3), "Stone");
}

// What the enabled state of the menus must be on each side's tabs.
struct MenuCase
{
    // The name goes to SCOPED_TRACE; act brings the window into the case's state, starting from
    // whatever the previous case left.
    const char *name;
    std::function<void(LibraryWindowTest &)> act;
    QMap<QString, bool> enabled; // object name of an item -> enabled
    bool titles;                 // the Titles menu
};

TEST_F(LibraryWindowTest, MenuStatesFollowTheActiveTab)
{
    startProgram();
    addSmallLibrary();
    // A fifth category with no titles, on tab 4, gives the empty-category case.
    m_library->categories().getOrCreate("Empty");

    // Items that the cases expect to be enabled only while titles are marked on a category page.
    const QStringList catTitles = {"Titlesselected4", "Titlesselected5",  "Titlesselected6",
                                   "Titlesselected8", "Titlesselected10", "Titlesselected12"};
    // Items the cases enable only on a real category page, never on the summary.
    const QStringList catActive = {"Category2", "Categoryselected2", "Categoryselected1",
                                   "Activecategory2", "Activecategory3"};
    // Album-side title items, enabled only while titles are marked on an album page.
    const QStringList albTitles = {"Titlesselected3", "Titlesselected7",  "Titlesselected1",
                                   "Titlesselected2", "Titlesselected11", "Titlesselected9"};
    // Items the cases enable whenever an album is selected in the list or shown on its tab.
    const QStringList albSelected = {"Albumselected4", "Albumselected1", "Albumselected2",
                                     "Albumselected3", "Albumselected5", "Albumsselected1",
                                     "Rename1",        "Delete2"};
    // Builds the expected map from groups that share one state, then from single items, which
    // override a group entry of the same name because they are written last.
    auto with = [](std::initializer_list<std::pair<QStringList, bool>> groups,
                   std::initializer_list<std::pair<const char *, bool>> single = {}) {
        QMap<QString, bool> m;
        for (const auto &[names, on] : groups)
            for (const QString &n : names)
                m[n] = on;
        for (const auto &[n, on] : single)
            m[QString::fromLatin1(n)] = on;
        return m;
    };
    // The cases run in order on one window; "marks taken away", for example, unmarks the summary
    // row that the first case left marked.
    const MenuCase cases[] = {
        {"all categories, the first title marked", [this](LibraryWindowTest &) { openCategory(0); },
         with({{catTitles, true}, {catActive, false}}, {{"Category1", true},
                                                        {"Renameexisting1", false},
                                                        {"Delete3", true},
                                                        {"Activecategory1", false}}),
         true},
        {"all categories, marks taken away", [this](LibraryWindowTest &) { unmarkCategoryRows(0); },
         with({{catTitles, false}, {catActive, false}}, {{"Category1", true}}), false},
        {"a category, a title marked", [this](LibraryWindowTest &) { markCategoryRow(2, 2); },
         with({{catTitles, true}, {catActive, true}}, {{"Category1", false},
                                                       {"Renameexisting1", true},
                                                       {"Delete3", true},
                                                       {"Activecategory1", true}}),
         true},
        {"an empty category", [this](LibraryWindowTest &) { openCategory(4); },
         with({{catTitles, false}, {catActive, true}}, {{"Category1", false}}), false},
        {"all albums, no album selected", [this](LibraryWindowTest &) { clearListSelection(); },
         with({{albTitles, false}, {albSelected, false}}), false},
        {"all albums, an album selected", [this](LibraryWindowTest &) { selectListAlbum(1); },
         with({{albTitles, false}, {albSelected, true}}), false},
        {"an album, nothing marked", [this](LibraryWindowTest &) { openAlbum(1); },
         with({{albTitles, false}, {albSelected, true}}), false},
        {"an album, a title marked", [this](LibraryWindowTest &) { markAlbumRow(2, 3); },
         with({{albTitles, true}, {albSelected, true}}), true},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*this);
        for (auto it = c.enabled.begin(); it != c.enabled.end(); ++it) {
            // Items are found by object name anywhere under the main frame, so a renamed item
            // fails as missing rather than as being in the wrong state.
            QAction *item = m_frame->findChild<QAction *>(it.key());
            ASSERT_NE(item, nullptr) << qPrintable(it.key());
            EXPECT_EQ(item->isEnabled(), it.value()) << qPrintable(it.key());
        }
        // The Titles menu is checked through its menu action, whose enabled state covers the whole
        // menu.
        EXPECT_EQ(m_frame->Title1->menuAction()->isEnabled(), c.titles);
    }
}

TEST_F(LibraryWindowTest, TabVisibilityToggles)
{
    startProgram();
    LibraryTabs &t = tabs();
    // Only the summary tabs: the flag and the caption change, nothing else.
    menus().Albumsummaryonly1->trigger();
    EXPECT_FALSE(m_window->showAlbumTabs());
    EXPECT_EQ(menus().Albumsummaryonly1->text(), "Show all album tabs");
    menus().Albumsummaryonly1->trigger();
    EXPECT_EQ(menus().Albumsummaryonly1->text(), "Show album summary tab only");

    addSmallLibrary();
    clickTab(t.Albums, 2);
    ASSERT_EQ(t.Albums->currentIndex(), 2);
    // Hiding the album tabs moves the active page from Road trip (tab 2) back to the list (tab 0).
    menus().Albumsummaryonly1->trigger();
    EXPECT_EQ(t.Albums->currentIndex(), 0);
    EXPECT_FALSE(t.Albums->tabBar()->isTabVisible(1));
    EXPECT_FALSE(t.Albums->tabBar()->isTabVisible(2));

    // A double-click (or Enter) in the album list shows that album's tab alone.
    QTreeView *report = t.AllAlbLV->reportView();
    // Road trip is row 1 of the list and opens as tab 2.
    clickAlbumItem(1);
    QTest::mouseDClick(report->viewport(), Qt::LeftButton, {}, albumItemPoint(1));
    EXPECT_EQ(t.Albums->currentIndex(), 2);
    EXPECT_TRUE(t.Albums->tabBar()->isTabVisible(2));
    EXPECT_FALSE(t.Albums->tabBar()->isTabVisible(1));
    clickTab(t.Albums, 0);
    EXPECT_FALSE(t.Albums->tabBar()->isTabVisible(2)) << "back on the list, hidden again";
    clickAlbumItem(0);
    // Enter on Evening, row 0 of the list, opens tab 1.
    QTest::keyClick(report, Qt::Key_Return);
    EXPECT_EQ(t.Albums->currentIndex(), 1);

    // Folk's tab is active when the category tabs are hidden, and the summary tab takes its place.
    clickTab(t.Categories, 3);
    menus().CategorySummaryOnly->trigger();
    EXPECT_EQ(t.Categories->currentIndex(), 0);
    EXPECT_EQ(menus().CategorySummaryOnly->text(), "Show all category tabs");
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(t.Categories->tabBar()->isTabVisible(i));
    // New categories follow the flag.
    addTitle("Waltz", "Classical", 100);
    EXPECT_FALSE(t.Categories->tabBar()->isTabVisible(4));
    menus().CategorySummaryOnly->trigger();
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(t.Categories->tabBar()->isTabVisible(i));
}

TEST_F(LibraryWindowTest, SeparatorLeavesEachPanelAtLeast140Pixels)
{
    startProgram();
    QFrame *sep = m_frame->Separator;
    struct Drag
    {
        const char *name;
        int dx;
    };
    // The two far drags hit the 140-pixel floor on each side; the small drag stays inside the
    // limits and is followed exactly.
    const Drag drags[] = {{"far right", 2000}, {"far left", -2000}, {"a little right", 30}};
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.name);
        // Widths before the drag; their sum must be unchanged afterwards.
        const int alb = m_frame->AlbPanel->width();
        const int cat = m_frame->CatPanel->width();
        const QPoint start(2, sep->height() / 2);
        sendMouse(sep, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // A first short move starts the drag, and the moving bar must be shown before the full
        // move.
        sendMouse(sep, QEvent::MouseMove, start + QPoint(d.dx / 100, 0), Qt::LeftButton);
        ASSERT_NE(m_window->separatorBar(), nullptr);
        EXPECT_TRUE(m_window->separatorBar()->isVisible());
        sendMouse(sep, QEvent::MouseMove, start + QPoint(d.dx, 0), Qt::LeftButton);
        sendMouse(sep, QEvent::MouseButtonRelease, start + QPoint(d.dx, 0), Qt::NoButton);
        EXPECT_EQ(m_window->separatorBar(), nullptr);
        // The layout is activated and events processed so that the widths reflect the drop before
        // they are read.
        m_frame->DBPanel->layout()->activate();
        QApplication::processEvents();
        EXPECT_GE(m_frame->AlbPanel->width(), 140);
        EXPECT_GE(m_frame->CatPanel->width(), 140);
        EXPECT_EQ(m_frame->AlbPanel->width() + m_frame->CatPanel->width(), alb + cat);
        // Only a small rightward drag is followed exactly: 30 pixels are added to the album panel
        // and taken from the category panel.
        if (d.dx > 0 && d.dx < 100) {
            EXPECT_EQ(m_frame->AlbPanel->width(), alb + d.dx);
        }
        // The separator starts on the pixel just after the album panel's right edge.
        EXPECT_EQ(sep->x(), m_frame->AlbPanel->geometry().right() + 1);
    }
    // The album panel stays at x 5 through every drag.
    EXPECT_EQ(m_frame->AlbPanel->x(), 5);
}

TEST_F(LibraryWindowTest, AlbumPopupOnTheAlbumList)
{
    startProgram();
    QMenu *popup = menus().AlbPopUp;
    auto itemsFor = [this](const QList<QAction *> &sources) {
        // The pop-up's entries that match the given menu items.
        return menus().popupItemsFor(menus().AlbPopUp, sources);
    };
    auto openPopup = [&] {
        // A right-click on the list's viewport opens AlbPopUp.
        QTest::mouseClick(tabs().AllAlbLV->reportView()->viewport(), Qt::RightButton, {},
                          QPoint(20, 60));
        QApplication::processEvents();
        EXPECT_TRUE(popup->isVisible());
    };
    openPopup();
    // With no albums yet, five all-album entries exist and every one is disabled.
    ASSERT_EQ(itemsFor(menus().allAlbumItems()).size(), 5);
    for (QAction *a : itemsFor(menus().allAlbumItems()))
        EXPECT_FALSE(a->isEnabled()) << qPrintable(a->objectName());
    popup->close();

    addSmallLibrary();
    openPopup();
    for (QAction *a : itemsFor(menus().allAlbumItems()))
        EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
    for (QAction *a : itemsFor(menus().albumTitleItems()))
        EXPECT_FALSE(a->isEnabled()) << "titles selected on the list page";
    popup->close();

    // On an album tab with a marked title the pop-up follows the Album menu.
    clickTab(tabs().Albums, 1);
    clickGridRow(tabs().shownAlbumView(), 1);
    // A right-click on Evening's tab, with its row 1 marked.
    QTest::mouseClick(tabs().Albums->tabBar(), Qt::RightButton, {},
                      tabs().Albums->tabBar()->tabRect(1).center());
    EXPECT_TRUE(popup->isVisible());
    for (QAction *a : itemsFor(menus().albumTitleItems()))
        EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
    popup->close();
}

TEST_F(LibraryWindowTest, PlayGoesThroughThePlaySeam)
{
    // Each call to the play seam records the keys and the request.
    QList<std::pair<QStringList, PlayRequest>> played;
    MasterSeams seams;
    seams.playKeys = [&](const QStringList &keys, PlayRequest r) { played.append({keys, r}); };
    startProgram(std::move(seams));
    addSmallLibrary();
    LibraryTabs &t = tabs();

    clickTab(t.Categories, 2); // Jazz, sorted by title
    TMyStringGridView *view = t.activeCategoryView();
    // Row 2 of Jazz in title order is So What (m_jazz[1]); the double-click lands on model row 1,
    // the same row, and plays it.
    clickGridRow(view, 2);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->visualRect(view->model()->index(1, 0)).center());
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played[0].first, QStringList{QString::number(m_jazz[1])});
    EXPECT_EQ(played[0].second, PlayRequest::Play);
    // A right-click on a row goes through the same seam as an OfferMenu request instead of
    // playing.
    clickGridRow(view, 1, Qt::RightButton);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played[1].second, PlayRequest::OfferMenu);

    clickTab(t.Albums, 2);
    TMyStringGridView *album = t.shownAlbumView();
    // Road trip row 3 is Scarborough (m_folk[0]); Enter plays it.
    clickGridRow(album, 3);
    QTest::keyClick(album, Qt::Key_Return);
    ASSERT_EQ(played.size(), 3);
    EXPECT_EQ(played[2].first, QStringList{QString::number(m_folk[0])});
    EXPECT_EQ(m_window->collectWorkList(), played[2].first) << "albums were used last";
}

// A play menu command, what it is given to act on, and the titles it must put in the program.
struct PlayMenuCase
{
    // select puts the window into the case's state; item is the object name of the action
    // triggered; program lists the expected keys in order, and the first of them plays.
    const char *name;
    std::function<void()> select;
    const char *item;
    QList<int> program;
};

TEST_F(LibraryWindowTest, PlayMenusFillTheProgramInDisplayOrder)
{
    // Real playback is composed so that the player's program can be read back.
    startProgram({}, WithPlayback::Yes);
    addSmallLibrary();
    TPlayer &player = m_playback->player();
    const QList<int> &rock = m_rock, &jazz = m_jazz, &folk = m_folk;
    // Rows are marked later row first, so that the keys must come in the grid's order.
    auto markTwo = [this](TMyStringGridView *view, int first, int second) {
        clickGridRow(view, first);
        clickGridRow(view, second, Qt::LeftButton, Qt::ControlModifier);
    };
    // Worked cases: Road trip rows 3 and 1 are Scarborough and Highway, so Highway comes first;
    // Rock in title order is Highway, Stone, Thunder; all categories give Folk, Jazz, Rock, each
    // in title order, whichever category is open.
    const PlayMenuCase cases[] = {
        {"album titles marked",
         [&] {
             openAlbum(2);
             markTwo(tabs().shownAlbumView(), 3, 1);
         },
         "Titlesselected7",
         {rock[0], folk[0]}},
        {"album selected in the album list",
         [&] { selectListAlbum(0); },
         "Albumselected4",
         {jazz[0], rock[1]}},
        {"album shown on its tab",
         [&] { openAlbum(2); },
         "Albumselected4",
         {rock[0], rock[2], folk[0]}},
        {"all albums, in the list's order",
         [] {},
         "Allalbums5",
         {jazz[0], rock[1], rock[0], rock[2], folk[0]}},
        {"category titles marked",
         [&] {
             openCategory(1);
             markTwo(tabs().activeCategoryView(), 3, 1);
         },
         "Titlesselected8",
         {rock[0], rock[1]}},
        {"active category",
         [&] { openCategory(1); },
         "Activecategory2",
         {rock[0], rock[2], rock[1]}},
        {"all categories",
         [&] { openCategory(2); },
         "Allcategories3",
         {folk[0], jazz[0], jazz[1], rock[0], rock[2], rock[1]}},
        {"titles of the side last used: categories",
         [&] { markCategoryRow(3, 1); },
         "Play3",
         {folk[0]}},
        {"titles of the side last used: albums", [&] { markAlbumRow(1, 2); }, "Play3", {rock[1]}},
    };
    for (const PlayMenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The sequencer is stopped and the program freed before each case, so the item starts a
        // new program and the PLAY choice that a playing program brings up does not appear.
        m_frame->seams().stopSequencer();
        m_frame->seams().freePlayProgram();
        c.select();
        QAction *item = m_frame->findChild<QAction *>(c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QStringList expected;
        for (int key : c.program)
            expected << QString::number(key);
        EXPECT_EQ(player.program().program(), expected);
        EXPECT_EQ(player.program().currentKey(), c.program.first()) << "the first plays";
        EXPECT_TRUE(player.program().active());
    }

    // The summary page is no category: nothing is played.
    openCategory(0);
    // This is the last case's program, Thunder alone, still playing.
    const QStringList before = player.program().program();
    m_window->Activecategory2Click();
    EXPECT_EQ(player.program().program(), before);

    // With a program playing, the PLAY choice asks where the titles go.
    QMenu *choice = m_playback->playChoice();
    // The choice is shown while the trigger call below is still running, so it is answered from a
    // timer that picks PlayB and confirms it with Return.
    QTimer::singleShot(100, [choice] {
        QAction *bottom = choice->findChild<QAction *>("PlayB");
        ASSERT_TRUE(choice->isVisible() && bottom && bottom->isVisible());
        choice->setActiveAction(bottom);
        QTest::keyClick(choice, Qt::Key_Return);
    });
    markAlbumRow(2, 3);
    menus().Play3->trigger();
    // PlayB puts Scarborough, row 3 of Road trip, after the program, which gives Thunder then
    // Scarborough.
    EXPECT_EQ(player.program().program(), before + QStringList{QString::number(folk[0])});
    EXPECT_EQ(player.program().currentKey(), rock[1]) << "the title playing plays on";
}

TEST_F(LibraryWindowTest, StateIsKeptAfterARestart)
{
    startProgram();
    addSmallLibrary();
    menus().CategorySummaryOnly->trigger();
    menus().Showmusictoolbar1->trigger();
    QApplication::processEvents();
    // Hiding the toolbar changes the item's caption and moves the album panel to the top of the
    // frame.
    EXPECT_EQ(menus().Showmusictoolbar1->text(), "&Show music toolbar");
    EXPECT_FALSE(m_frame->CommandPanel->isVisible());
    EXPECT_EQ(m_frame->AlbPanel->y(), 0);
    // Color1 opens a modal colour dialog and the trigger waits for it, so the dialog is answered
    // from a timer 50 ms later.
    QTimer::singleShot(50, [] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(0x20, 0x40, 0x80));
        dialog->accept();
    });
    menus().Color1->trigger();
    EXPECT_EQ(tabs().Albums->TabActiveColor(), QColor(0x20, 0x40, 0x80));
    const QPoint start(2, 40);
    sendMouse(m_frame->Separator, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A press and then a release 50 pixels to the left, with no move in between: 260 - 50 = 210.
    sendMouse(m_frame->Separator, QEvent::MouseButtonRelease, start + QPoint(-50, 0), Qt::NoButton);
    EXPECT_EQ(m_frame->AlbPanel->width(), 210);
    // CheckBox1 switches the album list to large icons.
    tabs().CheckBox1->click();
    EXPECT_EQ(tabs().AllAlbLV->viewStyle(), TExtListView::ViewStyle::LargeIcon);

    // The last row of "Road trip" dragged before its first.
    clickTab(tabs().Albums, 2);
    TMyStringGridView *album = tabs().shownAlbumView();
    clickGridRow(album, 3);
    // The drag is fed to the viewport by hand: data from the marked row (Scarborough), the
    // selection saved, then enter, move and drop on the first row's cell.
    std::unique_ptr<QMimeData> mime(album->createDragMime());
    album->grid()->SaveSelection();
    const QPoint first = album->visualRect(album->model()->index(0, 1)).center();
    QDragEnterEvent enter(first, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(album->viewport(), &enter);
    QDragMoveEvent move(first, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(album->viewport(), &move);
    QDropEvent drop(QPointF(first), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
    QApplication::sendEvent(album->viewport(), &drop);
    // Scarborough now leads, followed by Highway and Stone.
    const QStringList reordered = {QString::number(m_folk[0]), QString::number(m_rock[0]),
                                   QString::number(m_rock[2])};
    QStringList keys;
    album->grid()->AllKeys(keys);
    ASSERT_EQ(keys, reordered);

    // Everything checked below is read back from the state saved when the program ended.
    restartProgram();
    LibraryTabs &t = tabs();
    keys.clear();
    EXPECT_FALSE(m_window->showCategoryTabs());
    EXPECT_EQ(menus().CategorySummaryOnly->text(), "Show all category tabs");
    ASSERT_EQ(t.Categories->count(), 4);
    EXPECT_FALSE(t.Categories->tabBar()->isTabVisible(2));
    EXPECT_EQ(menus().Showmusictoolbar1->text(), "&Show music toolbar");
    EXPECT_FALSE(m_frame->CommandPanel->isVisible());
    EXPECT_EQ(t.Categories->TabActiveColor(), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(m_frame->AlbPanel->width(), 210);
    EXPECT_EQ(t.AllCatPT->text(), "6 titles  ---  1:22:15");
    ASSERT_EQ(t.AllAlbLV->count(), 2);
    // Evening still has its two titles.
    EXPECT_EQ(t.AllAlbLV->subItem(0, 1), "2");
    m_library->albums().gridOfKey(t.AllAlbLV->tagAt(1))->AllKeys(keys);
    EXPECT_EQ(keys, reordered);
    IniFile ini(folder() + "Tunevarium.ini");
    // The colour is stored with red in the lowest byte: red 0x20, green 0x40 and blue 0x80 read
    // back as 0x804020.
    EXPECT_EQ(ini.readInteger("Format", "TabActiveColor", 0), 0x804020);

    menus().Showmusictoolbar1->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(m_frame->CommandPanel->isVisible());
    // Showing the toolbar again puts the album panel 32 pixels down, below the toolbar.
    EXPECT_EQ(m_frame->AlbPanel->y(), 32);
}

TEST_F(LibraryWindowTest, ScreenshotOfTheLibraryWindow)
{
    startProgram();
    addSmallLibrary();
    clickTab(tabs().Albums, 2);
    clickTab(tabs().Categories, 1);
    clickGridRow(tabs().activeCategoryView(), 2);
    QApplication::processEvents();
    const QImage shot = m_frame->grab().toImage();
    // The picture goes to the folder named by TV_BUILD_DIR.
    const QString path = qEnvironmentVariable("TV_BUILD_DIR") + "/library-window.png";
    ASSERT_TRUE(shot.save(path));

    // The active tabs are filled with the active colour, the others with the inactive one.
    for (TExtPageControl *control : {tabs().Albums, tabs().Categories}) {
        QTabBar *bar = control->tabBar();
        auto pixel = [&](int index) {
            // A point 3 pixels in from the tab's left edge at half its height, mapped into the
            // frame because the grab is of the frame.
            const QPoint p = bar->mapTo(m_frame.get(), bar->tabRect(index).topLeft()) +
                             QPoint(3, bar->tabRect(index).height() / 2);
            return QColor(shot.pixel(p));
        };
        EXPECT_EQ(pixel(control->currentIndex()), control->TabActiveColor());
        int inactive = 0;
        // The first tab that is not current and lies wholly inside the bar, so that its pixel was
        // painted.
        while (inactive == control->currentIndex() || !bar->rect().contains(bar->tabRect(inactive)))
            ++inactive;
        EXPECT_EQ(pixel(inactive), control->TabInactiveColor());
    }
}

} // namespace

// Titles of the grid a view shows, from row 1 on, skipping rows without a record; the search tests
// compare these with the expected matches.
QStringList shownTitles(const TMyStringGridView *view)
{
    QStringList titles;
    for (int row = 1; row < view->grid()->RowCount(); ++row)
        if (const TShortRec *rec = view->grid()->rowRec(row))
            titles << rec->title();
    return titles;
}

TEST_F(LibraryWindowTest, QuickSearchFiltersTheActiveGridAsTheUserTypes)
{
    startProgram();
    addSmallLibrary();
    // A seventh title with an accented name, in a new category Klassik: 4935 + 100 = 5035 seconds,
    // which is 1:23:55.
    addTitle("Für Elise", "Klassik", 100);
    m_library->categories().finishAllGrids();
    QuickSearch search(*m_frame, *m_window);
    LibraryTabs &t = tabs();
    openCategory(0);
    m_window->CategoriesChange();
    const QString allTitles = t.AllCatPT->text();
    ASSERT_EQ(allTitles, "7 titles  ---  1:23:55");
    QLineEdit *box = search.box(QuickSearch::Side::Categories);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), t.AllCatPT->parentWidget()) << "in the summary strip";

    // As these cases expect, matching ignores case and accents, words may come in any order, and
    // every word must be found in the title, category, origin path or performer; "rock jazz" finds
    // nothing. The caption sums the matches, for example 330 + 545 = 875 seconds, which is 14:35.
    const struct
    {
        const char *typed;
        QStringList titles;
        const char *caption;
    } cases[] = {
        {"elise", {"Für Elise"}, "1 of 7 titles  ---  1:40"},
        {"ÉLISE", {"Für Elise"}, "1 of 7 titles  ---  1:40"},
        {"fur", {"Für Elise"}, "1 of 7 titles  ---  1:40"},
        {"jazz", {"Blue in Green", "So What"}, "2 of 7 titles  ---  14:35"},
        {"rock HIGH", {"Highway"}, "1 of 7 titles  ---  3:20"},
        {"green blue", {"Blue in Green"}, "1 of 7 titles  ---  5:30"},
        {"music/scar", {"Scarborough"}, "1 of 7 titles  ---  3:10"}, // the origin
        {"player thunder", {"Thunder"}, "1 of 7 titles  ---  1:05"}, // the artist
        {"rock jazz", {}, "0 of 7 titles  ---  0:00"},
        {"zzz", {}, "0 of 7 titles  ---  0:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The box is emptied so each case is typed from nothing.
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(c.typed)); // one search per keystroke
        EXPECT_EQ(shownTitles(t.AllCatTV), c.titles);
        EXPECT_EQ(t.AllCatPT->text(), c.caption);
    }

    // Escape empties the box and gives the view the summary grid itself again, with its full
    // caption.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(t.AllCatTV->grid(), &m_library->categories().summaryGrid());
    EXPECT_EQ(t.AllCatPT->text(), allTitles);
}

TEST_F(LibraryWindowTest, QuickSearchFollowsTheActivePageAndCtrlFFindsItsBox)
{
    startProgram();
    addSmallLibrary();
    QuickSearch search(*m_frame, *m_window);
    LibraryTabs &t = tabs();
    QLineEdit *box = search.box(QuickSearch::Side::Categories);
    QLineEdit *albumBox = search.box(QuickSearch::Side::Albums);

    openCategory(1); // Rock
    const int rock = m_library->categories().keyOfName("Rock");
    TMyStringGridView *rockView = t.activeCategoryView();
    const QString rockTotals = t.categoryStripText(rock);
    // "st" in Rock leaves Stone: 1 of 3 titles, 3605 seconds, which is 1:00:05.
    QTest::keyClicks(box, "st");
    EXPECT_EQ(shownTitles(rockView), QStringList{"Stone"});
    EXPECT_EQ(t.categoryStripText(rock), "1 of 3 titles  ---  1:00:05");

    // A list refreshing its totals keeps the caption of the search.
    m_library->categories().refreshCategoryTotals(m_library->categories().indexOfKey(rock));
    EXPECT_EQ(t.categoryStripText(rock), "1 of 3 titles  ---  1:00:05");

    // Another page: the one left shows all its titles again, the new one is searched.
    openCategory(2); // Jazz: "So What" has no "st"; "Blue in Green" neither
    // The Rock view has its own category grid back once the page is left.
    EXPECT_EQ(rockView->grid(), m_library->categories().gridOfKey(rock));
    EXPECT_EQ(t.categoryStripText(rock), rockTotals);
    EXPECT_EQ(shownTitles(t.activeCategoryView()), QStringList{});
    // The box moves into the active page's strip.
    EXPECT_EQ(box->parentWidget(), t.activeCategoryView()->parentWidget());

    // The album list has no grid to search; an album page has.
    openAlbum(0);
    // The album list has no grid, so the album box is hidden there.
    EXPECT_TRUE(albumBox->isHidden());
    openAlbum(2); // Road trip
    EXPECT_FALSE(albumBox->isHidden());

    // The window must be active for Ctrl+F to reach it.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    QTest::keyClick(m_frame.get(), Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F focuses the box of the side used last, here albums, because an album page was opened
    // last.
    EXPECT_EQ(QApplication::focusWidget(), albumBox) << "albums were used last";
    openCategory(1);
    QTest::keyClick(m_frame.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
    // The box still holds "st"; Ctrl+F selects that text so that typing replaces it.
    EXPECT_EQ(box->selectedText(), "st") << "typing replaces the words searched";

    // A category deleted while its page is searched: the box moves on with the active page.
    openCategory(3); // Folk
    box->clear();
    QTest::keyClicks(box, "scar");
    EXPECT_EQ(shownTitles(t.activeCategoryView()), QStringList{"Scarborough"});
    ASSERT_TRUE(m_library->categories().deleteCategory(m_library->categories().keyOfName("Folk")));
    QApplication::processEvents();
    EXPECT_EQ(box->parentWidget(), t.activeCategoryView()->parentWidget());
    openCategory(1);
    box->clear();
    QTest::keyClicks(box, "high");
    EXPECT_EQ(shownTitles(t.activeCategoryView()), QStringList{"Highway"});
}

TEST_F(LibraryWindowTest, CommandsOnAllTitlesTakeTheRowsShown)
{
    QList<QStringList> played;
    MasterSeams seams;
    seams.playKeys = [&](const QStringList &keys, PlayRequest) { played.append(keys); };
    startProgram(std::move(seams));
    addSmallLibrary();
    QuickSearch search(*m_frame, *m_window);
    QLineEdit *box = search.box(QuickSearch::Side::Categories);
    const auto keys = [](const QList<int> &titles) {
        QStringList k;
        for (int key : titles)
            k << QString::number(key);
        return k;
    };

    openCategory(1); // Rock: Highway, Stone, Thunder
    // "h" in Rock leaves Highway and Thunder, and Activecategory2 plays just those.
    QTest::keyClicks(box, "h");
    menus().Activecategory2->trigger();
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.back(), keys({m_rock[0], m_rock[1]})) << "Highway and Thunder";

    // Marked rows are rows of the matches.
    clickGridRow(tabs().activeCategoryView(), 2);
    menus().Titlesselected8->trigger();
    EXPECT_EQ(played.back(), keys({m_rock[1]}));

    openCategory(0);
    box->clear();
    QTest::keyClicks(box, "h");
    menus().Allcategories3->trigger();
    // On the summary page, "h" matches Scarborough, So What, Highway and Thunder, played in the
    // summary grid's order.
    EXPECT_EQ(played.back(), keys({m_folk[0], m_jazz[1], m_rock[0], m_rock[1]}));
}
