/*
 * Checks TArchiveCreator::CreateArchive end to end against a scratch title library. The tests
 * cover how titles become member names, how an existing archive is added to, how a stop while
 * titles are prepared differs from a cancel while the archive is written, and how titles that
 * cannot be exported are reported. RecordingArchiveHost records every host call, so the tests
 * compare whole call sequences. Finished archives are read back through inspectArchive, which
 * reports what Python's zipfile sees, and are tested with the unzip and 7z tools.
 */
#include "acquisition/ArchiveCreator.h"
#include "TitlesOutSupport.h"
#include "zip/ZipOperations.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the main window and the create-archive window around CreateArchive.
class RecordingArchiveHost : public ArchiveHost
{
public:
    void setBusy(bool busy) override { busyCalls << busy; }
    // Each count is kept, and onPrepared lets a test react in the middle of a run; the cancel test
    // uses it to set stop.
    void setPrepared(int done) override
    {
        prepared << done;
        if (onPrepared)
            onPrepared(done);
    }
    void pumpMessages() override {}
    // CreateArchive polls this; the tests stop a run by flipping stop.
    bool stopRequested() const override { return stop; }
    void showResult(MessageType type, const QString &text) override
    {
        results << text;
        types << type;
    }

    bool stop = false;
    std::function<void(int)> onPrepared;
    QList<bool> busyCalls;
    QList<int> prepared;
    QStringList results;
    QList<MessageType> types;
};

class ArchiveCreatorTest : public ::testing::Test
{
protected:
    // Fields are built in declaration order (lib, sink, zip, host, creator), so zip and creator
    // get references to objects that already exist; reordering the fields would break that.
    ArchiveCreatorTest() : zip(sink), creator(lib.dmm2.store(), zip, host, lib.trash()) {}

