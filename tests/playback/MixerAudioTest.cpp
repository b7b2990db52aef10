/*
 * Tests the mixer's audio stage on synthetic blocks and on synthesized audio. MixerAudioTest has a
 * Python script generate a title. It renders that title through a TSequencer on the manual audio
 * driver while a TMidiMixer on the same TMixerSystem changes levels between renders. Peaks are
 * compared in C++. Band energies come from a second Python script that reads raw float files. Both
 * scripts are run with /usr/bin/python3 and need mido and numpy.
 */
#include "PlaybackFixture.h"
#include "playback/MidiMixer.h"
#include "playback/MixerStage.h"

#include <QFile>
#include <QProcess>

#include <cmath>

namespace {

// The left or right samples of interleaved stereo audio.
std::vector<float> channel(const std::vector<float> &audio, int which)
{
    std::vector<float> out;
    // Audio is interleaved stereo: which = 0 takes the even indices (left) and 1 the odd ones
    // (right).
    for (std::size_t i = std::size_t(which); i < audio.size(); i += 2)
        out.push_back(audio[i]);
    return out;
}

bool silent(const std::vector<float> &samples)
{
    // Only exact zeros count, so a quiet but non-zero tail fails.
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// A real title, written by an independent MIDI library, played through a mixer of its own on
// the manual sink.
class MixerAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_title = m_dir.filePath("title.mid");
        QProcess python;
        python.start("/usr/bin/python3",
                     {QStringLiteral(TV_PLAYBACK_TEST_DIR "/make_title.py"), m_title});
        // Waits up to 30 s for the script. A non-zero exit stops the test with the script's
        // stderr.
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0)
            << "python3-mido is needed: " << python.readAllStandardError().toStdString();
    }

    std::unique_ptr<TSequencer> sequencerOn(const TMixerDevice &mixer)
    {
        TSequencerSettings settings;
        settings.soundFont = kTestSoundFont;
        settings.audioDriver = TSequencerSettings::kManualDriver;
        auto sequencer = std::make_unique<TSequencer>(settings, mixer);
        // Failures from open or play are recorded, but the sequencer is still returned and used.
        EXPECT_EQ(sequencer->open(m_title.toStdString(), m_device), 0);
        EXPECT_EQ(sequencer->play(m_device, 0), 0);
        return sequencer;
    }

    static void render(TSequencer &sequencer, std::int64_t ms, std::vector<float> *capture)
    {
        // Converts milliseconds to frames, multiplying before dividing, e.g. 12 ms becomes 12 ×
        // kSampleRate / 1000 frames. The frames are rendered into capture.
        sequencer.manualSink()->render(ms * TSequencer::kSampleRate / 1000, capture);
    }

    // The first seconds of the title from a fresh synthesizer: every run sounds the same
    // before the mixer.
    std::vector<float> title(const TMixerDevice &mixer, std::int64_t ms = 4000)
    {
        const auto sequencer = sequencerOn(mixer);
        std::vector<float> audio;
        render(*sequencer, ms, &audio);
        return audio;
    }

    // Energy above 4 kHz and below 200 Hz in decibels, by numpy.
    std::vector<std::pair<double, double>> bandEnergies(const std::vector<std::vector<float>> &runs)
    {
        QStringList args{QStringLiteral(TV_PLAYBACK_TEST_DIR "/band_energy.py")};
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Each run is written as native floats to its own file, in order, so output line i
            // belongs to run i.
            const QString path = m_dir.filePath(QStringLiteral("run%1.f32").arg(i));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char *>(runs[i].data()),
                    qint64(runs[i].size() * sizeof(float)));
            args << path;
        }
        QProcess python;
        python.start("/usr/bin/python3", args);
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0)
            << "python3-numpy is needed: " << python.readAllStandardError().toStdString();
        std::vector<std::pair<double, double>> result;
        // Only lines with exactly two space-separated fields are kept, which drops the empty piece
        // after the last newline. The size check below catches a reply with missing lines.
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                result.emplace_back(fields[0].toDouble(), fields[1].toDouble());
        }
        EXPECT_EQ(result.size(), runs.size());
        return result;
    }

    QTemporaryDir m_dir;
    QString m_title;
    int m_device = -1;
};

std::unique_ptr<TMidiMixer> openMixer(TMixerSystem &system)
{
    auto mixer = std::make_unique<TMidiMixer>(nullptr, system);
    // Calling loaded() opens the mixer, as when a designed component finishes loading.
    mixer->loaded();
    return mixer;
}

} // namespace

TEST(MixerStage, AChangeIsReachedWithinOneBlockWithoutAJump)
{
    TMixerSystem system;
    TMixerDevice &device = system.mixer(0);
    // The stage works on mixer 0 at the sequencer's rate and processes the left and right buffers
    // in place.
    TMixerStage stage(device, TSequencer::kSampleRate);
    constexpr int kFrames = 256;
    std::vector<float> left(kFrames, 0.5f), right(kFrames, 0.5f);
    stage.process(left.data(), right.data(), kFrames);
    EXPECT_EQ(left, std::vector<float>(kFrames, 0.5f)); // flat passes the audio untouched

    // Left at 0 and right at 65535, so only the left channel is silenced.
    const std::uint32_t quiet[2] = {0, 65535};
    ASSERT_EQ(device.setControlDetails(1, 2, quiet), MixerCode::kNoError); // MIDI volume
    stage.process(left.data(), right.data(), kFrames);
    EXPECT_EQ(left.back(), 0.0f);
    EXPECT_EQ(right, std::vector<float>(kFrames, 0.5f));
    // The left gain ramps linearly across the block: each frame drops by 0.5/256 ≈ 0.00195 until
    // the block ends at 0, with no sudden step.
    for (int i = 1; i < kFrames; ++i)
        ASSERT_NEAR(left[i - 1] - left[i], 0.5 / kFrames, 1e-6) << i;
    std::fill(left.begin(), left.end(), 0.5f);
    // The next block starts at the new level with no ramp left, so it is all zeros.
    stage.process(left.data(), right.data(), kFrames);
    EXPECT_TRUE(silent(left));
}

