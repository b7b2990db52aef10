/*
 * Tests the TDMM2 data module against a real TMyDB store opened in a temporary folder. NameTables
 * supplies category and performer names, and the recording views and feedback capture what the
 * module reports. SetUp connects these objects before it opens the store "Music", then writes a
 * source file for the titles. Tests then add, change, delete, close and export titles. The export
 * test runs the same checks through two TitleUnpacker implementations: the external zip and unzip
 * programs, and the program's own TZipOperations.
 */
#include "lists/DMM2.h"
#include "QuietZipSink.h"
#include "store/DbTestSupport.h"
#include "store/DurationText.h"
#include "store/FileFaults.h"
#include "zip/ZipOperations.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The category and performer lists as far as the data module reads them.
class NameTables : public CategoryNames, public PerformerNames
{
public:
    // Keyed by category key; QMap::value() gives an empty name for a key that is not present.
    QMap<int, QString> categories;
    // First and last name by performer key; an absent key gives a pair of empty strings.
    QMap<int, std::pair<QString, QString>> performers;
    // Counts savePerformers() calls; closing the module is expected to make exactly one.
    int saves = 0;

    QString categoryName(int key) const override { return categories.value(key); }
    void performerNames(int key, QString &first, QString &last) const override
    {
        first = performers.value(key).first;
        last = performers.value(key).second;
    }
    // Only counts the call; nothing is written.
    void savePerformers() override { ++saves; }
};

class DataModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keys 1 and 2 are the only known categories, so tests use 7 or 9 for an unknown one.
        // Performer 1's padded names show that stored first and last names keep their spaces while
        // the artist is trimmed. Performer 3 has a blank first name and no last name, and
        // changeTitle refuses it like an unknown key.
        names.categories = {{1, QStringLiteral("Classical")}, {2, QStringLiteral("Jazz")}};
        names.performers = {{1, {QStringLiteral("  Johann "), QStringLiteral(" Bach")}},
                            {2, {QString(), QStringLiteral("Anonymous")}},
                            {3, {QStringLiteral(" "), QString()}}};
        dm.setCategories(&names);
        dm.setPerformers(&names);
        dm.setViews(&views);
        dm.setFeedback(&feedback);
        // The store must be open before any title is added; a failed ASSERT in SetUp ends the
        // test.
        ASSERT_EQ(dm.store().open(dir.filePath(QStringLiteral("Music"))),
                  TMyDB::OpenResult::Opened);
        // Every title added from this path gets these 64 bytes; a path that does not exist makes
        // addTitle return 0.
        source = dir.filePath(QStringLiteral("AAATune.Zzz"));
        writeFile(source, archiveBytes(1, 64));
    }

    QTemporaryDir dir;
    NameTables names;
    RecordingViews views;
    RecordingFeedback feedback;
    TDMM2 dm;
    QString source;
};

TEST_F(DataModule, AddTitleBuildsTheRecordFromTheLists)
{
    // The first add returns key 1 and the next returns 2. Title and origin are trimmed, and 3725
    // seconds becomes "1:02:05" (3600 + 120 + 5).
    EXPECT_EQ(dm.addTitle(source, QStringLiteral("  Air  "), AppendMode::Interactive, 45000.25,
                          3725, 1, 1, QStringLiteral(" /music/air.mid ")),
              1);
    // Unknown category and performer 9 still add the title, with an empty category name and
    // artist; a zero duration is shown as "?".
    EXPECT_EQ(dm.addTitle(source, QStringLiteral("x"), AppendMode::Quiet, 0, 0, 9, 9, {}), 2);
    TitleRec rec;
    ASSERT_TRUE(dm.store().getRecord(1, rec));
    EXPECT_EQ(rec.title, QStringLiteral("Air"));
    EXPECT_EQ(rec.origin, QStringLiteral("/music/air.mid"));
    EXPECT_EQ(rec.categoryName, QStringLiteral("Classical"));
    EXPECT_EQ(rec.firstName, QStringLiteral("  Johann "));
    EXPECT_EQ(rec.lastName, QStringLiteral(" Bach"));
    EXPECT_EQ(rec.artist, QStringLiteral("Johann Bach"));
    EXPECT_EQ(rec.duration, 3725);
    EXPECT_EQ(rec.durationText, QStringLiteral("1:02:05"));
    EXPECT_EQ(rec.dateObtained, 45000.25);
    ASSERT_TRUE(dm.store().getRecord(2, rec));
    EXPECT_EQ(rec.categoryName, QString()) << "an unknown category leaves the name empty";
    EXPECT_EQ(rec.artist, QString());
    EXPECT_EQ(rec.durationText, QStringLiteral("?"));
    // The views are told each key together with the append mode it was added in.
    EXPECT_EQ(views.calls, QStringList({"added 1 interactive", "added 2 quiet"}));
    EXPECT_EQ(dm.addTitle(dir.filePath(QStringLiteral("missing")), QStringLiteral("y"),
                          AppendMode::Quiet, 0, 0, 1, 1, {}),
              0);
}

