/*
 * Tests TMyDB, a title library kept as a descriptor file of fixed-size records (.des) and a data
 * file of concatenated archives (.dat). The fixture wires recording views and feedback into the
 * store before any open, so tests can compare exact sequences of view calls, status texts and
 * progress values. TearDown clears any file-fault hook a test left. The tests cover creating and
 * opening the file pair, append, delete, in-place edits, key and origin lookup, loading into
 * views, and how opening deals with torn, truncated, hostile or locked files, often reopening to
 * prove a change reached disk.
 */
#include "DbTestSupport.h"
#include "store/FileFaults.h"
#include "store/ShortString.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class TitleStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before openStore, so opening itself can report to them.
        store.setViews(&views);
        store.setFeedback(&feedback);
    }
    // Clears the hook even when a test stops between installing a fault hook, whose lambda may
    // capture that test's locals, and removing it.
    void TearDown() override { filefaults::setHook({}); }

    QString path(const QString &name) const { return dir.filePath(name); }
    void openStore()
    {
        ASSERT_EQ(store.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    }
    void reopen()
    {
        // The store lets go of its files before they are opened again.
        store.release();
        openStore();
    }
    QStringList asideFiles(const QString &prefix) const
    {
        // Files whose names start with `prefix`, e.g. "Music.des.torn-".
        return QDir(dir.path()).entryList({prefix + QStringLiteral("*")}, QDir::Files);
    }

    QTemporaryDir dir;
    RecordingViews views;
    RecordingFeedback feedback;
    TMyDB store;
};

TEST_F(TitleStore, MissingOrEmptyPairGivesAnEmptyLibraryAndTwoEmptyFiles)
{
    // The first pass starts with no files; the second releases the store and writes an empty pair.
    // Both must open the same way.
    for (bool createEmpty : {false, true}) {
        if (createEmpty) {
            store.release();
            writeFile(path(QStringLiteral("Music.des")), {});
            writeFile(path(QStringLiteral("Music.dat")), {});
        }
        openStore();
        EXPECT_EQ(store.count(), 0);
        EXPECT_EQ(store.highestKey(), 0);
        EXPECT_EQ(QFileInfo(path(QStringLiteral("Music.des"))).size(), 0);
        EXPECT_EQ(QFileInfo(path(QStringLiteral("Music.dat"))).size(), 0);
        store.loadIntoViews();
        EXPECT_TRUE(views.calls.isEmpty()) << "nothing to load";
    }
}

TEST_F(TitleStore, FolderAndBaseNameRules)
{
    // Only the last suffix is swapped: "Lib.old.des" pairs with "Lib.old.dat".
    ASSERT_EQ(store.open(dir.path() + QStringLiteral("/Lib.old.des")), TMyDB::OpenResult::Opened);
    EXPECT_EQ(store.descriptorPath(), path(QStringLiteral("Lib.old.des")));
    EXPECT_EQ(store.dataPath(), path(QStringLiteral("Lib.old.dat")));
    // A bare folder gets the base name Default.
    ASSERT_EQ(store.open(dir.path() + QStringLiteral("/")), TMyDB::OpenResult::Opened);
    EXPECT_EQ(store.descriptorPath(), path(QStringLiteral("Default.des")));
}

