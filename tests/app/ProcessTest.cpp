/*
 * Runs the built program as real processes through Install and Watched, and checks behaviour that
 * only separate processes show. A second start hands its arguments to the running instance and
 * exits. Termination signals write the whole settings file, and the mixer values survive restarts.
 * A killed instance does not block the next start. The library is held while the program runs and
 * packed at shutdown. Each test makes its own Install, waits for the ready line on the first
 * instance's error stream, drives it with further starts or the helper tools, then ends it with a
 * signal before reading files back.
 */
#include "ProgramProcess.h"
#include "lists/CatList.h"
#include "lists/PerfList.h"
#include "store/MyDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

TEST(Processes, SecondStartHandsItsArgumentsToTheFirstInOrder)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    // makeFile writes only the four bytes "MThd", which is enough for these files to exist and be
    // handed over.
    const QString own1 = inst.makeFile("own1.mid"), own2 = inst.makeFile("own2.mid");
    // The "P" letter goes in front of the first path only; own2 is given plainly and is expected
    // to produce no command line.
    Watched first(inst.start({"P" + own1, own2}));
    ASSERT_TRUE(first.waitFor(kReady)) << first.output().toStdString();
    // At its own start the program carries out its first argument only.
    EXPECT_EQ(commandLines(first.output()), QStringList{"command 1: P" + own1});

    // The file a is made under work, and the second start runs with work as its working folder, so
    // the bare "a.mid" must resolve there.
    const QString a = inst.makeFile("work/a.mid"), b = inst.makeFile("b c.mid");
    const QString c = inst.makeFile("c.mid");
    // Three arguments: a relative path, a "P"-prefixed path containing a space, and a "Z"-prefixed
    // path.
    Watched second(inst.start({"a.mid", "P" + b, "Z" + c}, inst.root() + "/work"));
    // A second start must finish by itself within 10 s; if it became a second instance it would
    // keep running and this would fail.
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_FALSE(second.output().contains("published")) << "the second start made a window";

    // The handover reaches the first process asynchronously, so the test waits for the last
    // expected line before comparing.
    ASSERT_TRUE(first.waitFor("command 3: "));
    // Numbering restarts at 1 for each handed-over batch. The relative "a.mid" comes through as
    // the absolute path a, resolved against the second start's working folder.
    EXPECT_EQ(commandLines(first.output()), (QStringList{"command 1: P" + own1, "command 1: " + a,
                                                         "command 2: P" + b, "command 3: Z" + c}));
    EXPECT_TRUE(first.output().contains("window restored, 3 command(s)"));
    // endsWith sends the signal and waits; a process still running when Watched is destroyed would
    // instead be killed.
    EXPECT_TRUE(first.endsWith(SIGTERM));
}

TEST(Processes, SecondStartWithoutArgumentsOnlyRestoresTheFirst)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    Watched first(inst.start({}));
    ASSERT_TRUE(first.waitFor(kReady));
    Watched second(inst.start({}));
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 0);
    // With no arguments, the second start still makes the first restore its window, and it reports
    // zero commands.
    ASSERT_TRUE(first.waitFor("window restored, 0 command(s)"));
    // A second start with a missing file hands it over; the first ignores it silently.
    Watched third(inst.start({"P" + inst.root() + "/missing.mid"}));
    ASSERT_TRUE(third.process().waitForFinished(10000));
    // The missing file counts as one handed-over command, yet it produces no command line.
    ASSERT_TRUE(first.waitFor("window restored, 1 command(s)"));
    EXPECT_TRUE(commandLines(first.output()).isEmpty());
    // Ignoring the missing file must not end or crash the first instance.
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(first.endsWith(SIGTERM));
}

