/*
 * Checks that damage to the category, performer, album and album-member files is reported and
 * survives a reload. Each case builds and shuts down a library, damages one file, and checks that
 * checkListFiles names the fault without changing the file. A restart must then set the unusable
 * bytes aside: a partial last record goes to a torn file and the rest is cut to whole records,
 * while other damage keeps a whole copy. A further shutdown and restart must leave a file that
 * neither the load nor the check complains about. A second test cuts the last album record and
 * checks that its members are kept and its key is not reused.
 */
#include "ListsTestSupport.h"
#include "lists/ListCheck.h"
#include "lists/PerfList.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A library with two titles, two categories, two performers and two albums (members 2 + 1),
// saved as a shutdown saves it.
void build(Library &lib)
{
    // start() must come before add(); the returned keys are used as album members.
    lib.start();
    const int a = lib.add("Alpha", "Pop", "Ann", "Lee", 65);
    const int b = lib.add("Beta", "Jazz", "Bo", "Diddley", 120);
    const int evening = lib.albums->getOrCreate("Evening");
    const int morning = lib.albums->getOrCreate("Morning");
    // addTitles drops onto whichever album pages.albumAtPoint names, so it is set before each
    // drop: Evening gets both titles and Morning gets b.
    lib.pages.albumAtPoint = evening;
    ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 5, 5,
                                      {QString::number(a), QString::number(b)}));
    lib.pages.albumAtPoint = morning;
    ASSERT_TRUE(lib.albums->addTitles(AlbumDropTarget::AlbumList, 5, 5, {QString::number(b)}));
    // Writes every list as a normal shutdown does, giving sound files to damage.
    lib.shutDown();
}

QStringList aside(const Library &lib, const QString &name, const QString &tag)
{
    // Matches files named after the list file, a dot, the tag, then text starting with "2".
    return QDir(lib.folder).entryList({name + "." + tag + "2*"}, QDir::Files);
}

QStringList notes(const Library &lib)
{
    // Joins what each list's last load noted, so one search covers categories, performers and
    // albums.
    return lib.categories->loadNotes() + lib.dm->performerList()->loadNotes() +
           lib.albums->loadNotes();
}

struct Damage
{
    const char *file;
    int recordSize;
    std::function<QByteArray(const QByteArray &)> damage;
    // TornTail means the size is not a whole number of records, and only the partial tail is set
    // aside. WholeCopy means the records are whole but unusable, and the complete file is copied
    // aside.
    enum Kept { TornTail, WholeCopy } kept;
};

// Writes key little-endian into the first four bytes of the given record; for example -4 gives FC
// FF FF FF.
QByteArray withRecordKey(QByteArray bytes, int record, int recordSize, qint32 key)
{
    for (int i = 0; i < 4; ++i)
        bytes[record * recordSize + i] = char(quint32(key) >> (8 * i));
    return bytes;
}

} // namespace

// Whatever a load cannot use is kept beside the file before anything rewrites it, and the check
// names the same fault without changing anything.
TEST(DamagedLists, WhatALoadCannotUseIsKeptAsideAndReported)
{
    // The damage covers torn tails of three files, a repeated first category record, a zero key in
    // the second performer record, and a negative key in the first album record.
    const Damage cases[] = {
        {"Categories.des", 68, [](QByteArray b) { return b.left(b.size() - 10); },
         Damage::TornTail},
        {"Artists.des", 104, [](QByteArray b) { return b + "xyz"; }, Damage::TornTail},
        {"Albums_AT.des", 324, [](QByteArray b) { return b.left(b.size() - 7); }, Damage::TornTail},
        {"Categories.des", 68, [](QByteArray b) { return b + b.left(68); }, Damage::WholeCopy},
        {"Artists.des", 104, [](QByteArray b) { return withRecordKey(b, 1, 104, 0); },
         Damage::WholeCopy},
        {"Albums_A.des", 72, [](QByteArray b) { return withRecordKey(b, 0, 72, -4); },
         Damage::WholeCopy},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.kept)));
        Library lib;
        build(lib);
        const auto path = [&](const QString &name) { return lib.folder + name; };
        const QByteArray damaged = c.damage(readAll(path(c.file)));
        writeFile(path(c.file), damaged);
        const QStringList problems = checkListFiles(lib.folder);
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.join(' ').contains(c.file)) << problems.join('\n').toStdString();
        EXPECT_EQ(readAll(path(c.file)), damaged) << "the check changed the file";

        lib.restart();
        EXPECT_TRUE(notes(lib).join(' ').contains(c.file)) << notes(lib).join('\n').toStdString();
        // Size rounded down to whole records; a 126-byte file of 68-byte records gives 68 whole
        // bytes and a 58-byte torn tail.
        const qsizetype whole = damaged.size() - damaged.size() % c.recordSize;
        if (c.kept == Damage::TornTail) {
            const QStringList torn = aside(lib, c.file, "torn-");
            ASSERT_EQ(torn.size(), 1);
            EXPECT_EQ(readAll(path(torn[0])), damaged.mid(whole));
            EXPECT_EQ(readAll(path(c.file)), damaged.left(whole));
        } else {
            const QStringList copies = aside(lib, c.file, "");
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(readAll(path(copies[0])), damaged);
        }
        lib.shutDown();
        lib.restart();
        // The saved file is sound (members of an album left out stay, and are still named).
        EXPECT_FALSE(notes(lib).join(' ').contains(QString(c.file) + " "));
        const QString problemsAfter = checkListFiles(lib.folder).join(' ');
        // After the rewrite the check must not report a record fault or a torn tail for the
        // damaged file.
        EXPECT_FALSE(problemsAfter.contains(QString(c.file) + ":") ||
                     problemsAfter.contains(QString(c.file) + " is torn"));
    }
}

// An album file a few bytes short loses its last album record; that album's members stay in
// the member file, and a new album does not take their album's key.
TEST(DamagedLists, MembersOfATornOffAlbumAreKept)
{
    Library lib;
    build(lib);
    const QString albums = lib.folder + "Albums_A.des";
    const QString members = lib.folder + "Albums_AT.des";
    const QByteArray memberBytes = readAll(members);
    // Cutting 5 bytes breaks the last record, which is Morning's, so that album is lost on load.
    // The members file still holds Evening's two members and then Morning's one, which is record
    // 3.
    writeFile(albums, readAll(albums).chopped(5));
    EXPECT_TRUE(
        checkListFiles(lib.folder)
            .contains("Albums_AT.des: record 3 belongs to the album 2, which does not exist"))
        << checkListFiles(lib.folder).join('\n').toStdString();

    lib.restart();
    // Only Evening loads.
    EXPECT_EQ(lib.albums->count(), 1);
    EXPECT_TRUE(notes(lib).join(' ').contains("1 members in Albums_AT.des belong to no album of "
                                              "Albums_A.des; they are kept"))
        << notes(lib).join('\n').toStdString();
    // The new album gets key 3, not 2, so the kept member does not come to belong to it.
    EXPECT_EQ(lib.albums->getOrCreate("Night"), 3);
    lib.shutDown();
    const QByteArray after = readAll(members);
    EXPECT_EQ(after.size(), memberBytes.size());
    // The members file keeps its size, and the last 324-byte record, which is the orphan member,
    // is written back unchanged.
    EXPECT_EQ(after.right(324), memberBytes.right(324)) << "the kept member is written back whole";
}
