#include "playwindows/MixerFrm2.h"
#include "ui/TrackBar.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The sound control window on a mixer system of its own, shown offscreen, and a second mixer
// object on the same mixer making changes elsewhere.
class MixerFrmTest : public ::testing::Test
{
protected:
    void open(TMixerLayout layout = {})
    {
        m_system = std::make_unique<TMixerSystem>(layout);
        m_window = std::make_unique<TMixerFrm2>(*m_system);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::unique_ptr<TMidiMixer> other()
    {
        auto mixer = std::make_unique<TMidiMixer>(nullptr, *m_system);
        mixer->loaded();
        return mixer;
    }

    TMixerLevels levels() const { return m_system->mixer(0).levels(); }

    std::unique_ptr<TMixerSystem> m_system;
    std::unique_ptr<TMixerFrm2> m_window;
};

// Position, and selection from it to the slider's end.
void expectAt(const TTrackBar *slider, int position)
{
    EXPECT_EQ(slider->value(), position) << slider->objectName().toStdString();
    EXPECT_EQ(slider->SelStart(), position) << slider->objectName().toStdString();
    EXPECT_EQ(slider->SelEnd(), slider->maximum()) << slider->objectName().toStdString();
}

} // namespace

TEST_F(MixerFrmTest, ShowsTheMixerUpsideDownAtHalfResolution)
{
    open();
    const TMixerFrm2 &w = *m_window;
    EXPECT_EQ(w.windowTitle(), "Tunevarium sound control");
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(w.midiGroup().box->title(), " MIDI volume ");
    EXPECT_EQ(w.masterGroup().box->title(), " Master volume ");
    for (const auto *group : {&w.midiGroup(), &w.masterGroup()}) {
        for (const TTrackBar *s : {group->left, group->right, group->volume}) {
            EXPECT_TRUE(s->isEnabled());
            EXPECT_EQ(s->orientation(), Qt::Vertical);
            EXPECT_EQ(s->maximum(), 32767);
            expectAt(s, 0); // full volume is at the top
        }
        EXPECT_EQ(group->balance->minimum(), -50);
        EXPECT_EQ(group->balance->maximum(), 50);
        EXPECT_EQ(group->balance->tickInterval(), 10);
        EXPECT_EQ(group->balance->value(), 0);
        EXPECT_FALSE(group->mute->isChecked());
    }
    expectAt(w.Treble(), (65535 - 32768) / 2);
    expectAt(w.Bass(), (65535 - 32768) / 2);
    // Half resolution: a slider lands on the odd values' side.
    for (const auto &[value, shown] : {std::pair{65535u, 65535u}, std::pair{40001u, 40001u},
                                       std::pair{40000u, 40001u}, std::pair{0u, 1u}})
        EXPECT_EQ(TMixerFrm2::valueAt(TMixerFrm2::positionOf(value, 65535), 65535), shown);
}

TEST_F(MixerFrmTest, KeysAndClicksOnTheControlsSetTheMixer)
{
    open();
    const TMixerFrm2 &w = *m_window;
    const auto &midi = w.midiGroup();
    // Page down on the volume: 10% of the travel quieter, both channels at a centred balance.
    QTest::keyClick(midi.volume, Qt::Key_PageDown);
    EXPECT_EQ(levels().midiLeft, 65535u - 2 * 3277);
    EXPECT_EQ(levels().midiRight, 65535u - 2 * 3277);
    expectAt(midi.left, 3277);
    expectAt(midi.right, 3277);

    // Balance a step to the right: the left channel gives way.
    QTest::keyClick(midi.balance, Qt::Key_PageUp);
    EXPECT_EQ(midi.balance->value(), 10);
    EXPECT_EQ(levels().midiRight, 65535u - 2 * 3277);
    EXPECT_EQ(levels().midiLeft, (65535u - 2 * 3277) * 40 / 50);
    EXPECT_EQ(midi.left->value(), TMixerFrm2::positionOf(levels().midiLeft, 65535));

    // The right slider writes only its channel; the volume follows the louder one.
    QTest::keyClick(midi.right, Qt::Key_End);
    EXPECT_EQ(levels().midiRight, 1u);
    EXPECT_EQ(levels().midiLeft, (65535u - 2 * 3277) * 40 / 50);
    expectAt(midi.volume, TMixerFrm2::positionOf(levels().midiLeft, 65535));
    QTest::keyClick(midi.right, Qt::Key_Home);
    QTest::keyClick(midi.right, Qt::Key_Up); // already at the top
    EXPECT_EQ(levels().midiRight, 65535u);

    // Treble and bass write both channels; Up is louder.
    QTest::keyClick(w.Treble(), Qt::Key_Up);
    EXPECT_EQ(levels().treble, 65535u - 2 * ((65535 - 32768) / 2 - 655));
    QTest::keyClick(w.Bass(), Qt::Key_PageDown);
    EXPECT_EQ(levels().bass, 65535u - 2 * ((65535 - 32768) / 2 + 3277));

    QTest::mouseClick(w.masterGroup().mute, Qt::LeftButton);
    EXPECT_TRUE(levels().masterMute);
    QTest::mouseClick(w.masterGroup().mute, Qt::LeftButton);
    EXPECT_FALSE(levels().masterMute);
    EXPECT_FALSE(levels().midiMute);
}

