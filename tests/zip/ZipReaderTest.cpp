/*
 * Checks TZipReader against archives made by other tools and by a fixture script. It covers
 * opening and counting members, testing them, extracting them flat into a base folder, and
 * reporting progress with a way to abort. It also covers refusing damaged, oversized, encrypted or
 * unreadable members with clear errors. The order used is open, then setBaseFolder, then testAll,
 * extract or extractAll. Each extraction returns a TZipExtracted holding the stored name, the
 * written path and any error. The fixture's allFiles lists everything under the temporary folder,
 * so a test can prove nothing was written outside the expected places.
 */
#include "zip/ZipReader.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ZipReaderTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every file under the temporary folder, relative to it, sorted.
    QStringList allFiles() const
    {
        QStringList out;
        // Hidden files are included so a stray dot file written by extraction would still show up.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(m_dir.path()).relativeFilePath(it.next()));
        out.sort();
        return out;
    }

    QTemporaryDir m_dir;
};

// The same four files, archived by each peer; the reader must see four members (folder entries
// are not members) and extract them flat with their bytes intact.
TEST_F(ZipReaderTest, ReadsArchivesMadeByPeers)
{
    // The set covers a nested member, an empty member, a non-ASCII name and a repeated byte
    // pattern.
    const QList<QPair<QString, QByteArray>> files = {
        {"a.mid", midiBytes(30000, 1)},
        {"sub/b.mid", midiBytes(8000, 2)},
        {"empty.mid", {}},
        {"Für Elise.mid", QByteArray::fromHex("8f00ff13a7c2d4e1").repeated(700)},
    };
    QStringList stored;
    QStringList pairs;
    for (const auto &[name, bytes] : files) {
        writeFile(path("src/" + name), bytes);
        stored.append(name);
        // pairs are stored-name=source-path arguments for the fixture script. tops are the
        // top-level entries given to zip and 7z, which run with src as the working folder so that
        // sub is recursed.
        pairs.append(name + "=" + path("src/" + name));
    }
    stored.sort();
    const QStringList tops = {"a.mid", "sub", "empty.mid", "Für Elise.mid"};

    struct Peer
    {
        const char *name;
        QString archive;
        QString program;
        QStringList args;
    };
    const QString script = fixtureScript();
    // Each peer writes the same four files its own way: maximum compression, forced Zip64 records,
    // output to a pipe, 7z, and the script's stored and deflated archives.
    const Peer peers[] = {
        {"zip -9", path("zip9.zip"), "zip", QStringList{"-9", "-r", "-q", path("zip9.zip")} + tops},
        {"zip -9 -fz (Zip64)", path("zip64.zip"), "zip",
         QStringList{"-9", "-fz", "-r", "-q", path("zip64.zip")} + tops},
        // Written to a pipe, zip cannot seek back: sizes and CRCs follow each member's data.
        {"zip -9 to a pipe",
         path("piped.zip"),
         "sh",
         {"-c", "zip -9 -q -r - a.mid sub empty.mid 'Für Elise.mid' | cat > '" + path("piped.zip") +
                    "'"}},
        {"7z", path("7z.zip"), "7z", QStringList{"a", "-tzip", "-mx=9", path("7z.zip")} + tops},
        {"python stored", path("stored.zip"), "/usr/bin/python3",
         QStringList{script, "make", "stored", path("stored.zip")} + pairs},
        {"python deflated", path("deflated.zip"), "/usr/bin/python3",
         QStringList{script, "make", "deflated", path("deflated.zip")} + pairs},
    };
    for (const Peer &peer : peers) {
        SCOPED_TRACE(peer.name);
        const PeerRun made = runPeer(peer.program, peer.args, path("src"));
        ASSERT_EQ(made.exitCode, 0) << made.out.constData() << made.err.constData();

        TZipReader reader;
        ASSERT_TRUE(reader.open(peer.archive)) << qPrintable(reader.errorString());
        // sub is a folder entry rather than a member, so the count stays at 4, while names() keeps
        // the folder in sub/b.mid.
        EXPECT_EQ(reader.count(), 4);
        EXPECT_EQ(reader.testAll(), QStringList{});
        QStringList names = reader.names();
        names.sort();
        EXPECT_EQ(names, stored);

        const QString out = path(QString("out-") + peer.name);
        QDir().mkpath(out);
        reader.setBaseFolder(out);
        const QList<TZipExtracted> done = reader.extractAll();
        ASSERT_EQ(done.size(), 4);
        for (const TZipExtracted &member : done) {
            SCOPED_TRACE(qPrintable(member.storedName));
            EXPECT_TRUE(member.ok()) << qPrintable(member.error);
            const auto source = std::find_if(files.begin(), files.end(), [&](const auto &f) {
                return f.first == member.storedName;
            });
            ASSERT_NE(source, files.end());
            // Extraction is flat: sub/b.mid lands as b.mid directly under out.
            EXPECT_EQ(member.path, out + "/" + QFileInfo(source->first).fileName());
            EXPECT_EQ(readFile(member.path), source->second);
            EXPECT_TRUE(QFileInfo(member.path).permission(QFile::ReadOther))
                << "extracted files are not left private like temporary files";
        }
        // No subfolder may appear, and there must be exactly four files, one per member.
        EXPECT_TRUE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);

        const QString one = out + "-one";
        QDir().mkpath(one);
        reader.setBaseFolder(one);
        // extract() looks up the stored name including its folder; the bare written name is not
        // found.
        const TZipExtracted b = reader.extract("sub/b.mid");
        EXPECT_TRUE(b.ok()) << qPrintable(b.error);
        EXPECT_EQ(QDir(one).entryList(QDir::Files), QStringList{"b.mid"});
        EXPECT_FALSE(reader.extract("b.mid").ok()) << "looked up by the stored name";
    }
}

