/*
 * Drives the fully composed main window (library, library window, playback and keyboard shortcuts)
 * on the offscreen or real screen. It checks that windows and panels fit the available screen
 * area, that grids open unscrolled with no selection, that keys reach their commands, and that
 * album grids fit a narrow panel. Each test writes a Format section, composes and shows the window
 * through ComposedWindowTest, and adds titles by zipping a short generated MIDI file into the
 * library. Several checks wait with QTest::qWaitFor, because geometry changes arrive through the
 * event loop.
 */
#include "ComposedWindowTest.h"
#include "DialogAnswer.h"
#include "ProgramSettings.h"
#include "app/KeyboardShortcuts.h"
#include "app/LibraryTabs.h"
#include "app/LibraryWindow.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "app/SplashFrm.h"
#include "lists/AlbList.h"
#include "playwindows/ViewProgFrm.h"
#include "ui/ExtPageControl.h"
#include "ui/GridCellPainter.h"
#include "ui/MyStringGridView.h"
#include "ui/ScreenFit.h"
#include "ui/SidePanel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWhatsThis>
#include <gtest/gtest.h>

// gtest finds this overload by argument lookup and uses it to print QString values in failure
// messages as quoted text instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A one-second title that plays: two half-second notes at 120 beats per minute.
QByteArray shortTitleFile()
{
    // The track length field below is four bytes with the most significant first, and only the
    // last byte is set from the body size, so the body must stay under 256 bytes.
    const QByteArray body = QByteArray::fromHex("00903C648360803C0000903C648360803C0000FF2F00");
    const char length[] = {0, 0, 0, char(body.size())};
    return QByteArray::fromHex("4D546864000000060000000101E0") + "MTrk" + QByteArray(length, 4) +
           body;
}

