/*
 * Tests the album list of a scripted Library. It covers drops of titles onto albums, captions and
 * totals, which album counts as active, rename with merge, and how album copies follow changes to
 * library titles. It also covers removing rows, the on-disk format as a separate Python reader
 * sees it, loading with orphaned members, and failed writes. Tests steer each drop by setting
 * lib.pages fields such as albumAtPoint, shownAlbum and rowAtPoint before calling addTitles.
 * Captions are then read back from lib.pages.
 */
#include "ListsTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The fixture holds a started Library and the keys of three titles: a (Pop, 65 s), b (Pop, 120 s)
// and c (Jazz, 3600 s).
class Albums : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lib.start();
        a = lib.add(QStringLiteral("Alpha"), QStringLiteral("Pop"), "Ann", "Lee", 65);
        b = lib.add(QStringLiteral("Beta"), QStringLiteral("Pop"), "Bo", "Diddley", 120);
        c = lib.add(QStringLiteral("Gamma"), QStringLiteral("Jazz"), "Cy", "Coleman", 3600);
    }
    // Drops the keys on the album's line in the album list.
    void drop(int album, const QList<int> &keys)
    {
        // The album under the drop point is set first. Keys are sent as texts padded with blanks,
        // and the drop must still accept them.
        lib.pages.albumAtPoint = album;
        QStringList texts;
        for (const int k : keys)
            texts << QStringLiteral(" %1 ").arg(k);
        ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 5, 5, texts));
    }
    // Returns the comma-joined title keys of an album's grid, in row order.
    QString keys(int album) { return Library::keysOf(*lib.albums->gridOfKey(album)); }

    Library lib;
    int a = 0, b = 0, c = 0;
};

TEST_F(Albums, SameTitleTwiceCountsTwice)
{
    // A new album shows zero totals in the form with hours, and its tab caption pads the name with
    // blanks.
    const int album = lib.albums->getOrCreate(QStringLiteral("Twice"));
    EXPECT_EQ(lib.pages.albums[album].caption, QStringLiteral("0 titles  ---  0:00:00"));
    EXPECT_EQ(lib.pages.albums[album].tabCaption, QStringLiteral(" Twice         "));
    // The same key dropped twice gives two rows, and the totals count both: 2 × 65 = 130 seconds,
    // shown as 2:10.
    drop(album, {a});
    drop(album, {a});
    EXPECT_EQ(keys(album), QStringLiteral("%1,%1").arg(a));
    EXPECT_EQ(lib.pages.albums[album].caption, QStringLiteral("2 titles  ---  2:10"));
    EXPECT_EQ(lib.pages.albums[album].countText, QStringLiteral("2"));
    EXPECT_EQ(lib.pages.albums[album].timeText, QStringLiteral("2:10"));
    EXPECT_EQ(lib.albums->at(lib.albums->indexOfKey(album)).rec.totalSeconds, 130);
}

TEST_F(Albums, DropPointsDecideTheAlbumAndTheRow)
{
    const int album = lib.albums->getOrCreate(QStringLiteral("Order"));
    drop(album, {a, b});
    // Dropped on the grid of the shown album, before the row under the point.
    lib.pages.shownAlbum = album;
    // rowAtPoint 2 puts c before the row that held b, giving a, c, b. The next drop, with
    // rowAtPoint -1, inserts at the front.
    lib.pages.rowAtPoint = 2;
    ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumGrid, 1, 1, {QString::number(c)}));
    EXPECT_EQ(keys(album), QStringLiteral("%1,%2,%3").arg(a).arg(c).arg(b));
    lib.pages.rowAtPoint = -1;
    ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumGrid, 1, 1, {QString::number(b)}));
    EXPECT_EQ(keys(album), QStringLiteral("%2,%1,%3,%2").arg(a).arg(b).arg(c)) << "no row: first";
    // The totals cover b, a, c and b: 120 + 65 + 3600 + 120 = 3905 seconds, shown as 1:05:05.
    EXPECT_EQ(lib.pages.albums[album].caption, QStringLiteral("4 titles  ---  1:05:05"));

    // A drop beside every album is refused with the message.
    lib.pages.albumAtPoint = 0;
    // With no album under the point, or no album shown, both drop targets fail. Each failure posts
    // the same information message.
    EXPECT_FALSE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 9, 9, {QString::number(a)}));
    lib.pages.shownAlbum = 0;
    EXPECT_FALSE(lib.albums->addTitles(AlbumDropTarget::AlbumGrid, 9, 9, {QString::number(a)}));
    EXPECT_EQ(lib.feedback.messages,
              QStringList(2, QStringLiteral("information: Targetted album not found")));
}

