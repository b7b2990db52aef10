/*
 * Exercises TMidiSequence parsing and TSequencer playback control. The MidiSequence tests build
 * files in memory with the testmidi builder and check microsecond event times under tempo maps,
 * SMPTE division and RIFF wrapping. The ManualSequencerTest cases open a file, command play,
 * pause, stop, seek and close, render audio on the test thread, then read back the mode and
 * position, the synthesizer's state through inspectSynth, or the captured samples. The remaining
 * tests build their own TSequencer to check error texts, SoundFont and driver failures, settings
 * read from and written to the ini file, and the real-time pacing of the null sink.
 */
#include "PlaybackFixture.h"

#include "platform/IniFile.h"
#include "playback/MidiSequence.h"

#include <fluidsynth.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <span>

using testmidi::Track;

namespace {

// Division 500 at 120 beats a minute: one tick is one millisecond.
constexpr std::uint16_t kMsDivision = 500;

// Eight 400-tick notes on channel 0, one every 500 ticks from key 60 upward, with the track ending
// at tick 4000; under kMsDivision that is a title of exactly 4000 ms, the length the tests below
// check ranges against.
testmidi::Bytes fourSecondTitle()
{
    Track t;
    t.tempo(0, 500000).program(0, 0, 0);
    for (int i = 0; i < 8; ++i)
        t.note(i * 500, 400, 0, 60 + i);
    t.end(4000);
    return testmidi::file(kMsDivision, {t});
}

} // namespace

// Tracing the times: at division 96 the first 96 ticks take 500000 us, and tick 144 is 48 ticks
// into the faster segment at 250000 / 96 us each, so 500000 + 125000 = 625000; tick 192 adds
// another 125000 for 750000. Only the two note events are counted, so tempo and End of Track meta
// events stay out of events(), and events from both tracks are merged in time order.
TEST(MidiSequenceTest, TempoMapTimesEveryTrackExactly)
{
    // Track 0 carries the tempo: 0.5 s per quarter, then 0.25 s from tick 96. Track 1's event
    // at tick 144 lies half a quarter into the second segment.
    Track conductor;
    conductor.tempo(0, 500000).tempo(96, 250000).event(192, {0x90, 60, 1});
    Track other;
    other.event(144, {0x91, 60, 1}).end(300);
    TSequenceLoadResult result;
    auto sequence = TMidiSequence::fromBytes(testmidi::file(96, {conductor, other}), result);
    ASSERT_TRUE(sequence);
    ASSERT_EQ(sequence->events().size(), 2u);
    EXPECT_EQ(sequence->events()[0].timeUs, 625000);
    EXPECT_EQ(sequence->events()[0].status, 0x91);
    EXPECT_EQ(sequence->events()[1].timeUs, 750000);
    // End of Track of track 1 at tick 300: 500000 + 204 * 250000 / 96.
    EXPECT_EQ(sequence->lengthUs(), 500000 + 204 * 250000 / 96);
}

// A tick here is 1000000 / 3 us. Adding 333333 per tick would give 999999000 at tick 3000, so each
// time is expected from its tick directly, rounded down once: tick 1 is 333333 and tick 3000 is
// exactly 1000000000.
TEST(MidiSequenceTest, TimesDoNotAccumulateRounding)
{
    // A third of a second per tick cannot be held exactly; tick 3000 must still be 1000 s.
    Track t;
    t.tempo(0, 1000000);
    for (std::uint32_t tick = 1; tick <= 3000; ++tick)
        t.event(tick, {0xB0, 7, 100});
    TSequenceLoadResult result;
    auto sequence = TMidiSequence::fromBytes(testmidi::file(3, {t}), result);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->events()[0].timeUs, 333333);
    EXPECT_EQ(sequence->events().back().timeUs, 1000000000);
}

// The tempo event would speed up a quarter-note division, but here tick 1234 is still expected at
// 1234000 us.
TEST(MidiSequenceTest, SmpteDivisionIgnoresTempo)
{
    // 25 frames of 40 ticks: a tick is a millisecond whatever the tempo says.
    Track t;
    t.tempo(0, 250000).event(1234, {0x90, 60, 1});
    TSequenceLoadResult result;
    auto sequence = TMidiSequence::fromBytes(testmidi::file(0xE728, {t}), result);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->events()[0].timeUs, 1234000);
}

