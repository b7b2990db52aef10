/*
 * Tests the mixer layer without audio: EMMError text, conversion between volume/balance sliders
 * and left/right levels, opening TMidiMixer on a TMixerSystem, change notices between mixers, and
 * TMixerSettings reading, writing and applying. openMixer stores a device id before loaded(), so
 * each call opens a mixer as a loaded component would. openError returns the message of any
 * exception that opening throws, or "opened".
 */
#include "platform/IniFile.h"
#include "playback/MMError.h"
#include "playback/MidiMixer.h"
#include "playback/MixerSettings.h"
#include "playback/VolumeBalance.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// An open mixer component on a mixer system, as a window designs it: -2 is mixer 0.
std::unique_ptr<TMidiMixer> openMixer(TMixerSystem &system, int deviceId = -2)
{
    auto mixer = std::make_unique<TMidiMixer>(nullptr, system);
    // The id is only stored here; opening happens in loaded(), which throws for an id that does
    // not exist.
    mixer->setMidiDeviceID(deviceId);
    mixer->loaded();
    return mixer;
}

std::string openError(TMixerSystem &system, int deviceId)
{
    try {
        // The returned mixer is dropped at once; only whether opening throws matters.
        openMixer(system, deviceId);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "opened";
}

} // namespace

TEST(EMMError, TextNamesTheCategoryCodeTextAndFunction)
{
    // The cases probe the category edges: 20 is still a system error and 21 is unknown, 1026 is a
    // mixer error and 1027 is unknown, and 0 is unknown too.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {1, "Multimedia System Error 1 - Unspecified error in f"},
        {2, "Multimedia System Error 2 - Device ID out of range in f"},
        {12, "Multimedia System Error 12 - Handle being used simultaneously on another thread "
             "(eg callback) in f"},
        {20, "Multimedia System Error 20 - Driver does not call DriverCallback in f"},
        {21, "Multimedia Unknown Error 21 - Unknown error in f"},
        {1024, "Multimedia Mixer Error 1024 - Invalid Mixer Line in f"},
        {1026, "Multimedia Mixer Error 1026 - Invalid Mixer Value in f"},
        {1027, "Multimedia Unknown Error 1027 - Unknown error in f"},
        {0, "Multimedia Unknown Error 0 - Unknown error in f"},
    };
    for (const auto &c : cases) {
        const EMMError error(c.code, "f");
        EXPECT_STREQ(error.what(), c.text);
        EXPECT_EQ(error.code(), c.code);
    }
}

TEST(VolumeBalance, SlidersAndChannelsConvertBothWays)
{
    const TBalanceRange range;
    // From the channels to the sliders; a silent channel puts the balance at the other end.
    const struct
    {
        // Volume is the louder channel. The balance magnitude is 50 × (1 − quieter/louder),
        // truncated, with the sign toward the louder side. For example, 40000/20000 gives 50 × 0.5
        // = 25, as −25 because the left is louder, and 40000/1 gives 49.99 → −49. Both channels at
        // 0 give 0 and 0.
        std::int64_t left, right, volume;
        std::optional<int> balance;
    } read[] = {
        {40000, 20000, 40000, -25},
        {20000, 40000, 40000, 25},
        {65535, 65535, 65535, 0},
        {40000, 1, 40000, -49},
        {30000, 0, 30000, -50},
        {0, 30000, 30000, 50},
        {0, 0, 0, 0},
    };
    for (const auto &c : read) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
        const TVolumeBalance vb = volumeBalanceFrom(c.left, c.right, range);
        EXPECT_EQ(vb.volume, c.volume);
        EXPECT_EQ(vb.balance, c.balance);
    }
    // From the sliders to the channels; the ends count as one step inside.
    const struct
    {
        // The louder side gets the volume and the other side gets volume × (50 − |balance|) / 50,
        // e.g. 65535 at 10 gives 52428. At ±50 the factor is 1/50, so 40000 gives 800 rather than
        // 0.
        std::int64_t volume;
        int balance;
        std::int64_t left, right;
    } write[] = {
        {40000, 25, 20000, 40000}, {40000, -25, 40000, 20000}, {40000, 50, 800, 40000},
        {40000, -50, 40000, 800},  {40000, 0, 40000, 40000},   {65535, 10, 52428, 65535},
    };
    for (const auto &c : write) {
        SCOPED_TRACE(testing::Message() << c.volume << " at " << c.balance);
        const TLeftRight lr = leftRightFrom(c.volume, c.balance, range);
        EXPECT_EQ(lr.left, c.left);
        EXPECT_EQ(lr.right, c.right);
    }
}

