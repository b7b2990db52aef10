/*
 * Runs the tvlib command-line tool as a child process against a prepared library folder, then
 * checks its exit codes, printed lines and written files for the archive, export and import
 * commands. Each test fills its library in process and releases the store before the tool's first
 * run. Exit code 0 means success, 1 means a failure within the request and 2 means a usage error
 * such as a missing path.
 */
#include "TitlesOutSupport.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 60 seconds. A timeout or crash fails the test through EXPECT but still returns
// whatever output could be read.
ToolRun tvlib(const QString &folder, const QStringList &words)
{
    QProcess p;
    p.start(QStringLiteral(TVLIB_PATH), QStringList{QStringLiteral("--folder"), folder} + words);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Member names in the order of inspectArchive's JSON entries array.
QStringList memberNames(const QString &archive)
{
    QStringList names;
    for (const QJsonValue &e : inspectArchive(archive).value("entries").toArray())
        names << e.toObject().value("name").toString();
    return names;
}

TEST(TvlibTitlesOut, ArchiveWritesEveryTitleOrTheOnesNamed)
{
    TitlesLibrary lib;
    lib.add("Alpha", titleBytes(1));
    lib.add("Alpha", titleBytes(2));
    lib.add("a/b", titleBytes(3));
    lib.dmm2.store().release(); // the tool takes the library's lock
    const QString out = lib.folder() + "out/";
    QDir().mkpath(out);

    ToolRun run = tvlib(lib.folder(), {"archive", out + "all"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Archiving successfully completed!\n");
    // The second Alpha becomes "Alpha (2)" and the slash in a/b becomes an underscore, so the
    // member names stay distinct and flat.
    EXPECT_EQ(memberNames(out + "all.zip"), (QStringList{"Alpha.mid", "Alpha (2).mid", "a_b.mid"}));
    EXPECT_EQ(runPeer("unzip", {"-t", "-q", out + "all.zip"}).exitCode, 0);
    EXPECT_EQ(runPeer("7z", {"t", out + "all.zip"}).exitCode, 0);

    // Keys 3 and 1 are already in all.zip from the first run, so both are counted as duplicates in
    // the report.
    run = tvlib(lib.folder(), {"archive", out + "all.zip", "3", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Archiving successfully completed!\n\n   2 duplicates were ignored\n");

    // Key 42 names no title: the run exits 1 and leaves no archive behind.
    run = tvlib(lib.folder(), {"archive", out + "none.zip", "42"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.startsWith("Archiving failed!")) << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "none.zip"));
    // With no archive path given, the tool exits 2.
    EXPECT_EQ(tvlib(lib.folder(), {"archive"}).exitCode, 2);
}

TEST(TvlibTitlesOut, ExportWritesOneFilePerKey)
{
    TitlesLibrary lib;
    lib.add("..", titleBytes(1));
    lib.add("Song", titleBytes(2));
    lib.dmm2.store().release();
    const QString out = lib.folder() + "out/";
    QDir().mkpath(out);

    ToolRun run = tvlib(lib.folder(), {"export", out, "1", "2", "7"});
    EXPECT_EQ(run.exitCode, 1);
    // The title ".." is written as Untitled.mid. Key 7 has no title, so its line is a failure and
    // the whole run exits 1, although the other two files are still written.
    EXPECT_EQ(run.out, "OK\t" + out + "Untitled.mid\nOK\t" + out + "Song.mid\nNo such title\t\n");
    EXPECT_EQ(readFile(out + "Untitled.mid"), titleBytes(1));
    EXPECT_EQ(readFile(out + "Song.mid"), titleBytes(2));

    // --zip writes each title as a one-member archive. The .mid files from the earlier run stay
    // beside it.
    run = tvlib(lib.folder(), {"export", "--zip", out, "2"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(memberNames(out + "Song.zip"), QStringList{"Song.mid"});
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{"Song.mid", "Song.zip", "Untitled.mid"}));
    // An output folder that does not exist is a usage error, exit code 2.
    EXPECT_EQ(tvlib(lib.folder(), {"export", lib.folder() + "missing", "1"}).exitCode, 2);
}

TEST(TvlibTitlesOut, ImportOfAnArchiveWhoseMembersAllGoInSaysOk)
{
    TitlesLibrary lib;
    lib.dmm2.store().release();
    const QString a = lib.file("two/a.mid", titleBytes(1));
    lib.file("two/b.mid", titleBytes(2));
    const QString archive = lib.folder() + "in/two.zip";
    // zip runs inside the members' folder, so the archive holds the bare names a.mid and b.mid.
    ASSERT_EQ(runPeer("zip", {"-q", "-9", archive, "a.mid", "b.mid"}, QFileInfo(a).path()).exitCode,
              0);
    const ToolRun run = tvlib(lib.folder(), {"import", archive});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "OK\t" + archive + "\n");
    // Two lines from list means both members became titles.
    EXPECT_EQ(tvlib(lib.folder(), {"list"}).out.count('\n'), 2);
}

} // namespace