TEST_F(Albums, ActiveAlbumFollowsShownPageOrListSelection)
{
    const int one = lib.albums->getOrCreate(QStringLiteral("One with a rather long name here"));
    const int two = lib.albums->getOrCreate(QStringLiteral("Two"));
    // With nothing selected or shown there is no active album. Selecting one in the list makes it
    // active, and its name comes back cut to 25 characters.
    EXPECT_EQ(lib.albums->activeAlbum(), -1);
    EXPECT_EQ(lib.albums->activeAlbumName(), QString());
    lib.pages.selectedAlbum = one;
    EXPECT_EQ(lib.albums->activeAlbum(), lib.albums->indexOfKey(one));
    EXPECT_EQ(lib.albums->activeAlbumName(), QStringLiteral("One with a rather long na"));
    // A shown album takes precedence over the list selection.
    lib.pages.shownAlbum = two;
    EXPECT_EQ(lib.albums->activeAlbumName(), QStringLiteral("Two"));
    lib.albums->renameActive(QStringLiteral("Second"));
    EXPECT_EQ(lib.pages.albums[two].tabCaption, QStringLiteral("  Second       "));
    EXPECT_EQ(lib.pages.albums[two].viewAll, QStringLiteral("Second"));
    // deleteActive removes the shown album and leaves only the first one.
    lib.albums->deleteActive();
    EXPECT_EQ(lib.albums->indexOfKey(two), -1);
    EXPECT_EQ(lib.albums->count(), 1);
}

TEST_F(Albums, RenameToAnotherNameInAnyCaseMerges)
{
    const int rock = lib.albums->getOrCreate(QStringLiteral("Rock"));
    const int other = lib.albums->getOrCreate(QStringLiteral("Other"));
    // getOrCreate compares names in any case, so "ROCK" finds Rock.
    EXPECT_EQ(lib.albums->getOrCreate(QStringLiteral("ROCK")), rock) << "names in any case";
    drop(rock, {a});
    drop(other, {b, c});
    // Renaming Other to Rock's name, which equals it after trimming and in any case, merges the
    // two. Other's rows follow Rock's and Other's page goes. The totals are 65 + 120 + 3600 = 3785
    // seconds, shown as 1:03:05.
    lib.albums->rename(other, QStringLiteral(" rOCK "));
    EXPECT_EQ(lib.albums->indexOfKey(other), -1);
    EXPECT_FALSE(lib.pages.albums.contains(other));
    EXPECT_EQ(keys(rock), QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c));
    EXPECT_EQ(lib.pages.albums[rock].caption, QStringLiteral("3 titles  ---  1:03:05"));
    const TMyStringGrid &grid = *lib.albums->gridOfKey(rock);
    EXPECT_EQ(grid.GetSummary(3).albumKey, rock) << "merged members take the album's key";

    // A change of letter case alone renames.
    lib.albums->rename(rock, QStringLiteral("ROCK"));
    EXPECT_EQ(lib.albums->at(lib.albums->indexOfKey(rock)).rec.name, QStringLiteral("ROCK"));
}

TEST_F(Albums, CopiesFollowTheLibrary)
{
    const int one = lib.albums->getOrCreate(QStringLiteral("One"));
    const int two = lib.albums->getOrCreate(QStringLiteral("Two"));
    drop(one, {a, b, a});
    drop(two, {a, c});

    ASSERT_TRUE(lib.dm->changeTitle(
        a, QStringLiteral("Alpha prime"), lib.dm->performerList()->getOrCreate("Bo", "Diddley"),
        lib.categories->keyOfName(QStringLiteral("Jazz")), AppendMode::Quiet));
    // Changing title a updates every copy of it, including both rows of a in One. Each copy keeps
    // the key of its own album.
    for (const auto &[album, row] : {std::pair{one, 1}, {one, 3}, {two, 1}}) {
        const TitleRec copy = lib.albums->gridOfKey(album)->GetSummary(row);
        EXPECT_EQ(copy.title, QStringLiteral("Alpha prime"));
        EXPECT_EQ(copy.artist, QStringLiteral("Bo Diddley"));
        EXPECT_EQ(copy.categoryName, QStringLiteral("Jazz"));
        EXPECT_EQ(copy.albumKey, album);
    }
    // With a set to 5 seconds, One holds a, b, a for 5 + 120 + 5 = 130 seconds, shown as 2:10.
    ASSERT_TRUE(lib.store().setDuration(5, a));
    EXPECT_EQ(lib.pages.albums[one].caption, QStringLiteral("3 titles  ---  2:10"));

    // Deleting a library title removes all of its album rows. Two is left with c alone, 3600
    // seconds, under a singular caption.
    ASSERT_TRUE(lib.dm->deleteTitle(a));
    EXPECT_EQ(keys(one), QString::number(b));
    EXPECT_EQ(keys(two), QString::number(c));
    EXPECT_EQ(lib.pages.albums[two].caption, QStringLiteral("1 title  ---  1:00:00"));

    // Deleting an album leaves its titles in the library and in other albums.
    drop(two, {b});
    lib.albums->deleteAlbum(one);
    // A nonzero position shows that b is still in the library after an album holding it was
    // deleted.
    EXPECT_NE(lib.store().positionOfKey(b), 0);
    EXPECT_EQ(keys(two), QStringLiteral("%1,%2").arg(c).arg(b));
}

