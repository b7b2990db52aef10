/*
 * Tests TExtPageControl and TExtListView on real widgets rendered offscreen. The page-control test
 * keeps tab hints matched to their tabs through insertion, removal and hiding, and checks the
 * drawing hook and tab colours in a grabbed image. The list-view tests send clicks, double-clicks
 * and keys to the active view's viewport, then check selection, tags, captions and the data a drag
 * carries.
 */
#include "ui/ExtListView.h"
#include "ui/ExtPageControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(ExtPageControlTest, HintsStayWithTheirTabsAndTabsAreDrawnByState)
{
    TExtPageControl control;
    control.resize(500, 200);
    for (const char *name : {"first", "second", "third"})
        control.addPage(new QLabel(name), QString("  %1  ").arg(name),
                        QString("hint %1").arg(name));
    control.insertPage(1, new QLabel("inserted"), "  inserted  ", "hint inserted");
    // After the insert the pages are first, inserted, second and third, so index 2 is second and
    // its hint must go with it.
    control.removePage(2); // "second"
    EXPECT_EQ(control.TabHints, (QStringList{"hint first", "hint inserted", "hint third"}));
    control.setTabHint(2, "hint renamed");

    QList<std::pair<int, bool>> drawn;
    control.OnDrawTab = [&](TExtPageControl &, QPainter &, int index, bool active, const QRect &) {
        drawn.append({index, active});
    };
    control.setCurrentIndex(2);
    control.show();
    QTabBar *bar = control.tabBar();
    EXPECT_EQ(control.tabHintAt(bar->tabRect(2).center()), "hint renamed");
    // A point outside every tab has an empty hint.
    EXPECT_EQ(control.tabHintAt(QPoint(-5, -5)), "");
    // The tab's point is taken before hiding it, so the check asks about the place the tab used to
    // occupy.
    const QPoint hiddenTab = bar->tabRect(1).center();
    control.setTabVisible(1, false);
    EXPECT_NE(control.tabHintAt(hiddenTab), "hint inserted") << "a hidden tab has no hint";

    drawn.clear();
    control.setTabActiveColor(QColor(10, 120, 30));
    control.setTabInactiveColor(QColor(0xA0, 0xA0, 0xA4));
    // Grabbing paints the bar, and drawn records each call of the drawing hook during that paint.
    const QImage image = bar->grab().toImage();
    EXPECT_EQ(drawn, (QList<std::pair<int, bool>>{{0, false}, {2, true}}))
        << "hidden tabs are not drawn; the current one is drawn active";
    // Samples 3 pixels inside a tab's left edge at its middle height, where the tab's fill colour
    // shows.
    auto fill = [&](int index) {
        return QColor(
            image.pixel(bar->tabRect(index).left() + 3, bar->tabRect(index).center().y()));
    };
    EXPECT_EQ(fill(2), QColor(10, 120, 30));
    EXPECT_EQ(fill(0), QColor(0xA0, 0xA0, 0xA4));
}

class ExtListViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Three items tagged 7, 3 and 9 in that order, each with 0 in the Titles column.
        list.setColumns({"Name", "Titles", "Duration"}, {80, 37, 100},
                        {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter});
        for (int tag : {7, 3, 9})
            list.setSubItem(list.addItem(tag, QString("Album %1").arg(tag)), 1, "0");
        list.resize(300, 200);
        list.show();
        QApplication::processEvents();
    }
    // Centre of a row's first cell in the active view, mapped to the list's own coordinates so it
    // stays valid whichever view is active.
    QPoint itemPoint(int row)
    {
        QAbstractItemView *view = list.activeView();
        const QPoint inView = view->visualRect(view->model()->index(row, 0)).center();
        return view->viewport()->mapTo(&list, inView);
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QAbstractItemView *view = list.activeView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->viewport()->mapFrom(&list, itemPoint(row)));
    }

    TExtListView list;
};

TEST_F(ExtListViewTest, SelectionIsSharedByBothViewsAndReportedInListOrder)
{
    QSignalSpy clicks(&list, &TExtListView::itemClicked);
    QSignalSpy releases(&list, &TExtListView::mouseReleased);
    click(2);
    click(0, Qt::ControlModifier);
    EXPECT_EQ(list.selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(clicks.count(), 2);
    ASSERT_EQ(releases.count(), 2);
    // The third argument of mouseReleased is a position in the list's coordinates, and it lands on
    // row 0.
    EXPECT_EQ(list.rowAt(releases.last().at(2).toPoint()), 0);

    // Switching to the icon view keeps the selection, because both views share it.
    list.setViewStyle(TExtListView::ViewStyle::LargeIcon);
    EXPECT_EQ(list.activeView(), list.iconView());
    EXPECT_EQ(list.selectedRows(), (QList<int>{0, 2}));
    QApplication::processEvents();
    EXPECT_EQ(list.rowAt(itemPoint(1)), 1);
    EXPECT_EQ(list.tagAt(list.rowAt(itemPoint(1))), 3);

    // Read-only: a double-click edits nothing and is reported.
    QSignalSpy doubles(&list, &TExtListView::itemDoubleClicked);
    QAbstractItemView *view = list.activeView();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->viewport()->mapFrom(&list, itemPoint(1)));
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(view->findChild<QLineEdit *>(), nullptr);
    // The double-click left the caption as it was.
    EXPECT_EQ(list.caption(1), "Album 3");
}

TEST_F(ExtListViewTest, ItemsKeepTheirTagsThroughRemovalsAndDragsCarryThem)
{
    // Removing row 0, which holds tag 7, moves tag 3 up to row 0. A row past the end has tag 0.
    list.removeItem(0);
    EXPECT_EQ(list.rowOfTag(3), 0);
    EXPECT_EQ(list.rowOfTag(7), -1);
    EXPECT_EQ(list.tagAt(5), 0);
    // Row 1 now holds tag 9, so the caption and column 2 are set on that item.
    list.setCaption(1, "Renamed");
    list.setSubItem(1, 2, "1:00");
    EXPECT_EQ(list.caption(list.rowOfTag(9)), "Renamed");
    EXPECT_EQ(list.subItem(1, 2), "1:00");

    list.selectOnly(1);
    QAbstractItemView *view = list.activeView();
    std::unique_ptr<QMimeData> mime(
        view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    // The drag data carries the selected item's tag as text.
    EXPECT_EQ(mime->data(TExtListView::kItemTagsMime), "9");
    QSignalSpy keys(&list, &TExtListView::keyPressed);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(keys.count(), 1);
    // Return is reported as the character 13.
    EXPECT_EQ(keys.first().at(0).value<QChar>(), QChar(13));
}

} // namespace