TEST(MidiSequenceTest, RiffContainersAreUnwrapped)
{
    const auto smf = fourSecondTitle();
    const auto wrapped = testmidi::rmid(smf);
    // unwrapRiff is expected to hand back the embedded file byte for byte.
    const auto inner = TMidiSequence::unwrapRiff(wrapped);
    ASSERT_EQ(inner.size(), smf.size());
    EXPECT_TRUE(std::equal(inner.begin(), inner.end(), smf.begin()));

    // A RIFF file of another form, or one without a data chunk, is no MIDI file.
    testmidi::Bytes wave = wrapped;
    // Bytes 8 to 11 of a RIFF header hold its form type, so this gives the container another form.
    std::copy_n("WAVE", 4, wave.begin() + 8);
    EXPECT_TRUE(TMidiSequence::unwrapRiff(wave).empty());
    TSequenceLoadResult result;
    EXPECT_FALSE(TMidiSequence::fromBytes(wave, result));
    EXPECT_EQ(result, TSequenceLoadResult::InvalidFile);
    // Keeps only the first 24 bytes of the container.
    const testmidi::Bytes noData(wrapped.begin(), wrapped.begin() + 24);
    EXPECT_TRUE(TMidiSequence::unwrapRiff(noData).empty());
}

// The position moves only as audio is rendered: 1000 ms of rendering takes it from 0 to 1000, 500
// ms rendered while paused leaves it there, and resuming adds 250 for 1250.
TEST_F(ManualSequencerTest, ModesAndPositionFollowTheRenderedAudio)
{
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("a.mid", fourSecondTitle()), device), 0);
    // A successful open hands out a positive device id.
    ASSERT_GT(device, 0);
    EXPECT_EQ(m_sequencer->outputName(), "manual");
    TSequencerMode mode{};
    std::int64_t ms = -1;
    // Both queries must succeed before their values are compared.
    auto expectState = [&](TSequencerMode expected, std::int64_t position) {
        ASSERT_EQ(m_sequencer->statusMode(device, mode), 0);
        EXPECT_EQ(mode, expected);
        ASSERT_EQ(m_sequencer->statusPosition(device, ms), 0);
        EXPECT_EQ(ms, position);
    };
    ASSERT_EQ(m_sequencer->statusLength(device, ms), 0);
    EXPECT_EQ(ms, 4000);
    expectState(TSequencerMode::Stopped, 0);

    ASSERT_EQ(m_sequencer->play(device, 0), 0);
    expectState(TSequencerMode::Playing, 0);
    renderMs(1000);
    expectState(TSequencerMode::Playing, 1000);

    ASSERT_EQ(m_sequencer->pause(device), 0);
    renderMs(500);
    expectState(TSequencerMode::Paused, 1000);

    // Play without a start goes on from where the device is.
    ASSERT_EQ(m_sequencer->play(device), 0);
    renderMs(250);
    expectState(TSequencerMode::Playing, 1250);

    // Stop keeps the position rather than rewinding, so rendering after it still reads 1250.
    ASSERT_EQ(m_sequencer->stop(device), 0);
    renderMs(250);
    expectState(TSequencerMode::Stopped, 1250);

    // A play with a start seeks at once: 2345 is read before any audio is rendered.
    ASSERT_EQ(m_sequencer->play(device, 2345), 0);
    expectState(TSequencerMode::Playing, 2345);
    renderMs(10);
    expectState(TSequencerMode::Playing, 2355);

    // The end of the file stops the device at its length.
    renderMs(2000);
    expectState(TSequencerMode::Stopped, 4000);

    // Play to a point short of the end.
    ASSERT_EQ(m_sequencer->play(device, 1000, 1500), 0);
    renderMs(1000);
    expectState(TSequencerMode::Stopped, 1500);

    ASSERT_EQ(m_sequencer->close(device), 0);
    // After close the same id is refused.
    EXPECT_EQ(m_sequencer->statusMode(device, mode), SequencerError::kInvalidDeviceId);
}