TEST(Processes, TerminationSignalsCloseWithoutAskingAndSaveEverySetting)
{
    // Each signal gets a fresh Install, so the settings read below come only from that run.
    for (int signo : {SIGTERM, SIGINT}) {
        Install inst;
        ASSERT_TRUE(inst.ok());
        Watched app(inst.start({}));
        ASSERT_TRUE(app.waitFor(kReady));
        // The exit confirmation is on by default: an exit that asked would never end.
        ASSERT_TRUE(app.endsWith(signo)) << "signal " << signo << " did not end the program";
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);

        // settingsText returns an empty array when the file is missing, so a run that saved
        // nothing fails the next check.
        QString text = QString::fromUtf8(inst.settingsText());
        // A first start is centred: the position depends on the screen.
        static const QRegularExpression position("Top=\\d+\r\nLeft=\\d+\r\n");
        EXPECT_TRUE(text.contains(position)) << text.toStdString();
        // The screen-dependent numbers are masked so that the rest of the file can be compared
        // exactly.
        text.replace(position, "Top=T\r\nLeft=L\r\n");
        // The whole file is compared as one string, with CRLF line ends and this section and key
        // order; any missing, added or reordered key fails.
        EXPECT_EQ(text.toStdString(), "[Initialization]\r\nInitialization=1\r\n\r\n"
                                      "[Setup]\r\nShowTools=1\r\nFullScanDone=0\r\n"
                                      "ShowAllHints=1\r\nShowAlbTabs=1\r\nShowCatTabs=1\r\n"
                                      "ConfirmBeforeExit=1\r\nRemindToScan=1\r\n"
                                      "AutoLooping=1\r\nGMGSReset=0\r\nGSGMReset=0\r\n"
                                      "GMReset=0\r\nGSReset=0\r\nStartNotification=0\r\n"
                                      "LaunchOnWinStart=1\r\nDisableTempConPI=0\r\n\r\n"
                                      "[Format]\r\nAlbPanelWidth=200\r\nTop=T\r\nLeft=L\r\n"
                                      "Height=400\r\nWidth=585\r\nTabActiveColor=12632256\r\n"
                                      "TabActiveFontColor=32768\r\n\r\n"
                                      "[Mixer]\r\nMidiLeft=65535\r\nMidiRight=65535\r\n"
                                      "MidiMute=0\r\nMasterLeft=65535\r\nMasterRight=65535\r\n"
                                      "MasterMute=0\r\nTreble=32768\r\nBass=32768\r\n")
            << "signal " << signo;
    }
}

TEST(Processes, TheMixerSoundsAsItDidWhenTheProgramLastEnded)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QByteArray mixer = "[Mixer]\r\nMidiLeft=1001\r\nMidiRight=2001\r\nMidiMute=1\r\n"
                             "MasterLeft=3001\r\nMasterRight=4001\r\nMasterMute=1\r\n"
                             "Treble=5001\r\nBass=6001\r\n";
    {
        QFile f(inst.programFolder() + "Tunevarium.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the Setup and Mixer sections are given; every other key must come from the
        // program's defaults.
        f.write("[Setup]\r\nAudioDriver=null\r\n\r\n" + mixer);
    }
    // The values go into the program's mixer at start and come out of it at the end: a
    // program that did not set its mixer from them would write the mixer's defaults.
    for (int run = 1; run <= 2; ++run) {
        Watched app(inst.start({}));
        ASSERT_TRUE(app.waitFor(kReady));
        QProcess plugIn;
        plugIn.setProcessEnvironment(inst.environment());
        // The tool runs with the same environment, so it reaches this install's bus and running
        // instance.
        plugIn.start(inst.builtTool("tools/tvplugin/tvplugin"), {"show-mixer"});
        ASSERT_TRUE(plugIn.waitForFinished(10000));
        EXPECT_EQ(plugIn.exitCode(), 0);
        ASSERT_TRUE(app.endsWith(SIGTERM));
        const QByteArray text = inst.settingsText();
        // The block must appear whole, with a line break before and after it. The second run
        // checks what the first run wrote back.
        EXPECT_TRUE(text.contains("\r\n" + mixer + "\r\n")) << "run " << run << ":\n"
                                                            << text.toStdString();
    }
}

TEST(Processes, AKilledInstanceNeverBlocksTheNextStart)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    {
        Watched doomed(inst.start({}));
        // The kill comes only after the instance has published itself, so its endpoint exists on
        // disk when it dies.
        ASSERT_TRUE(doomed.waitFor("published on the bus"));
        // SIGKILL leaves the process no chance to clean up. The inner scope destroys this Watched
        // before the next start.
        ASSERT_TRUE(doomed.endsWith(SIGKILL));
    }
    const QString a = inst.makeFile("a.mid");
    // With the dead window's endpoint still on disk, this start must become the instance.
    Watched next(inst.start({}));
    ASSERT_TRUE(next.waitFor(kReady)) << next.output().toStdString();
    // A bare path with no letter prefix is handed over as is.
    Watched second(inst.start({a}));
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 0);
    ASSERT_TRUE(next.waitFor("command 1: "));
    // The command line carries the path with no prefix letter.
    EXPECT_EQ(commandLines(next.output()), QStringList{"command 1: " + a});
    EXPECT_TRUE(next.endsWith(SIGTERM));
}