TEST(MidiMixer, OpensMixerZeroOrTheMixerOfAnExistingMidiOutput)
{
    TMixerSystem system;
    // Ids −2, −1 and 0 all reach mixer 0, while 1, 7 and −3 are refused as out of range.
    for (int id : {-2, -1, 0}) {
        SCOPED_TRACE(id);
        const auto mixer = openMixer(system, id);
        EXPECT_TRUE(mixer->Active());
        EXPECT_EQ(mixer->caps().productName, "Tunevarium software mixer");
        for (int c = 0; c < MixerControl::kCount; ++c)
            EXPECT_TRUE(mixer->available(c)) << c;
        EXPECT_EQ(mixer->value(MixerControl::kMidiVolume, 1), 65535u);
        EXPECT_EQ(mixer->value(MixerControl::kMasterMute, 0), 0u);
        // Defaults: volumes at 65535, mutes at 0 and tone controls at the middle value 32768.
        EXPECT_EQ(mixer->value(MixerControl::kBass, 1), 32768u);
        EXPECT_EQ(mixer->maximum(MixerControl::kMidiMute), 1u);
        EXPECT_EQ(mixer->maximum(MixerControl::kTreble), 65535u);
    }
    for (int id : {1, 7, -3})
        EXPECT_EQ(openError(system, id), "Multimedia System Error 2 - Device ID out of range in "
                                         "mixerOpen")
            << id;
}

TEST(MidiMixer, ActiveAndDeviceIdOpenAndCloseOnlyAfterLoading)
{
    TMixerSystem system;
    TMidiMixer mixer(nullptr, system);
    // While loading, values are only stored: a device that does not exist raises nothing.
    mixer.setMidiDeviceID(9);
    EXPECT_TRUE(mixer.Active());
    mixer.setMidiDeviceID(-1);
    mixer.loaded();
    EXPECT_TRUE(mixer.Active());
    // A closed mixer keeps values set on it without writing them. Reopening reads the device
    // again, so the stored 100 is replaced by 65535.
    mixer.setActive(false);
    EXPECT_FALSE(mixer.Active());
    mixer.setValues(MixerControl::kMasterVolume, 100, 100); // kept, not written
    EXPECT_EQ(system.mixer(0).levels().masterLeft, 65535u);
    mixer.setActive(true);
    EXPECT_EQ(mixer.value(MixerControl::kMasterVolume, 0), 65535u);
    // A new device id reopens with the new device; one that does not exist fails.
    EXPECT_THROW(mixer.setMidiDeviceID(4), EMMError);
    EXPECT_FALSE(mixer.Active());
    mixer.setMidiDeviceID(-2);
    EXPECT_FALSE(mixer.Active());
}

TEST(MidiMixer, MixersWithoutTheNeededLinesNameTheProduct)
{
    const std::string longName = "Sound card with a very long product name";
    TMixerLayout noSpeakers;
    noSpeakers.productName = longName;
    noSpeakers.speakers = false;
    TMixerSystem a(noSpeakers);
    // The product name in the message is cut to its first 32 characters.
    EXPECT_EQ(openError(a, -2), "Can't find audio output mixer line for " + longName.substr(0, 32));

    TMixerLayout noSynthesizer;
    noSynthesizer.productName = "Wave only";
    noSynthesizer.synthesizer = false;
    TMixerSystem b(noSynthesizer);
    EXPECT_EQ(openError(b, -1), "Can't find MIDI output source line for Wave only");
}

TEST(MidiMixer, AMixerWithoutTrebleAndBassStillSetsTheRest)
{
    TMixerLayout layout;
    layout.treble = false;
    layout.bass = false;
    TMixerSystem system(layout);
    const auto mixer = openMixer(system);
    EXPECT_FALSE(mixer->available(MixerControl::kTreble));
    EXPECT_FALSE(mixer->available(MixerControl::kBass));
    EXPECT_EQ(mixer->value(MixerControl::kTreble, 0), 0u);
    EXPECT_EQ(mixer->maximum(MixerControl::kBass), 0u);
    // Writing an absent control changes nothing, so treble stays flat, while the volume write
    // still reaches the device.
    mixer->setValues(MixerControl::kTreble, 100, 100);
    mixer->setValues(MixerControl::kMidiVolume, 30000, 20000);
    const TMixerLevels levels = system.mixer(0).levels();
    EXPECT_EQ(levels.treble, 32768u); // flat
    EXPECT_EQ(levels.midiLeft, 30000u);
    EXPECT_EQ(levels.midiRight, 20000u);
}