TEST_F(ManualSequencerTest, CommandsCheckDeviceAndRange)
{
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("a.mid", fourSecondTitle()), device), 0);
    // Each command below refuses an id other than the open device's.
    const int wrong = device + 1;
    TSequencerMode mode{};
    std::int64_t ms = 0;
    EXPECT_EQ(m_sequencer->statusMode(wrong, mode), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->statusLength(wrong, ms), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->statusPosition(wrong, ms), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->setTimeFormatMilliseconds(wrong), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->play(wrong, 0), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->pause(wrong), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->stop(wrong), SequencerError::kInvalidDeviceId);
    EXPECT_EQ(m_sequencer->close(wrong), SequencerError::kInvalidDeviceId);

    // A start must lie within 0 and the length inclusive and an end may not come before the start:
    // 4001, -1 and 2000 to 1000 are refused, while exactly 4000 is accepted.
    EXPECT_EQ(m_sequencer->play(device, 4001), SequencerError::kOutOfRange);
    EXPECT_EQ(m_sequencer->play(device, -1), SequencerError::kOutOfRange);
    EXPECT_EQ(m_sequencer->play(device, 2000, 1000), SequencerError::kOutOfRange);
    EXPECT_EQ(m_sequencer->play(device, 4000), 0);

    // One file at a time: a second open finds the sequencer in use.
    int second = -1;
    EXPECT_EQ(m_sequencer->open(writeFile("b.mid", fourSecondTitle()), second),
              SequencerError::kDeviceInUse);
    // The refused open leaves second at its -1 and the first device open.
    EXPECT_EQ(second, -1);
}

TEST_F(ManualSequencerTest, FailedOpensLeaveTheDeviceClosed)
{
    struct Case
    {
        const char *name;
        testmidi::Bytes bytes;
        bool write;
        int expected;
    };
    const testmidi::Bytes whole = fourSecondTitle();
    // A copy of a valid file cut off after its first 30 bytes.
    const testmidi::Bytes cut(whole.begin(), whole.begin() + 30);
    const std::vector<Case> cases = {
        {"missing.mid", {}, false, SequencerError::kFileNotFound},
        {"text.mid", {'h', 'e', 'l', 'l', 'o'}, true, SequencerError::kInvalidFile},
        {"cut.mid", cut, true, SequencerError::kInvalidFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.write ? writeFile(c.name, c.bytes) : path(c.name).toStdString();
        // device starts at 99 so that the check shows a failed open writes -1 into it.
        int device = 99;
        EXPECT_EQ(m_sequencer->open(file, device), c.expected);
        EXPECT_EQ(device, -1);
        // The -1 id is refused, so no device was left open by the failure.
        EXPECT_EQ(m_sequencer->play(device, 0), SequencerError::kInvalidDeviceId);
    }
    // The device still opens a good file afterwards.
    int device = -1;
    // This open succeeding shows none of the failures left the sequencer busy, as a busy one
    // refuses any further open.
    EXPECT_EQ(m_sequencer->open(writeFile("a.mid", fourSecondTitle()), device), 0);
}

TEST_F(ManualSequencerTest, RmidFilesPlayAsTheirInnerFile)
{
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("a.rmi", testmidi::rmid(fourSecondTitle())), device), 0);
    std::int64_t length = 0;
    ASSERT_EQ(m_sequencer->statusLength(device, length), 0);
    // The length is that of the inner 4000 ms title, not of the container.
    EXPECT_EQ(length, 4000);
    ASSERT_EQ(m_sequencer->play(device, 0), 0);
    std::vector<float> audio;
    renderMs(500, &audio);
    // A peak above 0.01 in the first 500 ms shows the inner notes reach the synthesizer.
    EXPECT_GT(peak(audio), 0.01f);
}