TEST(Processes, ThePlugInStandInsCommandsAreCarriedOut)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    Watched app(inst.start({}));
    ASSERT_TRUE(app.waitFor(kReady));
    // The local copy that the "nv" command names, together with a URL.
    const QString copy = inst.makeFile("np/np1.mid");
    const QString tool = inst.builtTool("tools/tvplugin/tvplugin");
    // Four tool commands in turn, each of which must exit 0. Only "nv" is expected to produce a
    // command line in the program.
    for (const QStringList &args : {QStringList{"nv", copy, "http://example.org/midi/tune.mid"},
                                    QStringList{"bring-to-front"}, QStringList{"set-pos", "500"},
                                    QStringList{"show-mixer"}}) {
        QProcess plugIn;
        plugIn.setProcessEnvironment(inst.environment());
        plugIn.start(tool, args);
        ASSERT_TRUE(plugIn.waitForFinished(10000));
        EXPECT_EQ(plugIn.exitCode(), 0)
            << args.join(' ').toStdString() << ": " << plugIn.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(app.waitFor("command 1: "));
    EXPECT_EQ(commandLines(app.output()),
              QStringList{"command 1: NV" + copy + "[http://example.org/midi/tune.mid"});
    EXPECT_TRUE(app.endsWith(SIGTERM));
}

TEST(Processes, TheLibraryIsHeldWhileRunningAndPackedAtShutdown)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    const QString folder = inst.programFolder();
    {
        // Two packed titles made by the zip tool; the second is deleted before the start.
        TCatList categories(folder);
        ASSERT_TRUE(categories.load());
        TPerfList performers(folder);
        ASSERT_TRUE(performers.load());
        const int category = categories.getOrCreate("Windows default");
        const int performer = performers.getOrCreate("", "Unknown");
        TMyDB store;
        ASSERT_EQ(store.open(folder + "Music"), TMyDB::OpenResult::Opened);
        for (int key : {1, 2}) {
            // Each member holds only "MThd" and is packed under its bare name.
            const QString member = inst.makeFile(QString("src%1/AAATune.TTT").arg(key));
            const QString packed = inst.root() + QString("/packed%1.zip").arg(key);
            // Uses the system zip on PATH: quiet, maximum compression, paths dropped. Exit code 0
            // means the archive was written.
            ASSERT_EQ(QProcess::execute("zip", {"-q", "-9", "-j", packed, member}), 0);
            TitleRec rec;
            rec.titleKey = key;
            rec.title = QString("Title %1").arg(key);
            rec.categoryKey = category;
            rec.performerKey = performer;
            ASSERT_TRUE(store.append(rec, packed, AppendMode::Quiet));
        }
        ASSERT_TRUE(store.deleteAt(store.positionOfKey(2), ViewUpdate::None));
        // Released so that the program can open the library itself.
        store.release();
    }
    ASSERT_EQ(QFileInfo(folder + "Music.des").size(), 2 * TMyDB::kRecordSize);

    // Runs the tvlib tool on this program folder. It returns the tool's exit code and fills out
    // with standard output when out is given.
    const auto tvlib = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(inst.builtTool("tools/tvlib/tvlib"), QStringList{"--folder", folder} + args);
        p.waitForFinished(10000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };

    Watched app(inst.start({}));
    ASSERT_TRUE(app.waitFor(kReady));
    // tvlib's exit code 2 while the program runs is what shows the library is held.
    EXPECT_EQ(tvlib({"list"}), 2) << "the running program must hold the library";
    ASSERT_TRUE(app.endsWith(SIGTERM));

    // After SIGTERM, Music.des holds a single record, so the deleted record was removed at
    // shutdown.
    EXPECT_EQ(QFileInfo(folder + "Music.des").size(), TMyDB::kRecordSize);
    QString listing;
    EXPECT_EQ(tvlib({"check"}), 0);
    EXPECT_EQ(tvlib({"list"}, &listing), 0);
    EXPECT_TRUE(listing.startsWith("1\t")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("\tWindows default\tUnknown\tTitle 1\t")) << listing.toStdString();
    EXPECT_EQ(listing.count('\n'), 1) << listing.toStdString();
}