TEST_F(MixerFrmTest, FollowsAChangeMadeThroughAnotherMixer)
{
    open();
    const auto elsewhere = other();
    const auto &midi = m_window->midiGroup();
    elsewhere->setValues(MixerControl::kMidiVolume, 40000, 20000);
    elsewhere->setValues(MixerControl::kMasterMute, 1, 1);
    elsewhere->setValues(MixerControl::kBass, 0, 0);
    QCoreApplication::processEvents();
    expectAt(midi.left, (65535 - 40000) / 2);
    expectAt(midi.right, (65535 - 20000) / 2);
    expectAt(midi.volume, (65535 - 40000) / 2);
    EXPECT_EQ(midi.balance->value(), -25);
    EXPECT_TRUE(m_window->masterGroup().mute->isChecked());
    expectAt(m_window->Bass(), 32767);
    // The window's own change went no further than the mixer: nothing was written back.
    EXPECT_EQ(levels().midiLeft, 40000u);

    // A silent channel: volume is the other channel and balance is at that channel's side.
    elsewhere->setValues(MixerControl::kMidiVolume, 0, 30000);
    QCoreApplication::processEvents();
    expectAt(midi.volume, (65535 - 30000) / 2);
    EXPECT_EQ(midi.balance->value(), 50);
    EXPECT_EQ(levels().midiLeft, 0u);
}

TEST_F(MixerFrmTest, AbsentControlsAreDisabledAndTheRestWorks)
{
    TMixerLayout layout;
    layout.treble = false;
    layout.bass = false;
    open(layout);
    EXPECT_FALSE(m_window->failed());
    EXPECT_FALSE(m_window->Treble()->isEnabled());
    EXPECT_FALSE(m_window->Bass()->isEnabled());
    EXPECT_TRUE(m_window->masterGroup().volume->isEnabled());
    QTest::keyClick(m_window->masterGroup().volume, Qt::Key_PageDown);
    EXPECT_EQ(levels().masterRight, 65535u - 2 * 3277);
}

TEST_F(MixerFrmTest, AMixerThatCannotBeUsedMarksTheWindowFailed)
{
    TMixerLayout layout;
    layout.productName = "Wave only";
    layout.synthesizer = false;
    open(layout);
    EXPECT_TRUE(m_window->failed());
    EXPECT_EQ(m_window->failure(), "Can't find MIDI output source line for Wave only");
}

TEST_F(MixerFrmTest, TheShowMessageRestoresAndBringsTheWindowForwardLater)
{
    open();
    m_window->showMinimized();
    QCoreApplication::processEvents();
    m_window->showFromMessage();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->Timer1.isActive());
    EXPECT_EQ(m_window->Timer1.interval(), 100);
    QTest::qWait(150);
    EXPECT_FALSE(m_window->Timer1.isActive());
}

TEST_F(MixerFrmTest, LevelSlidersDrawTheirSelectionBelowTheHandle)
{
    open();
    TTrackBar *slider = m_window->masterGroup().left;
    QTest::keyClick(slider, Qt::Key_PageDown);
    QTest::keyClick(slider, Qt::Key_PageDown); // a fifth of the way down
    const QImage picture = slider->grab().toImage();
    const QColor highlight = slider->palette().color(QPalette::Active, QPalette::Highlight);
    int above = 0;
    int below = 0;
    const int handleY = picture.height() / 5;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Near the highlight colour: a style's shaded groove fill counts too.
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                    std::abs(c.blue() - highlight.blue()) <
                90)
                ++(y < handleY - 12 ? above : below);
        }
    }
    EXPECT_EQ(above, 0);
    EXPECT_GT(below, picture.height() / 2);
}