TEST_F(ManualSequencerTest, PlayFromChasesProgramsControllersAndBend)
{
    Track t;
    t.tempo(0, 500000)
        .program(0, 0, 40)
        .cc(0, 0, 7, 50)
        // Pitch bend range 12 semitones through the registered parameter.
        .cc(0, 0, 101, 0)
        .cc(0, 0, 100, 0)
        .cc(0, 0, 6, 12)
        .cc(0, 0, 101, 127)
        .cc(0, 0, 100, 127)
        .bend(1500, 0, 9192)
        .cc(2000, 0, 7, 90)
        .program(3000, 1, 10)
        .end(4000);
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("c.mid", testmidi::file(kMsDivision, {t})), device), 0);

    struct Expect
    {
        std::int64_t from;
        int program0, volume0, bend0, program1;
    };
    // Going back to 500 must undo what was chased at 3500.
    for (const Expect &e : {Expect{3500, 40, 90, 9192, 10}, Expect{500, 40, 50, 8192, 10},
                            Expect{1600, 40, 50, 9192, 10}}) {
        SCOPED_TRACE(e.from);
        ASSERT_EQ(m_sequencer->play(device, e.from), 0);
        m_sequencer->inspectSynth([&](fluid_synth_t *synth) {
            int sfont = 0, bank = 0, program = -1, value = -1, sens = -1;
            fluid_synth_get_program(synth, 0, &sfont, &bank, &program);
            EXPECT_EQ(program, e.program0);
            fluid_synth_get_cc(synth, 0, 7, &value);
            EXPECT_EQ(value, e.volume0);
            fluid_synth_get_pitch_bend(synth, 0, &value);
            EXPECT_EQ(value, e.bend0);
            fluid_synth_get_pitch_wheel_sens(synth, 0, &sens);
            EXPECT_EQ(sens, 12);
            fluid_synth_get_program(synth, 1, &sfont, &bank, &program);
            EXPECT_EQ(program, e.program1);
        });
    }
}

TEST_F(ManualSequencerTest, NotesSoundAtTheirTime)
{
    // Division 480: the tempo halves the quarter from 0.5 s to 0.25 s at tick 480, so the note
    // at tick 960 sounds at 750 ms.
    Track t;
    t.tempo(0, 500000).tempo(480, 250000).program(0, 0, 80).note(960, 240, 0, 72, 127).end(1440);
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("onset.mid", testmidi::file(480, {t})), device), 0);
    // Stops, renders 3 s so any earlier sound dies away, plays from the given ms and returns the
    // time of the first sample above 1e-3 within the next second, or -1 when none is found.
    auto onsetMs = [&](std::int64_t from) {
        // Let the tail of an earlier play die away first.
        m_sequencer->stop(device);
        renderMs(3000);
        std::vector<float> audio;
        EXPECT_EQ(m_sequencer->play(device, from), 0);
        renderMs(1000, &audio);
        for (std::size_t i = 0; i < audio.size(); ++i) {
            if (std::abs(audio[i]) > 1e-3f)
                return double(i / 2) * 1000 / TSequencer::kSampleRate;
        }
        return -1.0;
    };
    // Events go out at the start of their 64-frame block, and the attack takes a moment.
    EXPECT_NEAR(onsetMs(0), 750, 3);
    // From 500 ms the note at 750 ms lies 250 ms ahead.
    EXPECT_NEAR(onsetMs(500), 250, 3);
}

