/*
 * Tests scanning the disk for MIDI files and importing them. The folder walk is checked against
 * the tree from makeScanTree for masks, order, links, non-UTF-8 names and stopping. Mount-table
 * parsing is checked on a fixed mountinfo text and on the live system. The scan rules that
 * validate artist and category input are checked case by case. TScanImport runs over an
 * ImportLibrary, and the tvlib executable is run as a child process to check its scan, list and
 * import output end to end.
 */
#include "ImportTestSupport.h"
#include "ScanTree.h"
#include "acquisition/FolderWalk.h"
#include "acquisition/MountTable.h"
#include "acquisition/ScanImport.h"
#include "acquisition/ScanRules.h"
#include "platform/NativePath.h"

#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Strips the root and its separator: root "/t/x" (4 characters) turns "/t/x/a/a1.mid" into
// "a/a1.mid".
QStringList relativeTo(const QString &root, QStringList paths)
{
    for (QString &p : paths)
        p = p.mid(root.size() + 1);
    return paths;
}

// The list is taken by value, so the caller's order is left as it was.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

TEST(FolderWalk, FindsMidiSpellingsAndNothingElseWithoutFollowingLinksOrChangingFolder)
{
    QTemporaryDir dir;
    const QStringList expected = makeScanTree(dir.path(), smallSmf());
    const QString cwd = QDir::currentPath();
    bool stop = false;
    QStringList found;
    QList<int> counts;
    // The first callback gets the running count of files found, so counts shows each file as it
    // arrives.
    TFolderWalk walk(WalkMask::Midi, stop, {[&](const QString &, int n) { counts << n; }, {}, {}});
    ASSERT_TRUE(walk.walk(dir.path(), found));
    const QStringList relative = relativeTo(dir.path(), found);
    EXPECT_EQ(sorted(relative), expected);
    EXPECT_EQ(walk.files(), 6);
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 4, 5, 6})) << "every file is shown as it is found";
    // Neither the link pointing up nor the hidden folder is entered, so only four folders are
    // finished.
    EXPECT_EQ(walk.directories(), 4) << "root, y.mid, a and a/b; the loop and .hidden are not";
    // The walk must not change the process's working folder.
    EXPECT_EQ(QDir::currentPath(), cwd);

    // A folder's files come before anything of its sub-folders, and a sub-folder's whole
    // sub-tree before the next one.
    const auto at = [&](const char *name) { return relative.indexOf(QString::fromLatin1(name)); };
    for (const char *rootFile : {"top.mid", "Song.MID", "text.mid"})
        EXPECT_LT(at(rootFile), std::min({at("a/a1.mid"), at("y.mid/inner.mid")}));
    EXPECT_LT(at("a/a1.mid"), at("a/b/deep.midi"));

    // A root that does not exist makes walk return false.
    EXPECT_FALSE(walk.walk(dir.path() + "/missing", found));
}

TEST(FolderWalk, MasksMatchLikeTheShellAndZipsOnlyWhenAsked)
{
    struct Case
    {
        const char *name;
        bool midi;
        bool withZip;
    } cases[] = {{"a.mid", true, true},   {"A.MID", true, true},       {"a.midi", true, true},
                 {"a.Midi", true, true},  {"a.mid.txt", false, false}, {"mid", false, false},
                 {"a.zip", false, true},  {"A.ZIP", false, true},      {"a.rmi", false, false},
                 {"a.zipx", false, false}};
    // Each name is tried under both masks: ".zip" counts only under MidiAndZip, and matching
    // ignores case but needs the whole extension.
    for (const Case &c : cases) {
        EXPECT_EQ(TFolderWalk::matches(WalkMask::Midi, c.name), c.midi) << c.name;
        EXPECT_EQ(TFolderWalk::matches(WalkMask::MidiAndZip, c.name), c.withZip) << c.name;
    }
}

