/*
 * Tests TTitleSaver, which writes library titles to disk one by one through a save dialog.
 * ScriptedSaveHost answers the dialog, the replace prompt and the "continue?" question from
 * scripts and records what was asked. The fixture builds a TitlesLibrary with titles whose bytes
 * are known, so written files can be compared byte for byte. saveTargets, which turns a confirmed
 * name and filter into the .mid and .zip paths, is tested on its own.
 */
#include "acquisition/TitleSaver.h"
#include "TitlesOutSupport.h"
#include "zip/ZipTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Answers the save dialog and the questions from a script: "C" cancels the dialog, any other
// text is the name confirmed (in the output folder) with the MIDI filter, "Z:" + name with the
// compressed filter.
class ScriptedSaveHost : public TitleSaveHost
{
public:
    std::optional<SaveChoice> askSavePath(const QString &fileName, const QString &caption) override
    {
        dialogs << fileName + " | " + caption;
        // A script that has run out cancels, so a test only needs to script the dialogs it wants
        // to answer.
        const QString step = script.isEmpty() ? QStringLiteral("C") : script.takeFirst();
        if (step == "C")
            return std::nullopt;
        if (step.startsWith("Z:"))
            return SaveChoice{folder + step.mid(2), SaveFilter::Compressed};
        return SaveChoice{folder + step, SaveFilter::Midi};
    }
    bool askReplace(const QString &path) override
    {
        replaceAsked << path;
        return replace;
    }
    bool askContinue(const QString &question) override
    {
        Q_UNUSED(question);
        // Answers run out to "continue", so a case only scripts the answers it cares about.
        return continueAnswers.isEmpty() || continueAnswers.takeFirst();
    }
    void setHourglass(bool on) override { hourglass << on; }
    void repaintMain() override {}
    void showError(const QString &text) override { errors << text; }

    QString folder;
    QStringList script;
    QList<bool> continueAnswers;
    bool replace = false;
    QStringList dialogs;
    QStringList replaceAsked;
    QList<bool> hourglass;
    QStringList errors;
};

class TitleSaverTest : public ::testing::Test
{
protected:
    // lib, host and saver are declared in that order, so lib and host are built before saver takes
    // references to them.
    TitleSaverTest() : saver(lib.dmm2.store(), *lib.zip, host, lib.trash())
    {
        host.folder = lib.folder() + "out/";
        QDir().mkpath(host.folder);
    }
    QStringList titles(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << QString::number(lib.add(QStringLiteral("Tune %1").arg(i), titleBytes(i)));
        return keys;
    }
    QStringList written() const { return QDir(host.folder).entryList(QDir::Files); }

    TitlesLibrary lib;
    ScriptedSaveHost host;
    TTitleSaver saver;
};

QString question(int n)
{
    // The question must match the saver's text exactly, including the CR-LF and the eight-space
    // indent.
    return QStringLiteral("You have not saved the last %1 MIDI files.\r\n"
                          "        Do you wish to continue?")
        .arg(n);
}

TEST(SaveTargets, TheExtensionIsAddedOnceAndTheCompressedFilterMakesBothFiles)
{
    struct Case
    {
        QString confirmed;
        SaveFilter filter;
        QString midi;
        QString zip;
    };
    // As the cases expect, ".mid" is added unless the name already ends in it in any case. Under
    // the MIDI filter a ".zip" ending is kept and ".mid" added. The compressed filter strips
    // ".zip" and ".mid" and always yields both a ".mid" and a lowercase ".zip".
    const Case cases[] = {
        {"/d/Tune", SaveFilter::Midi, "/d/Tune.mid", ""},
        {"/d/Tune.mid", SaveFilter::Midi, "/d/Tune.mid", ""},
        {"/d/Tune.MiD", SaveFilter::Midi, "/d/Tune.MiD", ""},
        {"/d/Op. 27", SaveFilter::Midi, "/d/Op. 27.mid", ""},
        {"/d/Tune.zip", SaveFilter::Midi, "/d/Tune.zip.mid", ""},
        {"/d/Tune", SaveFilter::Compressed, "/d/Tune.mid", "/d/Tune.zip"},
        {"/d/Tune.ZIP", SaveFilter::Compressed, "/d/Tune.mid", "/d/Tune.zip"},
        {"/d/Tune.mid", SaveFilter::Compressed, "/d/Tune.mid", "/d/Tune.zip"},
        {"/d/Tune.mid.zip", SaveFilter::Compressed, "/d/Tune.mid", "/d/Tune.zip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.confirmed.toStdString());
        const TSaveTargets t = saveTargets(c.confirmed, c.filter);
        EXPECT_EQ(t.midi, c.midi);
        EXPECT_EQ(t.zip, c.zip);
    }
}

TEST_F(TitleSaverTest, SkippedTitlesAskWhetherToGoOn)
{
    const QStringList ten = titles(10);
    struct Case
    {
        const char *what;
        QStringList keys;
        QStringList script;
        QList<bool> answers;
        QStringList questions;
        int dialogs;
        bool stopped;
    };
    // The question comes after three titles skipped in a row and then after every five more. A
    // saved title resets the count, and answering No stops the run.
    const Case cases[] = {
        {"first three of ten, then No", ten, {"C", "C", "C"}, {false}, {question(3)}, 3, true},
        {"last three of three", ten.mid(0, 3), {"C", "C", "C"}, {}, {}, 3, false},
        {"the next question after five more",
         ten,
         {},
         {true, true},
         {question(3), question(5)},
         10,
         false},
        {"a save in between makes it three again",
         ten,
         {"C", "C", "C", "C", "s1", "C", "C", "C"},
         {true, true},
         {question(3), question(3)},
         10,
         false},
        {"unreadable keys count for nothing",
         QStringList{"1", "999", "2", "x", "3", "4"},
         {},
         {true},
         {question(3)},
         4,
         false},
    };
    // One saver and host serve every case, so only the dialog record is cleared between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.script = c.script;
        host.continueAnswers = c.answers;
        host.dialogs.clear();
        const TSaveReport report = saver.SaveTitlesToDisk(c.keys);
        EXPECT_EQ(report.questions, c.questions);
        EXPECT_EQ(host.dialogs.size(), c.dialogs);
        EXPECT_EQ(report.stoppedByUser, c.stopped);
        EXPECT_TRUE(report.failures.isEmpty());
    }
}