TEST_F(DataModule, ChangeTitleRefusesUnknownCategoriesAndPerformers)
{
    ASSERT_EQ(dm.addTitle(source, QStringLiteral("Air"), AppendMode::Quiet, 0, 10, 1, 1, {}), 1);
    TitleRec before;
    ASSERT_TRUE(dm.store().getRecord(1, before));
    struct Case
    {
        int performerKey;
        int categoryKey;
        AppendMode mode;
        const char *message; // nullptr: no message
    };
    // Refused are an unknown category 7, an unknown performer 5, and performer 3, whose names are
    // blank. In quiet mode the same refusal shows no message.
    const Case refused[] = {
        {1, 7, AppendMode::Interactive, "information: New category for CK = 7 not found"},
        {5, 2, AppendMode::Interactive, "information: New performer for PK = 5 not found"},
        {3, 2, AppendMode::Interactive, "information: New performer for PK = 3 not found"},
        {5, 2, AppendMode::Quiet, nullptr},
    };
    for (const Case &c : refused) {
        feedback.messages.clear();
        EXPECT_FALSE(
            dm.changeTitle(1, QStringLiteral("New"), c.performerKey, c.categoryKey, c.mode));
        EXPECT_EQ(feedback.messages,
                  c.message ? QStringList{QLatin1String(c.message)} : QStringList());
        TitleRec now;
        ASSERT_TRUE(dm.store().getRecord(1, now));
        // The whole record is compared, so a refused change must leave every field as it was.
        EXPECT_EQ(now, before) << "the title keeps its old values";
    }
    // A title key that is not in the store is refused.
    EXPECT_FALSE(dm.changeTitle(99, QStringLiteral("New"), 1, 1, AppendMode::Interactive));

    views.calls.clear();
    // The accepted change trims the title and moves it from category 1 to 2. The views hear of the
    // stored record first, then of the category move with the new title.
    ASSERT_TRUE(dm.changeTitle(1, QStringLiteral(" Suite "), 2, 2, AppendMode::Interactive));
    TitleRec now;
    ASSERT_TRUE(dm.store().getRecord(1, now));
    EXPECT_EQ(now.title, QStringLiteral("Suite"));
    EXPECT_EQ(now.categoryName, QStringLiteral("Jazz"));
    // Performer 2 has no first name, and the artist gets no leading space.
    EXPECT_EQ(now.artist, QStringLiteral("Anonymous"));
    EXPECT_EQ(now.performerKey, 2);
    EXPECT_EQ(views.calls, QStringList({"stored 1", "updated 1 category 1->2 \"Suite\""}));
}