// The main window as the program composes it (library, library window, playback and the
// keys), on a program folder of its own, placed and sized by the settings it starts with.
class WindowFitTest : public ComposedWindowTest
{
protected:
    // Available geometry leaves out areas the desktop reserves, such as panels, so fit checks
    // compare against the usable area.
    QRect screenArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The splash is closed and the frame activated, so later key clicks and focus changes go to
    // the main window rather than the splash.
    void start(const QByteArray &format)
    {
        ASSERT_TRUE(writeUnattendedSettings(folder(), format));
        compose(WindowPart::LibraryWindow | WindowPart::Playback | WindowPart::Keys);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        if (TSplashFrm *splash = m_frame->splash())
            splash->close();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // Ends the running program first, so the next compose loads the library from its files again
    // with the new format.
    void restart(const QByteArray &format)
    {
        endProgram();
        start(format);
    }

    // Creates the category and performer if needed, writes the MIDI file, zips it, and adds the
    // archive as a title. Returns the new title's key, which the tests pass to playKeys and look
    // up in grids.
    int addTitle(const QString &title, const QString &category)
    {
        const int categoryKey = m_library->categories().getOrCreate(category);
        const int performerKey = m_library->DMM2().performerList()->getOrCreate("Ann", "Player");
        const QString midi = m_runtime.filePath("title.mid");
        QFile f(midi);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(shortTitleFile());
        f.close();
        const QString packed = m_runtime.filePath("packed.zip");
        // Removing the archive first means each call zips into a new archive rather than one left
        // by the previous title.
        QFile::remove(packed);
        EXPECT_TRUE(m_library->zip().ZipTitleFile(midi, packed));
        return m_library->DMM2().addTitle(packed, title, AppendMode::Quiet, 45000.5, 61,
                                          performerKey, categoryKey, "/music/" + title + ".mid");
    }

    LibraryTabs &tabs() { return m_window->tabs(); }
    TMyStringGrid &summary() { return m_library->categories().summaryGrid(); }
};

const QByteArray kDefaultFormat = "[Format]\r\nTop=20\r\nLeft=20\r\nWidth=585\r\nHeight=400\r\n";

TEST_F(WindowFitTest, TheViewerOfAMaximisedMainWindowLiesWhollyOnTheScreen)
{
    start(kDefaultFormat);
    m_playback->playKeys(
        {QString::number(addTitle("One", "Rock")), QString::number(addTitle("Two", "Rock"))},
        QPoint());
    m_frame->showMaximized();
    // showMaximized takes effect asynchronously, so the test waits until the frame covers exactly
    // the available area.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->frameGeometry() == screenArea(); }));
    ASSERT_TRUE(m_frame->ProgView->isEnabled());
    QTest::mouseClick(m_frame->ProgView, Qt::LeftButton);
    TViewProgFrm *viewer = m_playback->viewer();
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_TRUE(screenArea().contains(viewer->frameGeometry()));
}

TEST_F(WindowFitTest, ASavedRectangleOffOrLargerThanTheScreenIsBroughtOntoIt)
{
    const QByteArray saved[] = {
        "[Format]\r\nTop=10\r\nLeft=10\r\nWidth=5000\r\nHeight=4000\r\n",
        "[Format]\r\nTop=3000\r\nLeft=2500\r\nWidth=600\r\nHeight=420\r\n",
    };
    // The first format starts the program and the second restarts it. One rectangle is larger than
    // the screen and one lies off it. Each must end wholly on screen with the status bar still
    // shown.
    for (const QByteArray &format : saved) {
        SCOPED_TRACE(format.constData());
        if (m_frame)
            restart(format);
        else
            start(format);
        EXPECT_TRUE(screenArea().contains(m_frame->frameGeometry()));
        EXPECT_TRUE(m_frame->statusBar()->isVisible());
    }
}

TEST_F(WindowFitTest, NarrowingTheWindowLeavesBothPanelsAtLeast140Pixels)
{
    start("[Format]\r\nTop=20\r\nLeft=20\r\nWidth=760\r\nHeight=420\r\nAlbPanelWidth=420\r\n");
    // A width of 0 is clamped to the frame's minimum width, which is why the wait compares against
    // the larger of the two.
    for (int width : {0, 330, 480}) {
        SCOPED_TRACE(width);
        m_frame->resize(width, m_frame->height()); // no narrower than its minimum
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_frame->width() == std::max(width, m_frame->minimumWidth()); }));
        // Activating the layout applies the new sizes now, so the panel widths read next are
        // current.
        m_frame->DBPanel->layout()->activate();
        EXPECT_GE(m_frame->AlbPanel->width(), LibraryWindow::kMinPanelWidth);
        EXPECT_GE(m_frame->CatPanel->width(), LibraryWindow::kMinPanelWidth);
    }
    // Widening back to the starting width must restore the saved 420-pixel album panel, not the
    // width it was squeezed to.
    m_frame->resize(760, m_frame->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->AlbPanel->width() == 420; }))
        << "the chosen width comes back";
}

TEST_F(WindowFitTest, GridsOpenAtTheirFirstRowsWithNothingMarked)
{
    start(kDefaultFormat);
    // Sixty titles alternate between two categories, odd indices going to Rock, enough rows for a
    // grid to be able to scroll.
    for (int i = 0; i < 60; ++i)
        addTitle(QStringLiteral("Tune %1").arg(i, 2, 10, QLatin1Char('0')),
                 i % 2 ? "Rock" : "Jazz");
    // Loading sorts the grids, which used to mark the row current while loading and scroll to
    // it.
    restart(kDefaultFormat);
    for (TMyStringGridView *view : tabs().categoryViews()) {
        SCOPED_TRACE(view->objectName().toStdString());
        TMyStringGrid *grid = view->grid();
        EXPECT_EQ(grid->SelectedCount(), 0);
        // Row 0 is left out; the first title row is 1 in both the top and current positions.
        EXPECT_EQ(grid->TopRow(), 1);
        EXPECT_EQ(grid->Row(), 1);
        EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    }
    // A sort keeps the current row where it is on screen, marked.
    summary().setRow(2);
    // The key is read before sorting so that it can be found again afterwards.
    const int key = summary().rowRec(2)->key;
    summary().SortByColumn(2);
    EXPECT_EQ(summary().rowRec(summary().Row())->key, key);
    EXPECT_TRUE(summary().IsSelected(summary().Row()));
}

