/*
 * Gives the playback tests a fixture that builds a TSequencer on the manual driver beside a fresh
 * temporary folder, so each test writes its MIDI files there and advances audio itself through the
 * sequencer's manual sink. SetUp must pass first, since path, writeFile, renderMs and activeVoices
 * rely on the folder and the sequencer it creates. activeVoices reads the synthesizer through
 * inspectSynth, and peak gives the loudest absolute sample of a capture.
 */
#pragma once

#include "MidiBuilder.h"
#include "playback/ManualSink.h"
#include "playback/Sequencer.h"

#include <QTemporaryDir>
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <memory>

inline const char *const kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A sequencer on the manual sink: the test thread is the audio thread and renders on demand.
class ManualSequencerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        TSequencerSettings settings;
        settings.soundFont = kTestSoundFont;
        settings.audioDriver = TSequencerSettings::kManualDriver;
        m_sequencer = std::make_unique<TSequencer>(settings);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    std::string writeFile(const QString &name, const testmidi::Bytes &bytes)
    {
        EXPECT_TRUE(testmidi::write(path(name), bytes));
        return path(name).toStdString();
    }

    // Renders milliseconds of audio (44.1 frames each); the capture, when given, grows.
    void renderMs(std::int64_t milliseconds, std::vector<float> *capture = nullptr)
    {
        ASSERT_NE(m_sequencer->manualSink(), nullptr);
        // The frame count is truncated: 10 ms gives 441 frames, while 1 ms gives 44 instead of
        // 44.1.
        m_sequencer->manualSink()->render(milliseconds * TSequencer::kSampleRate / 1000, capture);
    }

    int activeVoices()
    {
        int count = -1;
        m_sequencer->inspectSynth(
            [&](fluid_synth_t *synth) { count = fluid_synth_get_active_voice_count(synth); });
        return count;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TSequencer> m_sequencer;
};

inline float peak(const std::vector<float> &samples, std::size_t from = 0)
{
    float result = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        result = std::max(result, std::abs(samples[i]));
    return result;
}