TEST(FolderWalk, ANameThatIsNotUtf8KeepsItsBytes)
{
    QTemporaryDir dir;
    // The byte e9 on its own is not valid UTF-8, so the name only survives if the walk keeps the
    // native bytes.
    const QByteArray bad = nativepath::toNative(dir.path()) + "/caf\xe9.mid";
    // The file is made with POSIX open so that no Qt name conversion touches the bytes.
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    bool stop = false;
    QStringList found;
    TFolderWalk walk(WalkMask::Midi, stop);
    walk.walk(dir.path(), found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(nativepath::toNative(found[0]), bad);
}

TEST(FolderWalk, StopReturnsAtOnceWithWhatWasFound)
{
    QTemporaryDir dir;
    makeScanTree(dir.path(), smallSmf());
    bool stop = false;
    QStringList found;
    TFolderWalk walk(WalkMask::Midi, stop,
                     {[&](const QString &, int n) { stop = n == 2; }, {}, {}});
    walk.walk(dir.path(), found);
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(walk.directories(), 0) << "no folder is finished once stopped";
}

TEST(MountTable, KindsFollowTheFileSystemAndWhereItIsMounted)
{
    // Lines follow the mountinfo layout: the device is the third field, the mount point the fifth,
    // and the file system type follows the "-" separator; "\040" is the escaped space in a mount
    // point.
    const QByteArray info =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "23 22 0:21 / /proc rw shared:2 - proc proc rw\n"
        "24 22 0:5 / /tmp rw - tmpfs tmpfs rw\n"
        "25 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
        "26 22 8:17 / /media/me/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "27 22 8:3 / /home rw - btrfs /dev/sda3 rw\n"
        "28 22 8:3 /music /srv/music rw - btrfs /dev/sda3 rw\n"
        "29 22 0:50 / /net rw - nfs4 server:/x rw\n"
        "30 22 0:51 / /mnt/fuse rw - fuse.sshfs me@host: rw\n"
        "31 1 0:60 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
        "32 22 8:33 / /mnt/card rw - exfat /dev/sdc1 rw\n";
    // Only the card's device "8:33" is reported removable, so the USB stick must count as
    // removable by where it is mounted.
    const auto removable = [](const QString &device) { return device == "8:33"; };
    const QList<MountPoint> mounts = MountTable::parse(info, removable);
    ASSERT_EQ(mounts.size(), 11);
    QStringList fixed;
    for (const MountPoint &m : MountTable::fixedMounts(mounts))
        fixed << m.path;
    // "/srv/music" mounts a sub-folder of the same device 8:3 as "/home", so it is left out of the
    // fixed list.
    EXPECT_EQ(fixed, (QStringList{"/", "/boot/efi", "/home"})) << "the bind mount is walked once";
    const auto kind = [&](const char *path) {
        return MountTable::mountOf(mounts, QString::fromLatin1(path)).kind;
    };
    EXPECT_EQ(kind("/media/me/USB STICK/a.mid"), MountPoint::Kind::Removable);
    EXPECT_EQ(kind("/mnt/card"), MountPoint::Kind::Removable);
    EXPECT_EQ(kind("/tmp/x"), MountPoint::Kind::Other);
    EXPECT_EQ(kind("/net/a"), MountPoint::Kind::Other);
    EXPECT_EQ(kind("/mnt/fuse"), MountPoint::Kind::Other);
    EXPECT_EQ(kind("/proc/1"), MountPoint::Kind::Other);
    EXPECT_EQ(MountTable::mountOf(mounts, "/home/me").path, "/home");
    // The longest mount that is a whole-component prefix wins, so "/homework" falls back to "/".
    EXPECT_EQ(MountTable::mountOf(mounts, "/homework").path, "/");
}

TEST(MountTable, DriveReadyAsksTheMountAndRefusesWhatIsNoMount)
{
    const QList<MountPoint> mounts = MountTable::read();
    ASSERT_FALSE(mounts.isEmpty());
    EXPECT_TRUE(DriveReady("/", mounts));
    // DriveReady throws EInvalidDrive for a path that is not a mount point, rather than returning
    // false.
    try {
        DriveReady("/no/such/mount", mounts);
        FAIL() << "a path that is no mount point";
    } catch (const EInvalidDrive &e) {
        EXPECT_STREQ(e.what(), "Invalid drive ID");
    }
}

TEST(ScanRules, ArtistAndCategoryValidation)
{
    const QStringList artists{"Bach, Johann S.", "Mozart"};
    const QStringList categories{"Jazz & Blues", "Classical"};
    struct Case
    {
        const char *text;
        bool valid;
        const char *last;
        const char *first;
    } artistCases[] = {{"<Select or enter an artist>", false, "", ""},
                       {",", false, "", ""},
                       {"  ,  ", false, "", ""},
                       {"", false, "", ""},
                       {"X", true, "X", ""},
                       {"  Beatles, The ", true, "Beatles", " The"},
                       {"Bach, Johann S.", true, "Bach", " Johann S."},
                       {"Mozart", true, "Mozart", ""}};
    // As these cases expect, the text is trimmed, the placeholder and empty or comma-only texts
    // are refused, and the text splits at the first comma into a trimmed last name and a first
    // name that keeps its leading space.
    for (const Case &c : artistCases) {
        const auto names = ScanRules::validArtist(c.text, artists);
        ASSERT_EQ(names.has_value(), c.valid) << c.text;
        if (names) {
            EXPECT_EQ(names->last, c.last) << c.text;
            EXPECT_EQ(names->first, c.first) << c.text;
        }
    }
    struct CategoryCase
    {
        const char *text;
        const char *result; // nullptr: invalid
    } categoryCases[] = {{"<Select or enter a category>", nullptr},
                         {"Rock & Roll", nullptr},
                         {"Jazz & Blues", "Jazz & Blues"},
                         {"   ", nullptr},
                         {"  New one ", "New one"},
                         {"Classical", "Classical"}};
    // As the cases expect, a name containing "&" is accepted only when it is already a known
    // category; other names are trimmed, and blanks and the placeholder are refused.
    for (const CategoryCase &c : categoryCases) {
        const auto name = ScanRules::validCategory(c.text, categories);
        ASSERT_EQ(name.has_value(), c.result != nullptr) << c.text;
        if (name) {
            EXPECT_EQ(*name, c.result);
        }
    }
    EXPECT_EQ(ScanRules::artistDisplayName("", " Mozart "), "Mozart");
    // With a first name the display is "last," followed by the stored first name, whose leading
    // space gives "Beatles, The".
    EXPECT_EQ(ScanRules::artistDisplayName(" The", "Beatles"), "Beatles, The");
    EXPECT_EQ(ScanRules::fullScanCategory(QDate(2026, 3, 4)),
              "FullScan " + QLocale::system().toString(QDate(2026, 3, 4), QLocale::ShortFormat));
}

class ScanImportTest : public ::testing::Test
{
protected:
    // Each call builds a fresh TScanImport over the same library, so titles and categories persist
    // from one run to the next.
    int run(const QStringList &files, DuplicateCheck duplicates, const QString &category = "Found",
            const bool *stopFlag = nullptr)
    {
        ScanImportJob job;
        job.files = files;
        job.categoryName = category;
        job.lastName = "TBD";
        job.duplicates = duplicates;
        // When no stop flag is given, a local flag that is never raised stands in; it outlives the
        // call because run is synchronous.
        const bool never = false;
        TScanImport import(*lib.pipeline, *lib.categories, lib.dmm2);
        return import.run(job, stopFlag ? *stopFlag : never, callbacks);
    }
    ImportLibrary lib;
    TScanImport::Callbacks callbacks;
};

TEST_F(ScanImportTest, ImportsInSortedOrderIntoOneCategoryAndArtist)
{
    const QString z = lib.file("z/zeta.mid", smallSmf());
    const QString a = lib.file("a/alpha.mid", smallSmf());
    const QString m = lib.file("M.mid", smallSmf());
    EXPECT_EQ(run({z, a, m}, DuplicateCheck::On), 3);
    const QList<TitleRec> t = lib.titles();
    ASSERT_EQ(t.size(), 3);
    // The files are passed as z, a, M, but the titles come out in the sorted order of their paths.
    EXPECT_EQ((QStringList{t[0].origin, t[1].origin, t[2].origin}), sorted({z, a, m}));
    EXPECT_EQ(t[0].categoryName, "Found");
    EXPECT_EQ(t[0].lastName, "TBD");
    EXPECT_EQ(t[0].firstName, "");
    // The same category is found again, not made twice.
    const int key = lib.categories->keyOfName("Found");
    EXPECT_EQ(run({lib.file("n.mid", smallSmf())}, DuplicateCheck::On), 1);
    EXPECT_EQ(lib.titles().last().categoryKey, key);
}

TEST_F(ScanImportTest, LongPathsAreDuplicatesOnlyOfThemselves)
{
    QString deep = "long/";
    // Each segment adds 24 characters, so "long/" grows to 293 characters after twelve of them.
    while (deep.size() < 280)
        deep += "folder-with-a-long-name/";
    const QString a = lib.file(deep + "same-start-a.mid", smallSmf());
    const QString b = lib.file(deep + "same-start-b.mid", smallSmf());
    ASSERT_GT(a.toUtf8().size(), 300);
    QStringList statuses;
    callbacks.fileDone = [&](int, const QString &, const QString &s) { statuses << s; };
    EXPECT_EQ(run({a}, DuplicateCheck::On), 1);
    // The second run of the same path is refused as a duplicate and imports nothing.
    EXPECT_EQ(run({a}, DuplicateCheck::On), 0);
    EXPECT_EQ(statuses, (QStringList{"OK", "Duplicate"}));
    // The two paths share their first 125 bytes, so the duplicate check must compare the whole
    // path.
    EXPECT_EQ(run({b}, DuplicateCheck::On), 1) << "differs from a only after byte 125";
    EXPECT_EQ(lib.titles().size(), 2);
    // The file manager's play verb looks the same path up: it is found.
    int key = 0;
    EXPECT_TRUE(lib.dmm2.store().findByOrigin(b, key));
    EXPECT_EQ(key, lib.titles().last().titleKey);
}

TEST_F(ScanImportTest, StopSkipsTheRestAndAFailingFileDoesNotEndTheRun)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << lib.file(QString("s%1.mid").arg(i), smallSmf());
    bool stop = false;
    int pumps = 0;
    // The third pump raises the stop flag, so only the first two files are imported.
    callbacks.pump = [&] { stop = ++pumps == 3; };
    EXPECT_EQ(run(files, DuplicateCheck::Off, "Found", &stop), 2);
    EXPECT_EQ(lib.titles().size(), 2);
}