TEST_F(ZipReaderTest, HostileNamesStayInsideTheFolderAndDoNotOverwriteEachOther)
{
    // An absolute stored name pointing into this test folder; nothing may be written there.
    const QString outside = path("abs/evil2.mid");
    // Rows are in archive order, and each name is reduced to its last part after any slash,
    // backslash or drive colon. Clashes get a counter, compared without letter case. The second
    // dup.mid gets (2), then DUP.mid gets (3) because dup (2).mid is taken, and the stored dup
    // (2).mid gets its own (2). A name without an extension takes the counter at its end. dir/..
    // has no file part and is refused.
    const struct
    {
        QString stored;
        QString written; // under the output folder; empty: refused
    } cases[] = {
        {"../../evil1.mid", "evil1.mid"},
        {outside, "evil2.mid"},
        {"C:\\Windows\\evil3.mid", "evil3.mid"},
        {"C:evil4.mid", "evil4.mid"},
        {"./dot.mid", "dot.mid"},
        {"sub/dup.mid", "dup.mid"},
        {"dup.mid", "dup (2).mid"},
        {"DUP.mid", "DUP (3).mid"},
        {"dup (2).mid", "dup (2) (2).mid"},
        {"noext", "noext"},
        {"x/noext", "noext (2)"},
        {"dir/..", ""},
    };
    QStringList pairs;
    int n = 0;
    for (const auto &c : cases) {
        const QString source = path(QString("src/%1").arg(n++));
        // Each source holds its own stored name as bytes, so reading a written file tells which
        // member it came from.
        writeFile(source, c.stored.toUtf8());
        pairs.append(c.stored + "=" + source);
    }
    const PeerRun made =
        runFixtureScript(QStringList{"make", "stored", path("hostile.zip")} + pairs);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    // Extracting two levels below the temporary folder gives ../../ a real place to reach if names
    // were not reduced.
    QDir().mkpath(path("out/deeper"));

    TZipReader reader;
    ASSERT_TRUE(reader.open(path("hostile.zip"))) << qPrintable(reader.errorString());
    reader.setBaseFolder(path("out/deeper"));
    const QList<TZipExtracted> done = reader.extractAll();
    ASSERT_EQ(done.size(), std::size(cases));
    QStringList expected;
    for (int i = 0; i < done.size(); ++i) {
        SCOPED_TRACE(qPrintable(cases[i].stored));
        EXPECT_EQ(done[i].storedName, cases[i].stored);
        if (cases[i].written.isEmpty()) {
            EXPECT_TRUE(done[i].error.contains("is not a file name")) << qPrintable(done[i].error);
            EXPECT_TRUE(done[i].path.isEmpty());
            continue;
        }
        EXPECT_TRUE(done[i].ok()) << qPrintable(done[i].error);
        EXPECT_EQ(done[i].path, path("out/deeper/" + cases[i].written));
        EXPECT_EQ(readFile(done[i].path), cases[i].stored.toUtf8());
        expected.append("out/deeper/" + cases[i].written);
    }
    // The expected tree is the written files, the sources and the archive. allFiles must match it
    // exactly, proving no file appeared anywhere else.
    for (int i = 0; i < std::ssize(cases); ++i)
        expected.append(QString("src/%1").arg(i));
    expected.append("hostile.zip");
    expected.sort();
    EXPECT_EQ(allFiles(), expected);
    EXPECT_FALSE(QFile::exists(outside));
}

