/*
 * Drives the main window with the desktop integration attached, as main() builds it, inside a
 * private desktop whose folders, registry file and autostart directory belong to the fixture.
 * start() builds a MasterShell from the fixture paths and routes the window's document-type
 * registration through the shell's hook. It then attaches the shell and shows the window, waiting
 * for startupFinished. Each test first writes the program folder's ini file and any desktop state,
 * then checks menu items, files written on the desktop and the message texts collected by
 * DialogAnswers. Calling start() again replaces window and shell over the same files, standing in
 * for a new program start.
 */
#include "app/MasterShell.h"
#include "app/MasterFrm.h"
#include "shell/DialogAnswers.h"
#include "shell/ManageNPIFrm.h"
#include "shell/PrivateDesktop.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The main window with the desktop integration attached, as main() builds it, in a private
// desktop.
class MasterShellTest : public PrivateDesktopTest
{
protected:
    void SetUp() override
    {
        PrivateDesktopTest::SetUp();
        // The name is saved here so TearDown can restore it for later tests running in the same
        // process.
        m_savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("Tunevarium"); // as main() names it
    }
    void TearDown() override
    {
        // The window is destroyed before the shell, while the shell whose hook its seams hold
        // still exists.
        m_frame.reset();
        m_shell.reset();
        QCoreApplication::setApplicationName(m_savedName);
        PrivateDesktopTest::TearDown();
    }

    ShellPaths paths() const
    {
        ShellPaths p;
        p.executable = path("opt/Tunevarium/Tunevarium");
        // If TV_SOURCE_DIR is unset this becomes "/src/app/resources/".
        p.iconFolder = qEnvironmentVariable("TV_SOURCE_DIR") + "/src/app/resources/";
        p.programFolder = programFolder();
        p.dataHome = dataHome();
        p.configHome = configHome();
        return p;
    }
    QString registryPath() const { return path("config/Tunevarium/registry.reg"); }

    // Creates and shows the window and waits for the deferred start-up.
    void start()
    {
        // A repeated call tears down in the same order as TearDown before building the next pair.
        m_frame.reset();
        m_shell = std::make_unique<MasterShell>(paths(), registryPath());
        MasterSeams seams;
        // This is the only seam set, so the desktop file checked in the first test is written
        // through the shell while the window is created.
        seams.registerDocumentType = m_shell->registerDocumentTypeHook();
        m_frame = std::make_unique<TMasterFrm>(
            MasterOptions{{programFolder(), true}, {}, std::move(seams)});
        m_shell->attach(*m_frame);
        // The spy exists before show() so a signal emitted during start-up is not missed. The wait
        // runs the event loop in which the deferred start-up happens.
        QSignalSpy done(m_frame.get(), &TMasterFrm::startupFinished);
        m_frame->show();
        ASSERT_TRUE(done.wait(10000));
    }