TEST_F(Albums, RemovingRowsKeepsOtherRowsOfTheSameTitle)
{
    const int album = lib.albums->getOrCreate(QStringLiteral("Dup"));
    drop(album, {a, b, a, c});
    lib.pages.shownAlbum = album;
    // Rows 1 and 4 (a and c) go, while the a on row 3 stays. That leaves b, a with 120 + 65 = 185
    // seconds, shown as 3:05.
    lib.albums->removeRowsFromActive({1, 4});
    EXPECT_EQ(keys(album), QStringLiteral("%1,%2").arg(b).arg(a));
    EXPECT_EQ(lib.pages.albums[album].caption, QStringLiteral("2 titles  ---  3:05"));
    lib.albums->removeRowsFromActive({1, 2});
    EXPECT_EQ(lib.albums->gridOfKey(album)->TitleCount(), 0);
    // Here TitleCount and RowCount differ.
    EXPECT_EQ(lib.albums->gridOfKey(album)->RowCount(), 2) << "one empty data row stays";
}

// Albums_A.des and Albums_AT.des as an independent reader sees them.
const char *kAlbumReader = R"(
import struct, sys
albums = open(sys.argv[1], 'rb').read()
members = open(sys.argv[2], 'rb').read()
assert len(albums) % 72 == 0 and len(members) % 324 == 0
def short(buf, at, cap):
    n = buf[at]
    assert n <= cap
    return buf[at + 1:at + 1 + n].decode('utf-8')
for i in range(0, len(albums), 72):
    key, count, secs = struct.unpack_from('<iii', albums, i)
    assert albums[i + 56:i + 72] == bytes(16)
    print('album', key, count, secs, short(albums, i + 12, 43), sep='|')
for i in range(0, len(members), 324):
    m = members[i:i + 324]
    assert m[0:16] == bytes(16), 'bookkeeping bytes are zero'
    ck, pk, tk, secs, ak = struct.unpack_from('<iiiii', m, 16)
    date, = struct.unpack_from('<d', m, 316)
    print('member', ak, ck, pk, tk, secs, short(m, 36, 8), short(m, 45, 20), short(m, 66, 20),
          short(m, 87, 20), short(m, 108, 40), short(m, 149, 40), short(m, 190, 125), date, sep='|')
)";

TEST_F(Albums, FilesReadBackByAnIndependentReader)
{
    // The albums are created as zeta, Beta, Empty, with keys 1, 2, 3. The expected file lists them
    // in name order instead.
    const int zeta = lib.albums->getOrCreate(QStringLiteral("zeta"));
    const int beta = lib.albums->getOrCreate(QStringLiteral("Beta"));
    lib.albums->getOrCreate(QStringLiteral("Empty"));
    drop(zeta, {c, a});
    drop(beta, {b});
    ASSERT_TRUE(lib.albums->save());
    // runPython runs the reader on both files. The reader checks the record sizes and that the
    // reserved bytes are zero, then prints fields taken from fixed offsets; each text has a
    // one-byte length in front of it.
    const QByteArray seen = runPython(QString::fromUtf8(kAlbumReader),
                                      {lib.albums->albumFilePath(), lib.albums->memberFilePath()});
    // Members come grouped by album, in album order: Beta's b first, then zeta's c and a in their
    // row order. zeta's 3665 seconds are 3600 + 65.
    const QByteArray expected =
        "album|2|1|120|Beta\n"
        "album|3|0|0|Empty\n"
        "album|1|2|3665|zeta\n"
        "member|2|1|2|2|120|2:00|Pop|Diddley|Bo|Bo Diddley|Beta|/music/Beta.mid|45000.5\n"
        "member|1|2|3|3|3600|1:00:00|Jazz|Coleman|Cy|Cy Coleman|Gamma|/music/Gamma.mid|45000.5\n"
        "member|1|1|1|1|65|1:05|Pop|Lee|Ann|Ann Lee|Alpha|/music/Alpha.mid|45000.5\n";
    EXPECT_EQ(seen, expected);

    // What was saved comes back at the next start, in the same order.
    lib.shutDown();
    lib.restart();
    ASSERT_EQ(lib.albums->count(), 3);
    EXPECT_EQ(keys(zeta), QStringLiteral("%1,%2").arg(c).arg(a));
    EXPECT_EQ(lib.pages.albums[zeta].caption, QStringLiteral("2 titles  ---  1:01:05"));
    EXPECT_EQ(lib.pages.albums[zeta].tabCaption, QStringLiteral(" zeta         "));
}

