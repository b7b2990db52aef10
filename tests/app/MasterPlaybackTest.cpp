/*
 * Drives the main window, its library and its playback through menu actions, button clicks, drops
 * and bus messages, then checks the player, the display, the status bar and the settings file.
 * Each fixture writes a settings file that names an audio driver, composes the playback part, and
 * shows the window before the test begins. addTitle builds a MIDI file, zips it with the library's
 * zip helper and stores a record, so that verbs such as playTitle can find the title by key. The
 * derived fixtures change only the driver, and do it before the base SetUp runs: one uses a
 * private PulseAudio server, the other a driver that cannot open.
 */
#include "app/MasterPlayback.h"
#include "../playback/PulseServer.h"
#include "ComposedWindowTest.h"
#include "ProgramSettings.h"
#include "app/AppConstants.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "gridmodel/MyStringGrid.h"
#include "platform/IniFile.h"
#include "platform/MessageBus.h"
#include "playback/Sequencer.h"
#include "playwindows/CDPanelP.h"
#include "playwindows/FlashLabel.h"
#include "playwindows/SoundFrm.h"
#include "playwindows/UnMIDIFrm.h"
#include "playwindows/ViewProgFrm.h"
#include "ui/ElidedLabel.h"
#include "ui/MyStringGridView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

// A title of `seconds` seconds: notes of half a second at the default 120 beats per minute,
// 480 ticks per quarter note.
QByteArray titleFile(int seconds)
{
    QByteArray body;
    // Each pass adds one half-second note, so seconds * 2 passes give the whole length; a 3-second
    // title gets six notes.
    for (int i = 0; i < seconds * 2; ++i) {
        body += QByteArray::fromHex("00903C64");
        body += QByteArray::fromHex("8360803C00");
    }
    // The closing bytes go into body before its size is taken, so they are counted in the track
    // length.
    body += QByteArray::fromHex("00FF2F00");
    QByteArray out = QByteArray::fromHex("4D546864000000060000000101E0");
    out += "MTrk";
    // The track length goes after the MTrk tag as four bytes, most significant first; char() keeps
    // only the low eight bits of each shift, so for n = 300 the bytes are 0, 0, 1, 44.
    const quint32 n = quint32(body.size());
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    return out + body;
}

// The main window with its library and playback, as the program builds it, playing on the
// paced null output.
class MasterPlaybackTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        // A fatal failure in the base leaves no program folder to write into, so the rest is
        // skipped.
        if (HasFatalFailure())
            return;
        // AudioDriver is read from m_audioDriver at this point, so a derived fixture has to set it
        // before calling this SetUp.
        ASSERT_NO_FATAL_FAILURE(
            writeSettings("[Initialization]\r\nInitialized=1\r\n[Setup]\r\nConfirmBeforeExit=0\r\n"
                          "RemindToScan=0\r\nAudioDriver=" +
                          m_audioDriver + "\r\nSoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\r\n"));
        compose(WindowPart::Playback);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
    }

    // Each key gets its own sourceN.mid and sourceN.zip, so several titles can be added to one
    // test. Every record uses category 1, which is named Jigs, and performer 1. The duration is
    // stored in whole seconds, and the display and viewer totals are read from it.
    void addTitle(qint32 key, int seconds)
    {
        const QString source = folder() + QStringLiteral("source%1.mid").arg(key);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(titleFile(seconds));
        f.close();
        const QString packed = folder() + QStringLiteral("source%1.zip").arg(key);
        // A failed assertion here only returns from addTitle; the test itself goes on without the
        // title.
        ASSERT_TRUE(m_library->zip().ZipTitleFile(source, packed));
        TitleRec rec;
        rec.titleKey = key;
        rec.categoryKey = 1;
        rec.performerKey = 1;
        rec.title = QStringLiteral("Song %1").arg(key);
        rec.categoryName = QStringLiteral("Jigs");
        rec.duration = seconds;
        ASSERT_TRUE(m_library->DMM2().store().append(rec, packed, AppendMode::Quiet));
    }

    // The default driver; the fixtures below replace it before SetUp writes the settings.
    QByteArray m_audioDriver = "null";
};

