/*
 * Checks three display pieces of the playback windows: the play-time formatter, the flashing label
 * and the CD-style panel. Time text is checked case by case. The label test runs its colour timer
 * for real through QTest waits. The panel test calls updateDisplay twice, then attaches a TMyMidi
 * built on a sequencer with the manual audio driver and watches the state line.
 */
#include "PlaybackFixture.h"

#include "playback/MyMidi.h"
#include "playwindows/CDPanelP.h"
#include "playwindows/FlashLabel.h"

#include <QTest>

namespace {

TEST(DisplayTest, TimeText)
{
    // The cases sit on each edge of the format. Seconds are always two digits and minutes are
    // unpadded below an hour. From 3600 on an hours field appears and minutes are padded too, e.g.
    // 3725 = 1 h 2 min 5 s gives 1:02:05.
    const struct
    {
        int seconds;
        const char *text;
    } cases[] = {{0, "0:00"},       {5, "0:05"},       {9, "0:09"},        {10, "0:10"},
                 {59, "0:59"},      {60, "1:00"},      {125, "2:05"},      {3599, "59:59"},
                 {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(playTimeText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(DisplayTest, LabelsFlashOnlyWhenTheirTextChanges)
{
    TFlashLabel label;
    EXPECT_EQ(label.Duration(), 3500);
    EXPECT_EQ(label.Interval(), 350);
    // An interval of 0 is not taken: reading it back still gives the 350 default.
    label.setInterval(0);
    EXPECT_EQ(label.Interval(), 350);
    label.setFlashText(QStringLiteral("a"));
    EXPECT_FALSE(label.flashing()) << "flashing is off by default";

    label.setCanFlash(true);
    label.setOnColor(QColor(0, 255, 255));
    label.setOffColor(Qt::black);
    label.setDuration(100);
    label.setInterval(20);
    // Setting the text the label already shows must not start a flash; only the change to "b"
    // does.
    label.setFlashText(QStringLiteral("a"));
    EXPECT_FALSE(label.flashing());
    label.setFlashText(QStringLiteral("b"));
    EXPECT_TRUE(label.flashing());
    // With a 100 ms duration and a 20 ms interval, the label reaches the off colour and then stops
    // well inside each one-second wait. Once stopped, it rests on the on colour.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.currentColor() == QColor(Qt::black); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !label.flashing(); }, 1000));
    EXPECT_EQ(label.currentColor(), QColor(0, 255, 255));
}

TEST(DisplayTest, PanelShowsValuesPlaceLineAndState)
{
    TCDPanelP panel;
    EXPECT_EQ(panel.category()->text(), QStringLiteral("..."));
    EXPECT_EQ(panel.status()->text(), QStringLiteral("No program"));
    // The assertions fix the argument roles: 3725 is shown as the total 1:02:05, 5 as the elapsed
    // 0:05, 3 as the program length and 2 as the current number. After the second call, with zeros
    // and a "No program" status, the place line is hidden.
    panel.updateDisplay(QStringLiteral("Reels"), QStringLiteral("Ann"), 3725, 5, 3, 2, QString(),
                        QStringLiteral("Tune"));
    EXPECT_EQ(panel.title()->text(), QStringLiteral("Tune"));
    EXPECT_TRUE(panel.title()->flashing());
    EXPECT_EQ(panel.total()->text(), QStringLiteral("1:02:05"));
    EXPECT_EQ(panel.elapsed()->text(), QStringLiteral("0:05"));
    EXPECT_EQ(panel.currentNumber()->text(), QStringLiteral("2"));
    EXPECT_EQ(panel.programLength()->text(), QStringLiteral("3"));
    EXPECT_TRUE(panel.placeLineVisible());
    panel.updateDisplay(QStringLiteral("None"), QStringLiteral("None"), 0, 0, 0, 0,
                        QStringLiteral("No program"), QStringLiteral("None"));
    EXPECT_FALSE(panel.placeLineVisible());

    TSequencerSettings settings;
    settings.soundFont = kTestSoundFont;
    settings.audioDriver = TSequencerSettings::kManualDriver;
    TSequencer sequencer(settings);
    TMyMidi midi(sequencer);
    panel.setMidi(&midi);
    EXPECT_EQ(panel.state()->text(), QStringLiteral("Idle"));
    // Leading and trailing spaces are trimmed before the message is shown.
    panel.message(QStringLiteral("  MIDI device unavailable "));
    EXPECT_EQ(panel.state()->text(), QStringLiteral("MIDI device unavailable"));
    QTest::qWait(400); // the state refresh leaves a message alone
    EXPECT_EQ(panel.state()->text(), QStringLiteral("MIDI device unavailable"));
}

} // namespace
