/*
 * Tests the main window frame, each test on its own program folder and message bus. The tests
 * cover the first start, exit confirmation, session end, settings applied and written back, the
 * order of the deferred start-up, bus messages and plug-in commands, the status panel, and
 * failures of the settings file and of the library store. make() builds a TMasterFrm from the
 * folder, the arguments and MasterSeams, whose callbacks let a test log each step instead of doing
 * it. start() shows the window and waits for startupFinished. Tests that need the real library or
 * playback build MasterLibrary or MasterPlayback on the frame before start().
 */
#include "app/MasterFrm.h"
#include "DialogAnswer.h"
#include "ListFilesFixture.h"
#include "OwnProgramFolderTest.h"
#include "app/AppConstants.h"
#include "app/HandOver.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "app/SplashFrm.h"
#include "platform/IniFile.h"
#include "platform/MessageBus.h"
#include "store/StoreFile.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test runs a main window on a program folder and a bus of its own.
class MasterFrmTest : public OwnProgramFolderTest
{
protected:
    void TearDown() override
    {
        // The frame is destroyed before the base class tears down its own state.
        m_frame.reset();
        OwnProgramFolderTest::TearDown();
    }

    QString programFolder() const { return m_program.path() + "/"; }
    QString iniPath() const { return programFolder() + "Tunevarium.ini"; }

    // Writes four header bytes so the named file exists for commands that point at it, and returns
    // its full path.
    QString makeFile(const QString &name)
    {
        QFile f(programFolder() + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
        return f.fileName();
    }

    void writeIni(const QByteArray &text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Replaces any earlier frame. writable = false tells the frame that its program folder cannot
    // be written; the read-only test uses this.
    TMasterFrm &make(QStringList args = {}, MasterSeams seams = {}, bool writable = true)
    {
        m_frame = std::make_unique<TMasterFrm>(
            MasterOptions{{programFolder(), writable}, std::move(args), std::move(seams)});
        return *m_frame;
    }

    // Shows the window and waits for the deferred start-up.
    void start()
    {
        // The spy is made before show() so that a signal emitted during showing is not missed. A
        // failed 5 s wait is fatal only inside start(), so the calling test goes on and fails its
        // later checks.
        QSignalSpy done(m_frame.get(), &TMasterFrm::startupFinished);
        m_frame->show();
        ASSERT_TRUE(done.wait(5000));
    }

    std::unique_ptr<TMasterFrm> m_frame;
};

BusMessage numbered(quint32 number, qint64 wParam, const QString &atom)
{
    BusMessage m;
    m.number = number;
    m.wParam = wParam;
    // The atom counts as present only for a non-null string, and lParam then becomes 1 instead of
    // 0.
    m.hasAtom = !atom.isNull();
    m.lParam = m.hasAtom ? 1 : 0;
    m.atomText = atom;
    return m;
}

// A hand-over short enough for one message.
BusMessage handOver(const QStringList &arguments)
{
    const QList<BusMessage> messages = handOverMessages(arguments);
    // A hand-over that needs more than one message fails this check, and only the first message is
    // returned.
    EXPECT_EQ(messages.size(), 1);
    return messages.first();
}

// Messages are addressed by name here, not by number.
BusMessage named(const QString &name, qint64 wParam = 0)
{
    BusMessage m;
    m.name = name;
    m.wParam = wParam;
    return m;
}

} // namespace

TEST_F(MasterFrmTest, MainWindowIsDrawn)
{
    TMasterFrm &w = make();
    MasterLibrary library(w);
    MasterPlayback playback(w, library);
    start();
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    // Every second pixel in both directions is sampled. More than 20 distinct colours means the
    // window has real content.
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20) << "the window looks blank";
    // The play display is the black band at the top with its texts in colour.
    const QPoint display = w.CDPanelP1->mapTo(&w, QPoint(w.CDPanelP1->width() / 2, 4));
    EXPECT_EQ(QColor(shot.pixel(display)), QColor(Qt::black));
    const QImage band = w.CDPanelP1->grab().toImage();
    int lit = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x)
            lit += QColor(band.pixel(x, y)).green() > 128;
    }
    EXPECT_GT(lit, 50) << "the play display shows no text";
    EXPECT_TRUE(w.menuBar()->isEnabled());
    EXPECT_EQ(w.menuBar()->actions().size(), 8);
}

