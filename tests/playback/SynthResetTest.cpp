/*
 * Checks the reset files that put a synthesizer into a known state, and how TMyMidi plays them.
 * The first test pins both files to exact bytes. The second plays each reset setting on a
 * null-driver sequencer and records, in order, every SysEx message the sequencer reports. The
 * third gives playResets a folder that does not exist. Every play must leave the MIDI device
 * closed afterwards.
 */
#include "PlaybackFixture.h"

#include "playback/MyMidi.h"
#include "playback/SynthReset.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace {

// Spaces are removed before decoding, so a hex dump may be split across adjacent string literals
// as long as each literal ends on a whole byte.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(SynthResetTest, ResetFilesAreByteExact)
{
    EXPECT_EQ(gmResetFile(), hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 78"
                                 "4D 54 72 6B 00 00 00 1B"
                                 "00 FF 58 04 04 02 18 08"
                                 "00 FF 51 03 07 A1 20"
                                 "00 F0 05 7E 7F 09 01 F7"
                                 "73 FF 2F 00"));
    // 49 is the byte count of the dump above, line by line: 14 + 8 + 8 + 7 + 8 + 4.
    EXPECT_EQ(gmResetFile().size(), 49);
    EXPECT_EQ(gsResetFile(), hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 78"
                                 "4D 54 72 6B 00 00 00 3C"
                                 "00 FF 58 04 04 02 18 08"
                                 "00 FF 51 03 07 A1 20"
                                 "00 F0 0A 41 10 42 12 40 00 7F 00 41 F7"
                                 "38 F0 19 41 10 42 12 40 01 10 02 02 02 02 02 02 02 00 00 00 00"
                                 "02 02 02 02 02 17 F7"
                                 "3A FF 2F 00"));
    // 82 is the byte count of this dump, line by line: 14 + 8 + 8 + 7 + 13 + 21 + 7 + 4.
    EXPECT_EQ(gsResetFile().size(), 82);
}

// The resets play on the paced null sink: they take their real half second each.
TEST(SynthResetTest, EachSettingSendsItsSysExInOrderAndLeavesNoScratchFile)
{
    // Each expected payload is a run of bytes that also appears inside the matching reset file
    // above; the GS setting sends two messages and the GM setting sends one.
    const QByteArray gmOn = hex("7E 7F 09 01");
    const QByteArray gsReset = hex("41 10 42 12 40 00 7F 00 41");
    const QByteArray gsReserve = hex("41 10 42 12 40 01 10 02 02 02 02 02 02 02 00 00 00 00"
                                     "02 02 02 02 02 17");
    const struct
    {
        const char *name;
        TResetSetting setting;
        QList<QByteArray> expected;
    } cases[] = {
        {"GM then GS", TResetSetting::GMThenGS, {gmOn, gsReset, gsReserve}},
        {"GS then GM", TResetSetting::GSThenGM, {gsReset, gsReserve, gmOn}},
        {"GM only", TResetSetting::GMOnly, {gmOn}},
        {"GS only", TResetSetting::GSOnly, {gsReset, gsReserve}},
        {"None", TResetSetting::None, {}},
    };

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trash = dir.path() + QStringLiteral("/TempTrash/");
    ASSERT_TRUE(QDir().mkpath(trash));
    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    settings.audioDriver = TSequencerSettings::kNullDriver;
    TSequencer sequencer(settings);
    // The observer may be called while playResets runs, so every access to `seen` takes this
    // mutex, including the clear before a case and the comparison after it.
    std::mutex mutex;
    QList<QByteArray> seen;
    sequencer.setSysExObserver([&](std::span<const std::uint8_t> data) {
        std::lock_guard lock(mutex);
        seen.append(
            QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
    });
    TMyMidi midi(sequencer);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        // The cancel callback always answers false, so each setting plays to its end; None sends
        // no message at all.
        playResets(midi, c.setting, trash, [] { return false; });
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(seen, c.expected);
        }
        // After each setting the device is closed again (-1) and the trash folder holds no file.
        EXPECT_EQ(midi.deviceId(), -1);
        EXPECT_TRUE(QDir(trash).entryList(QDir::Files).isEmpty());
    }
}

TEST(SynthResetTest, UnwritableFolderIsSilent)
{
    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    settings.audioDriver = TSequencerSettings::kNullDriver;
    TSequencer sequencer(settings);
    TMyMidi midi(sequencer);
    // No file can be written into this folder; the call must still return and leave the device
    // closed.
    playResets(midi, TResetSetting::GMThenGS, QStringLiteral("/nonexistent/folder/"),
               [] { return false; });
    EXPECT_EQ(midi.deviceId(), -1);
}

} // namespace