TEST(Processes, ASecondStartAddsItsFilesToTheRunningLibraryInOrder)
{
    Install inst;
    ASSERT_TRUE(inst.ok());
    // Real-sized tunes: one track of notes, 120 beats at the default tempo (60 s).
    QByteArray track;
    // 120 copies of the same eight bytes, making the tune 60 s long per the comment above.
    for (int i = 0; i < 120; ++i)
        track.append("\x00\x90\x3c\x40\x60\x80\x3c\x00", 8);
    track.append("\x00\xff\x2f\x00", 4);
    // 18 bytes: the file header and the track tag. The track's length follows it.
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    // The length is appended big-endian, highest byte first. For example, 120*8+4 = 964 bytes
    // gives 0, 0, 3, 196.
    for (int shift : {24, 16, 8, 0})
        smf.append(char(track.size() >> shift));
    smf += track;
    QStringList paths;
    // The names differ in case and use an underscore, and they are not in sorted order.
    for (const char *name : {"work/Third_Song.mid", "work/first.mid", "work/Second.MID"}) {
        const QString path = inst.root() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smf);
        paths << path;
    }

    Watched first(inst.start({}));
    ASSERT_TRUE(first.waitFor(kReady)) << first.output().toStdString();
    // All three paths go to the running instance with the "Z" prefix in one handover.
    Watched second(inst.start({"Z" + paths[0], "Z" + paths[1], "Z" + paths[2]}));
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 0);
    // Waits for the third command, then ends the instance so that the library is written and
    // released before tvlib reads it.
    ASSERT_TRUE(first.waitFor("command 3: "));
    ASSERT_TRUE(first.endsWith(SIGTERM));

    QProcess list;
    list.start(inst.builtTool("tools/tvlib/tvlib"), {"--folder", inst.programFolder(), "list"});
    ASSERT_TRUE(list.waitForFinished(10000));
    EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // The underscore becomes a space and the extension is dropped whatever its case. The rows
    // follow the handover order, not alphabetical order.
    const QStringList titles = {"Third Song", "first", "Second"};
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i].split('\t');
        ASSERT_GE(fields.size(), 6) << lines[i].toStdString();
        EXPECT_EQ(fields[0], QString::number(i + 1));
        EXPECT_EQ(fields[1], "Windows default");
        EXPECT_EQ(fields[2], "Unknown");
        EXPECT_EQ(fields[3], titles[i]);
        // The 60 s tune is shown as 1:00.
        EXPECT_EQ(fields[4], "1:00");
        EXPECT_EQ(fields[5], paths[i]);
    }
}

TEST(Processes, TvlibImportPrintsAStatusPerFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/";
    // One note of five quarters (2.5 s at the default tempo).
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x0d\0\x90\x3c\x40\x83\x60\x80\x3c"
                   "\0\0\xff\x2f\0",
                   35);
    // The helper ignores a failed open and returns the full path either way.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(root + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return root + name;
    };
    // text.mid holds five bytes of text, which the import must report with its size.
    const QString good = write("Good_One.mid", smf), text = write("text.mid", "words");
    // Valid bytes under a name without a MIDI or ZIP extension, which is rejected by name.
    const QString other = write("notes.txt", smf);
    QDir().mkpath(root + "lib");
    // Here the build folder comes only from TV_BUILD_DIR, without Install's fallback.
    QString build = qEnvironmentVariable("TV_BUILD_DIR");
    const auto tvlib = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.start(build + "/tools/tvlib/tvlib", QStringList{"--folder", root + "lib"} + args);
        p.waitForFinished(10000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    // The exit code is 1 because some files fail. Standard output holds one status line per
    // argument, in argument order, each ending in a tab and the path.
    EXPECT_EQ(tvlib({"import", "--category", "Mine", "--artist", "Bach, Johann S.", good, text,
                     other, root + "missing.mid"},
                    &out),
              1);
    EXPECT_EQ(out.toStdString(), ("OK\t" + good + "\n" + text + " is not MIDI file, has 5 bytes\t" +
                                  text + "\nNot a MIDI file or ZIP archive by its name\t" + other +
                                  "\nNo such file\t" + root + "missing.mid\n")
                                     .toStdString());
    // Importing the same file again with --no-duplicates reports Duplicate and exits 1.
    EXPECT_EQ(tvlib({"import", "--no-duplicates", good}, &out), 1);
    EXPECT_EQ(out, "Duplicate\t" + good + "\n");
    EXPECT_EQ(tvlib({"list"}, &out), 0);
    // "Bach, Johann S." is shown as "Johann S. Bach", the underscore in the title becomes a space,
    // and the 2.5 s tune shows as 0:02.
    EXPECT_TRUE(out.startsWith("1\tMine\tJohann S. Bach\tGood One\t0:02\t" + good + "\t"))
        << out.toStdString();
    // One line only, so the failures and the duplicate added nothing.
    EXPECT_EQ(out.count('\n'), 1);
}