TEST_F(TitleStore, ALoneSurvivingFileIsKeptAsideBeforeThePairIsCreated)
{
    for (const char *survivor : {"Music.des", "Music.dat"}) {
        SCOPED_TRACE(survivor);
        QTemporaryDir fresh;
        // 648 bytes, two descriptor records' worth at 324 bytes each.
        const QByteArray content = archiveBytes(3, 324 * 2);
        writeFile(fresh.filePath(QLatin1String(survivor)), content);
        TMyDB lone;
        RecordingFeedback noted;
        lone.setFeedback(&noted);
        ASSERT_EQ(lone.open(fresh.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
        EXPECT_EQ(lone.count(), 0);
        EXPECT_EQ(QFileInfo(fresh.filePath(QStringLiteral("Music.des"))).size(), 0);
        EXPECT_EQ(QFileInfo(fresh.filePath(QStringLiteral("Music.dat"))).size(), 0);
        // The kept copy is named after the survivor plus a suffix starting ".2"; exactly one must
        // exist, holding the survivor's bytes unchanged.
        const QStringList kept =
            QDir(fresh.path()).entryList({QLatin1String(survivor) + QStringLiteral(".2*")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readAll(fresh.filePath(kept[0])), content);
        // The move is reported in one status text that names the kept file.
        ASSERT_EQ(noted.statuses.size(), 1);
        EXPECT_TRUE(noted.statuses[0].contains(kept[0])) << qPrintable(noted.statuses[0]);
        EXPECT_TRUE(noted.statuses[0].contains(QStringLiteral("was missing")));
    }
    // An empty survivor holds nothing worth keeping.
    writeFile(path(QStringLiteral("Music.des")), {});
    openStore();
    // No aside copy is made of the empty survivor, and its missing partner is created.
    EXPECT_TRUE(asideFiles(QStringLiteral("Music.des.")).isEmpty());
    EXPECT_TRUE(StoreFile::exists(path(QStringLiteral("Music.dat"))));
}

TEST_F(TitleStore, AppendWritesRecordAndArchiveThrough)
{
    openStore();
    appendTitle(store, dir, 1, 100);
    appendTitle(store, dir, 2, 0); // an empty file: length 0, still listed
    appendTitle(store, dir, 3, 50);
    EXPECT_EQ(views.calls, QStringList({"added 1 quiet", "added 2 quiet", "added 3 quiet"}));

    const QByteArray dat = readAll(path(QStringLiteral("Music.dat")));
    // The empty archive adds no bytes, so the data file is archive 1 followed by archive 3.
    EXPECT_EQ(dat, archiveBytes(1, 100) + archiveBytes(3, 50));
    reopen();
    ASSERT_EQ(store.count(), 3);
    // Key, slot, offset, length: title 3 starts at 100 because title 2 took 0 bytes at offset 100;
    // slots follow append order.
    const std::tuple<int, int, unsigned, unsigned> expected[] = {
        {1, 1, 0, 100}, {2, 2, 100, 0}, {3, 3, 100, 50}};
    for (const auto &[key, slot, offset, length] : expected) {
        TitleRec rec;
        ASSERT_TRUE(store.getRecord(key, rec));
        EXPECT_TRUE(rec.live);
        EXPECT_EQ(rec.slot, slot);
        EXPECT_EQ(rec.dataOffset, offset);
        EXPECT_EQ(rec.dataLength, length);
        TitleRec want = sampleTitle(key);
        want.live = true;
        want.slot = slot;
        want.dataOffset = offset;
        want.dataLength = length;
        // Comparing whole records checks that every other field round-trips through the
        // descriptor.
        EXPECT_EQ(rec, want);
    }
    const auto archives = liveArchives(store, dir);
    EXPECT_EQ(archives.value(2), QByteArray());
    EXPECT_EQ(archives.value(3), archiveBytes(3, 50));
    EXPECT_EQ(store.highestKey(), 3);
}

TEST_F(TitleStore, AppendOfAMissingSourceFailsWithoutTrace)
{
    openStore();
    TitleRec rec = sampleTitle(1);
    // A missing source fails before anything is written or announced.
    EXPECT_FALSE(store.append(rec, path(QStringLiteral("nope.zip")), AppendMode::Interactive));
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(views.calls.isEmpty());
}

TEST_F(TitleStore, AFullDiskDuringAppendRollsBack)
{
    openStore();
    appendTitle(store, dir, 1, 1000);
    const QByteArray desBefore = readAll(path(QStringLiteral("Music.des")));
    const QByteArray datBefore = readAll(path(QStringLiteral("Music.dat")));
    for (const char *full : {"Music.dat", "Music.des"}) {
        SCOPED_TRACE(full);
        // Fails every write to the named file, first the data file, then the descriptor.
        filefaults::setHook([&](FileOp op, const QString &p) {
            return op == FileOp::Write && p.endsWith(QLatin1String(full)) ? FaultAction::Fail
                                                                          : FaultAction::Proceed;
        });
        const QString source = path(QStringLiteral("big.zip"));
        writeFile(source, archiveBytes(2, 5000));
        TitleRec rec = sampleTitle(2);
        EXPECT_FALSE(store.append(rec, source, AppendMode::Quiet));
        filefaults::setHook({});
        // Byte-identical files show that any partial write was undone, not merely that the count
        // is right.
        EXPECT_EQ(readAll(path(QStringLiteral("Music.des"))), desBefore);
        EXPECT_EQ(readAll(path(QStringLiteral("Music.dat"))), datBefore);
        EXPECT_EQ(store.count(), 1);
        EXPECT_EQ(store.positionOfKey(2), 0);
    }
    // The failed attempts left no key 2 behind, so it can be appended now.
    appendTitle(store, dir, 2, 10); // and the store goes on where it was
    reopen();
    EXPECT_EQ(liveArchives(store, dir).value(2), archiveBytes(2, 10));
}

TEST_F(TitleStore, DataFileStopsShortOf4GiB)
{
    openStore();
    store.release();
    {
        QFile dat(path(QStringLiteral("Music.dat")));
        ASSERT_TRUE(dat.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dat.resize(0xFFFFFFFFLL - 10)); // sparse: costs no disk
    }
    openStore();
    const QString source = path(QStringLiteral("s.zip"));
    writeFile(source, archiveBytes(1, 11));
    TitleRec rec = sampleTitle(1);
    // Offset 4294967285 plus 11 bytes ends at 4294967296, one past what the unsigned 32-bit offset
    // and length reach, so the append is refused with a message naming 4 GiB.
    EXPECT_FALSE(store.append(rec, source, AppendMode::Quiet));
    EXPECT_TRUE(store.errorText().contains(QStringLiteral("4 GiB")));
    writeFile(source, archiveBytes(1, 10));
    // Ten bytes end exactly at 4294967295 and are accepted.
    ASSERT_TRUE(store.append(rec, source, AppendMode::Quiet));
    // append fills the placement fields into `rec`.
    EXPECT_EQ(rec.dataOffset, 0xFFFFFFFFu - 10);
    reopen();
    EXPECT_EQ(liveArchives(store, dir).value(1), archiveBytes(1, 10));
}

TEST_F(TitleStore, DeleteOnlyClearsTheLiveByte)
{
    openStore();
    for (int key = 1; key <= 3; ++key)
        appendTitle(store, dir, key);
    const QByteArray desBefore = readAll(path(QStringLiteral("Music.des")));
    const QByteArray datBefore = readAll(path(QStringLiteral("Music.dat")));
    EXPECT_FALSE(store.hasDeleted());
    views.calls.clear();
    // Deleting position 2 again still succeeds but makes no second view call; positions 0 and 4
    // lie outside 1..count and fail.
    ASSERT_TRUE(store.deleteAt(2, ViewUpdate::SummaryAndCategory));
    EXPECT_TRUE(store.deleteAt(2, ViewUpdate::SummaryAndCategory)) << "already deleted";
    EXPECT_FALSE(store.deleteAt(0, ViewUpdate::None));
    EXPECT_FALSE(store.deleteAt(4, ViewUpdate::None));
    EXPECT_EQ(views.calls, QStringList{"removed 2 summary+category"});
    EXPECT_TRUE(store.hasDeleted());

    QByteArray expected = desBefore;
    // With 324-byte records, index 324 is the first byte of the second record; deleting changes
    // only that byte and leaves the data file alone.
    expected[324] = 0;
    EXPECT_EQ(readAll(path(QStringLiteral("Music.des"))), expected);
    EXPECT_EQ(readAll(path(QStringLiteral("Music.dat"))), datBefore);
    EXPECT_EQ(store.positionOfKey(2), 0);
    TitleRec rec;
    // A deleted title can't be extracted by its key.
    EXPECT_FALSE(store.extractData(2, rec, path(QStringLiteral("x"))));
    reopen();
    // After reopening, hasDeleted comes from the records read, not from this session's delete.
    EXPECT_TRUE(store.hasDeleted()) << "a deleted record met at load";
    EXPECT_EQ(store.count(), 3);
    EXPECT_EQ(store.liveCount(), 2);
}

TEST_F(TitleStore, PositionOfKeyFindsTheLiveRecordWhenADeletedOneSharesItsKey)
{
    openStore();
    appendTitle(store, dir, 1);
    appendTitle(store, dir, 2);
    ASSERT_TRUE(store.deleteAt(2, ViewUpdate::None));
    appendTitle(store, dir, 2, 77); // the next key after deleting the highest is reused
    // Position 2 still holds the deleted record with key 2; the lookup must pass over it and
    // answer 3.
    EXPECT_EQ(store.positionOfKey(2), 3);
    reopen();
    EXPECT_EQ(store.positionOfKey(2), 3);
    EXPECT_EQ(store.positionOfKey(1), 1);
    EXPECT_EQ(store.positionOfKey(5), 0);
    EXPECT_EQ(liveArchives(store, dir).value(2), archiveBytes(2, 77));
}

TEST_F(TitleStore, PositionOfKeyAcrossManyKeys)
{
    openStore();
    for (int key = 1; key <= 200; key += 3)
        appendTitle(store, dir, key, 1);
    // Keys 1, 4, ..., 199 are appended in order, so key k sits at position k/3 + 1, e.g. 199 at
    // 67; 200 leaves remainder 2, and 202 lies past the last key, so both give 0.
    for (int key = 0; key <= 202; ++key)
        EXPECT_EQ(store.positionOfKey(key), key % 3 == 1 && key <= 200 ? key / 3 + 1 : 0) << key;
}

TEST_F(TitleStore, PutRecordAtKeepsStoredPlacementAndWritesThrough)
{
    openStore();
    appendTitle(store, dir, 1, 40);
    appendTitle(store, dir, 2, 60);
    TitleRec changed = sampleTitle(2);
    changed.live = false;
    changed.slot = 99;
    changed.dataOffset = 5;
    changed.dataLength = 7;
    changed.title = QStringLiteral("Renamed");
    views.calls.clear();
    // The placement fields hold values unlike the stored ones; the reload below shows putRecordAt
    // kept the stored live flag, slot, offset and length and wrote the rest.
    ASSERT_TRUE(store.putRecordAt(changed, 2));
    EXPECT_EQ(views.calls, QStringList{"stored 2"});
    // Position 3 is past the two records and 0 is before them.
    EXPECT_FALSE(store.putRecordAt(changed, 3));
    EXPECT_FALSE(store.putRecordAt(changed, 0));
    reopen();
    TitleRec rec;
    ASSERT_TRUE(store.getRecordAt(2, rec));
    EXPECT_TRUE(rec.live);
    EXPECT_EQ(rec.slot, 2);
    EXPECT_EQ(rec.dataOffset, 40u);
    EXPECT_EQ(rec.dataLength, 60u);
    EXPECT_EQ(rec.title, QStringLiteral("Renamed"));
    EXPECT_EQ(liveArchives(store, dir).value(2), archiveBytes(2, 60));
}

TEST_F(TitleStore, UpdateRecordAndSetDurationReachTheViews)
{
    openStore();
    appendTitle(store, dir, 1, 10, 4);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    views.calls.clear();
    rec.categoryKey = 6;
    rec.title = QStringLiteral("Moved");
    ASSERT_TRUE(store.updateRecord(rec));
    rec.title = QStringLiteral("Kept");
    ASSERT_TRUE(store.updateRecord(rec));
    ASSERT_TRUE(store.setDuration(65, 1));
    EXPECT_FALSE(store.setDuration(65, 9));
    TitleRec missing = sampleTitle(9);
    EXPECT_FALSE(store.updateRecord(missing));
    // Each updateRecord yields "stored" then "updated" with the old and new category;
    // setDuration(65, 1) yields "stored" then the text 65 seconds becomes, "1:05". Failed calls
    // add nothing.
    EXPECT_EQ(views.calls,
              QStringList({"stored 1", "updated 1 category 4->6 \"Moved\"", "stored 1",
                           "updated 1 category 6->6 \"Kept\"", "stored 1", "duration 1 1:05"}));
    reopen();
    ASSERT_TRUE(store.getRecord(1, rec));
    EXPECT_EQ(rec.duration, 65);
    EXPECT_EQ(rec.durationText, QStringLiteral("1:05"));
    EXPECT_EQ(rec.title, QStringLiteral("Kept"));
    EXPECT_EQ(rec.categoryKey, 6);
}

TEST_F(TitleStore, QueriesIgnoreDeletedTitles)
{
    openStore();
    appendTitle(store, dir, 1, 10, 4);
    appendTitle(store, dir, 2, 10, 5);
    appendTitle(store, dir, 3, 10, 4);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(2, rec));
    rec.performerKey = 8;
    ASSERT_TRUE(store.updateRecord(rec));
    EXPECT_TRUE(store.hasCategory(5));
    EXPECT_TRUE(store.hasPerformer(8));
    int key = 0;
    EXPECT_TRUE(store.findByOrigin(QStringLiteral("/music/t2.mid"), key));
    EXPECT_EQ(key, 2);
    // Origins compare case-sensitively, and a miss sets `key` to -1.
    EXPECT_FALSE(store.findByOrigin(QStringLiteral("/music/T2.mid"), key)) << "case-sensitive";
    EXPECT_EQ(key, -1);

    // Keys are trimmed, so " 2 " deletes title 2; "x" is not a number and 42 is not stored, which
    // leaves a count of 1.
    EXPECT_EQ(store.deleteKeys({QStringLiteral(" 2 "), QStringLiteral("x"), QStringLiteral("42")}),
              1);
    EXPECT_FALSE(store.hasCategory(5));
    EXPECT_FALSE(store.hasPerformer(8));
    EXPECT_FALSE(store.findByOrigin(QStringLiteral("/music/t2.mid"), key));
    // With title 2 gone, 3 is the highest key; once 1 and 3 go too, no live title is left and
    // highestKey gives 0.
    EXPECT_EQ(store.highestKey(), 3);

    views.calls.clear();
    QStringList removed;
    // Both titles of category 4 go, their keys handed back as text in position order, each with a
    // Summary view update.
    EXPECT_EQ(store.deleteCategoryTitles(4, removed), 2);
    EXPECT_EQ(removed, QStringList({"1", "3"}));
    EXPECT_EQ(views.calls, QStringList({"removed 1 summary", "removed 3 summary"}));
    EXPECT_EQ(store.highestKey(), 0);
}

TEST_F(TitleStore, FindByOriginFollowsAppendChangeDeletePackAndReopen)
{
    openStore();
    const auto appendWithOrigin = [&](int key, const QString &origin) {
        appendTitle(store, dir, key);
        TitleRec rec;
        ASSERT_TRUE(store.getRecord(key, rec));
        rec.origin = origin;
        // Changing the origin after the append shows that lookups follow updateRecord too.
        ASSERT_TRUE(store.updateRecord(rec));
    };
    const QString a = QStringLiteral("/music/a.mid");
    const QString b = QStringLiteral("/music/b.mid");
    const QString c = QStringLiteral("/music/c.mid");
    appendWithOrigin(1, a);
    appendWithOrigin(2, b);
    appendWithOrigin(3, a);
    // Origin -> key expected, -1 for none, after each step.
    const auto expectKeys = [&](const char *step, const QList<std::pair<QString, int>> &cases) {
        SCOPED_TRACE(step);
        for (const auto &[origin, expected] : cases) {
            int key = 0;
            EXPECT_EQ(store.findByOrigin(origin, key), expected != -1) << qPrintable(origin);
            EXPECT_EQ(key, expected) << qPrintable(origin);
        }
    };
    // Keys 1 and 3 share origin a, and the lookup answers the first live one, 1.
    expectKeys("appended", {{a, 1}, {b, 2}, {c, -1}, {QStringLiteral("/music/t1.mid"), -1}});

    TitleRec rec;
    ASSERT_TRUE(store.getRecord(1, rec));
    rec.origin = c;
    ASSERT_TRUE(store.updateRecord(rec));
    // With 1 moved to c, key 3 is the only title left with a.
    expectKeys("changed", {{a, 3}, {c, 1}});

    ASSERT_TRUE(store.deleteAt(store.positionOfKey(3), ViewUpdate::None));
    expectKeys("deleted", {{a, -1}, {b, 2}, {c, 1}});
    appendWithOrigin(3, a);
    expectKeys("imported again", {{a, 3}, {b, 2}, {c, 1}});
    ASSERT_TRUE(store.deleteAt(store.positionOfKey(2), ViewUpdate::None));

    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);
    // Packing keeps the lookups for 1 and 3 and drops b along with the deleted title 2.
    expectKeys("packed", {{a, 3}, {b, -1}, {c, 1}});
    appendWithOrigin(4, b);
    expectKeys("appended after packing", {{a, 3}, {b, 4}, {c, 1}});
    reopen();
    expectKeys("reopened", {{a, 3}, {b, 4}, {c, 1}});
}

TEST_F(TitleStore, FindByOriginMatchesWindows1252Origins)
{
    openStore();
    appendTitle(store, dir, 1);
    store.release();
    // Rewrite the origin as the Windows program stored it: "C:\Mus\xe9e".
    QFile des(path(QStringLiteral("Music.des")));
    ASSERT_TRUE(des.open(QIODevice::ReadWrite));
    des.seek(titlelayout::kOrigin);
    des.write(QByteArray("\x0c"
                         "C:\\Mus\xe9"
                         "e.mid",
                         13));
    des.close();
    openStore();
    int key = 0;
    EXPECT_TRUE(store.findByOrigin(QStringLiteral("C:\\Musée.mid"), key));
    EXPECT_EQ(key, 1);

    // The same text stored as UTF-8 by this program; its bytes are the Windows-1252 bytes of
    // another text, which must not find it.
    appendTitle(store, dir, 2);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(2, rec));
    rec.origin = QStringLiteral("C:\\Musée.mid");
    ASSERT_TRUE(store.updateRecord(rec));
    EXPECT_FALSE(store.findByOrigin(QStringLiteral("C:\\MusÃ©e.mid"), key));
    EXPECT_TRUE(store.findByOrigin(QStringLiteral("C:\\Musée.mid"), key));
    EXPECT_EQ(key, 1) << "the first live record of either form";
    // With record 1 deleted, the UTF-8 record is the only live one for this text.
    ASSERT_TRUE(store.deleteAt(1, ViewUpdate::None));
    EXPECT_TRUE(store.findByOrigin(QStringLiteral("C:\\Musée.mid"), key));
    EXPECT_EQ(key, 2);
}

