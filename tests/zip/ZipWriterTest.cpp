/*
 * Checks TZipWriter by writing real archives into a per-test temporary folder and verifying them
 * with peers. Verification uses unzip -t and the Python inspector, or the raw bytes on disk.
 * Across the tests, add only queues a file and close writes the archive. Stored names are bare
 * file names, compared without regard to case against members already in the archive. A failed or
 * aborted close leaves the target file and folder exactly as they were. Progress reaches the
 * handler during close, from 0 to 100.
 */
#include "zip/ZipWriter.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Source
{
    QString relativePath; // under the source folder
    QString storedName;   // what the archive must call it
    QByteArray bytes;
};

class ZipWriterTest : public ::testing::Test
{
protected:
    // Every fixture file lives under m_dir, which QTemporaryDir removes when the test ends.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ZipWriterTest, WrittenArchivePassesPeersWithBareDeflatedNames)
{
    // The folders are dropped from stored names. On this platform the backslashes in
    // "win\\style\\two.mid" are literal name characters, yet the writer still treats them as
    // separators. The empty file checks that a zero-byte member is written and reads back intact.
    const QList<Source> sources = {
        {"deep/er/one.mid", "one.mid", midiBytes(20000, 1)},
        {"Für Elise.mid", "Für Elise.mid", midiBytes(7000, 2)},
        {"win\\style\\two.mid", "two.mid", midiBytes(5000, 3)},
        {"zero.mid", "zero.mid", {}},
    };
    for (const Source &s : sources)
        writeFile(path("src/" + s.relativePath), s.bytes);

    TZipWriter writer;
    writer.setBaseFolder(path("src"));
    ASSERT_TRUE(writer.open(path("out.zip"))) << qPrintable(writer.errorString());
    for (const Source &s : sources)
        EXPECT_EQ(writer.add(s.relativePath), TZipAddResult::Added)
            << qPrintable(writer.errorString());
    // add only records the file; the archive appears on disk at close.
    EXPECT_FALSE(QFile::exists(path("out.zip"))) << "nothing is written before close";
    ASSERT_TRUE(writer.close()) << qPrintable(writer.errorString());

    const PeerRun unzip = runPeer("unzip", {"-t", path("out.zip")});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out.constData() << unzip.err.constData();

    const QJsonObject seen = inspectArchive(path("out.zip"));
    // A null testzip means Python's zipfile found no member failing its check.
    EXPECT_TRUE(seen["testzip"].isNull());
    const QJsonArray entries = seen["entries"].toArray();
    // Entries are compared by index, so the members must appear in the order they were added.
    ASSERT_EQ(entries.size(), sources.size());
    for (int i = 0; i < sources.size(); ++i) {
        const QJsonObject e = entries[i].toObject();
        SCOPED_TRACE(qPrintable(sources[i].storedName));
        EXPECT_EQ(e["name"].toString(), sources[i].storedName);
        EXPECT_FALSE(e["is_dir"].toBool());
        EXPECT_EQ(e["compress_type"].toInt(), 8) << "deflated";
        // Of general-purpose flag bits 1 and 2, only bit 1 is set.
        EXPECT_EQ(e["flag_bits"].toInt() & 6, 2) << "marked as maximum compression";
        EXPECT_EQ(e["sha256"].toString(), sha256Hex(sources[i].bytes));
    }
}

TEST_F(ZipWriterTest, AddingToAnExistingArchiveKeepsMembersOfTheSameName)
{
    writeFile(path("old/keep.mid"), "old keep");
    // The existing archive comes from the zip program, so the writer must keep a member it did not
    // write.
    const PeerRun zip = runPeer("zip", {"-9", "-q", path("out.zip"), "keep.mid"}, path("old"));
    ASSERT_EQ(zip.exitCode, 0) << zip.err.constData();
    writeFile(path("new/keep.mid"), "new keep");
    writeFile(path("new/KEEP.MID"), "new KEEP");
    writeFile(path("new/fresh.mid"), "fresh");

    TZipWriter writer;
    writer.setBaseFolder(path("new"));
    ASSERT_TRUE(writer.open(path("out.zip")));
    EXPECT_EQ(writer.add("keep.mid"), TZipAddResult::AlreadyPresent);
    // KEEP.MID is refused because keep.mid is already there, so names are compared without regard
    // to case.
    EXPECT_EQ(writer.add("KEEP.MID"), TZipAddResult::AlreadyPresent);
    EXPECT_EQ(writer.add("fresh.mid"), TZipAddResult::Added);
    // An absolute path reduces to the same bare name fresh.mid, which was queued just before.
    EXPECT_EQ(writer.add(path("new/fresh.mid")), TZipAddResult::AlreadyPresent)
        << "a name added in this session counts as present";
    EXPECT_EQ(writer.addedCount(), 1);
    ASSERT_TRUE(writer.close()) << qPrintable(writer.errorString());

    EXPECT_EQ(runPeer("unzip", {"-t", "-q", path("out.zip")}).exitCode, 0);
    const QJsonArray entries = inspectArchive(path("out.zip"))["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject()["name"].toString(), "keep.mid");
    // The old member keeps its old bytes; the new keep.mid never replaces it.
    EXPECT_EQ(entries[0].toObject()["sha256"].toString(), sha256Hex("old keep"));
    EXPECT_EQ(entries[1].toObject()["name"].toString(), "fresh.mid");
}

TEST_F(ZipWriterTest, FilesThatCannotBeAddedAreRefused)
{
    QDir().mkpath(path("folder"));
    TZipWriter writer;
    // add before open fails without needing any file.
    EXPECT_EQ(writer.add(path("x.mid")), TZipAddResult::Failed) << "nothing open";
    ASSERT_TRUE(writer.open(path("out.zip")));
    const struct
    {
        QString file;
        QString inError;
    } cases[] = {
        {path("missing.mid"), "missing.mid: no such file"},
        {path("folder"), "no such file"},
        {path("folder") + "/..", "is not a file name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        EXPECT_EQ(writer.add(c.file), TZipAddResult::Failed);
        EXPECT_TRUE(writer.errorString().contains(c.inError)) << qPrintable(writer.errorString());
    }
    EXPECT_TRUE(writer.close());
    // close with nothing queued succeeds but creates no file.
    EXPECT_FALSE(QFile::exists(path("out.zip"))) << "an archive with no members is not made";
}

TEST_F(ZipWriterTest, AFileThatIsNotAnArchiveIsNeitherOpenedNorChanged)
{
    const QByteArray text = "Dear diary, this is not a ZIP archive.\n";
    writeFile(path("diary.zip"), text);
    TZipWriter writer;
    EXPECT_FALSE(writer.open(path("diary.zip")));
    EXPECT_TRUE(writer.errorString().contains(path("diary.zip")));
    EXPECT_FALSE(writer.isOpen());
    // A failed open must not touch the file's bytes.
    EXPECT_EQ(readFile(path("diary.zip")), text);
}

TEST_F(ZipWriterTest, FailedOrAbortedCloseLeavesTheArchiveAsItWas)
{
    writeFile(path("old/first.mid"), midiBytes(3000, 4));
    ASSERT_EQ(runPeer("zip", {"-9", "-q", path("kept.zip"), "first.mid"}, path("old")).exitCode, 0);
    const QByteArray before = readFile(path("kept.zip"));
    // 1.5 MiB of random bytes does not compress well, so writing it takes long enough to report
    // progress above 0. That gives the abort cases a chance to abort mid-write.
    QByteArray noise(3 << 19, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeFile(path("big.mid"), noise);
    writeFile(path("vanishing.mid"), "gone by close");

    struct Case
    {
        const char *name;
        QString archive;
        QString file;
        bool abortEarly;
    };
    const Case cases[] = {
        {"abort into existing", path("kept.zip"), path("big.mid"), true},
        {"abort into new", path("new.zip"), path("big.mid"), true},
        {"source gone into existing", path("kept.zip"), path("vanishing.mid"), false},
        {"source gone into new", path("new.zip"), path("vanishing.mid"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Recreates the file each time, because the previous source-gone case removed it.
        if (!c.abortEarly)
            writeFile(c.file, "gone by close");
        TZipWriter writer;
        QList<int> percents;
        writer.setProgressHandler([&](int percent, bool &abort) {
            percents.append(percent);
            // Asks to abort only after some progress above 0, so the write is stopped while under
            // way, not before it starts.
            if (c.abortEarly && percent > 0)
                abort = true;
        });
        ASSERT_TRUE(writer.open(c.archive));
        ASSERT_EQ(writer.add(c.file), TZipAddResult::Added);
        if (!c.abortEarly)
            QFile::remove(c.file);
        EXPECT_FALSE(writer.close());
        EXPECT_EQ(writer.wasAborted(), c.abortEarly);
        EXPECT_FALSE(writer.errorString().isEmpty());
        EXPECT_EQ(readFile(path("kept.zip")), before);
        EXPECT_FALSE(QFile::exists(path("new.zip")));
        // Any temporary file left in the folder would match "*.zip*" and fail this check.
        EXPECT_EQ(QDir(path("")).entryList({"*.zip*"}, QDir::Files), QStringList{"kept.zip"})
            << "no temporary file is left";
        if (c.abortEarly) {
            // An aborted close must not report completion.
            EXPECT_FALSE(percents.contains(100));
        }
    }
}

TEST_F(ZipWriterTest, CloseReportsProgressUpToOneHundred)
{
    // Five 200000-byte inputs make enough work for several progress reports, so at least three
    // values are required.
    for (int i = 0; i < 5; ++i)
        writeFile(path(QString("in/%1.mid").arg(i)), midiBytes(200000, i));
    TZipWriter writer;
    QList<int> percents;
    writer.setProgressHandler([&](int percent, bool &) { percents.append(percent); });
    writer.setBaseFolder(path("in"));
    ASSERT_TRUE(writer.open(path("out.zip")));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(writer.add(QString("%1.mid").arg(i)), TZipAddResult::Added);
    ASSERT_TRUE(writer.close());
    ASSERT_GE(percents.size(), 3);
    EXPECT_EQ(percents.first(), 0);
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

} // namespace
