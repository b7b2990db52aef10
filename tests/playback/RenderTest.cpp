/*
 * Checks end to end that a MIDI title made by an outside Python script opens with the length the
 * script reports, plays until the sequencer stops by itself, and sounds throughout. Audio is
 * rendered in 10 ms steps on the manual sink into one interleaved stereo capture, which is then
 * scanned in half-second windows and for its overall RMS.
 */
#include "PlaybackFixture.h"

#include <QProcess>

#include <cmath>

// A real title, written by an independent MIDI library, rendered to audio from start to end.
TEST_F(ManualSequencerTest, ARealTitleRendersToAudioForItsWholeLength)
{
    const QString script = QStringLiteral(TV_PLAYBACK_TEST_DIR "/make_title.py");
    const QString file = path("title.mid");
    QProcess python;
    python.start("/usr/bin/python3", {script, file});
    ASSERT_TRUE(python.waitForFinished(30000));
    if (python.exitCode() != 0)
        FAIL() << "python3-mido is needed: " << python.readAllStandardError().toStdString();
    // The script's standard output is read as the title's length in seconds.
    const double seconds = python.readAllStandardOutput().trimmed().toDouble();
    ASSERT_GT(seconds, 5.0);

    int device = -1;
    ASSERT_EQ(m_sequencer->open(file.toStdString(), device), 0);
    std::int64_t length = 0;
    ASSERT_EQ(m_sequencer->statusLength(device, length), 0);
    EXPECT_NEAR(double(length), seconds * 1000, 1.0);

    ASSERT_EQ(m_sequencer->play(device, 0), 0);
    std::vector<float> audio;
    TSequencerMode mode = TSequencerMode::Playing;
    std::int64_t renderedMs = 0;
    // The 60 s cap ends the loop should the device never leave Playing.
    while (mode == TSequencerMode::Playing && renderedMs < 60000) {
        renderMs(10, &audio);
        renderedMs += 10;
        m_sequencer->statusMode(device, mode);
    }
    EXPECT_EQ(mode, TSequencerMode::Stopped);
    EXPECT_NEAR(double(renderedMs), double(length), 20.0);

    // Every half second up to the last note sounds.
    const std::size_t window = TSequencer::kSampleRate; // half a second of stereo samples
    // The last 400 ms are left out, and frames are doubled for stereo: for a 6000 ms title, (6000
    // - 400) * 44100 / 1000 * 2 = 493920 samples.
    const std::size_t lastNote = std::size_t((length - 400) * TSequencer::kSampleRate / 1000 * 2);
    for (std::size_t at = 0; at + window <= lastNote; at += window) {
        SCOPED_TRACE(at / 2 * 1000 / TSequencer::kSampleRate);
        float loudest = 0;
        for (std::size_t i = at; i < at + window; ++i)
            loudest = std::max(loudest, std::abs(audio[i]));
        EXPECT_GT(loudest, 0.02f);
    }
    double energy = 0;
    for (float s : audio)
        energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / double(audio.size())), 0.005);
}
