/*
 * Plays MIDI files through TSequencer against a PulseAudio server that the test starts in a
 * temporary folder and selects through PULSE_SERVER. The first test kills the server in the middle
 * of a title and checks that playback moves to the null output, keeps real time and stays Playing.
 * It then checks that the next opened title goes back to PulseAudio and is heard on the monitor.
 * The second test checks that the automatic output picks PulseAudio, that the position advances
 * while playing and holds on pause, and that the recording is not silent.
 */
#include "MidiBuilder.h"
#include "PlaybackFixture.h"
#include "PulseServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using testmidi::Track;

namespace {

// Restores PULSE_SERVER when the test ends.
class PulseServerVariable
{
public:
    // A null saved value means the variable was unset, so the destructor unsets it rather than
    // setting it empty.
    explicit PulseServerVariable(const QString &address) : m_previous(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", address.toUtf8());
    }
    ~PulseServerVariable()
    {
        if (m_previous.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", m_previous);
    }

private:
    QByteArray m_previous;
};

// Notes of 450 ms every half second on the piano, for `seconds`.
testmidi::Bytes pianoTitle(int seconds)
{
    Track t;
    t.tempo(0, 500000).program(0, 0, 0);
    for (int i = 0; i < seconds * 2; ++i)
        t.note(i * 500, 450, 0, 60 + i % 12, 120);
    t.end(seconds * 1000);
    return testmidi::file(500, {t});
}

std::int64_t positionOf(TSequencer &sequencer, int device)
{
    // Stays -1 if statusPosition leaves it untouched.
    std::int64_t position = -1;
    sequencer.statusPosition(device, position);
    return position;
}

template <typename Condition> bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so one already true returns at once; otherwise it
    // polls every 10 ms until the limit passes.
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TEST(DesktopOutputTest, PlayGoesOnSilentlyWhenTheSoundServerDiesAndReturnsWhenItIsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PulseServer pulse(dir.path());
    ASSERT_TRUE(pulse.running()) << pulse.log().toStdString();
    PulseServerVariable variable(pulse.address());
    const QString first = dir.filePath("first.mid");
    const QString second = dir.filePath("second.mid");
    ASSERT_TRUE(testmidi::write(first, pianoTitle(30)));
    ASSERT_TRUE(testmidi::write(second, pianoTitle(30)));

    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    TSequencer sequencer(settings);
    int device = -1;
    ASSERT_EQ(sequencer.open(first.toStdString(), device), 0);
    ASSERT_EQ(sequencer.outputName(), "pulseaudio");
    ASSERT_EQ(sequencer.play(device, 0), 0);
    // Half a second of play makes sure the server has been taking audio before it is killed.
    ASSERT_TRUE(waitFor([&] { return positionOf(sequencer, device) > 500; }, 5000));

    pulse.kill();
    QElapsedTimer sinceKill;
    sinceKill.start();
    // Read right after the kill; the position at the switch must not be behind it.
    const std::int64_t atKill = positionOf(sequencer, device);
    // The audio the server had taken is rendered already: the position must go past it.
    ASSERT_TRUE(waitFor([&] { return sequencer.outputName() == "null"; }, 2000))
        << sequencer.outputNotice();
    const std::int64_t atSwitch = positionOf(sequencer, device);
    EXPECT_GE(atSwitch, atKill);
    EXPECT_EQ(sequencer.outputNotice().rfind("Sound output lost: ", 0), 0u)
        << sequencer.outputNotice();
    EXPECT_NE(sequencer.outputNotice().find("Connection terminated"), std::string::npos)
        << sequencer.outputNotice();
    // Measured from before atKill was read, the switch to null must come within two seconds.
    EXPECT_LE(sinceKill.elapsed(), 2000);

    // From the switch on, the null sink keeps real time.
    QElapsedTimer wall;
    wall.start();
    const std::int64_t from = positionOf(sequencer, device);
    QThread::msleep(1000);
    const std::int64_t to = positionOf(sequencer, device);
    // Over a second of wall time the position must advance by the same amount within 20 ms, which
    // holds only if the null output paces itself in real time.
    EXPECT_NEAR(double(to - from), double(wall.elapsed()), 20.0);
    TSequencerMode mode{};
    sequencer.statusMode(device, mode);
    EXPECT_EQ(mode, TSequencerMode::Playing);

    // The server is back; the next title brings the desktop output back.
    pulse.start();
    ASSERT_TRUE(pulse.running()) << pulse.log().toStdString();
    // The recorder starts before the second title plays, so the monitor catches its first notes.
    MonitorRecorder recorder(pulse, dir.filePath("monitor.raw"));
    ASSERT_TRUE(recorder.started());
    // Closing and opening the next title is what must bring PulseAudio back, with an empty notice.
    ASSERT_EQ(sequencer.close(device), 0);
    ASSERT_EQ(sequencer.open(second.toStdString(), device), 0);
    ASSERT_EQ(sequencer.play(device, 0), 0);
    EXPECT_TRUE(waitFor([&] { return sequencer.outputName() == "pulseaudio"; }, 3000));
    EXPECT_EQ(sequencer.outputNotice(), "");
    const std::int64_t resumed = positionOf(sequencer, device);
    EXPECT_TRUE(waitFor([&] { return positionOf(sequencer, device) > resumed + 1500; }, 6000));
    recorder.finish();
    const QByteArray pcm = recorder.pcm();
    // 44100 frames of two 16-bit channels are 176400 bytes a second, so 88200 bytes is half a
    // second.
    EXPECT_GT(pcm.size(), 44100 * 4 / 2) << "less than half a second was recorded";
    EXPECT_GT(MonitorRecorder::loudest(pcm), 1000) << "the monitor heard silence";
}

TEST(DesktopOutputTest, TheAutomaticOutputPlaysThroughPulseAudio)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PulseServer pulse(dir.path());
    ASSERT_TRUE(pulse.running()) << pulse.log().toStdString();
    const QByteArray previous = qgetenv("PULSE_SERVER");
    // Restored by hand at the end of the test, the way PulseServerVariable does it.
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
        // Raw 16-bit little-endian stereo at 44100 Hz from tv.monitor, the layout the size and
        // loudness checks below rely on.
        recorder.start("parec", {"--device=tv.monitor", "--format=s16le", "--rate=44100",
                                 "--channels=2", "--raw"});
        ASSERT_TRUE(recorder.waitForStarted(5000));

        ASSERT_EQ(sequencer.play(device, 0), 0);
        // PulseAudio's null sink takes a moment to lower its latency to what the stream asks
        // for; a sound card starts at once.
        std::int64_t start = 0;
        // Up to 100 polls of 50 ms, five seconds, for the first nonzero position.
        for (int i = 0; i < 100 && start == 0; ++i) {
            QThread::msleep(50);
            sequencer.statusPosition(device, start);
        }
        ASSERT_GT(start, 0) << "the output never asked for audio";
        // The server pulls audio in bursts: a second of the title must pass within four.
        std::int64_t position = start;
        // Up to 80 polls of 50 ms, the four seconds allowed for one second of the title.
        for (int i = 0; i < 80 && position < start + 1000; ++i) {
            QThread::msleep(50);
            sequencer.statusPosition(device, position);
        }
        EXPECT_GE(position, start + 1000);
        // Once paused, the position must not move over 300 ms.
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
        // The bytes are read as native 16-bit samples, which matches s16le on a little-endian
        // host; the largest absolute sample must exceed 1000.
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
