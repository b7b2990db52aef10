/*
 * Runs the plug-in management against a private desktop: a registry file under the temporary tree
 * names the browser's plug-in folders, and real PE libraries built by buildPlugIn fill them as
 * conflicting (claiming mid|midi) or harmless (pdf) plug-ins. PlugInFoldersTest drives
 * TNavigatorPlugIns directly, while ManageNPIFrmTest wraps the same object in a TManageNPIFrm and
 * presses its buttons, collecting each resulting dialog text through click(). Tests that need the
 * folders call registerNavigator() first, then place files, act, and compare the result of files()
 * with the expected names. In those names a disabled plug-in carries the TVX prefix and the BAK
 * suffix.
 */
#include "shell/ManageNPIFrm.h"
#include "DialogAnswers.h"
#include "PlugInBuilder.h"
#include "PrivateDesktop.h"
#include "shell/NavigatorPlugIns.h"
#include "shell/Registry.h"

#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Plug-in folders as the browser's keys name them, filled with real plug-in libraries.
class PlugInFoldersTest : public PrivateDesktopTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it creates the temporary tree and points the XDG variables at
        // it, and path() and programFolder() depend on that tree.
        PrivateDesktopTest::SetUp();
        // The registry is backed by a file inside the private configuration folder, so each test
        // starts with no browser keys.
        m_registry = std::make_unique<TRegistry>(path("config/Tunevarium/registry.reg"));
        m_plugIns = std::make_unique<TNavigatorPlugIns>(*m_registry, programFolder());
        // The program's own plug-in is a plain text file, not a library; Install copies it into
        // each plug-in folder, and its length is checked later to show the copy came from here.
        writeFile(programFolder() + "NPtvarium.dll", "the program's plug-in");
        // The fixture libraries are rebuilt for every test, since SetUp runs per test and the
        // temporary tree is new each time.
        buildOnce();
    }

    // The machine-wide folder of version "4.7 (en)" and the user's install folder.
    void registerNavigator()
    {
        // The root is switched before each openKey, so the first two keys land under LocalMachine
        // and the last under CurrentUser; CurrentVersion names the subkey whose Main key holds the
        // PlugIns Directory.
        m_registry->setRootKey(RegRoot::LocalMachine);
        ASSERT_TRUE(m_registry->openKey("Software\\Netscape\\Netscape Navigator",
                                        KeyAccess::CreateIfMissing));
        ASSERT_TRUE(m_registry->writeString("CurrentVersion", "4.7 (en)"));
        ASSERT_TRUE(m_registry->openKey("Software\\Netscape\\Netscape Navigator\\4.7 (en)\\Main",
                                        KeyAccess::CreateIfMissing));
        ASSERT_TRUE(m_registry->writeString("PlugIns Directory", machineFolder()));
        m_registry->setRootKey(RegRoot::CurrentUser);
        ASSERT_TRUE(m_registry->openKey("Software\\Netscape\\Netscape Navigator\\Main",
                                        KeyAccess::CreateIfMissing));
        // The user folder is derived from this install directory: "home/navigator" plus
        // "/Program/Plugins/" gives userFolder().
        ASSERT_TRUE(m_registry->writeString("Install Directory", path("home/navigator")));
        m_registry->closeKey();
        // The registry only names the folders; they are created here so plug-ins can be copied
        // into them.
        QDir().mkpath(machineFolder());
        QDir().mkpath(userFolder());
    }
    QString machineFolder() const { return path("netscape/plugins") + '/'; }
    QString userFolder() const { return path("home/navigator/Program/Plugins") + '/'; }

    // Copies of one conflicting and one harmless library, built once for the test.
    void buildOnce()
    {
        m_fixtures = path("fixtures");
        QDir().mkpath(m_fixtures);
        // buildPlugIn answers an empty string on success, so comparing with "" prints the tools'
        // complaint when windres or ld fails.
        ASSERT_EQ(buildPlugIn(m_fixtures, "midi.dll", {{"FileExtents", "mid|midi"}}), "");
        ASSERT_EQ(buildPlugIn(m_fixtures, "pdf.dll", {{"FileExtents", "pdf"}}), "");
    }
    void addConflicting(const QString &to)
    {
        // Creating the parent first lets a test place plug-ins in subfolders such as sub/ or
        // deeper/, which QFile::copy does not create.
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(m_fixtures + "/midi.dll", to)) << to.toStdString();
    }
    // Unlike addConflicting this creates no folder, so its target must sit directly in an existing
    // folder.
    void addHarmless(const QString &to) { ASSERT_TRUE(QFile::copy(m_fixtures + "/pdf.dll", to)); }
    static void writeFile(const QString &to, const QByteArray &bytes)
    {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The plug-in files under both folders, relative names, sorted.
    QStringList files() const
    {
        QStringList out;
        for (const QString &folder : {machineFolder(), userFolder()}) {
            // Subdirectories are walked because conflicting plug-ins are also placed in nested
            // folders; only files are listed, so a directory made to block a rename never appears.
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                out << QDir(path("")).relativeFilePath(it.next());
        }
        // Names are relative to the tree's root and sorted, so the user's "home/..." entries come
        // before the machine's "netscape/..." ones whatever the walk order.
        out.sort();
        return out;
    }

    QString m_fixtures;
    std::unique_ptr<TRegistry> m_registry;
    std::unique_ptr<TNavigatorPlugIns> m_plugIns;
};

