/*
 * Runs the built tvlib tool against a library made in a temporary folder and checks its exit code,
 * standard output and standard error. The fixture builds the library through TMyDB and the
 * category and performer lists, then releases the store so the tool can open it. Tests that reopen
 * the store either release it before the tool runs or count on the tool refusing a held library.
 * Several tests change Music.des, Music.dat or the list files byte by byte to plant a fault, then
 * read the tool's report. Exit code 0 means success, 1 a fault found or a step that failed, and 2
 * a library that cannot be opened.
 */
#include "DbTestSupport.h"
#include "lists/CatList.h"
#include "lists/PerfList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What one run of the tool left behind: its exit code and both output streams decoded as UTF-8.
struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

// Starts the tool at TVLIB_PATH with --folder first and the command words after it. It waits up to
// 30 seconds and expects a normal exit. A hang or crash fails the test through the EXPECTs, but
// the code and text are still returned for the caller's own checks.
ToolRun tvlib(const QString &folder, const QStringList &words)
{
    QProcess p;
    p.start(QStringLiteral(TVLIB_PATH), QStringList{QStringLiteral("--folder"), folder} + words);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A packed title made by the zip program: the members, each holding archiveBytes of its key.
QByteArray zipped(const QStringList &members)
{
    // The work folder and every member file are removed when this returns, so the archive is read
    // into memory before then.
    QTemporaryDir work;
    QStringList paths;
    for (int i = 0; i < members.size(); ++i) {
        paths << work.filePath(members[i]);
        // Member i gets archiveBytes(i + 1, 2000), so the first member holds the bytes for key 1
        // and the second the bytes for key 2.
        writeFile(paths.last(), archiveBytes(i + 1, 2000));
    }
    const QString archive = work.filePath(QStringLiteral("packed.zip"));
    // zip runs quietly (-q), stores bare file names without folders (-j) and compresses hardest
    // (-9). A nonzero exit fails the test, but the read below still runs.
    EXPECT_EQ(QProcess::execute(QStringLiteral("zip"),
                                QStringList{QStringLiteral("-q"), QStringLiteral("-j"),
                                            QStringLiteral("-9"), archive} +
                                    paths),
              0);
    return readAll(archive);
}

// Writes the archive to packed-<key> in the test folder and appends sampleTitle(key) with that
// file as its source. A failed append returns from this helper only, as ASSERT does in a void
// function, and the calling test goes on.
void appendArchive(TMyDB &store, const QTemporaryDir &dir, int key, const QByteArray &archive)
{
    const QString source = dir.filePath(QStringLiteral("packed-%1").arg(key));
    writeFile(source, archive);
    TitleRec rec = sampleTitle(key);
    ASSERT_TRUE(store.append(rec, source, AppendMode::Quiet));
}

class Tvlib : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library named Music lives in the test folder; later tests edit its Music.des and
        // Music.dat directly.
        ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
        // One packed title with a single member, appended three times, so Music.dat holds three
        // copies of it. The check test depends on that size.
        packed = zipped({QStringLiteral("AAATune.TTT")});
        for (int key = 1; key <= 3; ++key)
            appendArchive(store, dir, key, packed);
        // Record 3 gets a title holding a tab, a non-ASCII artist and performer 2. The listing
        // must show the tab as a space, and the fraction .75 appears as 18:00:00.
        TitleRec rec;
        ASSERT_TRUE(store.getRecord(3, rec));
        rec.title = QStringLiteral("Tab\there");
        rec.artist = QStringLiteral("Zoë");
        rec.performerKey = 2;
        rec.dateObtained = 45000.75;
        ASSERT_TRUE(store.updateRecord(rec));
        // Deleting record 2 leaves three records and two live titles, the counts that check
        // prints.
        ASSERT_TRUE(store.deleteAt(2, ViewUpdate::None));
        // Released so the tool, which refuses a held library, can open it.
        store.release();
        // The lists the titles name.
        const QString program = dir.path() + QLatin1Char('/');
        // The lists live in the same folder. The ids the title records name are 1 for the
        // category, and 1 and 2 for the performers, so each getOrCreate result is asserted.
        TCatList categories(program);
        ASSERT_TRUE(categories.load());
        ASSERT_EQ(categories.getOrCreate(QStringLiteral("Classical")), 1);
        TPerfList performers(program);
        ASSERT_TRUE(performers.load());
        ASSERT_EQ(performers.getOrCreate(QStringLiteral("Johann"), QStringLiteral("Bach")), 1);
        // Zoë, with no first name, becomes performer 2, the key record 3 was given above.
        ASSERT_EQ(performers.getOrCreate(QString(), QStringLiteral("Zoë")), 2);
    }
    QString folder() const { return dir.path(); }

    QTemporaryDir dir;
    TMyDB store;
    // The bytes of the one packed title, used for sizes and to compare Music.dat after packing.
    QByteArray packed;
};