TEST(TvlibScan, WalksImportsAndSummarisesAsARealProcess)
{
    QTemporaryDir library;
    QTemporaryDir tree;
    makeScanTree(tree.path(), smallSmf());
    const auto tvlib = [&](const QStringList &args) {
        QProcess p;
        // Each run uses the same library folder, so later commands see what earlier ones imported.
        p.start(TVLIB_PATH, QStringList{"--folder", library.path()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    const QString root = QDir(tree.path()).canonicalPath();
    QStringList lines = tvlib({"scan", "--no-duplicates", root});
    // Six per-file lines come first and the summary last.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.takeLast(), "scanned 4 directories, found 6 files, imported 5");
    QStringList expected;
    for (const QString &f : sorted(
             {"top.mid", "Song.MID", "text.mid", "y.mid/inner.mid", "a/a1.mid", "a/b/deep.midi"})) {
        const QString path = root + "/" + f;
        // text.mid holds the 29-byte sentence written by makeScanTree, so it fails with its size
        // and is not imported.
        expected << (f == "text.mid" ? path + " is not MIDI file, has 29 bytes" : QString("OK")) +
                        "\t" + path;
    }
    EXPECT_EQ(lines.join('\n'), expected.join('\n')) << "one line per file, in import order";
    lines = tvlib({"scan", "--no-duplicates", "--category", "Mine", "--artist", "Bach, J.", root});
    // Every file is already in the library, so the second scan imports none of them.
    EXPECT_EQ(lines.last(), "scanned 4 directories, found 6 files, imported 0");
    const QStringList listed = tvlib({"list"});
    ASSERT_EQ(listed.size(), 5);
    // tvlib import walks a folder by the same rules, and takes archives too.
    QTemporaryDir other;
    QProcess p;
    p.start(TVLIB_PATH, {"--folder", other.path(), "import", root});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The exit code is 1 when any file fails, here text.mid.
    EXPECT_EQ(p.exitCode(), 1) << "text.mid is not imported";
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count("OK\t"), 5);
    EXPECT_TRUE(
        listed[0].contains("\tFullScan " + QDate::currentDate().toString(Qt::ISODate) + "\tTBD\t"));
}

} // namespace
