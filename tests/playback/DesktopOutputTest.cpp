#include "MidiBuilder.h"
#include "PlaybackFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using testmidi::Track;

namespace {

// A private PulseAudio server with a null sink: the desktop output path runs for real, and
// the sink's monitor records what reached it.
class PulseServer
{
public:
    explicit PulseServer(const QString &folder) : m_folder(folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder);
        env.insert("XDG_RUNTIME_DIR", folder);
        m_server.setProcessEnvironment(env);
        // The server's messages go to a file: a pipe nobody reads would stall it.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(logPath());
        m_server.start("pulseaudio",
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "-L", "module-null-sink sink_name=tv", "-L",
                        "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"});
        for (int i = 0; i < 100 && !QFileInfo::exists(socket()); ++i)
            QThread::msleep(50);
    }
    ~PulseServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool running() const { return QFileInfo::exists(socket()); }
    QString address() const { return "unix:" + socket(); }
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QString socket() const { return m_folder + "/native"; }
    QString logPath() const { return m_folder + "/pulse.log"; }
    QString m_folder;
    QProcess m_server;
};

} // namespace

TEST(DesktopOutputTest, TheAutomaticOutputPlaysThroughPulseAudio)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PulseServer pulse(dir.path());
    ASSERT_TRUE(pulse.running()) << pulse.log().toStdString();
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", pulse.address().toUtf8());

    Track t;
    t.tempo(0, 500000).program(0, 0, 0);
    for (int i = 0; i < 8; ++i)
        t.note(i * 500, 450, 0, 60 + i, 120);
    t.end(4000);
    const QString midi = dir.filePath("a.mid");
    ASSERT_TRUE(testmidi::write(midi, testmidi::file(500, {t})));

    {
        TSequencerSettings settings;
        settings.soundFont = kTestSoundFont;
        TSequencer sequencer(settings);
        int device = -1;
        ASSERT_EQ(sequencer.open(midi.toStdString(), device), 0);
        EXPECT_EQ(sequencer.outputName(), "pulseaudio");
        EXPECT_EQ(sequencer.outputNotice(), "");

        // The recording goes to a file: a pipe nobody reads would stall the recorder.
        const QString recording = dir.filePath("monitor.raw");
        QProcess recorder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", pulse.address());
        recorder.setProcessEnvironment(env);
        recorder.setStandardOutputFile(recording);
        recorder.start("parec", {"--device=tv.monitor", "--format=s16le", "--rate=44100",
                                 "--channels=2", "--raw"});
        ASSERT_TRUE(recorder.waitForStarted(5000));

        ASSERT_EQ(sequencer.play(device, 0), 0);
        // PulseAudio's null sink takes a moment to lower its latency to what the stream asks
        // for; a sound card starts at once.
        std::int64_t start = 0;
        for (int i = 0; i < 100 && start == 0; ++i) {
            QThread::msleep(50);
            sequencer.statusPosition(device, start);
        }
        ASSERT_GT(start, 0) << "the output never asked for audio";
        // The server pulls audio in bursts: a second of the title must pass within four.
        std::int64_t position = start;
        for (int i = 0; i < 80 && position < start + 1000; ++i) {
            QThread::msleep(50);
            sequencer.statusPosition(device, position);
        }
        EXPECT_GE(position, start + 1000);
        ASSERT_EQ(sequencer.pause(device), 0);
        std::int64_t held = 0, later = 0;
        sequencer.statusPosition(device, held);
        QThread::msleep(300);
        sequencer.statusPosition(device, later);
        EXPECT_EQ(held, later);

        recorder.terminate();
        recorder.waitForFinished(5000);
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pcm = file.readAll();
        ASSERT_GT(pcm.size(), 44100 * 4 / 2) << "less than half a second was recorded";
        const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
        int loudest = 0;
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(samples[i])));
        EXPECT_GT(loudest, 1000) << "the monitor heard silence";
    }
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}