TEST_F(Tvlib, ListShowsOneLinePerLiveTitle)
{
    // Record 2 is deleted and gives no line. Each line holds key, category, performer, title,
    // duration, origin and date, separated by tabs.
    const ToolRun run = tvlib(folder(), {QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("1\tClassical\tJohann Bach\tTitle 1\t1:01\t/music/t1.mid\t"
                                      "2023-03-16 12:00:00\n"
                                      "3\tClassical\tZoë\tTab here\t1:03\t/music/t3.mid\t"
                                      "2023-03-15 18:00:00\n"));
}

TEST_F(Tvlib, ListShowsLongOriginsAndWindows1252TextsAndReportsAFailedWrite)
{
    // Reopened only to lengthen title 1's origin, then released again before the tool runs.
    ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    // Over 200 characters with a tab inside. The listing must print it whole, with the tab turned
    // into a space.
    const QString longOrigin = QStringLiteral("/music/") + QString(200, QLatin1Char('d')) +
                               QStringLiteral("/with\ttab.mid");
    rec.origin = longOrigin;
    ASSERT_TRUE(store.updateRecord(rec));
    store.release();
    {
        // A title written by older Windows versions: "Café" in Windows-1252.
        QFile des(dir.filePath(QStringLiteral("Music.des")));
        ASSERT_TRUE(des.open(QIODevice::ReadWrite));
        // The bytes go at the title field of the first record, so only title 1's text changes.
        ASSERT_TRUE(des.seek(titlelayout::kTitle));
        ASSERT_EQ(des.write(QByteArray("\x04"
                                       "Caf\xE9",
                                       5)),
                  5);
    }
    const ToolRun run = tvlib(folder(), {QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Only the first line is compared; record 3's line stays as in the fixture.
    EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("1\tClassical\tJohann Bach\tCafé\t1:01\t") +
                  QString(longOrigin).replace(QLatin1Char('\t'), QLatin1Char(' ')) +
                  QStringLiteral("\t2023-03-16 12:00:00"));

    QProcess full;
    // /dev/full takes no writes, so the listing cannot be written. The tool must say so and exit
    // with 1.
    full.setStandardOutputFile(QStringLiteral("/dev/full"));
    full.start(QStringLiteral(TVLIB_PATH),
               {QStringLiteral("--folder"), folder(), QStringLiteral("list")});
    ASSERT_TRUE(full.waitForFinished(30000));
    EXPECT_EQ(full.exitCode(), 1);
    EXPECT_TRUE(full.readAllStandardError().contains("the listing could not be written"));
}

TEST_F(Tvlib, CheckReportsEachKindOfFault)
{
    ToolRun run = tvlib(folder(), {QStringLiteral("check")});
    // The untouched fixture has no faults.
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
    EXPECT_EQ(run.out, QStringLiteral("3 records, 2 live titles: no faults found\n"));

    // Title 3 made to share key 1, its archive pushed past the end, and a torn tail.
    QFile des(dir.filePath(QStringLiteral("Music.des")));
    ASSERT_TRUE(des.open(QIODevice::ReadWrite));
    // The test takes 324 bytes as one record of Music.des, so 2 * 324 is the start of record 3.
    des.seek(2 * 324 + titlelayout::kTitleKey);
    // A four-byte key of 1, the key title 1 already has.
    des.write(QByteArray("\x01\0\0\0", 4));
    // Music.dat still holds all three appended copies, deleted record 2's included, so its size is
    // three archives.
    const int datSize = 3 * int(packed.size());
    // An archive of packed.size() bytes that starts ten bytes before the end must overrun. For
    // example, with a 300-byte archive the file is 900 bytes and the data would start at 890.
    const int offset = datSize - 10;
    des.seek(2 * 324 + titlelayout::kDataOffset);
    des.write(QByteArray(reinterpret_cast<const char *>(&offset), 4));
    // Ten stray bytes after the third record make a tail shorter than one record.
    des.seek(3 * 324);
    des.write(QByteArray(10, 'x'));
    des.close();
    run = tvlib(folder(), {QStringLiteral("check")});
    EXPECT_EQ(run.exitCode, 1);
    // Faults come in this order: the torn tail, the shared key, then the overrun. The overrun
    // names title key 1 and record 3, because record 3 now carries key 1.
    EXPECT_EQ(run.out, QStringLiteral("Music.des ends in a torn record of 10 bytes\n"
                                      "title key 1 is held by records 1 and 3\n"
                                      "title 1 (record 3): its %1 bytes at offset %2 reach past "
                                      "the end of Music.dat (%3 bytes)\n"
                                      "3 records, 2 live titles: 3 faults\n")
                           .arg(packed.size())
                           .arg(offset)
                           .arg(datSize));
    // The size still includes the torn tail, so check wrote nothing back.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Music.des"))).size(), 3 * 324 + 10)
        << "check changes nothing";
}

TEST_F(Tvlib, CheckJudgesEveryArchiveAsAPackedTitle)
{
    // Reopened to append four more titles, then released before the tool runs.
    ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    QByteArray damaged = packed;
    // In a ZIP local file header the name length sits at offset 26 and the extra field length at
    // 28, both little-endian. The fixed part of the header is 30 bytes.
    const auto u16 = [&](int at) { return quint8(packed[at]) | quint8(packed[at + 1]) << 8; };
    const int dataStart = 30 + u16(26) + u16(28); // after the local header, name and extra field
    // Flipping bits in one byte of the member's compressed data damages that data while the
    // headers before it stay as they were.
    damaged[dataStart + 10] = char(damaged[dataStart + 10] ^ 0x55);
    // Each title gets one kind of fault: two members, raw bytes that are not ZIP, damaged data,
    // and no bytes at all.
    appendArchive(store, dir, 4, zipped({QStringLiteral("a.mid"), QStringLiteral("b.mid")}));
    appendArchive(store, dir, 5, archiveBytes(5, 800));
    appendArchive(store, dir, 6, damaged);
    appendArchive(store, dir, 7, QByteArray());
    store.release();
    const ToolRun run = tvlib(folder(), {QStringLiteral("check")});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // Four fault lines plus the summary. Seven records with record 2 still deleted give six live
    // titles.
    ASSERT_EQ(lines.size(), 5) << qPrintable(run.out);
    EXPECT_EQ(lines[0],
              QStringLiteral("title 4 (record 4): its archive holds 2 files instead of one"));
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("title 5 (record 5): its archive cannot be read")));
    // Only the prefix is checked, which leaves the wording of the damage report open.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("title 6 (record 6): its archive")));
    EXPECT_EQ(lines[3], QStringLiteral("title 7 (record 7): its archive is empty"));
    EXPECT_EQ(lines[4], QStringLiteral("7 records, 6 live titles: 4 faults"));
}

