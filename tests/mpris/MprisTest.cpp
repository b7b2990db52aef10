/*
 * Runs the main window with its library and playback, plus an MprisService on a private D-Bus, and
 * drives the service from outside with playerctl and dbus-send. The fixture writes settings, shows
 * the window, connects to the bus under the name program and registers the service. Its hooks
 * count raises and trigger the window's exit action. Titles are generated MIDI files, zipped and
 * stored in the library before they are played. Peer processes run while the test keeps the event
 * loop turning, since the service answers from it.
 */
#include "ComposedWindowTest.h"
#include "PrivateBus.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "mpris/MprisService.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

// Failed comparisons of texts print the texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A title of `seconds` seconds: notes of half a second at the default 120 beats per minute.
QByteArray titleFile(int seconds)
{
    QByteArray body;
    // The same fixed pieces are repeated twice per second of the title, then a closing piece is
    // added.
    for (int i = 0; i < seconds * 2; ++i)
        body += QByteArray::fromHex("00903C64") + QByteArray::fromHex("8360803C00");
    body += QByteArray::fromHex("00FF2F00");
    const quint32 n = quint32(body.size());
    // The track chunk length, big-endian, from the body size.
    const char length[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    // A fixed header chunk, then the track chunk id, its length and the body.
    return QByteArray::fromHex("4D546864000000060000000101E0") + "MTrk" + QByteArray(length, 4) +
           body;
}

// The main window with its library and playback on the paced null output, and the media
// controls on a private bus.
class MprisTest : public ComposedWindowTest
{
protected:
    void SetUp() override
    {
        ComposedWindowTest::SetUp();
        // Stops here if the base fixture already failed.
        if (HasFatalFailure())
            return;
        // An empty address means the private bus did not start; its error text is shown.
        ASSERT_FALSE(m_bus.address().isEmpty()) << m_bus.error().toStdString();
        // Selects the null audio driver and turns off the exit confirmation and the scan reminder.
        ASSERT_NO_FATAL_FAILURE(
            writeSettings("[Initialization]\r\nInitialized=1\r\n[Setup]\r\nConfirmBeforeExit=0\r\n"
                          "RemindToScan=0\r\nAudioDriver=null\r\n"
                          "SoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\r\n"));
        compose(WindowPart::Playback);
        ASSERT_NO_FATAL_FAILURE(showAndWait());
        // A named connection, so TearDown can close it by that name.
        const QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), "program");
        ASSERT_TRUE(bus.isConnected());
        m_service = std::make_unique<MprisService>(
            m_playback->player(),
            MprisService::Hooks{[this] { ++m_raised; }, [this] { m_frame->Exit1->trigger(); }},
            bus);
        ASSERT_TRUE(m_service->registered()) << m_service->problem().toStdString();
    }
    void TearDown() override
    {
        // The service is destroyed before the program ends and its bus connection closes.
        m_service.reset();
        endProgram();
        QDBusConnection::disconnectFromBus("program");
        ComposedWindowTest::TearDown();
    }

    void addTitle(qint32 key, int seconds)
    {
        const QString source = folder() + QStringLiteral("source%1.mid").arg(key);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(titleFile(seconds));
        f.close();
        const QString packed = folder() + QStringLiteral("source%1.zip").arg(key);
        // The record is appended with the zipped copy, not the source file.
        ASSERT_TRUE(m_library->zip().ZipTitleFile(source, packed));
        TitleRec rec;
        rec.titleKey = key;
        rec.categoryKey = 1;
        rec.performerKey = 1;
        rec.title = QStringLiteral("Song %1").arg(key);
        rec.firstName = QStringLiteral("Ann");
        rec.lastName = QStringLiteral("Player");
        rec.artist = QStringLiteral("Ann Player");
        rec.categoryName = QStringLiteral("Jigs");
        // Seconds; the metadata reports this as mpris:length in microseconds.
        rec.duration = seconds;
        ASSERT_TRUE(m_library->DMM2().store().append(rec, packed, AppendMode::Quiet));
    }

    QProcessEnvironment peerEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Peers use the private bus as their session bus.
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        return env;
    }
    // Runs a peer process while the event loop serves the program's side; its output.
    QString runPeer(const QString &program, const QStringList &arguments)
    {
        QProcess peer;
        peer.setProcessEnvironment(peerEnvironment());
        peer.start(program, arguments);
        const QDeadlineTimer deadline(10000);
        // Polls in 10 ms steps for at most 10 seconds, handling events between waits so the
        // program can answer the peer.
        while (peer.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            peer.waitForFinished(10);
            QApplication::processEvents();
        }
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        // Commands act from the event loop once answered.
        QTest::qWait(300);
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }
    QString playerctl(const QStringList &arguments)
    {
        // Limits playerctl to the player registered under the tunevarium name.
        return runPeer("playerctl", QStringList{"--player=tunevarium"} + arguments);
    }
    QString dbusSend(const QStringList &arguments)
    {
        return runPeer("dbus-send", QStringList{"--session", "--print-reply",
                                                "--dest=org.mpris.MediaPlayer2.tunevarium",
                                                "/org/mpris/MediaPlayer2"} +
                                        arguments);
    }
    QString rootProperty(const QString &name)
    {
        return dbusSend({"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2",
                         "string:" + name});
    }

    PrivateBus m_bus;
    std::unique_ptr<MprisService> m_service;
    int m_raised = 0;
};