TEST_F(ZipReaderTest, RefusedMembersGetClearErrorsWhileTheOthersAreExtracted)
{
    writeFile(path("src/a.mid"), midiBytes(4000, 1));
    writeFile(path("src/b.mid"), midiBytes(4000, 2));
    // encrypted.zip is built in two runs: a.mid with a password, then b.mid added without one. One
    // member is therefore refused and the other extracts.
    ASSERT_EQ(runPeer("zip", {"-q", "-P", "secret", path("encrypted.zip"), "a.mid"}, path("src"))
                  .exitCode,
              0);
    ASSERT_EQ(runPeer("zip", {"-q", path("encrypted.zip"), "b.mid"}, path("src")).exitCode, 0);

    // Each fixture kind holds one refused member. huge and implode also hold an ok.mid that must
    // still extract, while size-lie and crc hold nothing else. The empty kind selects
    // encrypted.zip instead.
    const struct
    {
        const char *kind;
        QString refused;
        QString inError;
        QString extracted;
    } cases[] = {
        {"huge", "huge.mid", "is 68157440 bytes long, more than the 64 MiB allowed", "ok.mid"},
        {"size-lie", "liar.mid", "more than the 100 bytes declared", ""},
        {"crc", "bad.mid", "is damaged", ""},
        {"implode", "old.mid", "uses compression method 6, which cannot be read", "ok.mid"},
        {"", "a.mid", "\"a.mid\" is encrypted", "b.mid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // *c.kind reads the first character, so only the empty kind skips the script.
        const QString archive = *c.kind ? path(QString(c.kind) + ".zip") : path("encrypted.zip");
        if (*c.kind) {
            ASSERT_EQ(runFixtureScript({"make", c.kind, archive}).exitCode, 0);
        }
        const QString out = path(QString("out-%1").arg(c.kind));
        QDir().mkpath(out);

        TZipReader reader;
        ASSERT_TRUE(reader.open(archive)) << qPrintable(reader.errorString());
        const QStringList problems = reader.testAll();
        // testAll reports exactly the refused member, with the same text that extractAll later
        // puts into that member's error.
        ASSERT_EQ(problems.size(), 1) << qPrintable(problems.join('\n'));
        EXPECT_TRUE(problems[0].contains(c.inError)) << qPrintable(problems[0]);
        reader.setBaseFolder(out);
        const QList<TZipExtracted> done = reader.extractAll();
        QStringList written;
        for (const TZipExtracted &member : done) {
            if (member.storedName == c.refused) {
                EXPECT_TRUE(member.error.contains(c.inError)) << qPrintable(member.error);
                EXPECT_TRUE(member.path.isEmpty());
            } else {
                EXPECT_TRUE(member.ok()) << qPrintable(member.error);
                written.append(QFileInfo(member.path).fileName());
            }
        }
        EXPECT_EQ(written, c.extracted.isEmpty() ? QStringList{} : QStringList{c.extracted});
        // The folder listing must equal the written names, so a member refused midway left no
        // partial file behind.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), written)
            << "a refused member leaves no file, whole or partial";
    }
}

TEST_F(ZipReaderTest, DamagedOrMissingArchivesAreRefusedOnOpen)
{
    ASSERT_EQ(runFixtureScript({"make", "truncated", path("truncated.zip")}).exitCode, 0);
    ASSERT_EQ(runFixtureScript({"make", "garbage", path("garbage.zip")}).exitCode, 0);
    // A folder named like an archive must also be refused on open.
    QDir().mkpath(path("folder.zip"));
    for (const char *name : {"truncated.zip", "garbage.zip", "missing.zip", "folder.zip"}) {
        SCOPED_TRACE(name);
        TZipReader reader;
        EXPECT_FALSE(reader.open(path(name)));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.count(), 0);
        // Every open error starts with the archive path followed by a colon and a space.
        EXPECT_TRUE(reader.errorString().startsWith(path(name) + ": "))
            << qPrintable(reader.errorString());
        EXPECT_TRUE(reader.extractAll().isEmpty());
        // On a reader that failed to open, extractAll returns nothing while testAll still returns
        // a single problem.
        EXPECT_EQ(reader.testAll().size(), 1);
    }
}