    QString out(const QString &name) const
    {
        // The out folder is made before its path is returned, so the archive has a folder to go
        // into.
        QDir().mkpath(lib.folder() + "out");
        return lib.folder() + "out/" + name;
    }
    // What Python's zipfile reads: member name -> digest of its bytes.
    static QMap<QString, QString> members(const QString &archive)
    {
        QMap<QString, QString> found;
        const QJsonObject seen = inspectArchive(archive);
        // A null testzip value means zipfile found no member with bad data.
        EXPECT_TRUE(seen.value("testzip").isNull()) << "zipfile found a damaged member";
        for (const QJsonValue &entry : seen.value("entries").toArray()) {
            const QJsonObject e = entry.toObject();
            // Directory entries would show up here; the writer adds none.
            EXPECT_FALSE(e.value("is_dir").toBool());
            // Keyed by name, so comparing with the expected map checks names and contents but not
            // order.
            found.insert(e.value("name").toString(), e.value("sha256").toString());
        }
        return found;
    }
    void expectTrashEmpty() const
    {
        // Hidden files count too, so a leftover scratch file of any kind fails the test.
        EXPECT_EQ(QDir(lib.trash()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    TitlesLibrary lib;
    RecordingSink sink;
    TZipOperations zip;
    RecordingArchiveHost host;
    TArchiveCreator creator;
};

TEST_F(ArchiveCreatorTest, EveryTitleGetsItsOwnMemberAndPeersReadThemBack)
{
    struct Title
    {
        QString title;
        QString member;
    };
    // Titles as users type them; the store keeps at most 40 bytes of one.
    const QList<Title> titles = {
        {"Alpha", "Alpha.mid"},
        {"Beta", "Beta.mid"},
        {"alpha", "alpha (3).mid"}, // the writer compares names without regard to case
        {"Alpha", "Alpha (4).mid"},
        {"../x", "_x.mid"},
        {"a/b", "a_b.mid"},
        {"", "Untitled.mid"},
        {"..", "Untitled (8).mid"},
        {QStringLiteral("bell\x07"), "bell_.mid"},
        {QString(60, u'y'), QString(40, u'y') + ".mid"},
    };
    // Keys come out as 1 to 10 in list order. A title whose member name clashes, ignoring case,
    // with an earlier one gets a suffix equal to its position (and key) here. So the third title,
    // "alpha", becomes "alpha (3).mid" and the eighth, "..", becomes "Untitled (8).mid".
    QStringList keys;
    QMap<QString, QString> expected;
    for (int i = 0; i < titles.size(); ++i) {
        const QByteArray bytes = titleBytes(i);
        keys << QString::number(lib.add(titles[i].title, bytes));
        expected.insert(titles[i].member, sha256Hex(bytes));
    }
    // The suffixes in the list assume the keys run 1 to 10.
    ASSERT_EQ(keys.last(), "10");

    // Typed without extension; a key given twice and a key that names no title are passed over.
    const TArchiveOutcome outcome =
        creator.CreateArchive(out("mine"), keys + QStringList{" 2 ", "77"});
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Completed) << outcome.message.toStdString();
    EXPECT_EQ(host.results, QStringList{"Archiving successfully completed!"});
    EXPECT_EQ(host.types, QList<MessageType>{MessageType::Information});
    EXPECT_EQ(host.busyCalls, (QList<bool>{true, false}));
    // Twelve reports: one for each key given, including the repeated " 2 " and the unknown "77",
    // which are then passed over.
    EXPECT_EQ(host.prepared.size(), 12);
    // The repeated and unknown keys add nothing, so only the ten titles count.
    EXPECT_EQ(outcome.added, 10);

    const QString archive = out("mine.zip");
    EXPECT_EQ(members(archive), expected);
    for (const QJsonValue &entry : inspectArchive(archive).value("entries").toArray())
        EXPECT_EQ(entry.toObject().value("compress_type").toInt(), 8) << "deflated";
    const PeerRun unzip = runPeer("unzip", {"-t", archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.out.toStdString();
    const PeerRun sevenZip = runPeer("7z", {"t", archive});
    EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out.toStdString();
    EXPECT_TRUE(sevenZip.out.contains("Files: 10")) << sevenZip.out.toStdString();

    // Nothing was written outside the scratch folder and the archive's folder, and the scratch
    // files are gone.
    expectTrashEmpty();
    // "../x" and "a/b" were turned into bare member names and never written as paths above or
    // beside the scratch folder.
    EXPECT_FALSE(QFileInfo::exists(lib.folder() + "x.mid"));
    EXPECT_FALSE(QFileInfo::exists(lib.folder() + "_x.mid"));
    EXPECT_FALSE(QFileInfo::exists(lib.trash() + "a"));
    // Only the archive remains, so no temporary file from writing it stayed behind.
    EXPECT_EQ(QDir(lib.folder() + "out").entryList(QDir::Files), QStringList{"mine.zip"});
}

TEST_F(ArchiveCreatorTest, AnExistingArchiveKeepsItsMembersAndCountsTheDuplicates)
{
    const QString alpha = QString::number(lib.add("Alpha", titleBytes(1)));
    const QString beta = QString::number(lib.add("Beta", titleBytes(2)));
    const QString gamma = QString::number(lib.add("Gamma", titleBytes(3)));
    // Made by zip: an older "Alpha.mid", a "Gamma.mid" and a member of its own.
    const QString old = lib.file("old/Alpha.mid", "older alpha");
    writeFile(lib.folder() + "in/old/Gamma.mid", "older gamma");
    writeFile(lib.folder() + "in/old/keep.txt", "kept");
    const QString archive = out("box.zip");
    // zip runs inside the old folder, so its members have bare names that can clash with the
    // creator's.
    ASSERT_EQ(runPeer("zip", {"-q", "-9", archive, "Alpha.mid", "Gamma.mid", "keep.txt"},
                      QFileInfo(old).path())
                  .exitCode,
              0);

    const TArchiveOutcome outcome = creator.CreateArchive(archive, {alpha, beta, gamma});
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Completed);
    // Only Beta is new; Alpha and Gamma are already members, so they count as already present and
    // are not replaced.
    EXPECT_EQ(outcome.added, 1);
    EXPECT_EQ(outcome.alreadyPresent, 2);
    EXPECT_EQ(host.results,
              QStringList{"Archiving successfully completed!\r\n\r\n   2 duplicates were ignored"});
    const QMap<QString, QString> found = members(archive);
    EXPECT_EQ(found.keys(), (QStringList{"Alpha.mid", "Beta.mid", "Gamma.mid", "keep.txt"}));
    // The older Alpha's bytes survive, showing the existing member was kept.
    EXPECT_EQ(found.value("Alpha.mid"), sha256Hex("older alpha"));
    EXPECT_EQ(found.value("Beta.mid"), sha256Hex(titleBytes(2)));
    EXPECT_EQ(runPeer("unzip", {"-t", "-q", archive}).exitCode, 0);
    expectTrashEmpty();
}

TEST_F(ArchiveCreatorTest, CancelWhilePreparingIsSilentAndWhileWritingSaysSo)
{
    QStringList keys;
    for (int i = 0; i < 6; ++i)
        keys << QString::number(lib.add(QStringLiteral("Tune %1").arg(i), titleBytes(i)));

    // Cancel pressed while the third title is prepared: nothing written, nothing shown.
    host.onPrepared = [&](int done) { host.stop = done == 3; };
    TArchiveOutcome outcome = creator.CreateArchive(out("stopped.zip"), keys);
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Stopped);
    // Preparation stops right after the third report.
    EXPECT_EQ(host.prepared, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(host.results.isEmpty());
    // Busy is still switched off after a stop.
    EXPECT_EQ(host.busyCalls, (QList<bool>{true, false}));
    EXPECT_FALSE(QFileInfo::exists(out("stopped.zip")));
    expectTrashEmpty();

    // Cancel pressed in the create-archive window while the archive is written.
    host.onPrepared = nullptr;
    host.stop = false;
    sink.visible = true;
    sink.shown = TZipProgressSink::Window::CreateArchive;
    // With the create-archive window shown, the first percent report sets the window's cancel, so
    // the write is aborted.
    sink.onPercent = [&](int) { sink.windowCancelled = true; };
    outcome = creator.CreateArchive(out("cancelled.zip"), keys);
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Cancelled);
    EXPECT_EQ(host.results, QStringList{"Archiving cancelled!"});
    EXPECT_EQ(host.types, QList<MessageType>{MessageType::Warning});
    EXPECT_EQ(sink.started,
              QList<TZipProgressSink::Window>{TZipProgressSink::Window::CreateArchive});
    // A cancelled write leaves no archive file at all.
    EXPECT_FALSE(QFileInfo::exists(out("cancelled.zip")));
    expectTrashEmpty();
}

TEST_F(ArchiveCreatorTest, TitlesThatCannotBeExportedAreNamedNotPassedOver)
{
    const QString good = QString::number(lib.add("Good", titleBytes(1)));
    // Without a scratch folder no title can be taken out of the library.
    TArchiveCreator nowhere(lib.dmm2.store(), zip, host, lib.folder() + "missing/");
    TArchiveOutcome outcome = nowhere.CreateArchive(out("none.zip"), {good});
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Failed);
    EXPECT_EQ(host.types, QList<MessageType>{MessageType::Error});
    EXPECT_EQ(host.results.value(0).toStdString(),
              "Archiving failed!  Check titles for unusual characters.\r\n\r\n"
              "   Good: could not be taken out of the library");
    EXPECT_FALSE(QFileInfo::exists(out("none.zip")));

    // A title whose stored data is damaged: the others are archived, the message names it.
    const QString bad = QString::number(lib.add("Bad", titleBytes(2)));
    TitleRec rec;
    ASSERT_TRUE(lib.dmm2.store().getRecord(bad.toInt(), rec));
    QFile data(lib.dmm2.store().dataPath());
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.seek(rec.dataOffset));
    // Overwriting the title's stored bytes with 'X' spoils its data without touching its record.
    data.write(QByteArray(int(rec.dataLength), 'X'));
    data.close();
    host.results.clear();
    host.types.clear();
    outcome = creator.CreateArchive(out("some.zip"), {good, bad});
    // One title archived and one failed gives Partial, reported as a warning.
    EXPECT_EQ(outcome.kind, TArchiveOutcome::Kind::Partial);
    EXPECT_EQ(host.types, QList<MessageType>{MessageType::Warning});
    EXPECT_TRUE(host.results.value(0).startsWith("Archiving completed, but 1 title(s) could not "
                                                 "be archived:\r\n   Bad: "))
        << host.results.value(0).toStdString();
    // Only the good title was written.
    EXPECT_EQ(members(out("some.zip")).keys(), QStringList{"Good.mid"});
    expectTrashEmpty();
}

} // namespace
