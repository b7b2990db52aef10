/*
 * Tests origin paths longer than the fixed origin field of a title record. The record keeps a cut
 * copy of kOriginCapacity UTF-8 bytes, while the whole path goes to a side file, Music.origins.
 * findByOrigin and fullOrigin must answer from the whole path across delete, pack, key reuse,
 * edits, reopening and a damaged side file. The last test reads the side file with a separate
 * Python parser to pin down its byte layout.
 */
#include "DbTestSupport.h"
#include "store/Records.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Paths longer than the record's origin field, as deep folders give them.
QString longPath(const QString &tail, int length = 300)
{
    QString path = QStringLiteral("/music/");
    // Repeats the folder until there is room, then cuts so the result is exactly `length`
    // characters: for 300 and "a.mid", the first 295 characters of repeated folders plus the tail.
    // Two calls with the same length and same-sized tails share everything before the tail.
    while (path.size() < length - tail.size())
        path += QStringLiteral("deep-folder/");
    return path.left(length - tail.size()) + tail;
}

class LongOrigins : public ::testing::Test
{
protected:
    void SetUp() override { open(); }
    void open()
    {
        ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    }
    void add(int key, const QString &origin)
    {
        // Every add overwrites the same source file.
        const QString source = dir.filePath(QStringLiteral("source.zip"));
        writeFile(source, archiveBytes(key));
        TitleRec rec = sampleTitle(key);
        rec.origin = origin;
        ASSERT_TRUE(store.append(rec, source, AppendMode::Quiet)) << qPrintable(store.errorText());
    }
    int find(const QString &origin) const
    {
        int key = 0;
        // findByOrigin reports a miss as -1 in `key`; here 0 stands for not found.
        return store.findByOrigin(origin, key) ? key : 0;
    }

    QTemporaryDir dir;
    TMyDB store;
};

TEST_F(LongOrigins, PathsThatDifferOnlyAfterTheCutAreTwoTitlesFoundExactly)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    const QString b = longPath(QStringLiteral("b.mid"));
    add(1, a);
    add(2, b);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    // Measured in bytes, since the cut is counted in UTF-8.
    EXPECT_EQ(rec.origin.toUtf8().size(), titlelayout::kOriginCapacity)
        << "the record keeps its cut";
    EXPECT_TRUE(a.startsWith(rec.origin));
    EXPECT_EQ(find(a), 1);
    EXPECT_EQ(find(b), 2);
    EXPECT_EQ(find(longPath(QStringLiteral("c.mid"))), 0);
    // Looking up the cut text itself must not hit the long title.
    EXPECT_EQ(find(rec.origin), 0) << "the cut copy is not the path of the title";
    EXPECT_EQ(store.fullOrigin(2), b);

    // After reopening, the full paths come back from the side file.
    store.release();
    open();
    EXPECT_EQ(find(a), 1) << "after reopening";
    EXPECT_EQ(store.fullOrigin(1), a);
}

TEST_F(LongOrigins, DeleteAndPackCarryThemAndAReusedKeyStartsClean)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    const QString b = longPath(QStringLiteral("b.mid"), 400);
    add(1, a);
    add(2, b);
    add(3, QStringLiteral("/short.mid"));
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(1), ViewUpdate::None));
    EXPECT_EQ(find(a), 0);
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);
    EXPECT_EQ(find(b), 2);
    EXPECT_EQ(store.longOrigins().size(), 1) << "the deleted title's entry went with it";

    // Key 2 given again after its title went: the old entry must not speak for the new one.
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(2), ViewUpdate::None));
    add(2, QStringLiteral("/other.mid"));
    // The new title 2 has a short origin, so b, whose entry was under the old key 2, no longer
    // finds anything.
    EXPECT_EQ(find(b), 0);
    EXPECT_EQ(store.fullOrigin(2), QStringLiteral("/other.mid"));
    store.release();
    open();
    EXPECT_EQ(find(b), 0);
    EXPECT_EQ(find(QStringLiteral("/other.mid")), 2);
}

