/*
 * Tests how a store is packed: deleted titles are removed from Music.des and Music.dat, and the
 * scratch files InfoTemp.bak and DataTemp.bak must be renamed before a pack can finish. Each test
 * starts from a fixture store that holds five titles with keys 1 to 5. The store is opened with
 * recording views and feedback, so status lines, progress values and messages can be compared
 * afterwards. Low free space and failed renames are injected through filefaults hooks, which apply
 * to the whole process. Recovery is checked by reopening, where open must either take back or set
 * aside scratch files left by a pack that did not finish.
 */
#include "DbTestSupport.h"
#include "store/FileFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Compares a file by inode, modification time in nanoseconds and content. Equal identities show
// the file was neither rewritten nor replaced, since a file renamed over it would bring a
// different inode.
struct FileIdentity
{
    ino_t inode;
    qint64 mtimeNs;
    QByteArray bytes;
    bool operator==(const FileIdentity &) const = default;
};

// The stat result is ignored, and the braces zero-fill st first. A missing file therefore gives
// inode 0 and mtime 0 rather than leftover stack values.
FileIdentity identify(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, readAll(path)};
}

class Packing : public ::testing::Test
{
protected:
    // Views and feedback are attached before open so that nothing the open reports is lost. Title
    // key k is appended with 100 * k as its size argument.
    void SetUp() override
    {
        store.setViews(&views);
        store.setFeedback(&feedback);
        ASSERT_EQ(store.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
        for (int key = 1; key <= 5; ++key)
            appendTitle(store, dir, key, 100 * key);
    }
    // The hook and the free-space override are global to filefaults. Without this reset, a test
    // that injects a failure would leak it into every later test.
    void TearDown() override
    {
        filefaults::setHook({});
        filefaults::setFreeSpace(std::nullopt);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Releasing and opening again makes the store read its state back from disk, so the checks
    // cover what was written rather than what is held in memory.
    void reopen()
    {
        store.release();
        ASSERT_EQ(store.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    }
    // True if either scratch name still exists. A finished or abandoned pack must leave neither
    // behind.
    bool scratchLeft() const
    {
        return StoreFile::exists(path(QStringLiteral("InfoTemp.bak"))) ||
               StoreFile::exists(path(QStringLiteral("DataTemp.bak")));
    }

    QTemporaryDir dir;
    RecordingViews views;
    RecordingFeedback feedback;
    TMyDB store;
};

// With no deleted record the pack must not rewrite either file (identities equal) and must report
// no status.
TEST_F(Packing, WithoutDeletionsNothingIsTouched)
{
    const FileIdentity des = identify(path(QStringLiteral("Music.des")));
    const FileIdentity dat = identify(path(QStringLiteral("Music.dat")));
    reopen();
    EXPECT_EQ(store.pack(), TMyDB::PackResult::NothingToDo);
    store.release();
    EXPECT_EQ(identify(path(QStringLiteral("Music.des"))), des);
    EXPECT_EQ(identify(path(QStringLiteral("Music.dat"))), dat);
    EXPECT_FALSE(scratchLeft());
    EXPECT_TRUE(feedback.statuses.isEmpty());
}

TEST_F(Packing, RemovesDeletedTitlesAndLeavesArchivesContiguous)
{
    const qint64 desBefore = QFileInfo(path(QStringLiteral("Music.des"))).size();
    const qint64 datBefore = QFileInfo(path(QStringLiteral("Music.dat"))).size();
    ASSERT_TRUE(store.deleteAt(2, ViewUpdate::None));
    feedback.statuses.clear();
    feedback.progress.clear();
    // Title 2 was appended with size 200, and its descriptor record is 324 bytes, which matches
    // the expected shrinkage below.
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);

    EXPECT_EQ(feedback.statuses, QStringList({"Packing database...", "Done"}));
    EXPECT_EQ(feedback.progressMaximum, 5);
    // One progress step per record, with the maximum equal to the five records read, and then a
    // reset to 0 when done.
    EXPECT_EQ(feedback.progress, QList<int>({0, 1, 2, 3, 4, 5, 0}));
    EXPECT_FALSE(feedback.progressVisible);
    EXPECT_FALSE(scratchLeft());
    EXPECT_EQ(QFileInfo(path(QStringLiteral("Music.des"))).size(), desBefore - 324);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("Music.dat"))).size(), datBefore - 200);
    EXPECT_FALSE(store.hasDeleted());
    appendTitle(store, dir, 6, 10); // the store goes on over the packed files

    reopen();
    // Packed data must be contiguous: each offset is the sum of the lengths before it, starting at
    // 0.
    std::uint32_t expectedOffset = 0;
    // The survivors keep their old slots 1, 3, 4 and 5, and title 6, appended after the pack, is
    // expected with slot 5.
    const std::pair<int, int> keySlot[] = {{1, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 5}};
    ASSERT_EQ(store.count(), 5);
    for (int position = 1; position <= 5; ++position) {
        TitleRec rec;
        ASSERT_TRUE(store.getRecordAt(position, rec));
        EXPECT_EQ(rec.titleKey, keySlot[position - 1].first);
        EXPECT_EQ(rec.slot, keySlot[position - 1].second) << "slots are never renumbered";
        EXPECT_EQ(rec.dataOffset, expectedOffset);
        expectedOffset += rec.dataLength;
    }
    const auto archives = liveArchives(store, dir);
    for (int key : {1, 3, 4, 5})
        EXPECT_EQ(archives.value(key), archiveBytes(key, 100 * key)) << key;
}