TEST_F(ManualSequencerTest, SysExReachesTheSynthesizerInFileOrder)
{
    const testmidi::Bytes gm{0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const testmidi::Bytes gs{0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                             0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    Track t;
    // The tick-100 message is added before the tick-0 one, yet the expected order follows the
    // ticks.
    t.tempo(0, 500000).event(100, gs).event(0, gm).end(400);
    int device = -1;
    ASSERT_EQ(m_sequencer->open(writeFile("r.mid", testmidi::file(kMsDivision, {t})), device), 0);
    std::vector<testmidi::Bytes> seen;
    m_sequencer->setSysExObserver(
        [&](std::span<const std::uint8_t> data) { seen.emplace_back(data.begin(), data.end()); });
    // The expected bodies drop the first two bytes and the last byte of each message, which is
    // what the observer is expected to be given.
    const testmidi::Bytes gmBody(gm.begin() + 2, gm.end() - 1);
    const testmidi::Bytes gsBody(gs.begin() + 2, gs.end() - 1);

    ASSERT_EQ(m_sequencer->play(device, 0), 0);
    // After 50 ms only the tick-0 message has gone out; by 550 ms the tick-100 one has too.
    renderMs(50);
    EXPECT_EQ(seen, std::vector<testmidi::Bytes>{gmBody});
    renderMs(500);
    EXPECT_EQ(seen, (std::vector<testmidi::Bytes>{gmBody, gsBody}));

    // A play from later sends what came before the target again, in order.
    seen.clear();
    ASSERT_EQ(m_sequencer->play(device, 200), 0);
    // The chase calls the observer inside play itself, before any audio is rendered.
    EXPECT_EQ(seen, (std::vector<testmidi::Bytes>{gmBody, gsBody}));
    // The empty function detaches the observer before the seen vector it captures goes out of
    // scope.
    m_sequencer->setSysExObserver({});
}

TEST_F(ManualSequencerTest, NoNoteHangsAfterPauseStopSeekOrClose)
{
    // Held notes on several channels under a pressed sustain pedal; nothing releases them
    // before the end of the file.
    Track t;
    t.tempo(0, 500000);
    for (int channel = 0; channel < 4; ++channel) {
        // Controller 64 at 127 holds the pedal down on channels 0 to 3, each with its own program,
        // under three notes that start at tick 10 and last 9000 ticks.
        t.program(0, channel, channel * 8).cc(0, channel, 64, 127);
        for (int key = 0; key < 3; ++key)
            t.note(10, 9000, channel, 48 + key * 4 + channel);
    }
    t.end(10000);
    const std::string file = writeFile("held.mid", testmidi::file(kMsDivision, {t}));

    enum class Action { Pause, Stop, Seek, Close };
    for (Action action : {Action::Pause, Action::Stop, Action::Seek, Action::Close}) {
        SCOPED_TRACE(static_cast<int>(action));
        int device = -1;
        ASSERT_EQ(m_sequencer->open(file, device), 0);
        ASSERT_EQ(m_sequencer->play(device, 0), 0);
        renderMs(500);
        // After 500 ms the notes sound, so each action has voices to silence.
        ASSERT_GT(activeVoices(), 0);
        switch (action) {
        case Action::Pause:
            m_sequencer->pause(device);
            break;
        case Action::Stop:
            m_sequencer->stop(device);
            break;
        case Action::Seek:
            // Seeks to 10 ms before the end, passing over the note-offs at tick 9010, so the seek
            // itself must release the held notes.
            m_sequencer->play(device, 9990);
            break;
        case Action::Close:
            m_sequencer->close(device);
            break;
        }
        std::vector<float> audio;
        renderMs(3000, &audio);
        // The last second is silence, and the release tails end soon after.
        EXPECT_LT(peak(audio, audio.size() * 2 / 3), 1e-4f);
        renderMs(6000);
        // Nine seconds after the action no voice remains.
        EXPECT_EQ(activeVoices(), 0);
        // The close case already closed; the others close here because the sequencer takes one
        // file at a time and the next round opens again.
        if (action != Action::Close)
            m_sequencer->close(device);
    }
}

TEST(SequencerErrorTest, OnlyTheBusyTextSpeaksOfADeviceInUse)
{
    const int codes[] = {SequencerError::kNone,        SequencerError::kInvalidDeviceId,
                         SequencerError::kOutOfMemory, SequencerError::kFileNotFound,
                         SequencerError::kOutOfRange,  SequencerError::kInvalidFile,
                         SequencerError::kDeviceInUse, SequencerError::kNoSoundFont,
                         SequencerError::kSynthesizer, SequencerError::kNoOutput};
    for (int code : codes) {
        SCOPED_TRACE(code);
        std::string text;
        ASSERT_TRUE(TSequencer::errorText(code, text));
        const QString lower = QString::fromStdString(text).toLower();
        // Each listed code has a text, and only kDeviceInUse's may hold both "device" and "use" in
        // any case; an unknown code such as 12345 returns false.
        EXPECT_EQ(lower.contains("device") && lower.contains("use"),
                  code == SequencerError::kDeviceInUse);
    }
    std::string text;
    EXPECT_FALSE(TSequencer::errorText(12345, text));
}

TEST(SequencerSetupTest, MissingSoundFontIsAnErrorNotACrash)
{
    QTemporaryDir dir;
    const QString midi = dir.filePath("a.mid");
    ASSERT_TRUE(testmidi::write(midi, fourSecondTitle()));
    // A missing path and an existing file that is no SoundFont both surface at open as
    // kNoSoundFont.
    for (const QString &soundFont : {dir.filePath("none.sf2"), midi}) {
        TSequencerSettings settings;
        settings.soundFont = soundFont.toStdString();
        settings.audioDriver = TSequencerSettings::kManualDriver;
        TSequencer sequencer(settings);
        int device = 0;
        EXPECT_EQ(sequencer.open(midi.toStdString(), device), SequencerError::kNoSoundFont);
        EXPECT_EQ(device, -1);
        std::string text;
        TSequencer::errorText(SequencerError::kNoSoundFont, text);
        EXPECT_NE(text.find("SoundFont"), std::string::npos);
    }
}

TEST(SequencerSetupTest, UnavailableAudioFallsBackToThePacedNullSink)
{
    QTemporaryDir dir;
    const QString midi = dir.filePath("a.mid");
    ASSERT_TRUE(testmidi::write(midi, fourSecondTitle()));
    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    // An unknown driver makes open fall back to the null sink, and outputNotice names the driver
    // that was asked for; play is still accepted on the fallback.
    settings.audioDriver = "nosuchdriver";
    TSequencer sequencer(settings);
    int device = -1;
    ASSERT_EQ(sequencer.open(midi.toStdString(), device), 0);
    EXPECT_EQ(sequencer.outputName(), "null");
    EXPECT_NE(sequencer.outputNotice().find("nosuchdriver"), std::string::npos);
    ASSERT_EQ(sequencer.play(device, 0), 0);
    TSequencerMode mode{};
    ASSERT_EQ(sequencer.statusMode(device, mode), 0);
    EXPECT_EQ(mode, TSequencerMode::Playing);
}

TEST(SequencerSetupTest, SettingsComeFromTheSetupSection)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tunevarium.ini"));
    TSequencerSettings defaults = TSequencerSettings::fromIni(ini);
    // An empty ini gives an empty SoundFont, for which effectiveSoundFont yields systemSoundFont.
    EXPECT_EQ(defaults.soundFont, "");
    EXPECT_EQ(defaults.audioDriver, TSequencerSettings::kAutomaticDriver);
    EXPECT_EQ(defaults.effectiveSoundFont(), TSequencerSettings::systemSoundFont());

    ASSERT_TRUE(ini.writeString("Setup", "SoundFont", "/opt/sf/Big.sf2"));
    // Despite its spaces and capital, " Null " is expected to read as kNullDriver, and "auto" as
    // kAutomaticDriver.
    ASSERT_TRUE(ini.writeString("Setup", "AudioDriver", " Null "));
    TSequencerSettings read = TSequencerSettings::fromIni(ini);
    EXPECT_EQ(read.soundFont, "/opt/sf/Big.sf2");
    EXPECT_EQ(read.effectiveSoundFont(), "/opt/sf/Big.sf2");
    EXPECT_EQ(read.audioDriver, TSequencerSettings::kNullDriver);
    ASSERT_TRUE(ini.writeString("Setup", "AudioDriver", "auto"));
    EXPECT_EQ(TSequencerSettings::fromIni(ini).audioDriver, TSequencerSettings::kAutomaticDriver);
}

TEST(SequencerSetupTest, SoundSettingsAreWrittenAndReadBack)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Tunevarium.ini"));
    const TSequencerSettings defaults = TSequencerSettings::fromIni(ini);
    EXPECT_TRUE(defaults.reverb);
    EXPECT_TRUE(defaults.chorus);
    EXPECT_DOUBLE_EQ(defaults.gain, TSequencerSettings::kDefaultGain);

    TSequencerSettings chosen;
    // A non-ASCII name with a space checks that the path survives the round trip through the ini
    // file.
    chosen.soundFont = "/opt/sf/Ünïcode font.sf3";
    chosen.audioDriver = "jack";
    chosen.reverb = false;
    chosen.gain = 0.85;
    ASSERT_TRUE(chosen.write(ini));
    const TSequencerSettings read = TSequencerSettings::fromIni(ini);
    EXPECT_EQ(read.soundFont, chosen.soundFont);
    EXPECT_EQ(read.audioDriver, "jack");
    EXPECT_FALSE(read.reverb);
    EXPECT_TRUE(read.chorus);
    EXPECT_DOUBLE_EQ(read.gain, 0.85);

    // A gain out of range is brought into it; one that is no number keeps the default.
    for (const auto &[text, gain] :
         {std::pair{"99", TSequencerSettings::kMaximumGain}, std::pair{"-1", 0.0},
          std::pair{"loud", TSequencerSettings::kDefaultGain}}) {
        ASSERT_TRUE(ini.writeString("Setup", "Gain", QString::fromLatin1(text)));
        EXPECT_DOUBLE_EQ(TSequencerSettings::fromIni(ini).gain, gain) << text;
    }
}

