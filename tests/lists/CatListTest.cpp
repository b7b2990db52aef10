/*
 * Tests the totals captions and the category list. It covers exact-case names with the file
 * written at each change, rename and merge, deletion of a category with all its titles, purging at
 * shutdown, and loading a damaged file. A Python reader prints each record of Categories.des as
 * key, count, seconds and name. The tests therefore compare what is on disk, not only the list in
 * memory. The Categories fixture starts a Library; the other tests build their own.
 */
#include "ListsTestSupport.h"
#include "lists/Totals.h"

#include <gtest/gtest.h>

namespace {

// A caption is the count, "title" or "titles", three dashes between double blanks, then the time.
// The time is m:ss below an hour and h:mm:ss from an hour on, and negative seconds show as 0:00.
TEST(Totals, CaptionsTable)
{
    const struct
    {
        int count;
        qint64 seconds;
        const char *caption;
    } cases[] = {
        {0, 0, "0 titles  ---  0:00"},
        {1, 65, "1 title  ---  1:05"},
        {1, 0, "1 title  ---  0:00"},
        {2, 59, "2 titles  ---  0:59"},
        {2, 60, "2 titles  ---  1:00"},
        {3, 3600, "3 titles  ---  1:00:00"},
        {12, 3725, "12 titles  ---  1:02:05"},
        {5, -3, "5 titles  ---  0:00"},
        // Past what one title's duration can hold: 600,000 hours.
        {100000, 2160000000LL, "100000 titles  ---  600000:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(totals::caption(c.count, c.seconds), QString::fromUtf8(c.caption))
            << c.count << " " << c.seconds;
    // A new category starts with the short time form and a new album with the form that has hours.
    EXPECT_EQ(totals::kNewCategoryCaption, QStringLiteral("0 titles  ---  0:00"));
    EXPECT_EQ(totals::kNewAlbumCaption, QStringLiteral("0 titles  ---  0:00:00"));
}

// Categories.des as an independent reader sees it: (key, count, seconds, name) per record.
QByteArray categoryFile(const QString &path)
{
    // The script stops on a file length that is not a multiple of 68, or on a name length over 43.
    return runPython(QStringLiteral(R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert len(data) % 68 == 0, len(data)
for i in range(0, len(data), 68):
    key, count, secs, n = struct.unpack_from('<iiiB', data, i)
    assert n <= 43
    print(key, count, secs, data[i + 13:i + 13 + n].decode('utf-8'), sep='|')
)"),
                     {path});
}

class Categories : public ::testing::Test
{
protected:
    void SetUp() override { lib.start(); }
    Library lib;
};

TEST_F(Categories, NamesAreExactAndNewOnesAreWrittenAtOnce)
{
    TCatList &cats = *lib.categories;
    // Keys count up from 1 as categories are created. A name that differs only in case gets its
    // own key.
    EXPECT_EQ(cats.getOrCreate(QStringLiteral("Rock")), 1);
    EXPECT_EQ(cats.getOrCreate(QStringLiteral("rock")), 2) << "case-sensitive: a second category";
    EXPECT_EQ(cats.getOrCreate(QStringLiteral("Rock")), 1);
    // keyOfName gives 0 when there is no exact match, while keyOfNameAnyCase finds Rock.
    EXPECT_EQ(cats.keyOfName(QStringLiteral("ROCK")), 0);
    EXPECT_EQ(cats.keyOfNameAnyCase(QStringLiteral("ROCK")), 1);
    EXPECT_EQ(cats.nameOfKey(2), QStringLiteral("rock"));
    // An unknown key gives an empty name and index -1.
    EXPECT_EQ(cats.nameOfKey(9), QString());
    EXPECT_EQ(cats.indexOfKey(9), -1);
    const QString longName = QString(45, QLatin1Char('L'));
    // A 45-letter name is stored cut to 40 letters. Asking again with the 45 letters returns key 3
    // instead of creating a fourth category.
    EXPECT_EQ(cats.getOrCreate(longName), 3);
    EXPECT_EQ(cats.nameOfKey(3), QString(40, QLatin1Char('L'))) << "cut to 40";
    EXPECT_EQ(cats.getOrCreate(longName), 3) << "the cut name is found again";
    EXPECT_EQ(cats.highestKey(), 3);

    // Each new name is already on disk, with zero counts, although save was never called.
    EXPECT_EQ(categoryFile(cats.filePath()),
              "1|0|0|Rock\n2|0|0|rock\n3|0|0|" + QByteArray(40, 'L') + "\n");
    const auto &page = lib.pages.categories[1];
    EXPECT_EQ(page.tabCaption, QStringLiteral("  Rock  "));
    EXPECT_EQ(page.viewAll, QStringLiteral("View all \"Rock\" titles"));
    EXPECT_EQ(page.caption, QStringLiteral("0 titles  ---  0:00"));
    EXPECT_EQ(page.grid->ColCount(), 5);

    QStringList names;
    QList<int> keys;
    // fillNameLists orders by name: the forty L's, then Rock, then rock, which gives keys 3, 1, 2.
    cats.fillNameLists(names, keys);
    EXPECT_EQ(keys, (QList<int>{3, 1, 2}));
}

TEST_F(Categories, RenameUpdatesTitlesPagesAndSummary)
{
    const int a = lib.add(QStringLiteral("A"), QStringLiteral("Pop"), "Ann", "Lee", 30);
    const int b = lib.add(QStringLiteral("B"), QStringLiteral("Jazz"), "Bo", "Diddley", 40);
    TCatList &cats = *lib.categories;
    const int pop = cats.keyOfName(QStringLiteral("Pop"));

    // Renaming a category to its current name changes nothing.
    cats.rename(pop, QStringLiteral("Pop"));
    EXPECT_EQ(lib.pages.categories[pop].tabCaption, QStringLiteral("  Pop  "))
        << "own name: nothing";

    // Blank names are refused and other names are trimmed. A rename updates the page captions, the
    // stored titles and the summary rows of that category only.
    cats.rename(pop, QStringLiteral("   "));
    EXPECT_EQ(cats.nameOfKey(pop), QStringLiteral("Pop")) << "a blank name is refused";
    cats.rename(pop, QStringLiteral("  Pop music  "));
    EXPECT_EQ(cats.nameOfKey(pop), QStringLiteral("Pop music")) << "trimmed";
    EXPECT_EQ(lib.pages.categories[pop].tabCaption, QStringLiteral("  Pop music  "));
    EXPECT_EQ(lib.pages.categories[pop].viewAll, QStringLiteral("View all \"Pop music\" titles"));
    TitleRec rec;
    ASSERT_TRUE(lib.store().getRecord(a, rec));
    EXPECT_EQ(rec.categoryName, QStringLiteral("Pop music"));
    TMyStringGrid &summary = cats.summaryGrid();
    EXPECT_EQ(summary.GetSummary(summary.FindRowByKey(a)).categoryName,
              QStringLiteral("Pop music"));
    ASSERT_TRUE(lib.store().getRecord(b, rec));
    EXPECT_EQ(rec.categoryName, QStringLiteral("Jazz")) << "other categories keep theirs";
}

TEST_F(Categories, RenameToAnExistingNameMerges)
{
    // Blues and blues become separate categories, because names are compared exactly.
    const int a = lib.add(QStringLiteral("A"), QStringLiteral("Blues"), "Ann", "Lee", 30);
    const int b = lib.add(QStringLiteral("B"), QStringLiteral("blues"), "Bo", "Diddley", 40);
    const int c = lib.add(QStringLiteral("C"), QStringLiteral("Blues"), "Cy", "Coleman", 50);
    TCatList &cats = *lib.categories;
    const int upper = cats.keyOfName(QStringLiteral("Blues"));
    const int lower = cats.keyOfName(QStringLiteral("blues"));
    ASSERT_NE(upper, lower);

    // An album copy follows the move.
    lib.pages.albumAtPoint = lib.albums->getOrCreate(QStringLiteral("Mix"));
    ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 0, 0, {QString::number(b)}));

    // Renaming lower to upper's exact name merges them. All three titles take upper's key in the
    // store, in the summary and in the album copy, and 30 + 40 + 50 = 120 seconds shows as 2:00.
    cats.rename(lower, QStringLiteral("Blues"));
    EXPECT_EQ(cats.indexOfKey(lower), -1) << "the renamed category is gone";
    EXPECT_FALSE(lib.pages.categories.contains(lower));
    EXPECT_EQ(Library::keysOf(*cats.gridOfKey(upper)).split(',').size(), 3);
    EXPECT_EQ(lib.pages.categories[upper].caption, QStringLiteral("3 titles  ---  2:00"));
    for (const int key : {a, b, c}) {
        TitleRec rec;
        ASSERT_TRUE(lib.store().getRecord(key, rec));
        EXPECT_EQ(rec.categoryKey, upper) << key;
        EXPECT_TRUE(rec.live) << "merging deletes no title";
    }
    TMyStringGrid &summary = cats.summaryGrid();
    EXPECT_EQ(summary.GetSummary(summary.FindRowByKey(b)).categoryKey, upper);
    EXPECT_EQ(summary.TitleCount(), 3);
    const TMyStringGrid &album = *lib.albums->gridOfKey(lib.pages.albumAtPoint);
    EXPECT_EQ(album.GetSummary(1).categoryKey, upper);
    EXPECT_EQ(album.GetSummary(1).categoryName, QStringLiteral("Blues"));
}

TEST_F(Categories, DeleteRemovesItsTitlesFromLibrarySummaryAndAlbums)
{
    QStringList doomed;
    // Twelve titles of 10 seconds each go into Doomed, and one kept title of 70 seconds goes into
    // Kept.
    for (int i = 0; i < 12; ++i)
        doomed << QString::number(
            lib.add(QStringLiteral("T%1").arg(i), QStringLiteral("Doomed"), "Ann", "Lee", 10));
    const int kept = lib.add(QStringLiteral("K"), QStringLiteral("Kept"), "Bo", "Diddley", 70);
    lib.categories->finishAllGrids();
    const int one = lib.albums->getOrCreate(QStringLiteral("One"));
    const int two = lib.albums->getOrCreate(QStringLiteral("Two"));
    lib.pages.albumAtPoint = one;
    // Album One holds three doomed titles plus kept; album Two holds all twelve doomed titles.
    lib.albums->addTitles(AlbumDropTarget::AlbumList, 0, 0,
                          doomed.mid(0, 3) << QString::number(kept));
    lib.pages.albumAtPoint = two;
    lib.albums->addTitles(AlbumDropTarget::AlbumList, 0, 0, doomed);

    TCatList &cats = *lib.categories;
    const int doomedKey = cats.keyOfName(QStringLiteral("Doomed"));
    lib.pages.activeCategory = doomedKey;
    QStringList called;
    // deleteActive calls the callback once per doomed key, in the order the titles were added. It
    // then removes the category and its titles from the store, the summary and every album.
    cats.deleteActive([&](int key) { called << QString::number(key); });

    EXPECT_EQ(called, doomed);
    EXPECT_EQ(cats.indexOfKey(doomedKey), -1);
    EXPECT_FALSE(lib.pages.categories.contains(doomedKey));
    EXPECT_EQ(lib.store().liveCount(), 1);
    for (const QString &key : doomed)
        EXPECT_EQ(lib.store().positionOfKey(key.toInt()), 0) << qPrintable(key);
    EXPECT_EQ(Library::keysOf(cats.summaryGrid()), QString::number(kept));
    // Only kept remains, and its 70 seconds show as 1:10. Two is left empty, and its caption drops
    // the hours.
    EXPECT_EQ(lib.pages.summaryCaption, QStringLiteral("1 title  ---  1:10"));
    EXPECT_EQ(Library::keysOf(*lib.albums->gridOfKey(one)), QString::number(kept));
    EXPECT_EQ(lib.pages.albums[one].caption, QStringLiteral("1 title  ---  1:10"));
    EXPECT_EQ(lib.albums->gridOfKey(two)->TitleCount(), 0);
    EXPECT_EQ(lib.pages.albums[two].caption, QStringLiteral("0 titles  ---  0:00"));

    // Active category 0 is the summary page, so deleteActive removes nothing.
    lib.pages.activeCategory = 0;
    cats.deleteActive();
    EXPECT_EQ(cats.count(), 1) << "the summary page is not a category";
}

TEST_F(Categories, SavePurgesUnusedAndEmptyListKeepsTheFile)
{
    // Empty, the blank name and Lost (whose only title was deleted) hold no titles. They stay
    // listed until shutdown, and then only Used is written, with 1 title and 30 seconds.
    lib.add(QStringLiteral("A"), QStringLiteral("Used"), "Ann", "Lee", 30);
    lib.categories->getOrCreate(QStringLiteral("Empty"));
    lib.categories->getOrCreate(QStringLiteral("   "));
    const int lost = lib.add(QStringLiteral("B"), QStringLiteral("Lost"), "Bo", "Diddley", 40);
    ASSERT_TRUE(lib.dm->deleteTitle(lost));
    EXPECT_EQ(lib.categories->count(), 4) << "shown until shutdown";
    lib.shutDown();
    EXPECT_EQ(categoryFile(lib.folder + QStringLiteral("Categories.des")), "1|1|30|Used\n");
    // The pages drop the purged categories as well.
    EXPECT_EQ(lib.pages.categories.keys(), QList<int>{1});
}

TEST(CategoriesLifecycle, DeletedCategoriesLeaveTheFileAtOnce)
{
    Library lib;
    lib.start();
    lib.add(QStringLiteral("A"), QStringLiteral("Gone"), "Ann", "Lee", 30);
    lib.add(QStringLiteral("B"), QStringLiteral("Empty"), "Ann", "Lee", 30);
    // Each deleteCategory rewrites the file at once, and deleting the last one leaves the file
    // empty.
    ASSERT_TRUE(lib.categories->deleteCategory(1));
    EXPECT_EQ(categoryFile(lib.folder + QStringLiteral("Categories.des")), "2|0|0|Empty\n");
    ASSERT_TRUE(lib.categories->deleteCategory(2));
    EXPECT_EQ(readAll(lib.folder + QStringLiteral("Categories.des")), QByteArray());

    // A run that ends without its shutdown starts again without them.
    lib.restart();
    EXPECT_EQ(lib.categories->count(), 0);
    EXPECT_EQ(lib.store().liveCount(), 0);
}

TEST(CategoriesLoad, DamagedListKeepsOneCategoryPerKeyAndSortsByName)
{
    QTemporaryDir dir;
    QByteArray bytes;
    // The file holds key 3 twice, then key 1, then key 0, followed by four stray bytes. Load keeps
    // the first record of each key, drops key 0 and the torn tail, and sorts by name.
    for (const auto &[key, name] : {std::pair{3, "beta"}, {1, "Alpha"}, {3, "copy"}, {0, "zero"}}) {
        std::uint8_t record[68];
        encodeCategory({key, 5, 50, QString::fromUtf8(name)}, record);
        bytes.append(reinterpret_cast<const char *>(record), 68);
    }
    bytes.append("torn");
    writeFile(dir.filePath(QStringLiteral("Categories.des")), bytes);
    TCatList cats(dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(cats.load());
    ASSERT_EQ(cats.count(), 2);
    EXPECT_EQ(cats.at(0).rec.name, QStringLiteral("Alpha"));
    EXPECT_EQ(cats.at(1).rec.name, QStringLiteral("beta"));
    EXPECT_EQ(cats.at(1).rec.titleCount, 0) << "totals are recomputed, not read";
}

} // namespace
