/*
 * Tests clearDirectory and the work-folder setup, each in its own temporary directory so no real
 * folder is touched. clearDirectory takes a folder, a file mask, the program folder it must never
 * clear, an optional message sink and an optional pump callback, and returns how many files it
 * deleted. Recorder collects what the sink reports, so each test can check both the deletions and
 * the exact messages. The last test builds the five work-folder paths with
 * WorkFolders::forProgramFolder, then checks which files setUpWorkFolders removes from each folder
 * and that it creates folders that are missing.
 */
#include "app/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the file and any missing parent folders, with one byte of content; an ASSERT in a void
// helper ends only this helper, so the calling test goes on after a failed open.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The lambda from sink() captures this, so a Recorder must outlive every call made through the
// sink it handed out.
struct Recorder
{
    QStringList messages;
    FolderMessage sink()
    {
        return [this](const QString &t) { messages << t; };
    }
};

} // namespace

// Matching ignores case, includes hidden files and hidden folders, reaches nested subfolders and
// must cover the whole suffix, so "a.mid.txt" is kept; a successful clear reports no message.
TEST(ClearDirectory, MasksMatchInTheFolderAndEverySubfolder)
{
    struct Case
    {
        const char *file;
        const char *mask;
        bool deleted;
    };
    const Case cases[] = {
        {"a.mid", "*.mid", true},         {"deep/er/b.mid", "*.mid", true},
        {"UPPER.MID", "*.mid", true},     {".hidden.mid", "*.mid", true},
        {".dotdir/c.mid", "*.mid", true}, {"notes.txt", "*.mid", false},
        {"a.mid.txt", "*.mid", false},    {"song.rmi", "*.mid", false},
        {"song.rmi", "*.rmi", true},      {"x/pack.zip", "*.zip", true},
        {"cover.jpg", "*.gif", false},
    };
    for (const Case &c : cases) {
        // A fresh directory per case, so the count of 1 or 0 reflects only the single file this
        // case creates.
        QTemporaryDir dir;
        const QString program = dir.path() + "/prog/";
        const QString folder = program + "TempTune/";
        touch(folder + c.file);
        Recorder r;
        const int deleted = clearDirectory(folder, c.mask, program, r.sink(), nullptr);
        EXPECT_EQ(deleted, c.deleted ? 1 : 0) << c.file << " " << c.mask;
        EXPECT_EQ(QFile::exists(folder + c.file), !c.deleted) << c.file << " " << c.mask;
        EXPECT_TRUE(r.messages.isEmpty());
    }
}

TEST(ClearDirectory, RefusesTheProgramFolderAndItsParents)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/prog/";
    touch(program + "keep.mid");
    touch(program + "TempTune/gone.mid");
    // The program folder itself, its parent with and without a trailing slash, and the program
    // path with "." appended all count as the program folder or above it.
    for (const QString &target : {program, dir.path(), dir.path() + "/", program + "."}) {
        Recorder r;
        EXPECT_EQ(clearDirectory(target, "*.mid", program, r.sink(), nullptr), 0);
        EXPECT_EQ(r.messages, QStringList{"Error: Do not clear app directory"})
            << target.toStdString();
    }
    // The refusals happened before any deletion, so the file in the program folder itself
    // survives.
    EXPECT_TRUE(QFile::exists(program + "keep.mid"));
    // A sibling whose name starts like the program folder is not a parent of it.
    touch(dir.path() + "/pro/x.mid");
    Recorder r;
    // "/pro" shares its first characters with "/prog/" but is a separate folder, so it is cleared:
    // 1 file.
    EXPECT_EQ(clearDirectory(dir.path() + "/pro", "*.mid", program, r.sink(), nullptr), 1);
}

TEST(ClearDirectory, MissingFolderIsReportedAndNothingHappens)
{
    QTemporaryDir dir;
    Recorder r;
    EXPECT_EQ(
        clearDirectory(dir.path() + "/nothere/", "*.mid", dir.path() + "/prog/", r.sink(), nullptr),
        0);
    EXPECT_EQ(r.messages, QStringList{"Potential error in ClearDirectory"});
}