TEST(SequencerSetupTest, OnlyRealSoundFontsCanLoad)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.sf2");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A SoundFont's header over chunks that end too soon.
    f.write(QByteArray("RIFF\x40\0\0\0sfbkLIST\x30\0\0\0INFO", 20) + QByteArray(40, 'x'));
    f.close();
    std::string reason;
    EXPECT_TRUE(TSequencerSettings::canLoad(kTestSoundFont, reason)) << reason;
    // A missing file and the broken one both fail, each with a non-empty reason.
    for (const QString &path : {dir.filePath("none.sf2"), broken}) {
        reason.clear();
        EXPECT_FALSE(TSequencerSettings::canLoad(path.toStdString(), reason));
        EXPECT_FALSE(reason.empty());
    }
    const std::vector<std::string> installed = TSequencerSettings::installedSoundFonts();
    // At least one font is installed, and systemSoundFont comes first in the list.
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(installed.front(), TSequencerSettings::systemSoundFont());
}

// Sound settings chosen while the program runs reach the synthesizer with the next title.
TEST_F(ManualSequencerTest, ChosenSoundSettingsApplyFromTheNextTitle)
{
    Track t;
    // Full reverb and chorus sends, so that the effects are plain to hear.
    t.tempo(0, 500000).program(0, 0, 0).cc(0, 0, 91, 127).cc(0, 0, 93, 127);
    t.note(0, 200, 0, 60).end(3000);
    const std::string midi = writeFile("note.mid", testmidi::file(kMsDivision, {t}));
    const QString second = path("Second font.sf2");
    ASSERT_TRUE(QFile::copy(kTestSoundFont, second));
    const QString broken = path("broken.sf2");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a SoundFont at all");
    f.close();

    struct Heard
    {
        std::vector<float> audio; // the first second
        std::string font;
        int fonts = 0;
    };
    // Opens, plays and renders the first second, records how many fonts are loaded and the name of
    // font 0, then closes, so each call is a new title.
    const auto playTitle = [&] {
        Heard heard;
        int device = -1;
        EXPECT_EQ(m_sequencer->open(midi, device), 0);
        EXPECT_EQ(m_sequencer->play(device, 0), 0);
        renderMs(1000, &heard.audio);
        m_sequencer->inspectSynth([&](fluid_synth_t *s) {
            heard.fonts = fluid_synth_sfcount(s);
            if (fluid_sfont_t *font = fluid_synth_get_sfont(s, 0))
                heard.font = fluid_sfont_get_name(font);
        });
        EXPECT_EQ(m_sequencer->close(device), 0);
        return heard;
    };
    // The sum of squared samples, compared between runs of equal length.
    const auto energy = [](const std::vector<float> &samples) {
        double sum = 0;
        for (float x : samples)
            sum += double(x) * x;
        return sum;
    };

    const Heard first = playTitle();
    EXPECT_EQ(first.font, kTestSoundFont);

    // The second font holds the same instruments: only the effects change the sound.
    TSequencerSettings chosen;
    chosen.soundFont = second.toStdString();
    chosen.audioDriver = TSequencerSettings::kManualDriver;
    chosen.reverb = false;
    chosen.chorus = false;
    // The new settings take effect at the next open, so the font in use is still the first one.
    m_sequencer->applySettings(chosen);
    EXPECT_EQ(m_sequencer->soundFontInUse(), kTestSoundFont) << "the title playing keeps it";
    const Heard dry = playTitle();
    EXPECT_EQ(dry.font, second.toStdString());
    EXPECT_EQ(dry.fonts, 1) << "the previous SoundFont is unloaded";
    EXPECT_GT(energy(first.audio), 2 * energy(dry.audio)) << "reverb and chorus are off";

    // A SoundFont that fails to load keeps the one in use; the gain still applies.
    chosen.soundFont = broken.toStdString();
    // The broken font fails to load, so the second font stays and only the gain changes; at 2.5
    // times the default gain the peak ratio to the dry run should be 2.5 within 0.05.
    chosen.gain = 2.5 * TSequencerSettings::kDefaultGain;
    m_sequencer->applySettings(chosen);
    const Heard louder = playTitle();
    EXPECT_EQ(louder.font, second.toStdString());
    EXPECT_EQ(m_sequencer->soundFontInUse(), second.toStdString());
    EXPECT_NEAR(peak(louder.audio) / peak(dry.audio), 2.5, 0.05);

    // Another output is opened for the next title.
    chosen.audioDriver = TSequencerSettings::kNullDriver;
    // The null driver replaces the manual output from the next open on, which outputName reports
    // as "null".
    m_sequencer->applySettings(chosen);
    int device = -1;
    ASSERT_EQ(m_sequencer->open(midi, device), 0);
    EXPECT_EQ(m_sequencer->outputName(), "null");
    EXPECT_EQ(m_sequencer->close(device), 0);
}