// The same, playing through a private PulseAudio server.
class MasterPlaybackOnPulseTest : public MasterPlaybackTest
{
protected:
    // Order matters here. The server must be running, PULSE_SERVER must point to it, and
    // m_audioDriver must be set before the base SetUp writes the settings and composes the window.
    void SetUp() override
    {
        ASSERT_TRUE(m_pulseDir.isValid());
        m_pulse = std::make_unique<PulseServer>(m_pulseDir.path());
        ASSERT_TRUE(m_pulse->running()) << m_pulse->log().toStdString();
        // A null result means the variable was unset, which is not the same as empty; TearDown
        // uses this to either unset it or restore it.
        m_previousServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", m_pulse->address().toUtf8());
        m_audioDriver = "pulseaudio";
        MasterPlaybackTest::SetUp();
    }
    void TearDown() override
    {
        // The window and its playback close first; only then is the server they play through
        // stopped.
        MasterPlaybackTest::TearDown();
        m_pulse.reset();
        if (m_previousServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_previousServer);
    }

    // This is declared before m_pulse, so the folder outlives the server even without the explicit
    // reset in TearDown.
    QTemporaryDir m_pulseDir;
    std::unique_ptr<PulseServer> m_pulse;
    QByteArray m_previousServer;
};

TEST_F(MasterPlaybackTest, SoundSettingsAreKeptAndTheNextTitlePlaysWithThem)
{
    addTitle(5, 3);
    const QString other = folder() + "Other font.sf2";
    ASSERT_TRUE(QFile::copy("/usr/share/sounds/sf2/TimGM6mb.sf2", other));
    const QString broken = folder() + "broken.sf2";
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("RIFF and nothing more");
    junk.close();

    // First a broken SoundFont, refused with a message; then another, accepted.
    QStringList answers{broken, other};
    QString message;
    QTimer poll;
    poll.setInterval(5);
    // trigger() below does not return while a modal dialog is open, so this timer answers every
    // dialog: it records the refusal's text and dismisses it, and it fills in the sound dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *refusal = qobject_cast<TMessageDialog *>(modal)) {
            message = refusal->text();
            refusal->button(TMessageDialog::Ok)->click();
        } else if (auto *dialog = qobject_cast<TSoundFrm *>(modal); dialog && !answers.isEmpty()) {
            dialog->chooseSoundFont(answers.takeFirst());
            dialog->Reverb->setChecked(false);
            dialog->Gain->setValue(0.6);
            // Clicked once this handler has returned: the refusal's own loop needs the timer.
            QPushButton *ok = dialog->Buttons->button(QDialogButtonBox::Ok);
            QMetaObject::invokeMethod(
                ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); }, Qt::QueuedConnection);
        }
    });
    poll.start();
    m_frame->findChild<QAction *>("Sound1")->trigger();
    // trigger() has returned, so every dialog is closed and the timer can stop.
    poll.stop();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(message.contains("broken.sf2")) << message.toStdString();

    const IniFile ini(folder() + "Tunevarium.ini");
    EXPECT_EQ(ini.readString("Setup", "SoundFont", {}), other);
    EXPECT_FALSE(ini.readBool("Setup", "Reverb", true));
    EXPECT_EQ(ini.readString("Setup", "Gain", {}), "0.6");
    // Choosing a SoundFont must not change the driver the fixture wrote.
    EXPECT_EQ(ini.readString("Setup", "AudioDriver", {}), "null");

    // The next title loads the chosen font, which shows the saved setting is used and not only
    // stored.
    m_frame->seams().playTitle(5, false);
    EXPECT_EQ(m_playback->sequencer().soundFontInUse(), other.toStdString());
}