TEST_F(Packing, TooLittleFreeSpaceWarnsAndKeepsEverything)
{
    ASSERT_TRUE(store.deleteAt(1, ViewUpdate::None));
    const FileIdentity des = identify(path(QStringLiteral("Music.des")));
    const FileIdentity dat = identify(path(QStringLiteral("Music.dat")));
    // Three times the combined size of both files is the threshold tested. One byte less must
    // refuse the pack, and the exact amount must allow it, as the end of this test checks.
    const qint64 needed = 3 * (des.bytes.size() + dat.bytes.size());
    filefaults::setFreeSpace(needed - 1);
    EXPECT_EQ(store.pack(), TMyDB::PackResult::NoSpace);
    // The warning names the root path of the volume that holds the store, not the store's
    // directory.
    EXPECT_EQ(feedback.messages,
              QStringList{QStringLiteral("warning: Insufficient free space on ") +
                          QStorageInfo(dir.path()).rootPath() +
                          QStringLiteral(" to pack database!")});
    store.release();
    EXPECT_EQ(identify(path(QStringLiteral("Music.des"))), des);
    EXPECT_EQ(identify(path(QStringLiteral("Music.dat"))), dat);
    EXPECT_FALSE(scratchLeft());
    reopen();
    EXPECT_TRUE(store.hasDeleted());
    // The deleted record still occupies a position, so the count stays 5, but loading skips it and
    // only 4 rows reach the views.
    EXPECT_EQ(store.count(), 5);
    views.calls.clear();
    store.loadIntoViews();
    EXPECT_FALSE(views.calls.contains(QStringLiteral("row 1 = 1")));
    EXPECT_EQ(views.calls.first(), QStringLiteral("load 4"));

    filefaults::setFreeSpace(needed);
    EXPECT_EQ(store.pack(), TMyDB::PackResult::Packed);
}

TEST_F(Packing, FailedRenamesShowTheirMessagesAndLoseNothing)
{
    struct Case
    {
        const char *scratch;
        const char *message;
    };
    const Case cases[] = {{"InfoTemp.bak", "error: could not rename infotempfile"},
                          {"DataTemp.bak", "error: could not rename datatempfile"}};
    // Each case deletes a different key (1, then 2), so the second pack still has a deleted record
    // to remove.
    int deleteKey = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scratch);
        ASSERT_TRUE(store.deleteAt(store.positionOfKey(deleteKey), ViewUpdate::None));
        const auto expected = liveArchives(store, dir);
        // Only the rename that involves this case's scratch name fails; every other file operation
        // proceeds.
        filefaults::setHook([&](FileOp op, const QString &p) {
            return op == FileOp::Rename && p.endsWith(QLatin1String(c.scratch))
                       ? FaultAction::Fail
                       : FaultAction::Proceed;
        });
        feedback.messages.clear();
        feedback.statuses.clear();
        EXPECT_EQ(store.pack(), TMyDB::PackResult::Failed);
        filefaults::setHook({});
        EXPECT_EQ(feedback.messages, QStringList{QLatin1String(c.message)});
        EXPECT_EQ(feedback.statuses.last(), QStringLiteral("Error packing!"));
        EXPECT_EQ(feedback.progress.last(), 0);
        // A failed pack leaves the store closed, and the status and progress are reset to "Error
        // packing!" and 0.
        EXPECT_FALSE(store.isOpen());
        reopen(); // after a failed second rename, the open finishes the packing
        EXPECT_FALSE(scratchLeft());
        EXPECT_EQ(liveArchives(store, dir), expected);
        ++deleteKey;
    }
}