// The paced null sink keeps real time on its own thread.
TEST(NullSinkSequencerTest, PositionAdvancesWithTimeAndPauseHoldsIt)
{
    QTemporaryDir dir;
    const QString midi = dir.filePath("a.mid");
    ASSERT_TRUE(testmidi::write(midi, fourSecondTitle()));
    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    settings.audioDriver = TSequencerSettings::kNullDriver;
    TSequencer sequencer(settings);
    int device = -1;
    ASSERT_EQ(sequencer.open(midi.toStdString(), device), 0);
    EXPECT_EQ(sequencer.outputName(), "null");
    EXPECT_EQ(sequencer.outputNotice(), "");

    std::int64_t first = 0, second = 0;
    ASSERT_EQ(sequencer.play(device, 0), 0);
    // No renderMs here: the sink's own thread moves the position, so two reads 300 ms apart must
    // rise.
    QThread::msleep(300);
    sequencer.statusPosition(device, first);
    QThread::msleep(300);
    sequencer.statusPosition(device, second);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);

    ASSERT_EQ(sequencer.pause(device), 0);
    // While paused, two reads 200 ms apart must match.
    sequencer.statusPosition(device, first);
    QThread::msleep(200);
    sequencer.statusPosition(device, second);
    EXPECT_EQ(first, second);

    // A play with a start seeks and resumes from pause; the window up to 2520 allows for time
    // passing between the call and the read.
    ASSERT_EQ(sequencer.play(device, 2500), 0);
    sequencer.statusPosition(device, first);
    EXPECT_GE(first, 2500);
    EXPECT_LE(first, 2520);
    TSequencerMode mode{};
    sequencer.statusMode(device, mode);
    EXPECT_EQ(mode, TSequencerMode::Playing);

    // The end of the file stops the device, 1.5 s later; a loaded machine may take longer.
    QElapsedTimer waited;
    waited.start();
    do {
        QThread::msleep(50);
        sequencer.statusMode(device, mode);
    } while (mode != TSequencerMode::Stopped && waited.elapsed() < 10000);
    EXPECT_EQ(mode, TSequencerMode::Stopped);
    EXPECT_GE(waited.elapsed(), 1400);
    sequencer.statusPosition(device, first);
    // The stopped position equals the length.
    EXPECT_EQ(first, 4000);
}