TEST_F(TitleStore, LoadIntoViewsReportsProgressEveryTwentyRecords)
{
    openStore();
    // 45 titles with 5 deleted leave 40 live; keys equal positions here.
    for (int key = 1; key <= 45; ++key)
        appendTitle(store, dir, key, 3);
    for (int position : {5, 10, 15, 20, 25})
        ASSERT_TRUE(store.deleteAt(position, ViewUpdate::None));
    reopen();
    views.calls.clear();
    feedback.statuses.clear();
    store.loadIntoViews();

    EXPECT_EQ(feedback.statuses, QStringList({"Loading database...", "Done"}));
    EXPECT_EQ(feedback.progressMaximum, 40);
    // Progress records 0 at start, 20 and 40 while loading, 40 again, and 0 when the bar is
    // hidden; events are pumped twice.
    EXPECT_EQ(feedback.progress, QList<int>({0, 20, 40, 40, 0}));
    EXPECT_EQ(feedback.pumps, 2);
    EXPECT_FALSE(feedback.progressVisible);
    // One "load" line, 40 rows and "finished" make 42; rows are numbered from 1, so calls[4] is
    // row 4.
    ASSERT_EQ(views.calls.size(), 42);
    EXPECT_EQ(views.calls.first(), QStringLiteral("load 40"));
    EXPECT_EQ(views.calls[4], QStringLiteral("row 4 = 4"));
    // Key 5 was deleted, so row 5 holds key 6.
    EXPECT_EQ(views.calls[5], QStringLiteral("row 5 = 6")) << "deleted records are skipped";
    EXPECT_EQ(views.calls[40], QStringLiteral("row 40 = 45"));
    EXPECT_EQ(views.calls.last(), QStringLiteral("finished"));
}