TEST_F(MasterFrmTest, FirstStartCentresSplashesAndWritesDefaultsAtClose)
{
    TMasterFrm &w = make();
    EXPECT_TRUE(w.isFirstRun());
    // These folders are made when the frame is built, before start().
    for (const char *d : {"TempTune", "TempZips", "TempMail", "TempTrash", "BackUp"})
        EXPECT_TRUE(QDir(programFolder() + d).exists()) << d;
    start();
    ASSERT_NE(w.splash(), nullptr);
    EXPECT_TRUE(w.splash()->isVisible());
    EXPECT_TRUE(w.splash()->labelText().startsWith("Tunevarium 2.2.2"));
    const QRect screen = w.screen()->availableGeometry();
    // The window must be centred on the available screen area to within 2 pixels.
    EXPECT_NEAR(w.pos().x(), screen.center().x() - w.width() / 2, 2);
    EXPECT_NEAR(w.pos().y(), screen.center().y() - w.height() / 2, 2);
    // The first start records itself at once.
    EXPECT_TRUE(IniFile(iniPath()).readBool("Initialization", "Initialization", false));

    // The Yes answer lets the close go ahead after the exit question.
    DialogAnswer yes(TMessageDialog::Yes);
    w.close();
    EXPECT_TRUE(yes.seen());
    EXPECT_EQ(yes.text(), "Are you sure you want to exit Tunevarium?");
    EXPECT_FALSE(w.isVisible());
    const Settings back = Settings::read(IniFile(iniPath()));
    // At the first close the default size of 585 by 400 is written back, along with the window's
    // actual top.
    EXPECT_EQ(back.width, 585);
    EXPECT_EQ(back.height, 400);
    EXPECT_EQ(back.top, w.pos().y());
    // After the first close, the start notification is switched off in the settings.
    EXPECT_FALSE(IniFile(iniPath()).readBool("Setup", "StartNotification", true));
    EXPECT_EQ(w.statusText(0), "Closing down . . . .");
}

TEST_F(MasterFrmTest, ExitAsksUnlessForcedAndNoKeepsTheWindow)
{
    TMasterFrm &w = make();
    start();
    // Answering No keeps the window open and writes no ConfirmBeforeExit key.
    DialogAnswer no(TMessageDialog::No);
    w.close();
    EXPECT_TRUE(no.seen());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFile::exists(iniPath()) &&
                 IniFile(iniPath()).hasKey("Setup", "ConfirmBeforeExit"));

    DialogAnswer unexpected(TMessageDialog::No);
    // forceClose() skips the question entirely, sets cancelFlag and still writes the format
    // settings.
    w.forceClose();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 3000);
    EXPECT_FALSE(unexpected.seen());
    EXPECT_TRUE(w.cancelFlag());
    EXPECT_TRUE(IniFile(iniPath()).hasKey("Format", "TabActiveFontColor"));
}

