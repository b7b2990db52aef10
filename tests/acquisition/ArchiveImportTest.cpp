/*
 * Checks importing ZIP archives through the import pipeline that ImportLibrary sets up. Archives
 * come from zip, 7z and a fixture script, with stored and deflated members. The tests cover the
 * five-member threshold that moves an import into the archive window, refused nested imports, and
 * member statuses, including bad, same-named, path-escaping and oversized members. They also cover
 * archives that are missing, empty or not ZIP, and duplicate detection by the origin
 * "member+archive", which must survive deleting, packing and reopening the store.
 */
#include "ImportTestSupport.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Titles in the order the library lists them.
QStringList titleNames(ImportLibrary &lib)
{
    QStringList out;
    for (const TitleRec &t : lib.titles())
        out << t.title;
    return out;
}

// Members as NAME=PATH pairs for the peers, made under the library's input folder.
QStringList memberFiles(ImportLibrary &lib, const QList<QPair<QString, QByteArray>> &members)
{
    QStringList out;
    // Each member's bytes go to a file under "members/", and its path is returned in the same
    // order.
    for (const auto &[name, bytes] : members)
        out << lib.file("members/" + name, bytes);
    return out;
}

} // namespace

TEST(ArchiveImport, ArchivesFromEveryPeerImportEveryMember)
{
    // The expected titles show the naming rule: underscores become spaces, a .mid or .MID
    // extension is dropped and .rmi is kept.
    const QList<QPair<QString, QByteArray>> members = {
        {"One_Tune.mid", smallSmf()}, {"Two.MID", smallSmf()}, {"Three.rmi", riffMidi()}};
    const QStringList expected = {"One Tune", "Two", "Three.rmi"};
    // Each entry names one producer; the Python entries go through the fixture script with stored
    // or deflated members.
    const QStringList peers = {"zip -9", "python stored", "python deflated", "7z"};
    for (const QString &peer : peers) {
        SCOPED_TRACE(peer.toStdString());
        ImportLibrary lib;
        const QStringList files = memberFiles(lib, members);
        const QString archive = lib.folder() + "in/peer.zip";
        PeerRun made;
        if (peer == "zip -9") {
            // -j stores bare names, without the folders of the files.
            made = runPeer("zip", QStringList{"-q", "-9", "-j", archive} + files);
        } else if (peer == "7z") {
            // 7z runs inside the members folder, so its member names are bare as well.
            made = runPeer("7z", QStringList{"a", "-tzip", "-mx=9", archive} + files,
                           lib.folder() + "in/members");
        } else {
            // The script takes NAME=PATH pairs, so each member is named from the list and not from
            // its file.
            QStringList args{"make", peer.endsWith("stored") ? "stored" : "deflated", archive};
            for (int i = 0; i < files.size(); ++i)
                args << members[i].first + "=" + files[i];
            made = runFixtureScript(args);
        }
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

        EXPECT_EQ(lib.import(archive).toStdString(), "OK");
        // 7z stores its members sorted by name; the others keep the order given.
        QStringList names = titleNames(lib);
        // Member order decides title order, and it differs for 7z.
        if (peer == "7z")
            EXPECT_EQ(names, (QStringList{"One Tune", "Three.rmi", "Two"}));
        else
            EXPECT_EQ(names, expected);
        for (const TitleRec &t : lib.titles()) {
            const int i = int(expected.indexOf(t.title));
            ASSERT_GE(i, 0);
            // A member's origin is its name, a plus sign and the archive path.
            EXPECT_EQ(t.origin, members[i].first + "+" + archive);
            // The third member is the RIFF file, which is stored with duration 0; the others last
            // 2.
            EXPECT_EQ(t.duration, i == 2 ? 0 : 2) << t.title.toStdString();
        }
        // Fewer than five members: no archive window, only the hourglass.
        EXPECT_TRUE(lib.host.jobs.isEmpty());
        EXPECT_EQ(lib.host.shown, (QStringList{"hourglass", "cursor"}));
        EXPECT_FALSE(QFileInfo::exists(lib.pipeline->archiveFolder()));
        // The pending origin is left naming the archive after the import.
        EXPECT_EQ(lib.pipeline->PendingOrigin, archive);
    }
}