TEST_F(TitleStore, TornTailIsKeptAsideAndTheFileCutToWholeRecords)
{
    openStore();
    appendTitle(store, dir, 1);
    appendTitle(store, dir, 2);
    store.release();
    const QByteArray tail = archiveBytes(9, 100);
    {
        QFile des(path(QStringLiteral("Music.des")));
        ASSERT_TRUE(des.open(QIODevice::Append));
        des.write(tail);
    }
    openStore();
    EXPECT_EQ(store.count(), 2);
    // Two whole 324-byte records remain; the 100 extra bytes are cut away.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("Music.des"))).size(), 648);
    const QStringList aside = asideFiles(QStringLiteral("Music.des.torn-"));
    ASSERT_EQ(aside.size(), 1);
    // The aside file holds exactly the bytes that were cut.
    EXPECT_EQ(readAll(path(aside[0])), tail);
    ASSERT_EQ(store.openNotes().size(), 1);
    EXPECT_TRUE(store.openNotes()[0].contains(QStringLiteral("torn record of 100 bytes")));
    feedback.statuses.clear();
    store.loadIntoViews();
    // The open note comes after "Done", so it is the last status shown.
    EXPECT_EQ(feedback.statuses, QStringList({"Loading database...", "Done", store.openNotes()[0]}))
        << "the note outlives the loading texts";
    appendTitle(store, dir, 3);
    TitleRec rec;
    ASSERT_TRUE(store.getRecord(3, rec));
    // The next record takes slot 3, right after the cut.
    EXPECT_EQ(rec.slot, 3);
    reopen();
    EXPECT_EQ(liveArchives(store, dir).keys(), QList<int>({1, 2, 3}));
}