TEST_F(MixerAudioTest, VolumeScalesThePeakAndAChannelAtZeroIsSilent)
{
    TMixerLayout noTone;
    noTone.treble = false;
    noTone.bass = false;
    // The same checks run with and without the treble and bass controls, so a layout lacking tone
    // controls is covered too.
    for (const TMixerLayout &layout : {TMixerLayout(), noTone}) {
        SCOPED_TRACE(layout.treble ? "full mixer" : "mixer without treble and bass");
        TMixerSystem system(layout);
        const auto mixer = openMixer(system);
        const std::vector<float> flat = title(system.mixer(0));
        const float flatLeft = peak(channel(flat, 0));
        const float flatRight = peak(channel(flat, 1));
        ASSERT_GT(flatLeft, 0.05f);

        for (int control : {MixerControl::kMidiVolume, MixerControl::kMasterVolume}) {
            SCOPED_TRACE(control);
            // 32768 of 65535 is just over half, inside the 0.01 tolerance on the peak ratio.
            mixer->setValues(control, 32768, 32768);
            const std::vector<float> half = title(system.mixer(0));
            EXPECT_NEAR(peak(channel(half, 0)) / flatLeft, 0.5, 0.01);
            EXPECT_NEAR(peak(channel(half, 1)) / flatRight, 0.5, 0.01);

            // Left at 0 and right at full: the left must be exact zeros and the right must match
            // the flat peak.
            mixer->setValues(control, 0, 65535);
            const std::vector<float> right = title(system.mixer(0));
            EXPECT_TRUE(silent(channel(right, 0)));
            EXPECT_FLOAT_EQ(peak(channel(right, 1)), flatRight);
            // Restores full volume so the next control starts from flat.
            mixer->setValues(control, 65535, 65535);
        }
    }
}

TEST_F(MixerAudioTest, MuteIsDigitalSilenceAndUnmuteBringsTheSoundBack)
{
    TMixerSystem system;
    const auto mixer = openMixer(system);
    // 3500 ms of reference audio covers both controls. Each takes 12 + 700 + 12 + 800 ms, so the
    // second control's compared window ends at 3048 ms.
    const std::vector<float> flat = title(system.mixer(0), 3500);
    const auto sequencer = sequencerOn(system.mixer(0));
    // Stereo samples from ms to ms + length of the title.
    const auto span = [](const std::vector<float> &audio, std::int64_t ms, std::int64_t length) {
        // Frames times 2, for the interleaved left and right floats.
        const auto at = [](std::int64_t t) { return t * TSequencer::kSampleRate / 1000 * 2; };
        return std::vector<float>(audio.begin() + at(ms), audio.begin() + at(ms + length));
    };
    std::int64_t played = 0;
    const auto play = [&](std::int64_t ms) {
        std::vector<float> audio;
        render(*sequencer, ms, &audio);
        played += ms;
        return audio;
    };
    for (int control : {MixerControl::kMidiMute, MixerControl::kMasterMute}) {
        SCOPED_TRACE(control);
        mixer->setValues(control, 1, 1);
        play(12); // one block of the manual sink: the fade
        EXPECT_TRUE(silent(play(700)));

        mixer->setValues(control, 0, 0);
        play(12);
        // Both renders start from a fresh synthesizer at 0, so the played total lines this span up
        // with the same moment in the reference.
        const std::int64_t from = played;
        const std::vector<float> back = play(800);
        const float expected = peak(span(flat, from, 800));
        ASSERT_GT(expected, 0.05f);
        // The peak must come back within 5% of the reference, not stay faded or partial.
        EXPECT_NEAR(peak(back) / expected, 1.0, 0.05);
    }
}

TEST_F(MixerAudioTest, TrebleAndBassAtTheirEndsMoveTheirBandsBySixDecibels)
{
    TMixerSystem system;
    const auto mixer = openMixer(system);
    // Runs go in this order: flat, treble up, treble down, bass up, bass down. That matches
    // energy[0] to energy[4].
    std::vector<std::vector<float>> runs{title(system.mixer(0))};
    for (int control : {MixerControl::kTreble, MixerControl::kBass}) {
        for (std::uint32_t end : {65535u, 0u}) {
            mixer->setValues(control, end, end);
            runs.push_back(title(system.mixer(0)));
        }
        // Back to the middle before the other control is tested.
        mixer->setValues(control, 32768, 32768);
    }
    const auto energy = bandEnergies(runs);
    ASSERT_EQ(energy.size(), 5u);
    const auto [flatHigh, flatLow] = energy[0];
    // first is the high-band energy and second the low-band energy. Each end must move its own
    // band at least 6 dB from flat.
    EXPECT_GE(energy[1].first - flatHigh, 6.0) << "treble up";
    EXPECT_GE(flatHigh - energy[2].first, 6.0) << "treble down";
    EXPECT_GE(energy[3].second - flatLow, 6.0) << "bass up";
    EXPECT_GE(flatLow - energy[4].second, 6.0) << "bass down";
    // Each control leaves the other end of the spectrum nearly alone.
    EXPECT_LT(std::abs(energy[1].second - flatLow), 1.0);
    EXPECT_LT(std::abs(energy[3].first - flatHigh), 1.0);
    for (const auto &[high, low] : energy)
        std::printf("high %.1f dB, low %.1f dB\n", high, low);
}