TEST_F(DataModule, DeleteTitleReachesGridsAndAlbums)
{
    ASSERT_EQ(dm.addTitle(source, QStringLiteral("Air"), AppendMode::Quiet, 0, 10, 1, 1, {}), 1);
    views.calls.clear();
    EXPECT_TRUE(dm.deleteTitle(1));
    // Deleting the same key a second time fails.
    EXPECT_FALSE(dm.deleteTitle(1));
    // Grids are told first (summary and category), then the albums.
    EXPECT_EQ(views.calls, QStringList({"removed 1 summary+category", "albums lose 1"}));

    ASSERT_EQ(dm.addTitle(source, QStringLiteral("Air"), AppendMode::Quiet, 0, 10, 1, 1, {}), 1);
    views.calls.clear();
    // Every write fails, so the deletion fails; the views hear nothing and the key still has a
    // position in the store.
    filefaults::setHook([](FileOp op, const QString &) {
        return op == FileOp::Write ? FaultAction::Fail : FaultAction::Proceed;
    });
    EXPECT_FALSE(dm.deleteTitle(1));
    // This fixture has no TearDown, so the hook must be cleared here or later file operations
    // would fail too.
    filefaults::setHook({});
    EXPECT_TRUE(views.calls.isEmpty()) << "a title that could not be deleted keeps its albums";
    EXPECT_NE(dm.store().positionOfKey(1), 0);
}

TEST_F(DataModule, CloseSavesPerformersPacksAndReleases)
{
    // Keys 1 to 3; deleting 2 leaves two live records for close() to pack.
    for (int i = 0; i < 3; ++i)
        dm.addTitle(source, QStringLiteral("T"), AppendMode::Quiet, 0, 10, 1, 1, {});
    ASSERT_TRUE(dm.deleteTitle(2));
    const QString before = QDir::currentPath();
    // close() makes the program folder the current directory, so the test records the previous one
    // and restores it.
    dm.setProgramFolder(dir.path());
    dm.close();
    EXPECT_TRUE(dm.closing());
    EXPECT_EQ(names.saves, 1);
    EXPECT_FALSE(dm.store().isOpen());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    QDir::setCurrent(before);
    // After packing, Music.des holds only the two live 324-byte records.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Music.des"))).size(), 2 * 324);
    // A second store can open the same name only because close() released the lock.
    TMyDB again;
    EXPECT_EQ(again.open(dir.filePath(QStringLiteral("Music"))), TMyDB::OpenResult::Opened)
        << "the lock went with the store";
}

// The packed-title operations done by the zip and unzip programs.
class CommandLineZip : public TitleUnpacker
{
public:
    // Lists the archive's member names with unzip -Z1 and accepts only an archive with exactly one
    // member. The extracted path is the folder followed directly by the member name, so the folder
    // must end with a separator. Extraction uses -j to drop stored paths and -o to overwrite.
    bool unzipTitleFile(const QString &packed, const QString &folder, QString &extracted) override
    {
        QProcess list;
        list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), packed});
        if (!list.waitForFinished() || list.exitCode() != 0)
            return false;
        const QStringList members =
            QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (members.size() != 1)
            return false;
        extracted = folder + members[0];
        return QProcess::execute(QStringLiteral("unzip"),
                                 {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("-j"),
                                  packed, QStringLiteral("-d"), folder}) == 0;
    }
    // The old archive is removed first because zip adds to an archive that already exists.
    bool zipTitleFile(const QString &source, const QString &packed) override
    {
        QFile::remove(packed);
        return QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"),
                                                         QStringLiteral("-9"), packed, source}) ==
               0;
    }
};

// The program's own ZIP operations behind the store's export seam.
class OperationsUnpacker : public TitleUnpacker
{
public:
    // Collects error messages instead of showing them; the test checks this list at the end.
    QuietZipSink windows;
    TZipOperations zip{windows};

    bool unzipTitleFile(const QString &packed, const QString &folder, QString &extracted) override
    {
        return zip.UnzipTitleFile(packed, folder, extracted);
    }
    bool zipTitleFile(const QString &source, const QString &packed) override
    {
        return zip.ZipTitleFile(source, packed);
    }
};