TEST_F(TitleStore, ArchivesOutsideTheDataFileAreListedAndNotExtracted)
{
    openStore();
    appendTitle(store, dir, 1, 100);
    appendTitle(store, dir, 2, 100);
    store.release();
    {
        QFile dat(path(QStringLiteral("Music.dat")));
        ASSERT_TRUE(dat.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dat.resize(150)); // title 2's archive is cut short
    }
    openStore();
    // Title 2 spans bytes 100 to 200 and the file now ends at 150, so position 2 is marked bad,
    // while title 1 (0 to 100) still extracts.
    EXPECT_EQ(store.badPositions(), QList<int>{2});
    EXPECT_TRUE(store.openNotes().join(' ').contains(QStringLiteral("1 titles point outside")));
    TitleRec rec;
    EXPECT_FALSE(store.extractData(2, rec, path(QStringLiteral("out"))));
    EXPECT_TRUE(store.extractData(1, rec, path(QStringLiteral("out"))));
    EXPECT_EQ(readAll(path(QStringLiteral("out"))), archiveBytes(1, 100));
}

TEST_F(TitleStore, HostileDescriptorBytesNeverCrash)
{
    // Random bytes as descriptor: every record decodes to something, nothing reads out of range.
    QByteArray noise(324 * 50 + 17, Qt::Uninitialized);
    // 50 whole records plus 17 leftover bytes; the fill is a fixed formula, so a failing run
    // repeats exactly.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    writeFile(path(QStringLiteral("Music.des")), noise);
    writeFile(path(QStringLiteral("Music.dat")), archiveBytes(1, 500));
    openStore();
    // The 17-byte tail is not counted as a record.
    EXPECT_EQ(store.count(), 50);
    store.loadIntoViews();
    const QString out = path(QStringLiteral("out"));
    for (int position = 1; position <= store.count(); ++position) {
        TitleRec rec;
        ASSERT_TRUE(store.getRecordAt(position, rec));
        // Noise can give several records the same key; extractData by key reaches only the record
        // positionOfKey returns, so only that one is checked.
        if (rec.live && store.positionOfKey(rec.titleKey) == position) {
            // Extraction succeeds exactly when the archive ends inside the 500-byte data file; the
            // sum is taken in 64 bits so a large offset plus length can't wrap.
            EXPECT_EQ(store.extractData(rec.titleKey, rec, out),
                      qint64(rec.dataOffset) + rec.dataLength <= 500);
        }
    }
    EXPECT_EQ(store.pack(), TMyDB::PackResult::Packed);
}

TEST_F(TitleStore, ASecondOpenOfTheSameStoreIsRefused)
{
    openStore();
    TMyDB second;
    EXPECT_EQ(second.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Locked);
    // The same store reached through a differently spelled path is refused too.
    EXPECT_EQ(second.open(dir.path() + QStringLiteral("//./Music.des")), TMyDB::OpenResult::Locked);
    EXPECT_TRUE(second.errorText().contains(QStringLiteral("in use")));
    store.release();
    // After release, the store is no longer held and a second instance opens it.
    EXPECT_EQ(second.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
}

} // namespace