TEST_F(MprisTest, PlayerctlSeesAndDrivesThePlayer)
{
    addTitle(1, 10);
    addTitle(2, 10);
    // With nothing loaded the status is Stopped.
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    m_playback->playKeys({"1", "2"});
    TPlayer &player = m_playback->player();
    ASSERT_EQ(player.midi().mode(), mmPlaying);
    QTest::qWait(300);

    // Every change of the status reaches a follower through PropertiesChanged.
    QProcess follower;
    follower.setProcessEnvironment(peerEnvironment());
    // Starts following after play has begun, so its first line is Playing.
    follower.start("playerctl", {"--player=tunevarium", "--follow", "status"});
    ASSERT_TRUE(follower.waitForStarted());
    QTest::qWait(500);

    EXPECT_EQ(playerctl({"status"}), "Playing");
    EXPECT_EQ(
        playerctl({"metadata", "--format",
                   "{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|"
                   "{{mpris:length}}"}),
        // playerctl quotes object paths.
        QString("'/org/mpris/MediaPlayer2/tunevarium/title/1'|Song 1|Ann Player|Jigs|10000000"));

    playerctl({"play-pause"});
    EXPECT_EQ(player.midi().mode(), mmPaused);
    EXPECT_EQ(playerctl({"status"}), "Paused");
    playerctl({"play-pause"});
    EXPECT_EQ(player.midi().mode(), mmPlaying);

    // Seeks to 6 s; reading it back allows 1.5 s of further play.
    playerctl({"position", "6"});
    const double position = playerctl({"position"}).toDouble();
    EXPECT_GE(position, 6.0);
    EXPECT_LT(position, 7.5);
    EXPECT_GE(player.midi().position(), 6000);

    // Next moves to the second key and keeps playing.
    playerctl({"next"});
    EXPECT_EQ(player.program().currentKey(), 2);
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "Song 2");
    EXPECT_EQ(playerctl({"status"}), "Playing");

    playerctl({"stop"});
    EXPECT_EQ(playerctl({"status"}), "Stopped");

    // Gives the follower time to print the last change before it is stopped.
    QTest::qWait(300);
    follower.terminate();
    follower.waitForFinished(3000);
    const QStringList seen =
        QString::fromUtf8(follower.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Changing titles may pass through a stop; the pause and the final stop must be seen.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "Playing");
    EXPECT_TRUE(seen.contains("Paused"));
    EXPECT_EQ(seen.last(), "Stopped");
}

TEST_F(MprisTest, TheRootInterfaceRaisesAndQuitsTheProgram)
{
    // Replies are dbus-send printouts, so only their endings are compared.
    EXPECT_TRUE(rootProperty("Identity").endsWith("variant       string \"Tunevarium\""));
    EXPECT_TRUE(rootProperty("DesktopEntry").endsWith("string \"tunevarium\""));
    EXPECT_TRUE(rootProperty("CanQuit").endsWith("boolean true"));
    EXPECT_TRUE(rootProperty("CanRaise").endsWith("boolean true"));
    EXPECT_TRUE(rootProperty("HasTrackList").endsWith("boolean false"));

    dbusSend({"org.mpris.MediaPlayer2.Raise"});
    // Raise reaches the hook exactly once.
    EXPECT_EQ(m_raised, 1);
    // Quit closes the window the way File > Exit does.
    ASSERT_TRUE(m_frame->isVisible());
    dbusSend({"org.mpris.MediaPlayer2.Quit"});
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(MprisTest, WithoutABusOrWithTheNameTakenNothingIsRegistered)
{
    // The name belongs to the service the fixture made.
    MprisService second(m_playback->player(), {},
                        QDBusConnection::connectToBus(m_bus.address(), "second"));
    // A second service on the same bus cannot take the name and reports why.
    EXPECT_FALSE(second.registered());
    EXPECT_FALSE(second.problem().isEmpty());

    // A connection to a bus that does not exist registers nothing.
    MprisService none(m_playback->player(), {},
                      QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none"));
    EXPECT_FALSE(none.registered());
    addTitle(1, 3);
    m_playback->playKeys({"1"});
    EXPECT_EQ(m_playback->player().midi().mode(), mmPlaying) << "playing goes on as before";
    // Named connections are closed by their names.
    QDBusConnection::disconnectFromBus("second");
    QDBusConnection::disconnectFromBus("none");
}

} // namespace