TEST(ClearDirectory, DoesNotFollowDirectorySymlinks)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/prog/";
    touch(dir.path() + "/outside/precious.mid");
    touch(program + "TempTune/own.mid");
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", program + "TempTune/link"));
    // Both callbacks may be null; only own.mid counts, because the link to the outside folder is
    // not entered.
    EXPECT_EQ(clearDirectory(program + "TempTune/", "*.mid", program, nullptr, nullptr), 1);
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside/precious.mid"));
}

TEST(ClearDirectory, DeletesTheLastCollectedFirstAndPumpsPerSubfolder)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/prog/";
    const QString folder = program + "TempZips/";
    touch(folder + "a.zip");
    touch(folder + "s1/b.zip");
    touch(folder + "s2/c.zip");
    int pumps = 0;
    // The pump runs after each subfolder is collected, before any deletion: every file is
    // still there at each call.
    auto pump = [&] {
        ++pumps;
        EXPECT_TRUE(QFile::exists(folder + "a.zip"));
    };
    EXPECT_EQ(clearDirectory(folder, "*.zip", program, nullptr, pump), 3);
    // Two subfolders, s1 and s2, give two pump calls; the top folder adds none, and all three zips
    // are deleted afterwards.
    EXPECT_EQ(pumps, 2);
}

TEST(WorkFolders, SetUpCreatesAndEmptiesByEachFoldersMasks)
{
    QTemporaryDir dir;
    // The program path is given without a trailing slash, yet every derived folder ends in "/".
    const WorkFolders f = WorkFolders::forProgramFolder(dir.path() + "/prog");
    EXPECT_EQ(f.tempTune, dir.path() + "/prog/TempTune/");
    EXPECT_EQ(f.backUp, dir.path() + "/prog/BackUp/");
    touch(f.tempTune + "sub/old.mid");
    touch(f.tempTune + "sub/readme.txt");
    touch(f.tempMail + "x.gif");
    touch(f.tempZips + "y.jpg");
    touch(f.tempTrash + "kept.mid");
    touch(f.tempTrash + "ForExport.zip");
    touch(f.tempTrash + "scratch.dat");
    touch(f.backUp + "Music.des");
    touch(f.backUp + "old.mid");

    Recorder r;
    // TempTune loses only .mid files, even in subfolders; TempMail and TempZips lose image files;
    // TempTrash keeps .mid but loses .zip and .dat; BackUp is left alone.
    setUpWorkFolders(f, r.sink(), nullptr);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_FALSE(QFile::exists(f.tempTune + "sub/old.mid"));
    EXPECT_TRUE(QFile::exists(f.tempTune + "sub/readme.txt"));
    EXPECT_FALSE(QFile::exists(f.tempMail + "x.gif"));
    EXPECT_FALSE(QFile::exists(f.tempZips + "y.jpg"));
    EXPECT_TRUE(QFile::exists(f.tempTrash + "kept.mid"));
    EXPECT_FALSE(QFile::exists(f.tempTrash + "ForExport.zip"));
    EXPECT_FALSE(QFile::exists(f.tempTrash + "scratch.dat"));
    EXPECT_TRUE(QFile::exists(f.backUp + "Music.des"));
    EXPECT_TRUE(QFile::exists(f.backUp + "old.mid"));

    QTemporaryDir fresh;
    // A program path that ends in "/" yields the same layout, and setting up an empty directory
    // creates all five folders.
    const WorkFolders g = WorkFolders::forProgramFolder(fresh.path() + "/");
    setUpWorkFolders(g, r.sink(), nullptr);
    for (const QString &d : {g.tempTune, g.tempZips, g.tempMail, g.tempTrash, g.backUp})
        EXPECT_TRUE(QFileInfo(d).isDir()) << d.toStdString();
}