TEST_F(MasterPlaybackTest, AVerbPlaysTheTitleAndTheWindowFollows)
{
    addTitle(5, 3);
    TMasterFrm &w = *m_frame;
    TPlayer &player = m_playback->player();
    // In the signal's arguments, index 0 is the title name and index 2 is the category name.
    QSignalSpy started(&player, &TPlayer::titleStarted);
    w.seams().playTitle(5, false);
    EXPECT_EQ(player.midi().mode(), mmPlaying);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toString(), QStringLiteral("Song 5"));
    EXPECT_EQ(started[0][2].toString(), QStringLiteral("Jigs"));
    // A wait of 1.3 seconds gives the display time to refresh and the track bar time to pass its
    // first whole second.
    QTest::qWait(1300);
    EXPECT_EQ(m_playback->display()->title()->text(), QStringLiteral("Song 5"));
    EXPECT_EQ(m_playback->display()->category()->text(), QStringLiteral("Jigs"));
    EXPECT_EQ(m_playback->display()->state()->text(), QStringLiteral("Playing"));
    EXPECT_EQ(m_playback->display()->total()->text(), QStringLiteral("0:03"));
    EXPECT_TRUE(m_playback->display()->placeLineVisible());
    // The track bar counts in seconds, so a 3-second title gives a maximum of 3.
    EXPECT_EQ(w.TrackBar1->maximum(), 3);
    EXPECT_GE(w.TrackBar1->value(), 1);
    EXPECT_TRUE(w.Pause->isEnabled());
    EXPECT_TRUE(w.Program1->isEnabled());
    // Only one title is in the program, so there is nothing to skip to.
    EXPECT_FALSE(w.PlayNext->isEnabled());

    // The same button pauses and resumes: its tooltip changes to Resume while paused.
    w.Pause->click();
    EXPECT_EQ(player.midi().mode(), mmPaused);
    EXPECT_EQ(w.Pause->toolTip(), QStringLiteral("Resume"));
    w.Pause->click();
    EXPECT_EQ(player.midi().mode(), mmPlaying);
}

TEST_F(MasterPlaybackTest, PlugInCommandPlaysAloneAndLoops)
{
    addTitle(1, 3);
    addTitle(2, 3);
    TMasterFrm &w = *m_frame;
    w.Looping1->setChecked(false);
    w.seams().playTitle(1, false);
    // The second call passes true. The program then holds title 2 alone, and looping is turned on
    // even though the test turned it off.
    w.seams().playTitle(2, true);
    EXPECT_TRUE(w.Looping1->isChecked());
    EXPECT_TRUE(m_playback->player().autoLooping());
    EXPECT_EQ(m_playback->player().program().program(), QStringList{QStringLiteral("2")});
    EXPECT_EQ(m_playback->player().program().currentKey(), 2);
}

TEST_F(MasterPlaybackTest, ThePlugInSeeksThroughTheBus)
{
    addTitle(1, 4);
    TMasterFrm &w = *m_frame;
    w.seams().playTitle(1, false);
    BusMessage seek;
    seek.name = App::kTrackBarSetPos;
    // 750 of 1000 on a four-second title is 3000; the upper bound leaves 100 for play between the
    // seek and the read.
    seek.wParam = 750;
    w.busWindow()->dispatch(seek);
    const int position = m_playback->player().midi().position();
    EXPECT_GE(position, 3000);
    EXPECT_LT(position, 3100);
}

TEST_F(MasterPlaybackTest, ResetItemsFormOneGroupThatThePlayerFollows)
{
    TMasterFrm &w = *m_frame;
    const struct
    {
        QAction *item;
        TResetSetting setting;
    } cases[] = {{w.GMGS1, TResetSetting::GMThenGS},
                 {w.GSGM1, TResetSetting::GSThenGM},
                 {w.GM1, TResetSetting::GMOnly},
                 {w.GS1, TResetSetting::GSOnly},
                 {w.None1, TResetSetting::None}};
    // Triggering each item in turn checks two things: the five reset items act as one exclusive
    // group, and the player takes the setting of the checked item.
    for (const auto &c : cases) {
        c.item->trigger();
        int checked = 0;
        for (QAction *a : {w.GMGS1, w.GSGM1, w.GM1, w.GS1, w.None1})
            checked += a->isChecked();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(c.item->isChecked());
        EXPECT_EQ(m_playback->player().resetSetting(), c.setting);
    }
    w.Looping1->trigger();
    EXPECT_EQ(m_playback->player().autoLooping(), w.Looping1->isChecked());
}

// The same, with an audio output that never opens.
class MasterPlaybackWithoutOutputTest : public MasterPlaybackTest
{
protected:
    void SetUp() override
    {
        // The driver is changed before the base SetUp writes it into the settings.
        m_audioDriver = "nosuchdriver";
        MasterPlaybackTest::SetUp();
    }
};

