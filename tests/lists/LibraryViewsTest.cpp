/*
 * Tests how titles that are added, changed, sorted and deleted show up in the summary grid, in
 * each category's grid, and in the page captions that RecordingPages records. Each test gets a
 * freshly started Library from SetUp and adds titles through Library::add. It then drives the data
 * module, the store or the category and album lists, and reads the results back from the grids and
 * captions. A caption has the form "N titles  ---  time", where time is the sum of the counted
 * titles' seconds and one title is written in the singular.
 */
#include "ListsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every test gets a started Library; the helpers find a category's grid and caption by its name,
// so the category must already exist.
class Listings : public ::testing::Test
{
protected:
    void SetUp() override { lib.start(); }
    TMyStringGrid &summary() { return lib.categories->summaryGrid(); }
    // Goes from name to key to grid and dereferences the pointer it gets back, so the name must
    // belong to a category created by an earlier add or getOrCreate.
    TMyStringGrid &grid(const char *category)
    {
        return *lib.categories->gridOfKey(lib.categories->keyOfName(QString::fromUtf8(category)));
    }
    QString caption(const char *category)
    {
        // QMap's operator[] gives a default Page for a key that has no page, so a missing page
        // reads as an empty caption rather than stopping the test.
        return lib.pages.categories[lib.categories->keyOfName(QString::fromUtf8(category))].caption;
    }
    Library lib;
};

TEST_F(Listings, AppendsReachGridsAndInteractiveOnesTheTotals)
{
    lib.add(QStringLiteral("Quiet"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    EXPECT_EQ(summary().TitleCount(), 1);
    EXPECT_EQ(grid("Pop").TitleCount(), 1);
    EXPECT_EQ(caption("Pop"), QStringLiteral("0 titles  ---  0:00")) << "quiet: no totals yet";

    lib.add(QStringLiteral("Loud"), QStringLiteral("Pop"), "Bo", "Diddley", 35,
            AppendMode::Interactive);
    // Adding interactively brings the totals up to date for both titles: 30 + 35 = 65 seconds,
    // which shows as 1:05.
    EXPECT_EQ(caption("Pop"), QStringLiteral("2 titles  ---  1:05"));
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("2 titles  ---  1:05"));
    // Cells takes the column first and then the row, and row 0 holds the headers. The summary has
    // an extra leading column holding the category name, which puts "Pop" at column 0 of row 1.
    EXPECT_EQ(summary().Cells(0, 1), QStringLiteral("Pop"));
    EXPECT_EQ(grid("Pop").ColCount(), 5);
    EXPECT_EQ(grid("Pop").Cells(2, 0), QStringLiteral("Duration"));
    // In the category grid, columns 2 and 4 are centred. Because of its leading column, the
    // summary centres the same columns at 3 and 5.
    EXPECT_TRUE(grid("Pop").isColumnCentred(2) && grid("Pop").isColumnCentred(4));
    EXPECT_TRUE(summary().isColumnCentred(3) && summary().isColumnCentred(5));
    EXPECT_FALSE(summary().isColumnCentred(2));

    // An unknown duration shows "?" in its row and counts nothing in the totals.
    lib.add(QStringLiteral("Unknown"), QStringLiteral("Jazz"), "Cy", "Coleman", 0,
            AppendMode::Interactive);
    // Row 1 is the only Jazz title, and column 2 is the Duration column whose header was checked
    // above.
    EXPECT_EQ(grid("Jazz").Cells(2, 1), QStringLiteral("?"));
    EXPECT_EQ(caption("Jazz"), QStringLiteral("1 title  ---  0:00"));
}

TEST_F(Listings, StartLoadsEveryGridAndCategoryColumnsFollowTheSummary)
{
    lib.add(QStringLiteral("A much longer title than the others"), QStringLiteral("Pop"), "Ann",
            "Lee", 30);
    lib.add(QStringLiteral("B"), QStringLiteral("Jazz"), "Bo", "Diddley", 3600);
    // The third title is deleted before the restart, so the reloaded totals count only the other
    // two.
    const int gone = lib.add(QStringLiteral("C"), QStringLiteral("Pop"), "Cy", "Coleman", 0);
    ASSERT_TRUE(lib.dm->deleteTitle(gone));
    lib.restart();
    EXPECT_EQ(summary().TitleCount(), 2);
    // 30 + 3600 = 3630 seconds gives 1:00:30. The hours field appears once the total reaches an
    // hour.
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("2 titles  ---  1:00:30"));
    EXPECT_EQ(caption("Pop"), QStringLiteral("1 title  ---  0:30"));
    EXPECT_EQ(caption("Jazz"), QStringLiteral("1 title  ---  1:00:00"));
    // The category record kept under key 2 holds the 3600 seconds of the only Jazz title.
    EXPECT_EQ(lib.categories->at(lib.categories->indexOfKey(2)).rec.totalSeconds, 3600);
    for (const char *name : {"Pop", "Jazz"}) {
        // Category column c lines up with summary column c + 1, which allows for the summary's
        // leading category column.
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(grid(name).ColWidths(column), summary().ColWidths(column + 1))
                << name << " column " << column;
    }
    EXPECT_GT(summary().ColWidths(2), summary().ColWidths(3)) << "sized to the long title";
}

