/*
 * Tests TMyStringGridView over a TMyStringGrid: selection by mouse and keys around an anchor row,
 * header sorting, drag start and drops, focus handling, painting and column fitting. Grid rows
 * count from 1, with row 0 holding the captions, while model indices count from 0, so the helpers
 * subtract one. The fixture gives its titles names in reverse order to their keys, so sorting by
 * title visibly reorders the rows. Mouse and drag events go to the view's viewport, where the view
 * receives that input.
 */
#include "ui/MyStringGridView.h"
#include "gridmodel/MyStringGrid.h"
#include "store/DurationText.h"
#include "ui/GridCellPainter.h"
#include "ui/GridHeaderView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A title record with fixed category and artist, an origin built from the name, and a date that
// grows with the key.
TitleRec title(int key, const QString &name, int seconds)
{
    TitleRec rec;
    rec.titleKey = key;
    rec.duration = seconds;
    rec.durationText = durationText(seconds);
    rec.categoryName = "Cat";
    rec.firstName = "Ann";
    rec.lastName = "Lee";
    rec.artist = "Ann Lee";
    rec.title = name;
    rec.origin = "/music/" + name + ".mid";
    rec.dateObtained = 40000 + key;
    return rec;
}

QList<int> markedRows(const TMyStringGrid &grid)
{
    QList<int> rows;
    // Starts at 1 to skip the caption row.
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.IsSelected(row))
            rows.append(row);
    return rows;
}

QList<int> keysInOrder(const TMyStringGrid &grid)
{
    QList<int> keys;
    // A row without a record counts as key 0.
    for (int row = 1; row < grid.RowCount(); ++row)
        keys.append(grid.rowRec(row) ? grid.rowRec(row)->key : 0);
    return keys;
}

// A window with a six-column grid of twelve titles (keys 1..12, titles in reverse order) and a
// line edit to take the focus away.
class GridViewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetColumns({"Category", "Artist", "Title", "Duration", "Origin", "Date obtained"});
        grid.SetColumnCentred(3, true);
        grid.SetColumnCentred(5, true);
        grid.setSortable(true);
        // Key k gets the title t(20 - k), so key 1 is t19, key 10 is t10 and key 12 is t8.
        for (int key = 1; key <= 12; ++key)
            grid.AddTitle(title(key, QString("t%1").arg(20 - key), 60 * key));
        view = new TMyStringGridView(&window);
        view->setGrid(&grid);
        other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(640, 320);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Fitting runs after the window is shown so the view's font is in effect.
        grid.AutoSizeColumns();
    }

    QPoint rowPoint(int row, int column = 2) const
    {
        // Grid row 1 is model row 0; column 2 is the title.
        return view->visualRect(grid.index(row - 1, column)).center();
    }
    void press(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    void release(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(row, modifiers);
        release(row, modifiers);
    }
    // A point of the header's viewport in the coordinates of the view.
    QPoint inView(const QPoint &headerPos) const
    {
        // The header and the view's viewport have different origins, so the point goes through
        // global coordinates.
        return view->mapFromGlobal(view->horizontalHeader()->viewport()->mapToGlobal(headerPos));
    }
    QPoint headerPoint(int column) const
    {
        const QHeaderView *header = view->horizontalHeader();
        // Middle of a column's caption in header viewport coordinates.
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
    }

    TMyStringGrid grid;
    QWidget window;
    TMyStringGridView *view = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(GridViewFixture, ShiftAndCtrlClicksBuildRangesFromTheAnchor)
{
    click(2);
    EXPECT_EQ(markedRows(grid), (QList<int>{2}));
    // Shift extends from anchor 2 to row 5 and marks every row between them.
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 3, 4, 5}));
    // Ctrl toggles one row: it unmarks 3 and, below, marks 8.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 4, 5}));
    click(8, Qt::ControlModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 4, 5, 8}));
    EXPECT_EQ(grid.anchorRow(), 2) << "modified clicks leave the anchor";
    // Shift on a row above the anchor marks upwards and keeps the marks already made.
    click(1, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{1, 2, 4, 5, 8}));
    // A plain click clears all marks and moves the anchor and the current row to the clicked row.
    click(7);
    EXPECT_EQ(markedRows(grid), (QList<int>{7}));
    EXPECT_EQ(grid.anchorRow(), 7);
    EXPECT_EQ(grid.Row(), 7);
}