TEST_F(MasterPlaybackWithoutOutputTest, ASilentOutputIsMarkedOnTheDisplayAndInTheStatusBar)
{
    TFlashLabel *mark = m_playback->display()->silentMark();
    EXPECT_TRUE(mark->isHidden()) << "nothing is known before the first title";
    addTitle(1, 3);
    m_frame->seams().playTitle(1, false);
    // A missing output does not stop play: the mode is still playing.
    ASSERT_EQ(m_playback->player().midi().mode(), mmPlaying) << "play goes on without sound";
    ASSERT_TRUE(QTest::qWaitFor([&] { return mark->isVisible(); }, 2000));
    EXPECT_EQ(mark->text(), QStringLiteral("NO SOUND: no output"));
    EXPECT_TRUE(mark->toolTip().startsWith(QStringLiteral("No audio output could be opened (")))
        << mark->toolTip().toStdString();
    EXPECT_TRUE(mark->toolTip().contains(QStringLiteral("nosuchdriver")));
    // The status bar shows the same full reason as the mark's tooltip.
    EXPECT_EQ(m_playback->silentStatus()->fullText(), mark->toolTip());
    EXPECT_EQ(m_playback->silentStatus()->toolTip(), mark->toolTip());
    EXPECT_TRUE(m_playback->silentStatus()->isVisible());
}

TEST_F(MasterPlaybackTest, DeviceUnavailableWindowStaysAwayAfterClose)
{
    TUnMIDIFrm *window = m_playback->unavailableWindow();
    EXPECT_TRUE(TUnMIDIFrm::text().startsWith(
        QStringLiteral("Windows allows only one MIDI player to PLAY music")));
    EXPECT_TRUE(TUnMIDIFrm::text().endsWith(
        QStringLiteral("\n     2. Shut down and restart your system.")));
    // The first call shows the window and sets the display state.
    m_playback->deviceUnavailable();
    EXPECT_EQ(m_playback->display()->state()->text(), QStringLiteral("MIDI device unavailable"));
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
    // Once the user has closed the window, a later call does not show it again.
    m_playback->deviceUnavailable();
    EXPECT_FALSE(window->isVisible());
}

} // namespace