TEST_F(ZipReaderTest, ExtractionReportsProgressAndStopsCleanlyWhenAborted)
{
    QStringList pairs;
    for (int i = 0; i < 4; ++i) {
        const QString source = path(QString("src/%1.mid").arg(i));
        // The four members are 1 MiB each, so each covers about a quarter of the progress range.
        writeFile(source, midiBytes(1 << 20, i));
        pairs.append(QString("%1.mid=").arg(i) + source);
    }
    ASSERT_EQ(runFixtureScript(QStringList{"make", "deflated", path("four.zip")} + pairs).exitCode,
              0);

    // -1 never aborts. 40 aborts at the first report of 40% or more, which falls inside the second
    // member's span of about 25% to 50%.
    for (const int abortAt : {-1, 40}) {
        SCOPED_TRACE(abortAt);
        const QString out = path(QString("out%1").arg(abortAt));
        QDir().mkpath(out);
        TZipReader reader;
        QList<int> percents;
        // Starts true and is and-ed with isBusy() on each callback, so it ends true only if the
        // reader was busy during every report.
        bool busyInside = true;
        reader.setProgressHandler([&](int percent, bool &abort) {
            percents.append(percent);
            busyInside = busyInside && reader.isBusy();
            if (abortAt >= 0 && percent >= abortAt)
                abort = true;
        });
        ASSERT_TRUE(reader.open(path("four.zip")));
        reader.setBaseFolder(out);
        EXPECT_FALSE(reader.isBusy());
        const QList<TZipExtracted> done = reader.extractAll();
        EXPECT_FALSE(reader.isBusy());
        EXPECT_TRUE(busyInside);
        // Percentages never go down, and the first report is 0.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.first(), 0);
        QStringList written;
        for (const TZipExtracted &member : done) {
            EXPECT_TRUE(member.ok());
            written.append(QFileInfo(member.path).fileName());
        }
        // Only completed members are on disk; the interrupted second member left no file.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), written);
        if (abortAt < 0) {
            EXPECT_FALSE(reader.wasAborted());
            EXPECT_EQ(done.size(), 4);
            // Without an abort, the last report is exactly 100.
            EXPECT_EQ(percents.last(), 100);
        } else {
            EXPECT_TRUE(reader.wasAborted());
            EXPECT_EQ(done.size(), 1) << "stopped inside the second member";
            EXPECT_LT(percents.last(), 100);
        }
    }
}

} // namespace