TEST_F(WindowFitTest, KeysReachTheirCommands)
{
    start(kDefaultFormat);
    // Checked so the Ctrl+Q case gets the exit question, and unchecked again at the end so the
    // fixture's close is not asked.
    m_frame->Confirmbeforeexit1->setChecked(true);
    const int one = addTitle("One", "Rock");
    addTitle("Two", "Rock");
    m_library->categories().finishAllGrids();
    m_playback->playKeys({QString::number(one)}, QPoint());
    ASSERT_TRUE(m_frame->Pause->isEnabled()) << "a title plays";
    TMyStringGridView *grid = tabs().AllCatTV;
    auto *text = new QLineEdit(m_frame->CommandPanel);
    text->show();

    QSignalSpy pause(m_frame->Pause, &QToolButton::clicked);
    QSignalSpy del(m_window->menus().Delete4, &QAction::triggered);
    QSignalSpy help(m_frame->Usehelpcursor1, &QAction::triggered);
    QSignalSpy exit(m_frame->Exit1, &QAction::triggered);
    struct Case
    {
        const char *name;
        QWidget *focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        QSignalSpy *spy;
        bool fires;
    };
    // Space runs twice on the grid with a text field case between them. The text field takes the
    // space as typing, so the second grid Space resumes play, which the final check confirms. The
    // Delete cases depend on the Down key marking a row, or on clearing the selection.
    const Case cases[] = {
        {"Space pauses", grid, Qt::Key_Space, Qt::NoModifier, {}, &pause, true},
        {"Space types in a text field", text, Qt::Key_Space, Qt::NoModifier, {}, &pause, false},
        {"Space resumes", grid, Qt::Key_Space, Qt::NoModifier, {}, &pause, true},
        {"Delete with a title marked", grid, Qt::Key_Delete, Qt::NoModifier,
         [grid] { QTest::keyClick(grid, Qt::Key_Down); }, &del, true},
        {"Delete with nothing marked", grid, Qt::Key_Delete, Qt::NoModifier,
         [grid] { grid->grid()->ClearSelection(); }, &del, false},
        {"F1 is help", grid, Qt::Key_F1, Qt::NoModifier, {}, &help, true},
        {"Ctrl+Q quits, asking first", grid, Qt::Key_Q, Qt::ControlModifier, {}, &exit, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == c.focus; }));
        if (c.before)
            c.before();
        // The count is taken per case because the spies are shared across cases.
        const qsizetype before = c.spy->size();
        // Answers No to any message dialog shown during the key press, which keeps the window open
        // in the Ctrl+Q case.
        DialogAnswer no(TMessageDialog::No);
        QTest::keyClick(c.focus, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(c.spy->size() - before, c.fires ? 1 : 0);
        if (c.spy == &exit) {
            EXPECT_TRUE(no.seen());
            EXPECT_EQ(no.text(), "Are you sure you want to exit Tunevarium?");
            EXPECT_TRUE(m_frame->isVisible());
        }
        // Leaves What's This mode if a case turned it on, so the next case's keys are not taken by
        // it.
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
    }
    EXPECT_EQ(m_playback->player().midi().mode(), mmPlaying) << "paused, then resumed";
    m_frame->Confirmbeforeexit1->setChecked(false);
}