TEST_F(LongOrigins, AShortOriginEqualToALongOnesCutIsItsOwnTitle)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    add(1, a);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    const QString cut = rec.origin;
    ASSERT_EQ(cut.toUtf8().size(), titlelayout::kOriginCapacity);
    // The long title lies first, with the very bytes the short one is stored with.
    add(2, cut);
    add(3, QStringLiteral("/gone.mid"));
    // Checks after each step that the cut text finds `cutKey` while the long path still finds
    // title 1.
    const auto expect = [&](const char *step, int cutKey) {
        SCOPED_TRACE(step);
        EXPECT_EQ(find(cut), cutKey);
        EXPECT_EQ(find(a), 1);
    };
    expect("added", 2);
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(2), ViewUpdate::None));
    expect("short one deleted", 0);
    add(4, cut);
    expect("imported again", 4);
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(3), ViewUpdate::None));
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);
    expect("packed", 4);
    store.release();
    open();
    expect("reopened", 4);
    // With the long title gone, the short one holding the same stored bytes is the only answer for
    // `cut`.
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(1), ViewUpdate::None));
    EXPECT_EQ(find(a), 0);
    EXPECT_EQ(find(cut), 4);
}

TEST_F(LongOrigins, EditingOtherFieldsKeepsTheFullOriginAndANewOriginReplacesIt)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    add(1, a);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    rec.title = QStringLiteral("Renamed");
    // Only the title changes, so the full origin entry must remain.
    ASSERT_TRUE(store.updateRecord(rec));
    EXPECT_EQ(find(a), 1);
    rec.origin = QStringLiteral("/now/short.mid");
    // A short origin replaces the long one, after which the long path finds nothing.
    ASSERT_TRUE(store.updateRecord(rec));
    EXPECT_EQ(find(a), 0);
    EXPECT_EQ(find(rec.origin), 1);
}

TEST_F(LongOrigins, ATornTailIsKeptAsideAndTheRestRead)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    add(1, a);
    store.release();
    QFile file(dir.filePath(QStringLiteral("Music.origins")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Twelve stray bytes appended after the last whole entry.
    file.write(QByteArray("\x02\x00\x00\x00\xff\x00\x00\x00half", 12));
    file.close();
    open();
    EXPECT_EQ(find(a), 1);
    // Opening moves the stray bytes to a Music.origins.torn-* file and reads the entries before
    // them.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Music.origins.torn-*")}).size(), 1);
    // Appends go on from the mended end.
    const QString b = longPath(QStringLiteral("b.mid"));
    add(2, b);
    store.release();
    open();
    // The entry for b was written after the mended end, so a reopen reads it.
    EXPECT_EQ(find(b), 2);
}

TEST_F(LongOrigins, TheFileReadsAsDocumented)
{
    const QString a = longPath(QStringLiteral("a.mid"));
    add(7, a);
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(7), ViewUpdate::None));
    const QByteArray bytes = readAll(dir.filePath(QStringLiteral("Music.origins")));
    // As the script reads it: an 8-byte "TVORIG01" header, then entries of two little-endian
    // 32-bit ints, key and length, followed by that many bytes of UTF-8 path; a negative length
    // marks a removal and carries no text.
    const QByteArray out = runPython(QStringLiteral("import struct,sys\n"
                                                    "b=open(sys.argv[1],'rb').read()\n"
                                                    "assert b[:8]==b'TVORIG01'\n"
                                                    "i=8\n"
                                                    "while i<len(b):\n"
                                                    "  k,n=struct.unpack_from('<ii',b,i); i+=8\n"
                                                    "  if n<0: print(k,'removed'); continue\n"
                                                    "  print(k,b[i:i+n].decode()); i+=n\n"),
                                     {dir.filePath(QStringLiteral("Music.origins"))});
    // Deleting appended a removal entry for key 7 after its path entry rather than erasing the
    // first.
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("7 %1\n7 removed\n").arg(a));
    EXPECT_GT(bytes.size(), 8);
}

} // namespace