TEST(ArchiveImport, FiveMembersRunInTheArchiveWindow)
{
    ImportLibrary lib;
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << lib.file(QString("five/t%1.mid").arg(i), smallSmf());
    const QString archive = lib.folder() + "in/five.zip";
    ASSERT_EQ(runPeer("zip", QStringList{"-q", "-9", "-j", archive} + files).exitCode, 0);

    EXPECT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On), "OK");
    // Five members are enough for one archive job, which carries the path, count and flags.
    ASSERT_EQ(lib.host.jobs.size(), 1);
    EXPECT_EQ(lib.host.jobs[0].path, archive);
    EXPECT_EQ(lib.host.jobs[0].memberCount, 5);
    EXPECT_TRUE(lib.host.jobs[0].silent);
    EXPECT_TRUE(lib.host.jobs[0].checkDuplicates);
    EXPECT_EQ(lib.host.captions, QStringList{" Extracting 5 files from archive "});
    // One report per member, counted from 1.
    EXPECT_EQ(lib.host.membersDone, (QList<int>{1, 2, 3, 4, 5}));
    // The library view is refreshed once for the whole archive.
    EXPECT_EQ(lib.host.refreshes, 1);
    EXPECT_EQ(titleNames(lib), (QStringList{"t1", "t2", "t3", "t4", "t5"}));
    EXPECT_FALSE(lib.pipeline->ArchiveCancelled);

    // An import asked for while the archive is imported is refused; it would reuse the
    // scratch files under the running one.
    const QString other = lib.file("other.mid", smallSmf());
    QString nested;
    // duringArchive runs while the archive job is active, so the nested import starts
    // mid-extraction.
    lib.host.duringArchive = [&] { nested = lib.import(other); };
    // Every member is a duplicate this time, which gives this status while the nested import is
    // refused.
    EXPECT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On),
              "OK decompressing but Duplicate");
    EXPECT_EQ(nested, "Another import is running");
    EXPECT_EQ(lib.titles().size(), 5);
    lib.host.duringArchive = nullptr;
    // With the hook cleared, the same file imports normally, bringing the count to six.
    EXPECT_EQ(lib.import(other), "OK");

    // The same archive again: every member is a duplicate by its name and the archive's origin.
    EXPECT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On),
              "OK decompressing but Duplicate");
    // Still six: no member of the archive went in again.
    EXPECT_EQ(lib.titles().size(), 6);
}

TEST(ArchiveImport, MemberStatusesAndHostileMembers)
{
    ImportLibrary lib;
    const QString good = lib.file("mixed/Good_Tune.mid", smallSmf());
    const QString text = lib.file("mixed/docs/readme.mid", "plain text\n");
    const QString riff = lib.file("mixed/Tune.rmi", riffMidi());
    const QString mixed = lib.folder() + "in/mixed.zip";
    // Stored with its folder: the text member sits in a sub-folder of the archive.
    ASSERT_EQ(runPeer("zip", {"-q", "-9", mixed, "Good_Tune.mid", "docs/readme.mid", "Tune.rmi"},
                      lib.folder() + "in/mixed")
                  .exitCode,
              0);
    // Members are extracted under their bare names into the archive folder. "plain text\n" is 11
    // bytes, so the text member is named by its scratch path with that size.
    EXPECT_EQ(lib.import(mixed), "OK decompressing but " + lib.pipeline->archiveFolder() +
                                     "/readme.mid is not MIDI file, has 11 bytes");
    EXPECT_EQ(titleNames(lib), (QStringList{"Good Tune", "Tune.rmi"}));
    // The second title is the RIFF member, stored with duration 0.
    EXPECT_EQ(lib.titles()[1].duration, 0);
    EXPECT_FALSE(QFileInfo::exists(lib.pipeline->archiveFolder()));

    // Two members with one bare name and one refused for its size: the others still go in,
    // and nothing is written outside the scratch folder.
    ImportLibrary lib2;
    const QString a = lib2.file("x/a/tune.mid", smallSmf());
    const QString b = lib2.file("x/b/tune.mid", smallSmf());
    const QString twins = lib2.folder() + "in/twins.zip";
    // The two member names share the bare name tune.mid, and the second also points above the
    // archive's root.
    ASSERT_EQ(runFixtureScript({"make", "deflated", twins, "a/tune.mid=" + a, "../b/tune.mid=" + b})
                  .exitCode,
              0);
    EXPECT_EQ(lib2.import(twins), "OK");
    // The second member gets a "(2)" suffix instead of overwriting the first.
    EXPECT_EQ(titleNames(lib2), (QStringList{"tune", "tune (2)"}));
    // The "../b" member created nothing next to the input folder.
    EXPECT_FALSE(QFileInfo::exists(lib2.folder() + "b"));

    const QString huge = lib2.folder() + "in/huge.zip";
    // The fixture script makes this archive with a member named huge.mid that is refused for its
    // size, as the status checks show.
    ASSERT_EQ(runFixtureScript({"make", "huge", huge}).exitCode, 0);
    const QString status = lib2.import(huge);
    EXPECT_TRUE(status.startsWith("OK decompressing but ")) << status.toStdString();
    EXPECT_TRUE(status.contains("huge.mid")) << status.toStdString();
    EXPECT_EQ(lib2.titles().size(), 2) << "the fixture's ok.mid is no valid MIDI file";
}