TEST_F(MasterFrmTest, SessionEndSavesAtOnceAndClosesWithoutAsking)
{
    TMasterFrm &w = make();
    start();
    w.Looping1->trigger(); // auto looping off
    // sessionEnding() writes the settings at once: auto looping is already off in the file before
    // close() is called. It also marks the close as forced, so close() asks nothing.
    w.sessionEnding();
    EXPECT_TRUE(w.forcedClose());
    EXPECT_FALSE(IniFile(iniPath()).readBool("Setup", "AutoLooping", true));
    DialogAnswer unexpected(TMessageDialog::No);
    w.close();
    EXPECT_FALSE(unexpected.seen());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MasterFrmTest, SavedSettingsAreAppliedAndWrittenBack)
{
    writeIni("[Setup]\r\nConfirmBeforeExit=0\r\nGMReset=1\r\nShowAllHints=0\r\nLooping=9\r\n"
             "[Format]\r\nTop=0\r\nLeft=-3000\r\nWidth=640\r\nHeight=480\r\nAlbPanelWidth=250\r\n");
    TMasterFrm &w = make();
    EXPECT_FALSE(w.isFirstRun());
    start();
    // A Left of -3000 lies off the screen, so the window is placed at (10, 10) instead; the saved
    // size is kept.
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    EXPECT_EQ(w.size(), QSize(640, 480));
    EXPECT_EQ(w.AlbPanel->width(), 250);
    EXPECT_FALSE(w.Confirmbeforeexit1->isChecked());
    EXPECT_FALSE(w.Hintlevel1->isChecked());
    EXPECT_TRUE(w.GM1->isChecked());
    EXPECT_FALSE(w.None1->isChecked());
    ASSERT_NE(w.splash(), nullptr);
    SplashPlacement saved;
    saved.top = 0;
    saved.left = -3000;
    saved.width = 640;
    saved.height = 480;
    // Centred over the saved rectangle, which lies off the screen: brought onto it.
    const QRect area = screenfit::availableArea(nullptr);
    // The splash is centred over the saved rectangle and then fitted into the available area,
    // which moves it back onto the screen.
    EXPECT_EQ(
        w.splash()->pos(),
        screenfit::fitInto(
            QRect(TSplashFrm::centredOver(saved, w.splash()->size()), w.splash()->size()), area)
            .topLeft());

    // The reset choices are exclusive: triggering one unchecks the other three.
    w.GS1->trigger();
    EXPECT_TRUE(w.GS1->isChecked());
    EXPECT_FALSE(w.GM1->isChecked() || w.None1->isChecked() || w.GMGS1->isChecked());
    w.None1->trigger();
    EXPECT_TRUE(w.None1->isChecked());
    EXPECT_FALSE(w.GS1->isChecked());
    w.Looping1->trigger();
    // The new position is written back at close as Top 40 and Left 30. The panel width and the
    // unknown Looping key are kept.
    w.move(30, 40);
    w.close(); // no question: confirmation is off
    EXPECT_FALSE(w.isVisible());

    IniFile ini(iniPath());
    EXPECT_FALSE(ini.readBool("Setup", "GMReset", true));
    EXPECT_FALSE(ini.readBool("Setup", "GSReset", true));
    EXPECT_FALSE(ini.readBool("Setup", "AutoLooping", true));
    EXPECT_FALSE(ini.readBool("Setup", "ShowAllHints", true));
    EXPECT_EQ(ini.readString("Setup", "Looping", ""), "9"); // unknown keys stay
    EXPECT_EQ(ini.readInteger("Format", "Top", 0), 40);
    EXPECT_EQ(ini.readInteger("Format", "Left", 0), 30);
    EXPECT_EQ(ini.readInteger("Format", "AlbPanelWidth", 0), 250);
}