TEST_F(PlugInFoldersTest, FoldersComeFromTheBrowserKeys)
{
    // With no keys written, no folder is reported.
    EXPECT_TRUE(m_plugIns->plugInFolders().isEmpty()) << "no browser on this desktop";
    registerNavigator();
    // The machine folder comes first, then the user folder, each with a trailing slash.
    EXPECT_EQ(m_plugIns->plugInFolders(), QStringList({machineFolder(), userFolder()}));
    // isInstalled stays false because NPtvarium.dll exists only in the program folder so far.
    EXPECT_FALSE(m_plugIns->isInstalled());
}

TEST_F(PlugInFoldersTest, AFailedRenameIsReportedAndTheOthersGoOn)
{
    registerNavigator();
    addConflicting(machineFolder() + "NPa.dll");
    addConflicting(machineFolder() + "sub/NPb.dll");
    addHarmless(userFolder() + "NPpdf.dll");
    // Something already holds the disabled name of NPa.dll.
    ASSERT_TRUE(QDir().mkpath(machineFolder() + "TVXNPa.dllBAK"));
    QStringList reports;
    // The returned count is the number renamed: NPb.dll succeeds, NPa.dll fails because a
    // directory holds its target name, and the harmless NPpdf.dll is left alone, giving 1.
    EXPECT_EQ(m_plugIns->disableConflicting([&](const QString &m) { reports << m; }), 1);
    // The failure is reported once through the callback with both full paths, and the walk still
    // reaches the nested NPb.dll.
    EXPECT_EQ(reports, QStringList({"Unable to rename " + machineFolder() + "NPa.dll to " +
                                    machineFolder() + "TVXNPa.dllBAK"}));
    // NPa.dll keeps its name; only the nested library is renamed, with TVX before and BAK after
    // its original name.
    EXPECT_EQ(files(),
              QStringList({"home/navigator/Program/Plugins/NPpdf.dll", "netscape/plugins/NPa.dll",
                           "netscape/plugins/sub/TVXNPb.dllBAK"}));
    reports.clear();
    // Re-enabling restores the one renamed file and reports nothing; NPa.dll, never disabled, is
    // not counted.
    EXPECT_EQ(m_plugIns->reenable([&](const QString &m) { reports << m; }), 1);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(machineFolder() + "sub/NPb.dll"));
}

class ManageNPIFrmTest : public PlugInFoldersTest
{
protected:
    void SetUp() override
    {
        PlugInFoldersTest::SetUp();
        // The window is built over the fixture's TNavigatorPlugIns, so button presses and direct
        // calls on m_plugIns act on the same object.
        m_window = std::make_unique<TManageNPIFrm>(*m_plugIns);
    }
    void TearDown() override
    {
        // The window goes first because it was given m_plugIns; the base then restores the
        // environment.
        m_window.reset();
        PlugInFoldersTest::TearDown();
    }

    // Clicks a button of the window and answers the dialogs that follow; their texts.
    QStringList click(QPushButton *button)
    {
        // The answers object exists across the click, so dialogs opened while the button runs are
        // answered and their texts recorded.
        DialogAnswers answers;
        button->click();
        return answers.texts();
    }

    std::unique_ptr<TManageNPIFrm> m_window;
};