TEST_F(GridViewFixture, ShiftClickWithoutAnchorMarksOnlyThatRow)
{
    ASSERT_EQ(grid.anchorRow(), -1);
    // With no anchor, Shift acts like a plain click and sets the anchor.
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{4}));
    EXPECT_EQ(grid.anchorRow(), 4);
}

TEST_F(GridViewFixture, PressOnAMarkedRowKeepsTheSelectionUntilRelease)
{
    click(2);
    click(5, Qt::ShiftModifier);
    // Pressing on a row already marked defers the change to the release, so a drag can carry every
    // marked row.
    press(4);
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 3, 4, 5})) << "kept so all rows can be dragged";
    release(4);
    EXPECT_EQ(markedRows(grid), (QList<int>{4}));
    EXPECT_EQ(grid.anchorRow(), 4);
}

TEST_F(GridViewFixture, HeaderClickSortsButNotAfterTheMouseMoved)
{
    QWidget *header = view->horizontalHeader()->viewport();
    // Press, move and release on the same caption: the movement cancels the sort.
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, headerPoint(2));
    QTest::mouseMove(header, headerPoint(2) + QPoint(12, 0));
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, headerPoint(2) + QPoint(12, 0));
    EXPECT_EQ(keysInOrder(grid).first(), 1) << "a drag across the header does not sort";

    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, headerPoint(2));
    EXPECT_EQ(grid.sortColumn(), 2);
    // Titles compare as text, so t10 to t19 (keys 10 down to 1) come before t8 and t9 (keys 12 and
    // 11).
    EXPECT_EQ(keysInOrder(grid), (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 12, 11}));
}