TEST_F(MasterFrmTest, MaximisedWindowLeavesTheSavedRectangle)
{
    const QByteArray format = "[Format]\r\nAlbPanelWidth=222\r\nTop=33\r\nLeft=44\r\n"
                              "Height=355\r\nWidth=566\r\n";
    writeIni("[Setup]\r\nConfirmBeforeExit=0\r\n\r\n" + format);
    TMasterFrm &w = make();
    start();
    // A maximised window writes nothing of its geometry, so the Format block is found unchanged,
    // byte for byte and in the order it was written. The default tab colour entry is added as
    // well.
    w.showMaximized();
    QTRY_VERIFY(w.isMaximized());
    w.close();
    const QByteArray text = [&] {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(text.contains(format)) << text.constData();
    EXPECT_TRUE(text.contains("TabActiveColor=12632256"));
}

TEST_F(MasterFrmTest, DeferredStartUpRunsItsStepsInOrderThenTheFirstArgumentOnly)
{
    QStringList log;
    MasterSeams seams;
    // Each seam only logs, so the log shows the start-up order.
    seams.loadCategories = [&] { log << "categories"; };
    seams.openDatabase = [&] { log << "database"; };
    seams.loadAlbums = [&] { log << "albums"; };
    seams.disableConflictingPlugIns = [&] { log << "plug-ins"; };
    seams.startSystemScan = [&] { log << "scan"; };
    seams.titleForCommand = [&](const VerbCommand &c) -> std::optional<qint32> {
        log << "title " + c.titleName + " " + c.categoryName;
        return 7;
    };
    seams.playTitle = [&](qint32 key, bool plugIn) {
        log << QString("play %1 %2").arg(key).arg(plugIn);
    };
    const QString a = makeFile("a.mid"), b = makeFile("b.mid");
    TMasterFrm &w = make({"P" + a, b}, seams);
    EXPECT_FALSE(w.startupComplete());
    start();
    EXPECT_TRUE(w.startupComplete());
    // Categories, database and albums run in that order. Only the first argument is carried out,
    // with the default category and plugIn false; b.mid is ignored. The plug-in and scan seams are
    // not called under these settings.
    EXPECT_EQ(log, (QStringList{"categories", "database", "albums", "title a.mid Windows default",
                                "play 7 0"}));
    EXPECT_TRUE(w.commandInProgress());
    // A start that carries a file to handle shows no splash.
    EXPECT_EQ(w.splash(), nullptr); // started to handle a file: no splash
}

TEST_F(MasterFrmTest, ScanReminderAndPlugInStepFollowTheirSettings)
{
    // With DisableTempConPI=1, the plug-ins are disabled before the scan, which is answered Yes,
    // and re-enabled at close.
    writeIni("[Setup]\r\nDisableTempConPI=1\r\nConfirmBeforeExit=0\r\n");
    QStringList log;
    MasterSeams seams;
    seams.disableConflictingPlugIns = [&] { log << "disable"; };
    seams.reenablePlugIns = [&] { log << "re-enable"; };
    seams.startSystemScan = [&] { log << "scan"; };
    TMasterFrm &w = make({}, seams);
    DialogAnswer yes(TMessageDialog::Yes);
    start();
    EXPECT_TRUE(yes.seen());
    // The question ends in CRLF and offers Yes, No and Help.
    EXPECT_EQ(yes.text(), "Scan your system to find all MIDI files (recommended)?\r\n");
    EXPECT_EQ(yes.buttons(), TMessageDialog::Yes | TMessageDialog::No | TMessageDialog::Help);
    w.close();
    EXPECT_EQ(log, (QStringList{"disable", "scan", "re-enable"}));
}

TEST_F(MasterFrmTest, WindowMessagesReachTheirHandlers)
{
    QStringList log;
    MasterSeams seams;
    seams.titleForCommand = [&](const VerbCommand &c) -> std::optional<qint32> {
        log << "title " + c.titleName;
        // A plug-in command makes the import fail, which triggers the report to the receiver
        // further down.
        if (c.plugIn)
            return std::nullopt; // the import failed
        return 3;
    };
    seams.playTitle = [&](qint32 key, bool) { log << QString("play %1").arg(key); };
    seams.mailTitle = [&](qint32 key) { log << QString("mail %1").arg(key); };
    seams.refreshListings = [&] { log << "refresh"; };
    seams.setPlayPosition = [&](int permille) { log << QString("position %1").arg(permille); };
    seams.showMixerWindow = [&] { log << "mixer"; };
    TMasterFrm &w = make({}, seams);
    const QString a = makeFile("a.mid"), b = makeFile("b.mid"), c = makeFile("c.mid");
    BusWindow *bus = w.busWindow();
    ASSERT_TRUE(bus->isPublished());

    // Handed over before the library is loaded: carried out right after it is.
    bus->dispatch(handOver({"P" + a, "M" + b, "Z" + programFolder() + "missing.mid"}));
    EXPECT_TRUE(log.isEmpty());
    start();
    EXPECT_EQ(log, (QStringList{"title a.mid", "play 3", "title b.mid", "mail 3"}));
    log.clear();

    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    // A Z command for an existing file after start-up imports it and refreshes the listings. Any
    // hand-over also restores a minimised window, even an empty one.
    bus->dispatch(handOver({"Z" + c}));
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(log, (QStringList{"title c.mid", "refresh"}));
    log.clear();

    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    bus->dispatch(handOver({}));
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(log.isEmpty());

    // Named messages are answered with 0 after their handler runs.
    EXPECT_EQ(bus->dispatch(named(App::kTrackBarSetPos, 500)), 0);
    EXPECT_EQ(bus->dispatch(named(App::kShowMixerWindow)), 0);
    EXPECT_EQ(log, (QStringList{"position 500", "mixer"}));
    log.clear();

    // A plug-in command after start-up is played 200 ms later; its failed import is
    // reported to the plug-in's receiver window.
    BusWindow receiver(App::kPlugInReceiverClass, "receiver");
    ASSERT_TRUE(receiver.publish());
    QStringList received;
    receiver.setHandler([&](const BusMessage &m) {
        received << m.name;
        return 0;
    });
    // The command is stored as pending and NavPITimer starts; nothing runs until the timer fires.
    // The title name is the last path part of the text after '['.
    bus->dispatch(numbered(App::kPlugInHandOver, 0, "NV" + a + "[http://example.org/x/tune.mid"));
    EXPECT_EQ(w.pendingPlugInCommand(), "NV" + a + "[http://example.org/x/tune.mid");
    EXPECT_TRUE(w.NavPITimer.isActive());
    EXPECT_TRUE(log.isEmpty());
    QTRY_COMPARE(log, QStringList{"title tune.mid"});
    // The failed import sends the bad-file message to the published receiver, and the pending
    // command is cleared.
    QTRY_COMPARE(received, QStringList{App::kShowBadFileBitmap});
    EXPECT_TRUE(w.pendingPlugInCommand().isEmpty());

    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    // kBringToFront restores the minimised window and leaves it visible.
    EXPECT_EQ(bus->dispatch(named(App::kBringToFront)), 0);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MasterFrmTest, PlugInCommandBeforeStartUpIsCarriedOutByIt)
{
    QStringList log;
    MasterSeams seams;
    seams.loadAlbums = [&] { log << "albums"; };
    seams.titleForCommand = [&](const VerbCommand &c) -> std::optional<qint32> {
        log << "title " + c.titleName + " " + c.categoryName;
        return 9;
    };
    seams.playTitle = [&](qint32 key, bool plugIn) {
        log << QString("play %1 %2").arg(key).arg(plugIn);
    };
    TMasterFrm &w = make({}, seams);
    const QString a = makeFile("np1.mid");
    // Before start-up the timer does not start. Start-up itself carries out the command after the
    // albums load, with the plug-in default category and plugIn set to 1.
    w.busWindow()->dispatch(numbered(App::kPlugInHandOver, 0, "NV" + a + "[http://x.org/a/b.mid"));
    EXPECT_FALSE(w.NavPITimer.isActive());
    start();
    EXPECT_EQ(log, (QStringList{"albums", "title b.mid Netscape default", "play 9 1"}));
    // As with a file argument, no splash is shown.
    EXPECT_EQ(w.splash(), nullptr);
    EXPECT_TRUE(w.pendingPlugInCommand().isEmpty());
}

TEST_F(MasterFrmTest, WithoutTheTitleLibraryVerbsStopAtTheSeam)
{
    TMasterFrm &w = make();
    start();
    const QString a = makeFile("a.mid");
    // Without MasterLibrary the verb stops at the seam. The command stays in progress, and the
    // status panel stays empty.
    w.handleCommand("P" + a, 1);
    EXPECT_TRUE(w.commandInProgress());
    EXPECT_EQ(w.statusText(0), QString()); // nothing claims the title was played
}

TEST_F(MasterFrmTest, StatusPanelShowsTheLongHintInBold)
{
    TMasterFrm &w = make();
    start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The action's long status tip goes to status panel 0, while its tooltip stays the short
    // "Next".
    QStatusTipEvent tip(w.PlayNext->statusTip());
    QApplication::sendEvent(&w, &tip);
    EXPECT_EQ(w.statusText(0), "Play the next title in the program");
    EXPECT_EQ(w.PlayNext->toolTip(), "Next");
    // Panel 0 is the label named "StatusPanel0", and its font is bold.
    auto *panel = w.statusBar()->findChild<QLabel *>("StatusPanel0");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->font().bold());
}