TEST_F(ManageNPIFrmTest, WithoutTheBrowserEverythingIsDisabled)
{
    // No browser keys are written, so the window shows the not-installed status and disables both
    // groups.
    m_window->show();
    EXPECT_EQ(m_window->StatusLabel->text(),
              " Netscape Navigator does not appear to be installed on your PC");
    EXPECT_FALSE(m_window->StatusGroup->isEnabled());
    EXPECT_FALSE(m_window->ConfigGroup->isEnabled());
}

TEST_F(ManageNPIFrmTest, InstallAndRemoveCountTheirFoldersAndSwapTheButtons)
{
    registerNavigator();
    // NPold.dll is placed in the user folder so that Execute later has exactly one conflicting
    // plug-in to disable.
    addConflicting(userFolder() + "NPold.dll");
    m_window->show();
    EXPECT_EQ(m_window->StatusLabel->text(), " Tunevarium is NOT installed as a Navigator plugin ");
    EXPECT_TRUE(m_window->InstallBtn->isVisible());
    EXPECT_FALSE(m_window->RemoveBtn->isVisible());
    EXPECT_FALSE(m_window->ExecuteBtn->isEnabled()) << "\"Ignore them\" is chosen";

    // Install copies the program's plug-in into the machine and the user folder, hence two
    // instances, and swaps Install for Remove.
    EXPECT_EQ(click(m_window->InstallBtn),
              QStringList({"2 instance(s) of Tunevarium plugin have been installed."}));
    EXPECT_EQ(m_window->StatusLabel->text(), " Tunevarium is installed as a Navigator plugin ");
    EXPECT_TRUE(m_window->RemoveBtn->isVisible());
    EXPECT_FALSE(m_window->InstallBtn->isVisible());
    EXPECT_EQ(QFile(userFolder() + "NPtvarium.dll").size(),
              qint64(strlen("the program's plug-in")));

    // The program's own plug-in never counts as conflicting.
    m_window->DisableRB->setChecked(true);
    // Of the libraries now present only NPold.dll conflicts, so one is disabled and the message
    // uses the singular.
    EXPECT_EQ(click(m_window->ExecuteBtn),
              QStringList({"1 conflicting plugin has been disabled until you choose the "
                           "Re-enable option below\r\nor remove Tunevarium as a plugin."}));
    // Remove deletes both installed copies and restores the file Execute disabled, leaving only
    // NPold.dll under its own name.
    EXPECT_EQ(click(m_window->RemoveBtn),
              QStringList({"2 instance(s) of Tunevarium plugin have been removed, and\r\n"
                           "1 conflicting plugin(s) (previously disabled) re-enabled."}));
    EXPECT_EQ(files(), QStringList({"home/navigator/Program/Plugins/NPold.dll"}));
    EXPECT_TRUE(m_window->InstallBtn->isVisible());
}