TEST_F(Packing, AScratchPairWithoutItsOriginalsIsTakenBack)
{
    ASSERT_TRUE(store.deleteAt(3, ViewUpdate::None));
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);
    // The archives of a successful pack serve as the reference that the recovered pair must
    // reproduce.
    const auto expected = liveArchives(store, dir);
    store.release();
    // What a failed rename in an older version left: the pair under its scratch names only.
    ASSERT_TRUE(
        QFile::rename(path(QStringLiteral("Music.des")), path(QStringLiteral("InfoTemp.bak"))));
    ASSERT_TRUE(
        QFile::rename(path(QStringLiteral("Music.dat")), path(QStringLiteral("DataTemp.bak"))));
    reopen();
    EXPECT_EQ(liveArchives(store, dir), expected);
    EXPECT_FALSE(scratchLeft());
    // Recovery is reported through the open notes, which must contain "taken back".
    EXPECT_TRUE(store.openNotes().join(' ').contains(QStringLiteral("taken back")));
}

TEST_F(Packing, IncompleteScratchFilesAreNeverTakenBack)
{
    store.release();
    // Originals present: stale scratch files from a pack that never committed are removed.
    writeFile(path(QStringLiteral("InfoTemp.bak")), QByteArray(324, 'x'));
    writeFile(path(QStringLiteral("DataTemp.bak")), QByteArray(3, 'y'));
    reopen();
    // Both stale scratch files are deleted and all five titles remain readable from the originals.
    EXPECT_FALSE(scratchLeft());
    EXPECT_EQ(liveArchives(store, dir).size(), 5);
    store.release();
    // Originals gone and a scratch pair that does not hold together: kept aside, not used.
    TitleRec promised = sampleTitle(1);
    promised.live = true;
    promised.dataLength = 1000; // more than DataTemp.bak holds
    const TitleBytes junk = encodeTitle(promised);
    writeFile(path(QStringLiteral("InfoTemp.bak")),
              QByteArray(reinterpret_cast<const char *>(junk.data()), 324));
    writeFile(path(QStringLiteral("DataTemp.bak")), QByteArray(10, 'y'));
    QFile::remove(path(QStringLiteral("Music.des")));
    QFile::remove(path(QStringLiteral("Music.dat")));
    reopen();
    // The inconsistent pair is not used, so the store opens empty. Each scratch file is moved to
    // one name with a suffix instead of being deleted.
    EXPECT_EQ(store.count(), 0);
    EXPECT_FALSE(scratchLeft());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("InfoTemp.bak.*")}).size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("DataTemp.bak.*")}).size(), 1);
}

} // namespace

TEST_F(Packing, ADataFileCutShortKeepsTheDescriptorAsideAndNamesTheDamagedTitles)
{
    // Titles 4 and 5 reach past the end once the data file loses its last 600 bytes.
    store.release();
    const QString des = path(QStringLiteral("Music.des"));
    {
        QFile dat(path(QStringLiteral("Music.dat")));
        ASSERT_TRUE(dat.open(QIODevice::ReadWrite));
        // The data file loses its last 600 bytes while the descriptor still points at the full
        // ranges.
        ASSERT_TRUE(dat.resize(dat.size() - 600));
    }
    ASSERT_EQ(store.open(path(QStringLiteral("Music"))), TMyDB::OpenResult::Opened);
    EXPECT_TRUE(
        store.openNotes().join(' ').contains("2 titles point outside Music.dat: \"Title 4\" "
                                             "(key 4), \"Title 5\" (key 5)"))
        << store.openNotes().join(' ').toStdString();
    // Deleting title 1 gives pack something to remove, so the damaged ranges are met during a real
    // pack.
    ASSERT_TRUE(store.deleteAt(1, ViewUpdate::None));
    const QByteArray original = readAll(des);
    feedback.statuses.clear();
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);

    // The descriptor from before the pack is expected under exactly one name that starts with
    // "Music.des.2".
    const QStringList aside = QDir(dir.path()).entryList({"Music.des.2*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(readAll(dir.filePath(aside[0])), original) << "the original ranges are kept";
    ASSERT_FALSE(feedback.statuses.isEmpty());
    EXPECT_EQ(
        feedback.statuses.last().toStdString(),
        ("Damaged titles, their data cut short in Music.dat: \"Title 4\" (key 4), \"Title 5\" "
         "(key 5); Music.des was kept aside as " +
         aside[0])
            .toStdString());
    // Only the deleted title disappears; the two damaged titles still count.
    EXPECT_EQ(store.count(), 4);

    // Nothing damaged, nothing kept: a second pack leaves no second copy.
    ASSERT_TRUE(store.deleteAt(1, ViewUpdate::None));
    ASSERT_EQ(store.pack(), TMyDB::PackResult::Packed);
    EXPECT_EQ(QDir(dir.path()).entryList({"Music.des.2*"}, QDir::Files).size(), 1);
}