TEST_F(MasterFrmTest, ReadOnlyProgramFolderAndDamagedSettingsAreSaidOnce)
{
    // Eleven bytes that cannot be read as settings, with a read-only program folder.
    writeIni(QByteArray("\0\0garbage\xff", 11));
    TMasterFrm &w = make({}, {}, false);
    start();
    // Both problems are reported together in status panel 0, and the default settings apply.
    EXPECT_TRUE(w.statusText(0).contains("cannot be written; files are kept in " + programFolder()))
        << w.statusText(0).toStdString();
    EXPECT_TRUE(w.statusText(0).contains("settings file could not be read"));
    EXPECT_TRUE(w.Confirmbeforeexit1->isChecked()); // defaults apply
    w.forceClose();
    QTRY_VERIFY(!w.isVisible());
    // After the close the settings file is readable again and records the first start. The damaged
    // bytes are kept unchanged in a ".damaged" file beside it.
    EXPECT_EQ(inspectSettingsFile(iniPath()), SettingsFileState::Readable);
    EXPECT_TRUE(IniFile(iniPath()).readBool("Initialization", "Initialization", false));
    QFile aside(iniPath() + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("\0\0garbage\xff", 11));
}

TEST_F(MasterFrmTest, ShutdownGoesOnWhenTheSettingsCannotBeWritten)
{
    writeIni("[Setup]\r\nConfirmBeforeExit=0\r\n");
    QStringList log;
    MasterSeams seams;
    seams.saveAlbums = [&] { log << "albums"; };
    seams.saveCategories = [&] { log << "categories"; };
    seams.freePlayProgram = [&] { log << "program"; };
    TMasterFrm *frame = nullptr;
    seams.closeDatabase = [&] {
        log << "database";
        // A second start arriving now is refused, so it waits and becomes the next instance.
        const QString a = makeFile("late.mid");
        // The refused hand-over returns -1, which is logged between "database" and "program".
        log << QString::number(frame->busWindow()->dispatch(handOver({"P" + a})));
    };
    TMasterFrm &w = make({}, seams);
    frame = &w;
    start();
    // This file is expected to be gone after the close, which shows that the steps after the
    // failed settings write still ran.
    makeFile("AInternal.MID");
    // Replace the settings file by a folder: it can be neither read nor written.
    QFile::remove(iniPath());
    ASSERT_TRUE(QDir(programFolder()).mkpath("Tunevarium.ini/sub"));
    // The single Ok-only error dialog names the FinishAll1 step; the shutdown goes on after it,
    // and nothing is left in progress.
    DialogAnswer ok(TMessageDialog::Ok);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ok.seen());
    EXPECT_TRUE(ok.text().startsWith("FinishAll1: ")) << ok.text().toStdString();
    EXPECT_EQ(ok.type(), TMessageDialog::Type::Error);
    EXPECT_FALSE(QFile::exists(programFolder() + "AInternal.MID")); // the later groups ran
    EXPECT_EQ(log, (QStringList{"albums", "categories", "database", "-1", "program"}));
    EXPECT_FALSE(w.commandInProgress());
}