TEST_F(TitleSaverTest, FilesAreWrittenAsConfirmedWithTheirBytes)
{
    // The title "../Night" checks that a path separator in a title does not reach the suggested
    // file name.
    const QString plain = QString::number(lib.add("../Night", titleBytes(1)));
    const QString typed = QString::number(lib.add("Day", titleBytes(2)));
    const QString zipped = QString::number(lib.add("Dusk", titleBytes(3)));
    host.script = {"Night", "Day.MID", "Z:Dusk.zip"};

    const TSaveReport report = saver.SaveTitlesToDisk({plain, typed, zipped});
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join('|').toStdString();
    // The suggested name is the title's safe file name.
    EXPECT_EQ(host.dialogs.value(0), "_Night | Save _Night to...");
    // The compressed choice for Dusk writes both Dusk.mid and Dusk.zip, which makes four files
    // from three titles.
    EXPECT_EQ(written(), (QStringList{"Day.MID", "Dusk.mid", "Dusk.zip", "Night.mid"}));
    EXPECT_EQ(report.written.size(), 4);
    EXPECT_EQ(readFile(host.folder + "Night.mid"), titleBytes(1));
    EXPECT_EQ(readFile(host.folder + "Day.MID"), titleBytes(2));
    EXPECT_EQ(readFile(host.folder + "Dusk.mid"), titleBytes(3));
    const QJsonObject zip = inspectArchive(host.folder + "Dusk.zip");
    const QJsonArray entries = zip.value("entries").toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value("name").toString(), "Dusk.mid");
    EXPECT_EQ(entries[0].toObject().value("sha256").toString(), sha256Hex(titleBytes(3)));
    // Each of the three titles turns the hourglass on and then off.
    EXPECT_EQ(host.hourglass, (QList<bool>{true, false, true, false, true, false}));
    // Nothing is left in the trash folder once the saves are done.
    EXPECT_EQ(QDir(lib.trash()).entryList(QDir::Files), QStringList());
}

TEST_F(TitleSaverTest, NothingIsReplacedUnaskedAndFailuresAreReported)
{
    const QStringList keys = titles(3);
    writeFile(host.folder + "Old.mid", "keep me");

    // "Old" is confirmed without extension: the ".mid" the program adds exists already.
    host.script = {"Old"};
    host.replace = false;
    TSaveReport report = saver.SaveTitlesToDisk(keys.mid(0, 1));
    // The replace question is asked for the name with ".mid" added, not for the name as typed.
    EXPECT_EQ(host.replaceAsked, QStringList{host.folder + "Old.mid"});
    EXPECT_EQ(readFile(host.folder + "Old.mid"), "keep me");
    // Refusing to replace counts the title as skipped and leaves the old bytes in place.
    EXPECT_EQ(report.skipped, 1);
    host.script = {"Old"};
    host.replace = true;
    report = saver.SaveTitlesToDisk(keys.mid(0, 1));
    EXPECT_EQ(readFile(host.folder + "Old.mid"), titleBytes(0));

    // A folder that does not exist: that title fails, the next is still saved, and one message
    // at the end names the failure.
    host.script = {"no/such/folder/A", "B"};
    // A path in a missing folder fails only that title, and B is still written.
    report = saver.SaveTitlesToDisk(keys.mid(1, 2));
    ASSERT_EQ(host.errors.size(), 1);
    // Failures are gathered into one message at the end, which gives their count and, for each,
    // the title and the path it could not be written to.
    EXPECT_TRUE(host.errors[0].startsWith("1 title(s) could not be saved:\r\n   Tune 1: could not "
                                          "be written to " +
                                          host.folder + "no/such/folder/A.mid"))
        << host.errors[0].toStdString();
    EXPECT_EQ(report.failures.size(), 1);
    EXPECT_EQ(written(), (QStringList{"B.mid", "Old.mid"}));
    EXPECT_EQ(readFile(host.folder + "B.mid"), titleBytes(2));
}

} // namespace
