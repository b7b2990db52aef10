/*
 * Drives TZipOperations against a RecordingSink that records errors with their sounds, started
 * windows, progress percentages and event pumps. The resulting archives are checked with outside
 * tools and helper scripts from ZipTestSupport. The fixture gives each test a temporary folder and
 * one operations object bound to its sink. The tests cover packing a single title file and
 * unpacking it, including the exact error text and sound of each failure. They also cover
 * archiving a file list with its report, and how the writer's (AZ1) and reader's (AUZ1) progress
 * handlers cancel work and move their own window's bar.
 */
#include "zip/ZipOperations.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Window = TZipProgressSink::Window;
using Sound = TZipProgressSink::Sound;

class ZipOperationsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    RecordingSink m_sink;
    // Declared after m_sink, so the sink is already constructed when it is handed to the
    // operations object.
    TZipOperations m_ops{m_sink};
};

TEST_F(ZipOperationsTest, ZipTitleFileStoresOneBareMemberAndReplacesThePackedFile)
{
    const QByteArray tune = midiBytes(12000, 7);
    writeFile(path("TempZips/AAATune.TTT"), tune);
    // A stale file at the destination shows that ZipTitleFile replaces it rather than adding to
    // it: afterwards the archive holds only the new member.
    writeFile(path("AAATune.Zzz"), "stale packed file from an earlier import");
    ASSERT_TRUE(m_ops.ZipTitleFile(path("TempZips/AAATune.TTT"), path("AAATune.Zzz")));

    EXPECT_EQ(runPeer("unzip", {"-t", "-q", path("AAATune.Zzz")}).exitCode, 0);
    // The stored name is bare, without the TempZips folder, and the member's SHA-256 must match
    // the source bytes.
    const QJsonArray entries = inspectArchive(path("AAATune.Zzz"))["entries"].toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject()["name"].toString(), "AAATune.TTT");
    EXPECT_EQ(entries[0].toObject()["compress_type"].toInt(), 8);
    EXPECT_EQ(entries[0].toObject()["sha256"].toString(), sha256Hex(tune));

    // When the source is missing, the call fails and the earlier archive at the destination is
    // removed as well, so a later read cannot pick up an old title.
    EXPECT_FALSE(m_ops.ZipTitleFile(path("TempZips/missing.TTT"), path("AAATune.Zzz")));
    EXPECT_FALSE(QFile::exists(path("AAATune.Zzz"))) << "no stale title survives a failure";
}