TEST_F(Tvlib, ListTakesNamesFromTheListsAndCheckFindsTheMissing)
{
    // The lists keep names whole where a title record keeps 20 characters of the category.
    std::uint8_t category[categorylayout::kSize];
    // A single category with id 1 and a name longer than 20 characters, which the listing must
    // show whole.
    encodeCategory({1, 0, 0, QStringLiteral("Classical and Baroque Masters")}, category);
    writeFile(dir.filePath(QStringLiteral("Categories.des")),
              QByteArray(reinterpret_cast<const char *>(category), sizeof category));
    std::uint8_t performer[performerlayout::kSize];
    // Only performer 2 is written, so the performer 1 that title 1 names is missing from the new
    // list.
    encodePerformer({2, QStringLiteral("Zoë"), QStringLiteral("Keating"), {}}, performer);
    writeFile(dir.filePath(QStringLiteral("Artists.des")),
              QByteArray(reinterpret_cast<const char *>(performer), sizeof performer));
    ToolRun run = tvlib(folder(), {QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Title 1's line still shows Johann Bach, although Artists.des no longer holds performer 1.
    EXPECT_EQ(run.out,
              QStringLiteral("1\tClassical and Baroque Masters\tJohann Bach\tTitle 1\t1:01\t"
                             "/music/t1.mid\t2023-03-16 12:00:00\n"
                             "3\tClassical and Baroque Masters\tZoë Keating\tTab here\t1:03\t"
                             "/music/t3.mid\t2023-03-15 18:00:00\n"));

    // list succeeds despite the missing performer, but check counts it as a fault.
    run = tvlib(folder(), {QStringLiteral("check")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QStringLiteral("title 1 names the performer 1, who does not exist\n"
                                      "3 records, 2 live titles: 1 faults\n"));
    // Without the category file, both live titles name a missing category. Faults are listed title
    // by title, category before performer.
    QFile::remove(dir.filePath(QStringLiteral("Categories.des")));
    run = tvlib(folder(), {QStringLiteral("check")});
    EXPECT_EQ(run.out, QStringLiteral("title 1 names the category 1, which does not exist\n"
                                      "title 1 names the performer 1, who does not exist\n"
                                      "title 3 names the category 1, which does not exist\n"
                                      "3 records, 2 live titles: 3 faults\n"));
}

TEST_F(Tvlib, DeleteMarksAndPackRemoves)
{
    // Key 3 exists and is deleted. Key 7 does not, so the run exits with 1, yet key 3's deletion
    // still holds and leaves one line in the listing.
    ToolRun run =
        tvlib(folder(), {QStringLiteral("delete"), QStringLiteral("3"), QStringLiteral("7")});
    EXPECT_EQ(run.exitCode, 1) << "key 7 does not exist";
    EXPECT_TRUE(run.err.contains(QStringLiteral("no title has the key \"7\"")));
    EXPECT_EQ(tvlib(folder(), {QStringLiteral("list")}).out.count('\n'), 1);
    // Delete only marks records, so Music.des still holds three records.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Music.des"))).size(), 3 * 324);

    // Pack removes record 2, deleted in the fixture, and record 3, deleted just now.
    run = tvlib(folder(), {QStringLiteral("pack")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("packed: 1 titles kept, 2 deleted records removed\n"));
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Music.des"))).size(), 324);
    // Only title 1's archive is left in Music.dat, so the file equals one packed copy.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Music.dat"))), packed);
    // A second pack finds nothing deleted and says so.
    run = tvlib(folder(), {QStringLiteral("pack")});
    EXPECT_EQ(run.out, QStringLiteral("nothing to pack: 1 titles, none deleted\n"));
    EXPECT_EQ(tvlib(folder(), {QStringLiteral("check")}).exitCode, 0);
}

TEST_F(Tvlib, RefusesWhileTheLibraryIsHeldOrAbsent)
{
    // While this store holds the library, every command must refuse with exit 2, the same code a
    // missing library gives.
    ASSERT_EQ(store.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    const QStringList commands[] = {{QStringLiteral("list")},
                                    {QStringLiteral("check")},
                                    {QStringLiteral("delete"), QStringLiteral("1")},
                                    {QStringLiteral("pack")}};
    for (const QStringList &words : commands) {
        const ToolRun run = tvlib(folder(), words);
        EXPECT_EQ(run.exitCode, 2) << qPrintable(words[0]);
        EXPECT_TRUE(run.err.contains(QStringLiteral("in use by another program")))
            << qPrintable(run.err);
    }
    store.release();
    EXPECT_EQ(tvlib(folder(), {QStringLiteral("list")}).exitCode, 0);

    QTemporaryDir empty;
    // A folder with no library: the tool must refuse without creating any file there.
    const ToolRun run = tvlib(empty.path(), {QStringLiteral("list")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("there is no library")));
    EXPECT_TRUE(QDir(empty.path()).isEmpty()) << "no library is made by a mistyped folder";
}

} // namespace