TEST_F(MasterFrmTest, ALibraryInUseIsAskedAboutAndOpenedOnRetry)
{
    // The list fixture gives the library two categories once it opens.
    listfixture::write(programFolder());
    auto held = std::make_unique<StoreLock>();
    ASSERT_EQ(held->acquire(programFolder() + "Music.lock"), StoreLock::Result::Acquired);
    TMasterFrm &w = make();
    MasterLibrary library(w);
    // The holder lets go while the question is up; Retry then opens the library.
    QString asked;
    // Polls every 5 ms until the modal question is visible, checks that it offers Retry and Quit,
    // then releases the lock before clicking Retry so that the retry can succeed.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TMessageDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer.stop();
        asked = dialog->text();
        EXPECT_EQ(dialog->buttons(), TMessageDialog::Retry | TMessageDialog::Quit);
        held.reset();
        dialog->button(TMessageDialog::Retry)->click();
    });
    answer.start();
    start();
    // The question names the process that holds the lock.
    EXPECT_TRUE(asked.contains("is in use by app_window_tests (process ")) << asked.toStdString();
    EXPECT_TRUE(library.DMM2().store().isOpen());
    EXPECT_EQ(library.categories().count(), 2);
    w.forceClose();
    QTRY_VERIFY(!w.isVisible());
}

TEST_F(MasterFrmTest, QuitOnALibraryThatCannotBeOpenedWritesNoListFile)
{
    listfixture::write(programFolder());
    const auto before = listfixture::read(programFolder());
    // A folder in place of this store file keeps the library from opening.
    ASSERT_TRUE(QDir().mkpath(programFolder() + "Music.des"));
    TMasterFrm &w = make();
    MasterLibrary library(w);
    DialogAnswer quit(TMessageDialog::Quit);
    QSignalSpy done(&w, &TMasterFrm::startupFinished);
    w.show();
    // Answering Quit hides the window before startupFinished is ever emitted, and the list files
    // are left exactly as they were.
    QTRY_VERIFY_WITH_TIMEOUT(quit.seen() && !w.isVisible(), 5000);
    EXPECT_TRUE(quit.text().contains("could not be opened")) << quit.text().toStdString();
    EXPECT_EQ(done.count(), 0) << "start-up went on without the library";
    EXPECT_EQ(listfixture::read(programFolder()), before);
}