TEST(MidiMixer, AChangeReachesEveryOtherOpenMixerThroughTheEventLoop)
{
    TMixerSystem system;
    const auto a = openMixer(system);
    const auto b = openMixer(system, -1);
    auto c = openMixer(system, 0);
    std::vector<std::pair<TMidiMixer *, int>> heard;
    for (TMidiMixer *m : {a.get(), b.get(), c.get()})
        m->OnControlChange = [&heard](TMidiMixer *sender, int control) {
            heard.emplace_back(sender, control);
        };

    a->setValues(MixerControl::kMasterVolume, 1000, 2000);
    a->setValue(MixerControl::kTreble, 1, 5000); // uniform: both channels
    c.reset();                  // a mixer destroyed before the notices arrive hears nothing
    EXPECT_TRUE(heard.empty()); // notices are posted, not called
    QCoreApplication::processEvents();
    const std::vector<std::pair<TMidiMixer *, int>> expected = {
        {b.get(), MixerControl::kMasterVolume}, {b.get(), MixerControl::kTreble}};
    // Only b hears anything: a made the changes and c is gone. Each write is one notice, in write
    // order.
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(b->value(MixerControl::kMasterVolume, 0), 1000u);
    EXPECT_EQ(b->value(MixerControl::kMasterVolume, 1), 2000u);
    EXPECT_EQ(b->value(MixerControl::kTreble, 0), 5000u);
    EXPECT_EQ(b->value(MixerControl::kTreble, 1), 5000u);

    // An inactive mixer hears nothing; once open again it reads the current values.
    b->setActive(false);
    heard.clear();
    a->setValues(MixerControl::kMidiMute, 1, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.empty());
    b->setActive(true);
    EXPECT_EQ(b->value(MixerControl::kMidiMute, 0), 1u);
}

TEST(MixerSettings, KeysRoundTripThroughTheFileAndTheDevice)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("t.ini"));
    // A file without the keys gives the defaults.
    EXPECT_EQ(TMixerSettings::fromIni(ini), TMixerSettings());

    ASSERT_TRUE(ini.writeInteger("Mixer", "MidiLeft", 70000));
    ASSERT_TRUE(ini.writeInteger("Mixer", "MidiMute", 7));
    ASSERT_TRUE(ini.writeInteger("Mixer", "Treble", -5));
    ASSERT_TRUE(ini.writeInteger("Mixer", "Bass", 1234));
    // Values are clamped on reading: 70000 becomes 65535, a mute of 7 becomes 1, and −5 becomes 0.
    // 1234 is in range and kept.
    const TMixerSettings read = TMixerSettings::fromIni(ini);
    EXPECT_EQ(read.midiLeft, 65535u);
    EXPECT_EQ(read.midiMute, 1u);
    EXPECT_EQ(read.treble, 0u);
    EXPECT_EQ(read.bass, 1234u);

    TMixerSettings s;
    s.midiLeft = 1;
    s.midiRight = 2;
    s.midiMute = 1;
    s.masterLeft = 3;
    s.masterRight = 4;
    s.masterMute = 1;
    s.treble = 5;
    s.bass = 6;
    TMixerSystem system;
    const auto listener = openMixer(system);
    int notices = 0;
    listener->OnControlChange = [&notices](TMidiMixer *, int) { ++notices; };
    s.applyTo(system.mixer(0));
    QCoreApplication::processEvents();
    // Eight fields give six notices: each volume's left and right channels change a single
    // control.
    EXPECT_EQ(notices, 6);
    // Reading the device back must give the same settings, and so must the file after writing.
    EXPECT_EQ(TMixerSettings::fromDevice(system.mixer(0)), s);
    ASSERT_TRUE(s.write(ini));
    EXPECT_EQ(TMixerSettings::fromIni(ini), s);
}
