#include "app/MasterMixer.h"
#include "DialogAnswer.h"
#include "OwnProgramFolderTest.h"
#include "ProgramSettings.h"
#include "app/AppConstants.h"
#include "app/MasterFrm.h"
#include "app/MasterLibrary.h"
#include "app/MasterPlayback.h"
#include "platform/IniFile.h"
#include "platform/MessageBus.h"
#include "playback/MixerSettings.h"
#include "playwindows/MixerFrm2.h"
#include "ui/TrackBar.h"

#include <QFile>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The main window in a program folder of its own, with the sound control wired as the
// program wires it (through playback, on the process's mixer), or on a mixer system of the
// test's own.
class MasterMixerTest : public OwnProgramFolderTest
{
protected:
    void SetUp() override
    {
        OwnProgramFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(writeUnattendedSettings(folder()));
    }
    void TearDown() override
    {
        stop();
        // The process's mixer is shared by every test of this program.
        TMixerSettings().applyTo(TMixerSystem::instance().mixer(0));
        OwnProgramFolderTest::TearDown();
    }

    QString folder() const { return m_program.path() + "/"; }

    // With a layout, the sound control alone runs, on a mixer system of the test's own.
    void start(std::optional<TMixerLayout> ownLayout = std::nullopt)
    {
        m_frame = std::make_unique<TMasterFrm>(MasterOptions{{folder(), true}, {}, {}});
        if (ownLayout) {
            m_ownSystem = std::make_unique<TMixerSystem>(*ownLayout);
            m_mixer = std::make_unique<MasterMixer>(*m_frame, *m_ownSystem);
        } else {
            m_library = std::make_unique<MasterLibrary>(*m_frame);
            m_playback = std::make_unique<MasterPlayback>(*m_frame, *m_library);
        }
        QSignalSpy done(m_frame.get(), &TMasterFrm::startupFinished);
        m_frame->show();
        ASSERT_TRUE(done.wait(5000));
    }
    void stop()
    {
        if (m_frame)
            m_frame->close();
        m_mixer.reset();
        m_playback.reset();
        m_library.reset();
        m_frame.reset();
    }
    MasterMixer &mixer() { return m_mixer ? *m_mixer : m_playback->mixer(); }

    // Outlives the windows that use it.
    std::unique_ptr<TMixerSystem> m_ownSystem;
    std::unique_ptr<TMasterFrm> m_frame;
    std::unique_ptr<MasterLibrary> m_library;
    std::unique_ptr<MasterPlayback> m_playback;
    std::unique_ptr<MasterMixer> m_mixer;
};

// A folder on the path that holds only the given programs, for the length of a test.
class OwnPath
{
public:
    OwnPath() : m_saved(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit()); }
    ~OwnPath() { qputenv("PATH", m_saved); }
    // A program that notes its arguments in <name>.ran, then runs for a while.
    QString addProgram(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\necho \"started $*\" > \"$0.ran\"\n/bin/sleep 0.4\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

} // namespace

TEST_F(MasterMixerTest, TheVolumeButtonAndThePlugInsMessageShowTheSoundControl)
{
    start();
    QToolButton *volume = m_frame->Volume;
    EXPECT_TRUE(volume->isEnabled());
    EXPECT_EQ(volume->toolTip(), QStringLiteral("Volume + Balance"));
    TMixerFrm2 *window = mixer().window();
    volume->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->failed());

    window->hide();
    BusMessage show;
    show.name = App::kShowMixerWindow;
    m_frame->busWindow()->dispatch(show);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Timer1.isActive());
}

TEST_F(MasterMixerTest, TheSoundIsSetAsItWasWhenTheProgramLastEnded)
{
    start();
    TMixerFrm2 *window = mixer().window();
    m_frame->Volume->click();
    QTest::keyClick(window->masterGroup().volume, Qt::Key_PageDown);
    QTest::mouseClick(window->midiGroup().mute, Qt::LeftButton);
    QTest::keyClick(window->Treble(), Qt::Key_End);
    stop();

    const IniFile ini(folder() + "Tunevarium.ini");
    const TMixerSettings saved = TMixerSettings::fromIni(ini);
    EXPECT_EQ(saved.masterLeft, 65535u - 2 * 3277);
    EXPECT_EQ(saved.masterRight, 65535u - 2 * 3277);
    EXPECT_EQ(saved.midiMute, 1u);
    EXPECT_EQ(saved.treble, 1u);
    EXPECT_EQ(saved.midiLeft, 65535u);
    EXPECT_EQ(saved.bass, 32768u);

    // The next start finds the mixer flat and sets it from the file before anything plays.
    TMixerSettings().applyTo(TMixerSystem::instance().mixer(0));
    start();
    EXPECT_EQ(TMixerSettings::fromDevice(TMixerSystem::instance().mixer(0)), saved);
    m_frame->Volume->click();
    window = mixer().window();
    EXPECT_EQ(window->masterGroup().volume->value(), 3277);
    EXPECT_TRUE(window->midiGroup().mute->isChecked());
    EXPECT_FALSE(window->masterGroup().mute->isChecked());
}

TEST_F(MasterMixerTest, AFailedSoundControlTurnsToTheDesktopsVolumeControl)
{
    TMixerLayout layout;
    layout.productName = "Wave only";
    layout.synthesizer = false;
    start(layout);
    OwnPath path;
    const QString program = path.addProgram("pavucontrol");

    // The window keeps responding while the program runs, and the button waits for it.
    bool pumped = false;
    bool enabledMeanwhile = true;
    QTimer::singleShot(150, [&] {
        pumped = true;
        enabledMeanwhile = m_frame->Volume->isEnabled();
    });
    m_frame->Volume->click();
    EXPECT_TRUE(QFile::exists(program + ".ran"));
    EXPECT_TRUE(pumped);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(m_frame->Volume->isEnabled());
    EXPECT_FALSE(mixer().window()->isVisible());
    EXPECT_EQ(m_frame->statusText(0), "The sound control cannot be used: Can't find MIDI output "
                                      "source line for Wave only");
}

TEST_F(MasterMixerTest, WithoutADesktopVolumeControlTheUserIsTold)
{
    start();
    OwnPath path;
    EXPECT_TRUE(MasterMixer::desktopMixerCommand().isEmpty());
    DialogAnswer answer(TMessageDialog::Ok);
    mixer().Volume2Click();
    EXPECT_TRUE(answer.seen());
    EXPECT_EQ(answer.text(), MasterMixer::noDesktopMixerText());

    // The first known program found is the one run, with its arguments.
    path.addProgram("kmix");
    const QString gnome = path.addProgram("gnome-control-center");
    EXPECT_EQ(MasterMixer::desktopMixerCommand(), (QStringList{gnome, "sound"}));
    mixer().Volume2Click();
    QFile ran(gnome + ".ran");
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), "started sound\n");
}