TEST(ArchiveImport, ArchivesThatCannotBeRead)
{
    ImportLibrary lib;
    // An end-of-central-directory record and nothing else: a valid archive without members.
    const QString empty = lib.file("empty.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, 0));
    const QString junk = lib.file("junk.zip", "this is no archive at all");
    const struct
    {
        QString path;
        const char *status;
    } cases[] = {
        {lib.folder() + "in/missing.zip", "No archive found"},
        {empty, "Empty archive"},
        {junk, "Error decompressing"},
    };
    // Each case reports its own status and stores nothing.
    for (const auto &c : cases) {
        EXPECT_EQ(lib.import(c.path).toStdString(), c.status);
        EXPECT_TRUE(lib.titles().isEmpty());
    }
}

TEST(ArchiveImport, DuplicateRulesHoldThroughDeletePackAndRestart)
{
    ImportLibrary lib;
    const QString plain = lib.file("plain/tune.mid", smallSmf());
    const QStringList files = memberFiles(lib, {{"m1.mid", smallSmf()}, {"m2.mid", smallSmf()}});
    const QString archive = lib.folder() + "in/two.zip";
    ASSERT_EQ(runPeer("zip", QStringList{"-q", "-9", "-j", archive} + files).exitCode, 0);
    ASSERT_EQ(lib.import(plain, ImportMode::Silent, DuplicateCheck::On), "OK");
    ASSERT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On), "OK");
    // A member's own path is not its origin in the library.
    ASSERT_EQ(lib.import(files[0], ImportMode::Silent, DuplicateCheck::On), "OK");
    // -1 stands for "no title has that origin".
    const auto keyOf = [&](const QString &origin) {
        int key = -1;
        lib.dmm2.store().findByOrigin(origin, key);
        return key;
    };
    // At each stage the plain file and both archive members must count as duplicates. files[1]
    // imported with the check off goes in, then is deleted again, so the title count is the same
    // afterwards.
    const auto expectDuplicates = [&](const char *step) {
        SCOPED_TRACE(step);
        const int before = int(lib.titles().size());
        EXPECT_EQ(lib.import(plain, ImportMode::Silent, DuplicateCheck::On), "Duplicate");
        EXPECT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On),
                  "OK decompressing but Duplicate");
        EXPECT_EQ(lib.import(files[1], ImportMode::Silent, DuplicateCheck::Off), "OK");
        EXPECT_EQ(lib.titles().size(), before + 1);
        EXPECT_TRUE(lib.dmm2.deleteTitle(keyOf(files[1])));
        EXPECT_EQ(keyOf(files[1]), -1);
    };
    expectDuplicates("imported");

    ASSERT_TRUE(lib.dmm2.deleteTitle(keyOf(plain)));
    // Deleting one member's title lets only that member go in again.
    ASSERT_TRUE(lib.dmm2.deleteTitle(keyOf("m1.mid+" + archive)));
    EXPECT_EQ(lib.import(plain, ImportMode::Silent, DuplicateCheck::On), "OK");
    EXPECT_EQ(lib.import(archive, ImportMode::Silent, DuplicateCheck::On),
              "OK decompressing but Duplicate")
        << "m1 goes in again, m2 is still there";
    EXPECT_NE(keyOf("m1.mid+" + archive), -1);
    expectDuplicates("deleted and imported again");

    ASSERT_TRUE(lib.dmm2.deleteTitle(keyOf(files[0])));
    // Packing rewrites the store; duplicate detection must still find the surviving origins
    // afterwards.
    ASSERT_EQ(lib.dmm2.store().pack(), TMyDB::PackResult::Packed);
    expectDuplicates("packed");
    // files[0] was deleted before the pack, so it is no longer a duplicate.
    EXPECT_EQ(lib.import(files[0], ImportMode::Silent, DuplicateCheck::On), "OK");

    lib.dmm2.store().release();
    // Reopening the store from disk drops anything held only in memory.
    ASSERT_EQ(lib.dmm2.store().open(lib.folder() + "Music"), TMyDB::OpenResult::Opened);
    expectDuplicates("restarted");
    // files[0] went in again after the pack and is found after the restart.
    EXPECT_EQ(lib.import(files[0], ImportMode::Silent, DuplicateCheck::On), "Duplicate");
    // The same members from another archive are new titles.
    const QString copy = lib.folder() + "in/copy.zip";
    ASSERT_TRUE(QFile::copy(archive, copy));
    EXPECT_EQ(lib.import(copy, ImportMode::Silent, DuplicateCheck::On), "OK");
    // Six titles: plain, m1 and m2 from two.zip, files[0], and m1 and m2 from copy.zip, whose
    // origins name the other archive.
    EXPECT_EQ(lib.titles().size(), 6);
}