namespace {

// Sends a drag-enter and then a drop at the target's centre, both synchronously. The keys are
// separated by newlines. fromGrid adds the source-grid data a drag from a grid carries. Whether
// the events are accepted is not checked; the tests look only at the player's program.
void dropKeys(QWidget *target, const QString &keys, bool fromGrid)
{
    QMimeData mime;
    mime.setData(TMyStringGridView::kTitleKeysMime, keys.toUtf8());
    if (fromGrid)
        mime.setData(TMyStringGridView::kSourceGridMime, "grid-1");
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(MasterPlaybackTest, DropsOnThePlayButtons)
{
    for (int k = 1; k <= 4; ++k)
        addTitle(k, 3);
    TMasterFrm &w = *m_frame;
    TPlayer &player = m_playback->player();

    // Keys 9 and 8 are not in the library, and the drop does not come from a grid; the program
    // stays empty.
    dropKeys(w.Play, QStringLiteral("9\n8"), false);
    EXPECT_TRUE(player.program().program().isEmpty());

    dropKeys(w.Play, QStringLiteral("1\n2"), true);
    EXPECT_EQ(player.program().currentKey(), 1);
    // Play appends to the program and keeps the current title, so 3 goes to the end while 1 goes
    // on playing.
    dropKeys(w.Play, QStringLiteral("3"), true);
    EXPECT_EQ(player.program().currentKey(), 1);
    EXPECT_EQ(player.program().program(), (QStringList{"1", "2", "3"}));

    // PlayReplace puts the title at the front and makes it current; the earlier titles stay after
    // it.
    dropKeys(w.PlayReplace, QStringLiteral("4"), true);
    EXPECT_EQ(player.program().currentKey(), 4);
    EXPECT_EQ(player.program().program(), (QStringList{"4", "1", "2", "3"}));
    EXPECT_TRUE(w.PlayNext->isEnabled());
    EXPECT_TRUE(w.Shuffle->isEnabled());

    w.ProgView->click();
    ASSERT_TRUE(m_playback->viewer()->isVisible());
    // Four titles of 3 seconds each give the total of 0:12.
    EXPECT_EQ(m_playback->viewer()->summary()->text(), QStringLiteral("4 title(s)  ---  0:12"));
    w.PlayNext->click();
    EXPECT_EQ(player.program().currentKey(), 1);
    EXPECT_EQ(m_playback->viewer()->grid()->Cells(0, 2), QStringLiteral("Playing"));
    w.seams().hideProgramViewer();
    EXPECT_FALSE(m_playback->viewer()->isVisible());
}

} // namespace

namespace {

TEST_F(MasterPlaybackTest, PlayProgressReachesThePlugInReceiver)
{
    QProcess listener;
    // The plug-in helper is run in listen mode; it prints each message it receives on standard
    // output.
    listener.start(QStringLiteral(TV_TVPLUGIN), {QStringLiteral("listen")});
    ASSERT_TRUE(listener.waitForStarted());
    // Play starts only once the receiver's window can be found; messages sent before that would be
    // lost.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return MessageBus::findWindow(App::kPlugInReceiverClass).has_value(); }, 5000));

    addTitle(1, 4);
    m_frame->seams().playTitle(1, false);
    QTest::qWait(1500);
    // Stopping the timer ends the progress messages before the listener is asked to end.
    m_frame->Timer1.stop();
    ::kill(pid_t(listener.processId()), SIGTERM);
    ASSERT_TRUE(listener.waitForFinished(10000));

    std::vector<int> permilles;
    // The message prefix is 17 characters including its space; what follows is the value in
    // permille.
    for (const QByteArray &line : listener.readAllStandardOutput().split('\n')) {
        if (line.startsWith("TV_TrackBar_Perc "))
            permilles.push_back(line.mid(17).toInt());
    }
    ASSERT_GE(permilles.size(), 5u) << "one message every 100 ms";
    EXPECT_TRUE(std::is_sorted(permilles.begin(), permilles.end()));
    EXPECT_EQ(permilles.front(), 0);
    EXPECT_GE(permilles.back(), 250) << "at least a whole second of four";
    for (int permille : permilles)
        EXPECT_EQ(permille % 250, 0) << "whole seconds of a four-second title";
}

} // namespace

TEST_F(MasterPlaybackOnPulseTest, PlayGoesOnWhenTheSoundServerDiesAndTheNextTitleIsHeardAgain)
{
    addTitle(5, 4);
    addTitle(6, 4);
    TPlayer &player = m_playback->player();
    // Two titles are queued so that play can move on to the second one by itself after the first.
    m_playback->playKeys({QStringLiteral("5"), QStringLiteral("6")}, QPoint());
    ASSERT_EQ(player.midi().mode(), mmPlaying);
    // The wait for 300 makes sure play is under way before the server is killed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.midi().position() > 300; }, 5000));

    m_pulse->kill();
    const std::int32_t atKill = player.midi().position();
    // The position has to keep moving by at least 200 after the kill; a frozen position fails
    // here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.midi().position() > atKill + 200; }, 2000))
        << "the position froze";
    TFlashLabel *mark = m_playback->display()->silentMark();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mark->isVisible(); }, 2000));
    EXPECT_EQ(mark->text(), QStringLiteral("NO SOUND: output lost"));
    const QString reason = mark->toolTip();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Sound output lost: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("Connection terminated"))) << reason.toStdString();
    EXPECT_EQ(m_playback->silentStatus()->fullText(), reason);

    // The server comes back; the automatic advance starts the next title on it.
    m_pulse->start();
    ASSERT_TRUE(m_pulse->running()) << m_pulse->log().toStdString();
    MonitorRecorder recorder(*m_pulse, m_pulseDir.filePath("monitor.raw"));
    ASSERT_TRUE(recorder.started());
    // The title text changing to Song 6 shows the automatic advance has happened.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_playback->display()->title()->text() == QStringLiteral("Song 6"); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.midi().position() > 1500; }, 6000));
    recorder.finish();
    // An idle sink's monitor hears exact zeros; these quiet piano notes reach several hundred.
    EXPECT_GT(MonitorRecorder::loudest(recorder.pcm()), 200) << "the monitor heard silence";
    // A title that plays with sound clears both the mark and the status text.
    EXPECT_TRUE(mark->isHidden());
    EXPECT_EQ(m_playback->silentStatus()->fullText(), QString()) << "gone with the next title";
}