    void writeIni(const QByteArray &text)
    {
        // Opened write-only, so an earlier ini is truncated. The file closes when f leaves scope,
        // before start() reads it.
        QFile f(programFolder() + "Tunevarium.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Writes a small owner-executable script at the path given as the shell's executable. Only the
    // default-player test creates it.
    void makeProgram()
    {
        QDir().mkpath(path("opt/Tunevarium"));
        QFile exe(paths().executable);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<MasterShell> m_shell;
    std::unique_ptr<TMasterFrm> m_frame;
    QString m_savedName;
};

TEST_F(MasterShellTest, MenuTextsNameNoOperatingSystemAndABrowserlessDesktopDisablesPlugIns)
{
    // No Navigator key is written to the registry file, unlike the first-run test, so the three
    // plug-in items stay disabled and the manage window stays hidden.
    writeIni("[Initialization]\r\nInitialization=1\r\n");
    start();
    EXPECT_EQ(m_frame->MIDIdefault->text(), "Set Tunevarium as default &MIDI player");
    EXPECT_EQ(m_frame->MIDIrestore->text(), "&Restore original default MIDI player");
    EXPECT_EQ(m_frame->LaunchOnWinStart->text(), "&Launch at log-in");
    EXPECT_TRUE(m_frame->MIDIdefault->isEnabled());
    EXPECT_FALSE(m_frame->MIDIrestore->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(dataHome() + "/applications/tunevarium.desktop"))
        << "registered while the window was created";
    // objectName names the failing item in the message.
    for (QAction *item : {m_frame->ManageNPI, m_frame->SetasNPlug, m_frame->RemoveAsNPlug})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_FALSE(m_shell->manageWindow()->isVisible());
}

TEST_F(MasterShellTest, DefaultPlayerItemsFollowTheDesktopAcrossStarts)
{
    makeProgram();
    writeIni("[Initialization]\r\nInitialization=1\r\n");
    start();
    {
        DialogAnswers answers;
        m_frame->MIDIdefault->trigger();
        EXPECT_EQ(answers.texts(),
                  QStringList({"Tunevarium has been set your default MIDI Player."}));
    }
    EXPECT_FALSE(m_frame->MIDIdefault->isEnabled());
    EXPECT_TRUE(m_frame->MIDIrestore->isEnabled());

    // A second start with fresh window and shell must show the same enabled states, so they come
    // from the desktop rather than the previous window.
    start();
    EXPECT_FALSE(m_frame->MIDIdefault->isEnabled());
    EXPECT_TRUE(m_frame->MIDIrestore->isEnabled());
    {
        // Answering No to the confirmation leaves one text shown and the restore item still
        // enabled.
        DialogAnswers answers({TMessageDialog::No});
        m_frame->MIDIrestore->trigger();
        EXPECT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(m_frame->MIDIrestore->isEnabled()) << "No changes nothing";
    }
    {
        DialogAnswers answers({TMessageDialog::Yes});
        m_frame->MIDIrestore->trigger();
        EXPECT_EQ(answers.texts(),
                  QStringList({"Are you sure you want to restore the original default MIDI player?",
                               "Your original default MIDI player setting has been restored."}));
    }
    EXPECT_TRUE(m_frame->MIDIdefault->isEnabled());
    EXPECT_FALSE(m_frame->MIDIrestore->isEnabled());

    // Restore is disabled at this point and trigger() does nothing on a disabled QAction, so the
    // slot is called directly. With Old_MID_Key removed, the second text shown is the failure
    // message.
    QFile::remove(programFolder() + "Old_MID_Key");
    DialogAnswers answers({TMessageDialog::Yes});
    m_shell->MIDIrestoreClick();
    // value(1) yields an empty string if fewer than two texts were shown, so the check fails
    // instead of reading out of range.
    EXPECT_EQ(answers.texts().value(1), "Unabled to restore original default MIDI player!");
}

TEST_F(MasterShellTest, LaunchAtLogInWritesTheEntryOnlyWhenClicked)
{
    // LaunchOnWinStart=0 keeps the start from writing the autostart entry before the click.
    writeIni("[Initialization]\r\nInitialization=1\r\n[Setup]\r\nLaunchOnWinStart=0\r\n");
    start();
    const QString entry = configHome() + "/autostart/tunevarium.desktop";
    EXPECT_FALSE(QFileInfo::exists(entry));
    // The action is checkable: the first trigger checks it and writes the entry, the second
    // removes the entry.
    m_frame->LaunchOnWinStart->trigger();
    EXPECT_TRUE(m_frame->LaunchOnWinStart->isChecked());
    EXPECT_TRUE(QFileInfo::exists(entry));
    m_frame->LaunchOnWinStart->trigger();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(MasterShellTest, TheFirstRunOpensThePlugInWindowWhenTheBrowserIsThere)
{
    // The Navigator install directory is written to the same registry file the shell reads, and
    // NPtvarium.dll is placed in the program folder, so the browser counts as present.
    TRegistry reg(registryPath());
    reg.setRootKey(RegRoot::CurrentUser);
    ASSERT_TRUE(
        reg.openKey("Software\\Netscape\\Netscape Navigator\\Main", KeyAccess::CreateIfMissing));
    ASSERT_TRUE(reg.writeString("Install Directory", path("navigator")));
    QDir().mkpath(path("navigator/Program/Plugins"));
    QFile plugIn(programFolder() + "NPtvarium.dll");
    ASSERT_TRUE(plugIn.open(QIODevice::WriteOnly));
    plugIn.close();

    // The window is modal in the deferred start-up: it is closed from the event loop.
    bool opened = false;
    // The timer polls every 10 ms and fires inside the manage window's modal loop during start's
    // wait. It checks for a shell and window because either may not exist yet.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (m_shell && m_shell->manageWindow() && m_shell->manageWindow()->isVisible()) {
            opened = true;
            m_shell->manageWindow()->CloseBtn->click();
        }
    });
    closer.start();
    start();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_frame->ManageNPI->isEnabled());
    EXPECT_TRUE(m_frame->SetasNPlug->isEnabled());
    EXPECT_FALSE(m_frame->RemoveAsNPlug->isEnabled());

    {
        DialogAnswers answers;
        m_frame->SetasNPlug->trigger();
        EXPECT_EQ(
            answers.texts(),
            QStringList({"Tunevarium has been set as a Navigator plugin.\r\n\r\nFrom now on, "
                         "we recommend you launch Tunevarium\r\nBEFORE launching Navigator."}));
    }
    // Setting the plug-in copies the dll into the browser's Plugins folder.
    EXPECT_TRUE(QFileInfo::exists(path("navigator/Program/Plugins/NPtvarium.dll")));
    EXPECT_FALSE(m_frame->SetasNPlug->isEnabled());
    EXPECT_TRUE(m_frame->RemoveAsNPlug->isEnabled());
    {
        DialogAnswers answers;
        m_frame->RemoveAsNPlug->trigger();
        EXPECT_EQ(answers.texts(),
                  QStringList({"1 instance(s) of Tunevarium plugin have been removed, and\r\n"
                               "0 conflicting plugin(s) (previously disabled) re-enabled."}));
    }
    EXPECT_FALSE(QFileInfo::exists(path("navigator/Program/Plugins/NPtvarium.dll")));
    EXPECT_TRUE(m_frame->SetasNPlug->isEnabled());

    // A later start does not open it again.
    opened = false;
    start();
    EXPECT_FALSE(opened);
}

} // namespace