TEST_F(ZipOperationsTest, UnzipTitleFileExtractsTheOneMemberOrSaysWhyNot)
{
    const QByteArray tune = midiBytes(9000, 3);
    writeFile(path("src/AAATune.TTT"), tune);
    // Fixture archives: good.zip holds one title, two.zip holds two members and empty.zip has zero
    // bytes. The script adds garbage, a stored member whose name climbs two folders up, and a
    // member with a bad CRC.
    ASSERT_TRUE(m_ops.ZipTitleFile(path("src/AAATune.TTT"), path("good.zip")));
    writeFile(path("src/other.mid"), "x");
    ASSERT_TRUE(
        m_ops.ZipFileList({path("src/AAATune.TTT"), path("src/other.mid")}, path("two.zip")));
    writeFile(path("empty.zip"), {});
    ASSERT_EQ(runFixtureScript({"make", "garbage", path("garbage.zip")}).exitCode, 0);
    // The stored name starts with ../../, and the table below expects it to be extracted flat into
    // the output folder as AAATune.TTT.
    ASSERT_EQ(runFixtureScript({"make", "stored", path("climber.zip"),
                                "../../AAATune.TTT=" + path("src/AAATune.TTT")})
                  .exitCode,
              0);
    ASSERT_EQ(runFixtureScript({"make", "crc", path("crc.zip")}).exitCode, 0);

    // Each row gives the return value, the single error shown (if any) with its sound, and whether
    // the title reached the output folder. two.zip returns true yet shows a message and extracts
    // nothing, and only empty.zip beeps.
    const struct
    {
        const char *archive;
        bool result;
        QString error; // exact text, or the start of it when it ends with "*"
        Sound sound;
        bool extracted;
    } cases[] = {
        {"good.zip", true, "", Sound::None, true},
        {"climber.zip", true, "", Sound::None, true},
        {"empty.zip", false, "0 bytes in archive!", Sound::Beep, false},
        {"two.zip", true, "Valid archive format but 2 files in archive", Sound::None, false},
        {"garbage.zip", false, path("garbage.zip") + ": *", Sound::None, false},
        {"missing.zip", false, path("missing.zip") + ": *", Sound::None, false},
        {"crc.zip", false, "\"bad.mid\" is damaged*", Sound::None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        m_sink.errors.clear();
        const QString out = path(QString("out-") + c.archive);
        QDir().mkpath(out);
        // The out parameter is pre-filled so the test can see that every failure clears it.
        QString extracted = "left from before";
        EXPECT_EQ(m_ops.UnzipTitleFile(path(c.archive), out, extracted), c.result);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(m_sink.errors.isEmpty());
        } else {
            ASSERT_EQ(m_sink.errors.size(), 1);
            const QString shown = m_sink.errors[0].first;
            if (c.error.endsWith('*'))
                EXPECT_TRUE(shown.startsWith(c.error.chopped(1))) << qPrintable(shown);
            else
                EXPECT_EQ(shown, c.error);
            EXPECT_EQ(m_sink.errors[0].second, c.sound);
        }
        if (c.extracted) {
            EXPECT_EQ(extracted, out + "/AAATune.TTT");
            EXPECT_EQ(readFile(extracted), tune);
        } else {
            EXPECT_TRUE(extracted.isEmpty());
            EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // After every outcome the reader AUZ1 must be closed again, so no archive stays open
        // between titles.
        EXPECT_FALSE(m_ops.AUZ1().isOpen());
    }

    // Playing titles one after another extracts into the same folder: the newest wins.
    writeFile(path("src2/AAATune.TTT"), "second title");
    ASSERT_TRUE(m_ops.ZipTitleFile(path("src2/AAATune.TTT"), path("second.zip")));
    QString extracted;
    // out-good.zip still holds the first title, so this shows that a newer extraction overwrites
    // it.
    ASSERT_TRUE(m_ops.UnzipTitleFile(path("second.zip"), path("out-good.zip"), extracted));
    EXPECT_EQ(readFile(extracted), "second title");
}

TEST_F(ZipOperationsTest, ZipFileListNamesTheArchiveAndReportsWhatItAdded)
{
    writeFile(path("t/One.mid"), midiBytes(6000, 1));
    writeFile(path("t/Two.mid"), midiBytes(6000, 2));
    writeFile(path("u/One.mid"), "another One");

    // An empty list fails before any archive is created, and no name with .zip added appears
    // either.
    EXPECT_FALSE(m_ops.ZipFileList({}, path("nothing")));
    EXPECT_FALSE(QFile::exists(path("nothing.zip")));

    // The table shows the suffix rule: .zip is added to songs and zipless. It is not added to a
    // name already ending in .zip in any letter case, nor to old.zip.bak.
    const struct
    {
        QString typed;
        QString written;
    } names[] = {
        {"songs", "songs.zip"},         {"Songs.ZIP", "Songs.ZIP"}, {"mix.Zip", "mix.Zip"},
        {"old.zip.bak", "old.zip.bak"}, {"zipless", "zipless.zip"},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(qPrintable(n.typed));
        // Each run gets the same four paths: two new members, and u/One.mid, whose bare name
        // One.mid is already taken by t/One.mid and so counts as already present. The fourth,
        // t/gone.mid, does not exist and lands in failed.
        ASSERT_TRUE(m_ops.ZipFileList(
            {path("t/One.mid"), path("t/Two.mid"), path("u/One.mid"), path("t/gone.mid")},
            path(n.typed)));
        EXPECT_TRUE(QFile::exists(path(n.written)));
        EXPECT_EQ(m_ops.lastListReport().added, 2);
        EXPECT_EQ(m_ops.lastListReport().alreadyPresent, 1);
        ASSERT_EQ(m_ops.lastListReport().failed.size(), 1);
        EXPECT_TRUE(m_ops.lastListReport().failed[0].contains("gone.mid"));
        EXPECT_EQ(runPeer("unzip", {"-t", "-q", path(n.written)}).exitCode, 0);
    }

    // Archiving again into the same archive keeps what it holds and adds only new names.
    writeFile(path("t/Three.mid"), midiBytes(3000, 3));
    // songs.zip already holds One.mid and Two.mid from the loop. u/One.mid is skipped again, so
    // entry 0 keeps t/One.mid's bytes and Three.mid is appended as the third entry.
    ASSERT_TRUE(m_ops.ZipFileList({path("u/One.mid"), path("t/Three.mid")}, path("songs")));
    const QJsonArray entries = inspectArchive(path("songs.zip"))["entries"].toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject()["sha256"].toString(), sha256Hex(readFile(path("t/One.mid"))));
    EXPECT_EQ(entries[2].toObject()["name"].toString(), "Three.mid");

    EXPECT_FALSE(m_ops.ZipFileList({path("t/gone.mid")}, path("empty")))
        << "an archive that would hold nothing is a failure";
    EXPECT_FALSE(QFile::exists(path("empty.zip")));
}