TEST_F(WindowFitTest, EnterOffersThePlayChoiceAtTheFocusedRow)
{
    start(kDefaultFormat);
    const int first = addTitle("One", "Rock");
    addTitle("Two", "Rock");
    addTitle("Three", "Rock");
    m_library->categories().finishAllGrids();
    m_playback->playKeys({QString::number(first)}, QPoint()); // a program plays: the menu shows
    TMyStringGridView *grid = tabs().AllCatTV;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    // Moving the cursor to the frame's corner makes a menu placed at the cursor land away from the
    // focused row, which the final check would catch.
    QCursor::setPos(m_frame->frameGeometry().topLeft());
    QPoint shownAt;
    QMenu *choice = m_playback->playChoice();
    // The menu may block inside the key press, so a timer that fires while it is open records its
    // position and closes it.
    QTimer::singleShot(50, choice, [&] {
        shownAt = choice->pos();
        choice->close();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shownAt, grid->currentRowPoint());
}

// The album panel is narrow: at any width it may have, an album's grid fits it with the
// duration whole and the artist and title sharing the rest, and the grid keeps its own widths.
TEST_F(WindowFitTest, AlbumGridsFitTheirPanelWithTheDurationWhole)
{
    start("[Format]\r\nTop=20\r\nLeft=20\r\nWidth=760\r\nHeight=420\r\n");
    QStringList members;
    for (int i = 0; i < 30; ++i)
        members << QString::number(addTitle(
            QStringLiteral("A title far too long for a narrow album panel %1").arg(i), "Rock"));
    TAlbList &albums = m_library->albums();
    // The album is created and its page made current before titles are added, so the shown album
    // view is this album's grid.
    const int album = albums.getOrCreate("Road");
    tabs().Albums->setCurrentIndex(tabs().albumPageIndex(album));
    ASSERT_TRUE(albums.addTitles(AlbumDropTarget::AlbumGrid, -1, -1, members));
    TMyStringGridView *view = tabs().shownAlbumView();
    ASSERT_TRUE(view);
    TMyStringGrid &grid = *view->grid();
    ASSERT_EQ(grid.TitleCount(), 30);
    // The grid's own stored column widths, compared after the loop to show that fitting the panel
    // changes only what is displayed.
    const QList<int> stored = {grid.ColWidths(0), grid.ColWidths(1), grid.ColWidths(2)};
    const QHeaderView *header = view->horizontalHeader();
    const QFontMetrics metrics(view->font());

    int titleBefore = 0;
    for (int width : {LibraryWindow::kMinPanelWidth, 200, 400}) {
        SCOPED_TRACE(width);
        m_frame->AlbPanel->setPreferredWidth(width);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->AlbPanel->width() == width; }));
        QApplication::processEvents();
        ASSERT_TRUE(view->verticalScrollBar()->isVisible()) << "the narrower case";
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        // A header exactly as long as the viewport means the columns fill the panel with no gap
        // and no overflow, matching the absent horizontal scroll bar.
        EXPECT_EQ(header->length(), view->viewport()->width());

        const QRect duration = view->visualRect(grid.index(0, 2));
        EXPECT_LE(duration.right(), view->viewport()->rect().right());
        // fitText returning the header text unchanged shows the Duration column is wide enough not
        // to cut its caption; the next check does the same for a duration value.
        EXPECT_EQ(
            gridcell::fitText("Duration", QFontMetrics(header->font()), header->sectionSize(2)),
            "Duration");
        EXPECT_EQ(gridcell::fitText(grid.Cells(2, 1), metrics, duration.width()), "1:01");

        const int artist = view->visualRect(grid.index(0, 0)).width();
        const int title = view->visualRect(grid.index(0, 1)).width();
        EXPECT_GE(std::min(artist, title), 20) << "both texts get room";
        // The title column must grow at each step, from the panel minimum to 200 and then to 400
        // pixels.
        EXPECT_GT(title, titleBefore) << "a wider panel gives the columns more room";
        titleBefore = title;
    }
    const QList<int> after = {grid.ColWidths(0), grid.ColWidths(1), grid.ColWidths(2)};
    EXPECT_EQ(after, stored);
}

// A category name longer than the record's stored copy; the grid must show the full name from the
// category list, while the record keeps only a cut prefix.
TEST_F(WindowFitTest, RowsShowTheCategoryListsNameWhereTheRecordKeepsACutCopy)
{
    start(kDefaultFormat);
    const QString longName = QStringLiteral("Ünïcödé ☃ tune collection");
    const int key = addTitle("Snow", longName);
    m_library->categories().finishAllGrids();
    const int row = summary().FindRowByKey(key);
    ASSERT_GT(row, 0);
    EXPECT_EQ(summary().Cells(0, row), longName);
    TitleRec stored;
    ASSERT_TRUE(m_library->DMM2().store().getRecord(key, stored));
    // Sizes are compared in UTF-8 bytes, since the record's limit counts bytes and this name's
    // accented letters and symbol take more than one byte each.
    EXPECT_LT(stored.categoryName.toUtf8().size(), longName.toUtf8().size())
        << "the record keeps its 20-byte copy";
    EXPECT_TRUE(longName.startsWith(stored.categoryName));
}

} // namespace