// Each case sorts the summary and the Pop grid by different columns and then reloads the views.
// The Pop order depends only on Pop's own sort column.
TEST_F(Listings, LoadedCategoryGridsSortAsTitlesAddedInLibraryOrder)
{
    // Pop holds ties by artist and title (1, 3, 5) and by duration (1, 4): they stay in the
    // library's order whatever order the summary sorted them in.
    lib.add(QStringLiteral("Song"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    lib.add(QStringLiteral("Alpha"), QStringLiteral("Jazz"), "Bo", "Diddley", 30);
    lib.add(QStringLiteral("Song"), QStringLiteral("Pop"), "Ann", "Lee", 20);
    lib.add(QStringLiteral("Beta"), QStringLiteral("Pop"), "Cy", "Coleman", 30);
    lib.add(QStringLiteral("Song"), QStringLiteral("Pop"), "Ann", "Lee", 10);
    const struct
    {
        int summaryColumn;
        int popColumn;
        const char *pop;
    } cases[] = {{0, 0, "4,1,3,5"}, {0, 2, "5,3,1,4"}, {3, 2, "5,3,1,4"},
                 {2, 2, "5,3,1,4"}, {3, 0, "4,1,3,5"}, {2, 1, "4,1,3,5"}};
    // For example, case {0, 2} sorts Pop by duration: key 5 (10 s), key 3 (20 s), then keys 1 and
    // 4, both 30 s. Keys 1 and 4 keep their library order.
    for (const auto &c : cases) {
        summary().SortByColumn(c.summaryColumn);
        grid("Pop").SortByColumn(c.popColumn);
        lib.store().loadIntoViews();
        EXPECT_EQ(Library::keysOf(grid("Pop")), QString::fromLatin1(c.pop))
            << "summary by " << c.summaryColumn << ", Pop by " << c.popColumn;
        EXPECT_EQ(Library::keysOf(grid("Jazz")), QStringLiteral("2"));
        // The reload keeps each grid's chosen sort column.
        EXPECT_EQ(grid("Pop").sortColumn(), c.popColumn);
    }
    // 30 + 20 + 30 + 10 = 90 seconds across the four Pop titles, which shows as 1:30.
    EXPECT_EQ(caption("Pop"), QStringLiteral("4 titles  ---  1:30"));
}

// sortActive sorts whichever page is active. The same command lands one column further right on
// the summary than on a category page, because of the summary's leading category column.
TEST_F(Listings, SortCommandsMapColumnsByPage)
{
    lib.add(QStringLiteral("Nine"), QStringLiteral("Pop"), "Ann", "Lee", 540);
    lib.add(QStringLiteral("Ten"), QStringLiteral("Pop"), "Bo", "Diddley", 600);
    lib.add(QStringLiteral("One"), QStringLiteral("Pop"), "Cy", "Coleman", 60);
    lib.categories->finishAllGrids();
    const struct
    {
        SortCommand command;
        int onSummary;
        int onCategory;
    } cases[] = {{SortCommand::Duration, 3, 2},
                 {SortCommand::Origin, 4, 3},
                 {SortCommand::DateObtained, 5, 4}};
    const int pop = lib.categories->keyOfName(QStringLiteral("Pop"));
    for (const auto &c : cases) {
        // Active category 0 stands for the summary page, as the check on the next line confirms.
        lib.pages.activeCategory = 0;
        EXPECT_EQ(&lib.categories->gridOfActivePage(), &summary());
        lib.categories->sortActive(c.command);
        EXPECT_EQ(summary().sortColumn(), c.onSummary);
        lib.pages.activeCategory = pop;
        EXPECT_EQ(&lib.categories->gridOfActivePage(), &grid("Pop"));
        lib.categories->sortActive(c.command);
        EXPECT_EQ(grid("Pop").sortColumn(), c.onCategory);
    }
    // The page is still Pop from the last case. The expected order "3,1,2" comes from the seconds
    // 60, 540 and 600, while sorting the texts "1:00", "10:00" and "9:00" would give 3,2,1.
    lib.categories->sortActive(SortCommand::Duration);
    EXPECT_EQ(Library::keysOf(grid("Pop")), QStringLiteral("3,1,2")) << "by seconds, not text";
}

TEST_F(Listings, ChangedTitlesMoveBetweenCategoryGrids)
{
    const int a = lib.add(QStringLiteral("A"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    lib.add(QStringLiteral("B"), QStringLiteral("Pop"), "Bo", "Diddley", 40);
    // Jazz exists before the change, so changeTitle can move the title to an existing category
    // key.
    const int jazz = lib.categories->getOrCreate(QStringLiteral("Jazz"));
    lib.categories->finishAllGrids();
    ASSERT_TRUE(lib.dm->changeTitle(a, QStringLiteral("A2"), 1, jazz, AppendMode::Quiet));
    // The changed title leaves Pop's grid and appears in Jazz's grid, and both captions are
    // recounted even in Quiet mode.
    EXPECT_EQ(Library::keysOf(grid("Jazz")), QString::number(a));
    EXPECT_EQ(grid("Pop").FindRowByKey(a), -1);
    EXPECT_EQ(caption("Jazz"), QStringLiteral("1 title  ---  0:30"));
    EXPECT_EQ(caption("Pop"), QStringLiteral("1 title  ---  0:40"));
    const TitleRec row = summary().GetSummary(summary().FindRowByKey(a));
    EXPECT_EQ(row.title, QStringLiteral("A2"));
    EXPECT_EQ(row.categoryName, QStringLiteral("Jazz"));

    // A new duration updates the row and both totals: Jazz becomes 90 s (1:30), and the summary
    // becomes 90 + 40 = 130 s (2:10).
    ASSERT_TRUE(lib.store().setDuration(90, a));
    EXPECT_EQ(grid("Jazz").Cells(2, 1), QStringLiteral("1:30"));
    EXPECT_EQ(caption("Jazz"), QStringLiteral("1 title  ---  1:30"));
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("2 titles  ---  2:10"));
}

TEST_F(Listings, TitlesDeletedAsAGroupLeaveEveryListing)
{
    const int a = lib.add(QStringLiteral("A"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    const int b = lib.add(QStringLiteral("B"), QStringLiteral("Jazz"), "Bo", "Diddley", 40);
    const int c = lib.add(QStringLiteral("C"), QStringLiteral("Jazz"), "Cy", "Coleman", 50);
    const int album = lib.albums->getOrCreate(QStringLiteral("Mix"));
    // addTitles puts the titles into the album that the pages report as lying under the point.
    lib.pages.albumAtPoint = album;
    lib.albums->addTitles(AlbumDropTarget::AlbumList, 0, 0,
                          {QString::number(a), QString::number(b), QString::number(c)});
    // The list holds three texts: a key with a leading space, a plain key, and a text that is not
    // a number. Only the first two count as deletions, so 2 titles go.
    const QStringList doomed = {QStringLiteral(" %1").arg(a), QString::number(c),
                                QStringLiteral("x")};
    EXPECT_EQ(lib.views->deleteTitles(lib.store(), doomed), 2);
    EXPECT_EQ(lib.store().liveCount(), 1);
    EXPECT_EQ(Library::keysOf(summary()), QString::number(b));
    EXPECT_EQ(grid("Pop").TitleCount(), 0);
    EXPECT_EQ(Library::keysOf(grid("Jazz")), QString::number(b));
    EXPECT_EQ(Library::keysOf(*lib.albums->gridOfKey(album)), QString::number(b));
    EXPECT_EQ(caption("Pop"), QStringLiteral("0 titles  ---  0:00"));
    EXPECT_EQ(caption("Jazz"), QStringLiteral("1 title  ---  0:40"));
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("1 title  ---  0:40"));
    EXPECT_EQ(lib.pages.albums[album].caption, QStringLiteral("1 title  ---  0:40"));

    // One by one through the data module, the category grid follows too.
    ASSERT_TRUE(lib.dm->deleteTitle(b));
    EXPECT_EQ(grid("Jazz").TitleCount(), 0);
    // An emptied grid still has two rows: the header row and one row with no title.
    EXPECT_EQ(grid("Jazz").RowCount(), 2);
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("0 titles  ---  0:00"));
}

} // namespace