TEST_F(ManageNPIFrmTest, ExecuteConfigurationMessagesAndCounts)
{
    // Each case picks a radio button through a member pointer, the number of conflicting libraries
    // to place, the one dialog text expected, and the disableTempConPI value expected after
    // Execute.
    struct Case
    {
        QRadioButton *TManageNPIFrm::*choice;
        int conflicting; // plug-ins in place before, all conflicting (disabled ones for Re-enable)
        const char *message;
        bool disableTempConPI;
    };
    const Case cases[] = {
        {&TManageNPIFrm::DisableTempRB, 0, "No conflicting plugins found !", true},
        {&TManageNPIFrm::DisableTempRB, 1,
         "1 conflicting plugin has been disabled while Tunevarium is open,\r\nuntil you choose "
         "the Re-enable option below or remove Tunevarium as a plugin.",
         true},
        {&TManageNPIFrm::DisableTempRB, 3,
         "3 conflicting plugin have been disabled while Tunevarium is open,\r\nuntil you choose "
         "the Re-enable option below or remove Tunevarium as a plugin.",
         true},
        {&TManageNPIFrm::DisableRB, 0, "No conflicting plugins found !", false},
        {&TManageNPIFrm::DisableRB, 1,
         "1 conflicting plugin has been disabled until you choose the Re-enable option "
         "below\r\nor remove Tunevarium as a plugin.",
         false},
        {&TManageNPIFrm::DisableRB, 2,
         "2 conflicting plugins have been disabled until you choose the Re-enable option "
         "below\r\nor remove Tunevarium as a plugin.",
         false},
        {&TManageNPIFrm::ReenableRB, 0, "No disabled plugins found !", false},
        {&TManageNPIFrm::ReenableRB, 1,
         "1 conflicting plugin (previously disabled) has been re-enabled.", false},
        {&TManageNPIFrm::ReenableRB, 2,
         "2 conflicting plugins (previously disabled) have been re-enabled.", false},
    };
    registerNavigator();
    QList<bool> heard;
    // The listener records every value the flag is set to, so its last entry shows what Execute
    // left it at.
    m_plugIns->setDisableTempConPIListener([&](bool on) { heard << on; });
    m_window->show();
    for (const Case &c : cases) {
        // Both folders are emptied and recreated before each case, so files from the previous case
        // cannot change the counts.
        for (const QString &folder : {machineFolder(), userFolder()})
            QDir(folder).removeRecursively();
        QDir().mkpath(machineFolder());
        QDir().mkpath(userFolder());
        // For Re-enable the conflicting libraries are placed already under their disabled names,
        // so that option has files to restore.
        const bool reenable = c.choice == &TManageNPIFrm::ReenableRB;
        for (int i = 0; i < c.conflicting; ++i) {
            const QString name = QString("NP%1.dll").arg(i);
            // Odd indices go to a nested folder under the user folder and even ones to the machine
            // folder: with 3, NP0 and NP2 land in the machine folder and NP1 in deeper/.
            addConflicting((i % 2 ? userFolder() + "deeper/" : machineFolder()) +
                           (reenable ? TNavigatorPlugIns::disabledName(name) : name));
        }
        // A harmless library is added each time and must survive every option untouched.
        addHarmless(machineFolder() + "NPpdf.dll");
        // The flag starts opposite to the expected result, so each case shows that Execute set it
        // and that the listener heard the change.
        m_plugIns->setDisableTempConPI(!c.disableTempConPI);
        heard.clear();

        (m_window.get()->*c.choice)->setChecked(true);
        ASSERT_TRUE(m_window->ExecuteBtn->isEnabled());
        EXPECT_EQ(click(m_window->ExecuteBtn), QStringList({c.message})) << c.message;
        EXPECT_EQ(m_plugIns->disableTempConPI(), c.disableTempConPI) << c.message;
        EXPECT_EQ(heard.value(heard.size() - 1), c.disableTempConPI) << c.message;

        const QStringList now = files();
        // Disabled files are recognised by the TVX prefix before NP; after Re-enable none should
        // remain, otherwise every placed conflicting library should carry it.
        const auto disabled = std::count_if(now.begin(), now.end(), [](const QString &f) {
            return QFileInfo(f).fileName().startsWith("TVXNP");
        });
        EXPECT_EQ(disabled, reenable ? 0 : c.conflicting) << c.message;
        EXPECT_TRUE(now.contains("netscape/plugins/NPpdf.dll")) << c.message;
    }
}

TEST_F(ManageNPIFrmTest, AnOpenBrowserWindowChangesNothing)
{
    registerNavigator();
    addConflicting(machineFolder() + "NPmidi.dll");
    QProcess browser;
    // A helper tool from the build tree opens a window with the browser's title, which
    // openBrowserWindows() then counts.
    browser.start(qEnvironmentVariable("TV_BUILD_DIR") + "/tools/tvplugin/tvplugin",
                  {"browser-window", "Welcome - Netscape Navigator"});
    ASSERT_TRUE(browser.waitForStarted());
    // The window may take a while to appear, so the count is polled for up to ten seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return TNavigatorPlugIns::openBrowserWindows() == 1; }, 10000));

    m_window->show();
    m_window->DisableRB->setChecked(true);
    const QStringList refused = {"Please close your open Netscape window(s) and retry !"};
    // Both Install and Execute refuse with the same text while that window is open.
    for (QPushButton *button : {m_window->InstallBtn, m_window->ExecuteBtn})
        EXPECT_EQ(click(button), refused);
    // Nothing was installed or renamed.
    EXPECT_EQ(files(), QStringList({"netscape/plugins/NPmidi.dll"}));

    browser.terminate();
    // Once the tool has ended, the count must fall back to zero.
    ASSERT_TRUE(browser.waitForFinished(10000));
    EXPECT_EQ(TNavigatorPlugIns::openBrowserWindows(), 0);
}

} // namespace