// Builds archive.zip from the members with paths dropped, then puts it in place of archive, so the
// archive holds exactly the given members. A failed ASSERT here returns only from this helper.
void zipWithTool(const QString &archive, const QStringList &members)
{
    QFile::remove(archive + QStringLiteral(".zip"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("zip"),
                          QStringList{QStringLiteral("-q"), QStringLiteral("-j"),
                                      QStringLiteral("-9"), archive + QStringLiteral(".zip")} +
                              members),
        0);
    QFile::remove(archive);
    ASSERT_TRUE(QFile::rename(archive + QStringLiteral(".zip"), archive));
}

TEST_F(DataModule, ExportTitleUnpacksThroughTheZipMachinery)
{
    const QString trash = dir.filePath(QStringLiteral("TempTrash/"));
    ASSERT_TRUE(QDir().mkpath(trash));
    // 14 header bytes plus 500 more, which is the 514 that the zip listing below expects.
    const QByteArray midi = QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + archiveBytes(4, 500);
    const QString member = dir.filePath(QStringLiteral("AAATune.TTT"));
    writeFile(member, midi);
    const QString packed = dir.filePath(QStringLiteral("AAATune.Zzz"));
    // Title 1 is added while the archive has one member. Title 2 is added after the archive is
    // rebuilt with two members, and title 1 still exports its single member, so the export does
    // not read the rebuilt archive.
    zipWithTool(packed, {member});
    ASSERT_EQ(dm.addTitle(packed, QStringLiteral("Tune"), AppendMode::Quiet, 0, 10, 1, 1, {}), 1);
    const QString other = dir.filePath(QStringLiteral("second.mid"));
    writeFile(other, midi);
    zipWithTool(packed, {member, other});
    ASSERT_EQ(dm.addTitle(packed, QStringLiteral("Two"), AppendMode::Quiet, 0, 10, 1, 1, {}), 2);

    const QString target = dir.filePath(QStringLiteral("out/Tune"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    // Export fails until setExportSupport supplies an unpacker and a trash folder.
    EXPECT_FALSE(dm.store().exportTitle(1, target, ExportForm::Plain)) << "no ZIP machinery set";

    CommandLineZip tools;
    OperationsUnpacker operations;
    for (TitleUnpacker *unpacker :
         {static_cast<TitleUnpacker *>(&tools), static_cast<TitleUnpacker *>(&operations)}) {
        SCOPED_TRACE(unpacker == &tools ? "zip and unzip programs"
                                        : "the program's ZIP operations");
        dm.store().setExportSupport(unpacker, trash);
        // A stale file at the target must be replaced by the exported content.
        writeFile(target, "stale");
        ASSERT_TRUE(dm.store().exportTitle(1, target, ExportForm::Plain));
        EXPECT_EQ(readAll(target), midi);
        // The temporary ForExport.zip in the trash folder is gone after the export.
        EXPECT_FALSE(QFile::exists(trash + QStringLiteral("ForExport.zip")));
        EXPECT_FALSE(dm.store().exportTitle(3, target, ExportForm::Plain)) << "no such title";
        EXPECT_FALSE(dm.store().exportTitle(2, target, ExportForm::Plain)) << "two members";
        // The failed two-member export leaves no file at the target, not even the one written just
        // before.
        EXPECT_FALSE(QFile::exists(target));

        QFile::remove(target + QStringLiteral(".zip"));
        // AlsoZipped writes target.mid and also target.zip. Python's zipfile reads the archive,
        // independently of both unpackers, and must find a single Tune.mid member of 514 bytes.
        ASSERT_TRUE(dm.store().exportTitle(1, target, ExportForm::AlsoZipped));
        EXPECT_EQ(readAll(target + QStringLiteral(".mid")), midi);
        const QByteArray listing =
            runPython(QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                     "print([(i.filename, len(z.read(i))) for i in z.infolist()])"),
                      {target + QStringLiteral(".zip")});
        EXPECT_EQ(listing.trimmed(), QByteArray("[('Tune.mid', 514)]"));
    }
    // Only the program's own operations report through the sink: one error, from the two-member
    // title.
    EXPECT_EQ(operations.windows.errors,
              QStringList{QStringLiteral("Valid archive format but 2 files in archive")});
}

} // namespace