TEST_F(GridViewFixture, KeysMoveTheCurrentRowAndExtendWithShift)
{
    click(3);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{3, 4, 5}));
    EXPECT_EQ(grid.Row(), 5);
    // An unmodified Down marks only the new row and makes it the anchor for the next Shift.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(markedRows(grid), (QList<int>{6}));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{6, 7}))
        << "Shift extends from the row the keyboard moved to, not from the row clicked";

    grid.setVisibleRowCount(4);
    grid.setTopRow(1);
    // With four visible rows, showing row 12 puts row 9 on top (12 - 4 + 1).
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(grid.Row(), 12);
    EXPECT_EQ(grid.TopRow(), 9) << "scrolled just enough to show the row";
    QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    // Home with Shift scrolls back to the top and marks every row from there up to the anchor.
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(markedRows(grid), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
        << "rows strictly between the anchor (12) and the new row, then the new row";
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(GridViewFixture, MenusForTheCurrentRowOpenBelowIt)
{
    view->setFocus();
    // Two Downs from the start move the current row, which gives the menu a row to open under.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    const QRect row = view->visualRect(grid.index(grid.Row() - 1, 0));
    const QPoint at = view->viewport()->mapFromGlobal(view->currentRowPoint());
    // The menu point is one pixel below the current row's bottom edge.
    EXPECT_EQ(at.y(), row.bottom() + 1);
    EXPECT_TRUE(view->viewport()->rect().contains(at));
    // A row scrolled out of sight: the menu stays at the grid's edge.
    grid.setRow(12);
    grid.setTopRow(1);
    view->resize(view->width(), 60);
    EXPECT_TRUE(view->viewport()->rect().contains(
        view->viewport()->mapFromGlobal(view->currentRowPoint())));
}

TEST_F(GridViewFixture, EnterAsksToPlayOnlyInThePlayingGrid)
{
    QSignalSpy keys(view, &TMyStringGridView::gridKeyPress);
    QSignalSpy play(view, &TMyStringGridView::playRequested);
    view->setFocus();
    // Before setEnterKey(Play), Return is reported as a key but asks for no playing.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(play.size(), 0);
    view->setEnterKey(TMyStringGridView::EnterKey::Play);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_EQ(play.size(), 1);
    // Every key is reported, Return as character 13 and A as lowercase a.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0][0].value<QChar>(), QChar(13));
    EXPECT_EQ(keys[2][0].value<QChar>(), QChar('a'));
}

TEST_F(GridViewFixture, FocusLossSavesAndClearsTheMarks)
{
    click(2);
    click(4, Qt::ControlModifier);
    // Losing focus saves the marked rows as text and clears them; getting focus back restores
    // them.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(markedRows(grid).isEmpty());
    EXPECT_EQ(grid.savedSelection(), (QStringList{"2", "4"}));
    view->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(markedRows(grid), (QList<int>{2, 4}));
}

TEST_F(GridViewFixture, DragStartsWithTheCursorForTheMarkedCount)
{
    QSignalSpy started(view, &TMyStringGridView::gridStartDrag);
    // Three drag distances down, far enough to start a drag.
    const QPoint away(0, 3 * QApplication::startDragDistance());
    // Row 3 is unmarked before this press, so the drag carries one title and gets the single-title
    // cursor.
    press(3);
    QTest::mouseMove(view->viewport(), rowPoint(3) + away);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(view->lastDragCursor(), DragCursor::OneTitle);
    release(3);

    // Anchor 3 from the press above, so Shift marks rows 3 to 5; pressing on marked row 4 keeps
    // all three marks.
    click(5, Qt::ShiftModifier);
    press(4);
    QTest::mouseMove(view->viewport(), rowPoint(4) + away);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(view->lastDragCursor(), DragCursor::ManyTitles);
    EXPECT_EQ(markedRows(grid), (QList<int>{3, 4, 5})) << "the drag took every marked row";
    release(4);
    const QImage one = dragcursors::pixmap(DragCursor::OneTitle).toImage();
    const QImage many = dragcursors::pixmap(DragCursor::ManyTitles).toImage();
    EXPECT_NE(one, many);
    // The arrow's tip is the top-left pixel, and the top-right corner is transparent.
    EXPECT_EQ(one.pixelColor(0, 0).alpha(), 255) << "the hot spot is the arrow's tip";
    EXPECT_EQ(one.pixelColor(31, 0).alpha(), 0) << "transparent around the picture";

    // A double-click (press, release, double-click press) selects only its row, and moving
    // with the button still held does not start a drag.
    QSignalSpy doubles(view, &TMyStringGridView::gridDblClick);
    // Builds raw mouse events so the press, release, double-click order and the buttons held can
    // be set exactly.
    auto send = [&](QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                    Qt::MouseButtons held) {
        QMouseEvent event(type, pos, view->viewport()->mapToGlobal(pos), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, rowPoint(6), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, rowPoint(6), Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, rowPoint(6), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(doubles.size(), 1);
    EXPECT_EQ(markedRows(grid), (QList<int>{6}));
    // A move that reports the left button still held after the double-click must not start a third
    // drag.
    send(QEvent::MouseMove, rowPoint(6) + away, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(started.size(), 2);
}

// Sends one drag event carrying `mime` to the viewport at `pos`.
void sendDrag(QWidget *target, QEvent::Type type, const QPoint &pos, const QMimeData *mime)
{
    // Each drag event type needs its own class; only the drop takes a QPointF.
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent event(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    } else {
        QDropEvent event(QPointF(pos), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

TEST_F(GridViewFixture, RowsDroppedOnAReorderableGridMoveBeforeTheDropRow)
{
    // Marks rows 2, 5 and 6, whose keys are also 2, 5 and 6 because nothing is sorted.
    grid.setReorderable(true);
    click(2);
    click(5, Qt::ControlModifier);
    click(6, Qt::ControlModifier);
    std::unique_ptr<QMimeData> mime(view->createDragMime());
    // The drag data lists the marked titles' keys, one per line.
    EXPECT_EQ(mime->data(TMyStringGridView::kTitleKeysMime), "2\n5\n6");
    grid.SaveSelection(); // as the drag start does

    sendDrag(view->viewport(), QEvent::DragEnter, rowPoint(4), mime.get());
    sendDrag(view->viewport(), QEvent::DragMove, rowPoint(4), mime.get());
    EXPECT_EQ(view->dropRow(), 4);
    EXPECT_EQ(markedRows(grid), (QList<int>{4})) << "the drop row shows as the only mark";
    sendDrag(view->viewport(), QEvent::Drop, rowPoint(4), mime.get());
    // The moved titles keep their order and go before key 4, the title on the drop row.
    EXPECT_EQ(keysInOrder(grid), (QList<int>{1, 3, 2, 5, 6, 4, 7, 8, 9, 10, 11, 12}));
    // After the move the marks sit on the moved titles' new rows.
    EXPECT_EQ(markedRows(grid), (QList<int>{3, 4, 5}));

    // Over the captions the rows go before the first row.
    grid.SaveSelection();
    std::unique_ptr<QMimeData> again(view->createDragMime());
    // The captions are not in the viewport, so these events go to the view itself.
    const QPoint overHeader = inView(headerPoint(1));
    sendDrag(view, QEvent::DragEnter, overHeader, again.get());
    sendDrag(view, QEvent::DragMove, overHeader, again.get());
    EXPECT_EQ(view->dropRow(), 1);
    sendDrag(view, QEvent::Drop, overHeader, again.get());
    // The marked rows 3, 4 and 5 (keys 2, 5 and 6) move before key 1.
    EXPECT_EQ(keysInOrder(grid).mid(0, 4), (QList<int>{2, 5, 6, 1}));
}

TEST_F(GridViewFixture, DropsFromElsewhereGoToTheOwner)
{
    grid.setReorderable(true);
    QList<int> overRows;
    QList<int> dropRows;
    // The owner accepts the move and the drop itself, so the view should pass them on with the row
    // under the cursor.
    QObject::connect(view, &TMyStringGridView::gridDragOver, view,
                     [&](QDragMoveEvent *event, int row) {
                         overRows.append(row);
                         event->acceptProposedAction();
                     });
    QObject::connect(view, &TMyStringGridView::gridDragDrop, view, [&](QDropEvent *event, int row) {
        dropRows.append(row);
        event->acceptProposedAction();
    });
    // Drag data made outside this view, so the view does not reorder and the owner handles it.
    QMimeData foreign;
    foreign.setData(TMyStringGridView::kTitleKeysMime, "7");
    QDragEnterEvent enter(rowPoint(3), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(rowPoint(3), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted()) << "the owner's answer stands";
    sendDrag(view->viewport(), QEvent::Drop, rowPoint(3), &foreign);
    EXPECT_EQ(overRows, (QList<int>{3}));
    EXPECT_EQ(dropRows, (QList<int>{3}));
    EXPECT_EQ(keysInOrder(grid).first(), 1) << "the grid itself moved nothing";
}

TEST_F(GridViewFixture, PaintsMarkedRowsHeaderAndCutTexts)
{
    // Key 13 lands on row 13 with a title far wider than the 60-pixel column set next.
    TitleRec wide = title(13, QString(80, 'W'), 5);
    grid.AddTitle(wide);
    grid.setColWidth(2, 60);
    grid.SelectOnly(2);
    QApplication::processEvents();
    const QImage image = view->grab().toImage();
    // The grab covers the whole view, captions included, while visualRect gives viewport
    // coordinates, so each cell is shifted by the viewport's position in the view.
    const QPoint origin = view->mapFromGlobal(view->viewport()->mapToGlobal(QPoint(0, 0)));
    auto pixelAt = [&](int row, int column, int dx) {
        const QRect cell = view->visualRect(grid.index(row - 1, column)).translated(origin);
        // Sampled one pixel above the cell's bottom edge, away from the top of the cell.
        return image.pixelColor(cell.left() + dx, cell.bottom() - 1);
    };
    EXPECT_EQ(pixelAt(2, 0, 1), gridcell::kMarkedBackground);
    EXPECT_EQ(pixelAt(3, 0, 1), gridcell::kRowBackground);
    const QPoint inHeader = inView(QPoint(headerPoint(0).x(), 2));
    EXPECT_EQ(image.pixelColor(inHeader), gridcell::kHeaderBackground);

    // The cut title does not reach into the duration cell, whose own text is centred.
    const QRect next = view->visualRect(grid.index(12, 3)).translated(origin);
    // The first six pixels of row 13's duration cell must show only background: the cut title ends
    // before them, and the centred duration text leaves the left edge clear.
    for (int x = next.left(); x < next.left() + 6; ++x)
        for (int y = next.top(); y < next.bottom(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), gridcell::kRowBackground) << x << "," << y;
}

// Column fitting measures only the texts that may be widest; it must find what measuring every
// cell with the view's font finds, kerning pairs, ligatures and non-ASCII text included.
TEST_F(GridViewFixture, FittedColumnsShowEveryTextUncut)
{
    grid.AutoSizeColumns();
    const QFontMetrics metrics(view->font());
    for (int column = 0; column < grid.ColCount(); ++column) {
        const int cellWidth = view->visualRect(grid.index(0, column)).width();
        // Every column but the last has exactly its stored width.
        if (column + 1 < grid.ColCount())
            EXPECT_EQ(cellWidth, grid.ColWidths(column));
        else
            EXPECT_GE(cellWidth, grid.ColWidths(column)) << "the last column fills the view";
        for (int row = 1; row < grid.RowCount(); ++row) {
            const QString text = grid.Cells(column, row);
            // fitText returns the trimmed text when it fits, so any cut shows up as a difference
            // here.
            EXPECT_EQ(gridcell::fitText(text, metrics, cellWidth), text.trimmed());
        }
    }
}

// A grid fitted to its view: the duration whole, the text columns sharing the rest so that a
// short text is not cut for a long one's sake, nothing beyond the view's width, and the grid's
// own widths untouched.
TEST(GridColumnFit, FittedToTheViewTheDurationShowsWholeAndTextsShareTheRest)
{
    TMyStringGrid grid;
    grid.SetColumns({"Artist", "Title", "Duration"});
    grid.SetColumnCentred(2, true);
    TMyStringGridView view;
    view.setGrid(&grid);
    view.setColumnFit(TMyStringGridView::ColumnFit::View);
    // Forty rows make the vertical scroll bar appear. Durations of 3600 seconds and more make the
    // longer duration texts.
    for (int key = 1; key <= 40; ++key)
        grid.AddTitle(title(key, "A title far too long for any narrow panel " + QString(30, 'W'),
                            3599 + key));
    grid.AutoSizeColumns();
    // Fitting to the view must leave these stored widths unchanged.
    const std::vector<int> stored = {grid.ColWidths(0), grid.ColWidths(1), grid.ColWidths(2)};
    const QFontMetrics metrics(view.font());
    const QHeaderView *header = view.horizontalHeader();
    int titleBefore = 0;
    const struct
    {
        int width;
        // Widths 100 and 140 leave too little room, so artist and title split it evenly. From 260
        // up, the artist gets its full width and the title the rest.
        bool shortRoom; // too little room for the artist's name beside an even share
    } cases[] = {{100, true}, {140, true}, {260, false}, {600, false}, {1200, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        ASSERT_TRUE(view.verticalScrollBar()->isVisible());
        // The columns fill the viewport exactly, so there is no sideways scrolling.
        EXPECT_EQ(header->length(), view.viewport()->width());
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways";
        EXPECT_EQ(header->sectionViewportPosition(0), 0);

        // The duration column must fit every duration whole at every width.
        const int durationWidth = view.visualRect(grid.index(0, 2)).width();
        EXPECT_EQ(
            gridcell::fitText("Duration", QFontMetrics(header->font()), header->sectionSize(2)),
            "Duration");
        for (int row = 1; row < grid.RowCount(); ++row)
            ASSERT_EQ(gridcell::fitText(grid.Cells(2, row), metrics, durationWidth),
                      grid.Cells(2, row));

        const int artistWidth = view.visualRect(grid.index(0, 0)).width();
        const int titleWidth = view.visualRect(grid.index(0, 1)).width();
        if (c.shortRoom) {
            EXPECT_LT(artistWidth, grid.ColWidths(0));
            EXPECT_LE(std::abs(artistWidth - titleWidth), 1) << "short room is split evenly";
        } else {
            EXPECT_EQ(artistWidth, grid.ColWidths(0)) << "room beyond the artist goes to the title";
            EXPECT_EQ(gridcell::fitText("Ann Lee", metrics, artistWidth), "Ann Lee");
        }
        EXPECT_GT(titleWidth, titleBefore) << "a wider view gives the title more room";
        titleBefore = titleWidth;
    }
    EXPECT_EQ(std::vector<int>({grid.ColWidths(0), grid.ColWidths(1), grid.ColWidths(2)}), stored);
}

TEST(GridColumnFit, MatchesMeasuringEveryCell)
{
    const QStringList pieces = {"AV", "To", "fi", "ffl", "WW", "ii", "Ünïcödé", "漢字",
                                "--", "LT", "Ye", "...", "1",  "mm", "Va"};
    TMyStringGrid grid;
    grid.SetColumns({"Category", "Artist", "Title", "Duration", "Origin", "Date obtained"});
    TMyStringGridView view;
    view.setGrid(&grid);
    // A fixed seed makes the 3000 generated rows the same on every run; the shift keeps the higher
    // bits of each step.
    quint32 seed = 1;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int key = 1; key <= 3000; ++key) {
        QString text;
        // One to twelve pieces per text, mixing kerning pairs, ligatures and non-ASCII text.
        const int count = 1 + next() % 12;
        for (int i = 0; i < count; ++i)
            text += pieces[next() % pieces.size()];
        TitleRec rec = title(key, text, int(next() % 5000));
        rec.origin = text + text;
        rec.categoryName = text.left(int(next() % 20));
        rec.artist = pieces[next() % pieces.size()] + text.right(5);
        grid.AddTitle(rec);
    }
    grid.AutoSizeColumns();
    const QFontMetrics metrics(view.font());
    for (int column = 0; column < grid.ColCount(); ++column) {
        int widest = 0;
        // Starts at row 0 so the captions count toward the widest text.
        for (int row = 0; row < grid.RowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(grid.Cells(column, row)));
        // The fitted width is the widest advance plus 6 pixels of padding.
        EXPECT_EQ(grid.ColWidths(column), widest + 6) << "column " << column;
    }
}

TEST(GridCellText, CutsToTheLongestPrefixThatFitsWithDots)
{
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    EXPECT_EQ(gridcell::fitText("  short  ", metrics, 200), "short");
    const QString text = "A title far too long for its narrow column";
    const int width = 90;
    // Cut at width 90, leaving 84 pixels for text after the 6 pixels of padding.
    const QString shown = gridcell::fitText(text, metrics, width);
    ASSERT_TRUE(shown.endsWith("..."));
    const QString prefix = shown.chopped(3);
    EXPECT_TRUE(text.startsWith(prefix));
    EXPECT_LE(metrics.horizontalAdvance(shown), width - 6);
    // One more character plus the dots exceeds 84 pixels, so the prefix kept is the longest that
    // fits.
    EXPECT_GT(metrics.horizontalAdvance(text.left(prefix.size() + 1) + "..."), width - 6);
    // When not even one character fits, only the dots are shown.
    EXPECT_EQ(gridcell::fitText(text, metrics, 4), "...") << "nothing fits: dots only";
}

} // namespace