TEST_F(ZipOperationsTest, CreateArchiveWindowFollowsAndCancelsTheWriting)
{
    // Six files of 150000 bytes each give the writer several progress callbacks to report.
    for (int i = 0; i < 6; ++i)
        writeFile(path(QString("t/%1.mid").arg(i)), midiBytes(150000, i));
    const QStringList files = QDir(path("t")).entryList(QDir::Files);
    QStringList full;
    for (const QString &f : files)
        full.append(path("t/" + f));

    // With the CreateArchive window shown, the writer reports to that window: it is started once,
    // its last percentage is 100, and events are pumped along the way.
    m_sink.visible = true;
    m_sink.shown = Window::CreateArchive;
    ASSERT_TRUE(m_ops.ZipFileList(full.mid(0, 3), path("a.zip")));
    EXPECT_EQ(m_sink.started, QList<Window>{Window::CreateArchive});
    ASSERT_FALSE(m_sink.percents.isEmpty());
    EXPECT_EQ(m_sink.percents.last(), qMakePair(Window::CreateArchive, 100));
    EXPECT_GT(m_sink.pumps, 0);

    const QByteArray before = readFile(path("a.zip"));
    // Cancelling the window at 30% of the second run must abort the writer. It must also leave
    // a.zip byte for byte as it was, first-run members included.
    m_sink.onPercent = [&](int percent) {
        if (percent >= 30)
            m_sink.windowCancelled = true;
    };
    EXPECT_FALSE(m_ops.ZipFileList(full.mid(3), path("a.zip")));
    EXPECT_TRUE(m_ops.AZ1().wasAborted());
    EXPECT_EQ(readFile(path("a.zip")), before) << "a cancelled archive keeps its members";
}

// The handlers: pump, then abort on the application's cancel flag or on the cancelled flag of
// their own window when it is shown; a shown window's bar follows the percentage.
TEST_F(ZipOperationsTest, ProgressHandlersAbortAndMoveTheBarOfTheirOwnWindow)
{
    // Each row calls one handler once at 42%; the writer's handler owns CreateArchive and the
    // reader's owns Archive. The application's cancel flag aborts either handler whether or not a
    // window is visible. A window's cancelled flag aborts only when that window is visible and is
    // the handler's own, and the bar moves under the same condition. Row 5: the writer, with
    // Archive shown and cancelled, neither aborts nor moves a bar.
    const struct
    {
        bool reader;
        bool cancelFlag;
        bool visible;
        Window shown;
        bool windowCancelled;
        bool abort;
        bool barMoves;
    } cases[] = {
        {false, false, false, Window::CreateArchive, false, false, false},
        {false, true, false, Window::CreateArchive, false, true, false},
        {false, false, true, Window::CreateArchive, false, false, true},
        {false, false, true, Window::CreateArchive, true, true, true},
        {false, false, true, Window::Archive, true, false, false},
        {true, false, true, Window::Archive, false, false, true},
        {true, false, true, Window::Archive, true, true, true},
        {true, true, false, Window::Archive, false, true, false},
        {true, false, true, Window::CreateArchive, true, false, false},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(row++);
        RecordingSink sink;
        sink.cancel = c.cancelFlag;
        sink.visible = c.visible;
        sink.shown = c.shown;
        sink.windowCancelled = c.windowCancelled;
        TZipOperations ops(sink);
        bool abort = false;
        if (c.reader)
            ops.AUZ1ArchiveProgress(42, abort);
        else
            ops.AZ1ArchiveProgress(42, abort);
        // Every call pumps events exactly once, whatever else it does.
        EXPECT_EQ(sink.pumps, 1);
        EXPECT_EQ(abort, c.abort);
        const Window own = c.reader ? Window::Archive : Window::CreateArchive;
        const QList<QPair<Window, int>> moved = {{own, 42}};
        using Moves = QList<QPair<Window, int>>;
        EXPECT_EQ(sink.percents, c.barMoves ? moved : Moves());
    }
    // A fresh sink with no flags gives the handler no reason to abort, so abort stays true only
    // because it was already set.
    RecordingSink sink;
    TZipOperations ops(sink);
    bool abort = true;
    ops.AZ1ArchiveProgress(10, abort);
    EXPECT_TRUE(abort) << "a handler never clears an abort already asked for";
}

} // namespace