TEST(AlbumsLoad, MembersOfMissingAlbumsAreKeptAndNoAlbumFileLoadsNothing)
{
    Library lib;
    // member builds the raw bytes of one member record with encodeTitle, for a given album key and
    // title key, at 10 seconds each.
    const auto member = [](int albumKey, int titleKey) {
        TitleRec rec;
        rec.albumKey = albumKey;
        rec.titleKey = titleKey;
        rec.duration = 10;
        rec.title = QStringLiteral("T%1").arg(titleKey);
        const TitleBytes bytes = encodeTitle(rec);
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    };
    // The file holds members of album 1 (titles 11 and 13) and of album 7 (title 12), and there is
    // no album file.
    const QByteArray members = member(1, 11) + member(7, 12) + member(1, 13);
    writeFile(lib.folder + QStringLiteral("Albums_AT.des"), members);
    lib.start();
    EXPECT_EQ(lib.albums->count(), 0) << "a member file without an album file shows nothing";
    // highestKey takes album keys from the member file even when no album loads.
    EXPECT_EQ(lib.albums->highestKey(), 7);
    lib.shutDown();
    EXPECT_EQ(readAll(lib.folder + QStringLiteral("Albums_AT.des")), members)
        << "a save keeps members whose album file is missing";

    std::uint8_t record[72];
    // This album record claims 99 titles and 99 seconds. The loaded caption shows 2 titles and 20
    // seconds, taken from its members instead.
    encodeAlbum({1, 99, 99, QStringLiteral("Kept")}, record);
    writeFile(lib.folder + QStringLiteral("Albums_A.des"),
              QByteArray(reinterpret_cast<const char *>(record), 72));
    lib.restart();
    ASSERT_EQ(lib.albums->count(), 1);
    EXPECT_EQ(Library::keysOf(*lib.albums->gridOfKey(1)), QStringLiteral("11,13"));
    EXPECT_EQ(lib.pages.albums[1].caption, QStringLiteral("2 titles  ---  0:20"));
    lib.shutDown();
    const QByteArray saved = readAll(lib.folder + QStringLiteral("Albums_AT.des"));
    // All three 324-byte member records are saved again.
    EXPECT_EQ(saved.size(), 3 * 324);
    EXPECT_EQ(saved.right(324), member(7, 12)) << "the member of album 7 is kept as it was";
}

} // namespace

namespace {

TEST(ListFiles, AFailedWriteKeepsTheOldFilesAndSaysWhy)
{
    Library lib;
    lib.start();
    const int album = lib.albums->getOrCreate(QStringLiteral("Saved"));
    // The album file's bytes before the failing save, for comparison afterwards.
    const QByteArray albumsBefore = readAll(lib.albums->albumFilePath());
    // A folder where the member file should be: no file can replace it.
    ASSERT_TRUE(QFile::remove(lib.albums->memberFilePath()));
    ASSERT_TRUE(QDir().mkdir(lib.albums->memberFilePath()));
    lib.albums->rename(album, QStringLiteral("Renamed"));
    // save fails and errorText names the member file. The album file keeps its earlier bytes
    // despite the rename.
    EXPECT_FALSE(lib.albums->save());
    EXPECT_TRUE(lib.albums->errorText().contains(QStringLiteral("Albums_AT.des")))
        << qPrintable(lib.albums->errorText());
    EXPECT_EQ(readAll(lib.albums->albumFilePath()), albumsBefore)
        << "the album file is not written without its members";

    const QString artists = lib.folder + QStringLiteral("Artists.des");
    QFile::remove(artists);
    // The same folder trick blocks the performer file. getOrCreate still returns a key and keeps
    // the performer in memory, while errorText reports the failed write.
    ASSERT_TRUE(QDir().mkdir(artists));
    const int key =
        lib.dm->performerList()->getOrCreate(QStringLiteral("Kept"), QStringLiteral("InMemory"));
    EXPECT_GT(key, 0) << "the performer stays for the save at shutdown";
    EXPECT_FALSE(lib.dm->performerList()->errorText().isEmpty());
    lib.add(QStringLiteral("T"), QStringLiteral("Pop"), "Kept", "InMemory", 10);
    // Closing the data module saves again, and that failure reaches the feedback messages as an
    // error.
    lib.dm->close();
    ASSERT_FALSE(lib.feedback.messages.isEmpty()) << "the failed save at close is told";
    EXPECT_TRUE(lib.feedback.messages.last().startsWith(QStringLiteral("error: Cannot write ")))
        << qPrintable(lib.feedback.messages.last());
}

} // namespace
