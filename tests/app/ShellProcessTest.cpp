/*
 * Runs the built program as a child process against a private home, runtime folder, settings file
 * and registry file, with a browser plug-in that claims MIDI and the setting to disable such
 * plug-ins for the run. The fixture builds that world, starts the program and waits for its
 * start-up log line, then ends it with a chosen signal. Afterwards the tests check which name the
 * plug-in file has. A plug-in is set aside by renaming it with a TVX prefix and a BAK suffix, and
 * renamed back at a normal close.
 */
#include "shell/PlugInBuilder.h"
#include "shell/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The built program with a conflicting browser plug-in in place and "disable them while
// Tunevarium is open" chosen: real starts, a normal close and a kill.
class DisableForThisRunTest : public testing::Test
{
protected:
    // The runtime folder is made owner-only because Qt warns about an XDG_RUNTIME_DIR with looser
    // permissions. The program binary is copied from TV_BUILD_DIR next to its own settings file.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *dir : {"prog", "home/.config", "home/.local/share", "run", "plugins/sub"})
            QDir().mkpath(m_root.filePath(dir));
        QFile::setPermissions(m_root.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TV_BUILD_DIR") + "/src/app/Tunevarium",
                                m_root.filePath("prog/Tunevarium")));
        QFile ini(m_root.filePath("prog/Tunevarium.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // DisableTempConPI=1 selects setting plug-ins aside for this run. The exit question and
        // scan reminder are switched off, and a null audio driver is chosen.
        ini.write("[Initialization]\r\nInitialization=1\r\n[Setup]\r\nDisableTempConPI=1\r\n"
                  "ConfirmBeforeExit=0\r\nRemindToScan=0\r\nAudioDriver=null\r\n");
        ini.close();

        // The registry file sits under the private config folder, where the started program looks
        // once HOME and XDG_CONFIG_HOME point there. CurrentVersion names the subkey under which
        // the plug-ins folder is recorded.
        TRegistry reg(m_root.filePath("home/.config/Tunevarium/registry.reg"));
        reg.setRootKey(RegRoot::LocalMachine);
        ASSERT_TRUE(
            reg.openKey("Software\\Netscape\\Netscape Navigator", KeyAccess::CreateIfMissing));
        ASSERT_TRUE(reg.writeString("CurrentVersion", "4.7"));
        ASSERT_TRUE(reg.openKey("Software\\Netscape\\Netscape Navigator\\4.7\\Main",
                                KeyAccess::CreateIfMissing));
        ASSERT_TRUE(reg.writeString("PlugIns Directory", m_root.filePath("plugins")));
        // The plug-in sits one folder below the registered plug-ins folder, so these tests need
        // the program's search to reach subfolders. An empty result from buildPlugIn means it
        // succeeded.
        ASSERT_EQ(
            buildPlugIn(m_root.filePath("plugins/sub"), "NPmidi.dll", {{"FileExtents", "mid"}}),
            "");
    }

    // Points HOME and the XDG folders into the temporary root, uses the offscreen platform, and
    // enables the tunevarium.startup log category. Standard error is then polled in 100 ms steps
    // until the completion line appears, 20 seconds pass, or the process exits. A missing line is
    // a non-fatal failure, so the process is returned either way.
    std::unique_ptr<QProcess> start()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_root.filePath("home/.config"));
        env.insert("XDG_DATA_HOME", m_root.filePath("home/.local/share"));
        env.insert("XDG_RUNTIME_DIR", m_root.filePath("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "tunevarium.startup=true");
        p->setProcessEnvironment(env);
        p->start(m_root.filePath("prog/Tunevarium"), {});
        QElapsedTimer t;
        t.start();
        QByteArray err;
        while (!err.contains("deferred start-up complete") && t.elapsed() < 20000 &&
               p->state() != QProcess::NotRunning) {
            p->waitForReadyRead(100);
            err += p->readAllStandardError();
        }
        EXPECT_TRUE(err.contains("deferred start-up complete")) << err.toStdString();
        return p;
    }
    // SIGTERM asks for a normal close and SIGKILL gives the program no chance to run any close
    // code. Either way the wait allows up to 20 seconds.
    static void end(QProcess &p, int signo)
    {
        ::kill(pid_t(p.processId()), signo);
        ASSERT_TRUE(p.waitForFinished(20000));
    }
    bool enabled() const { return QFileInfo::exists(m_root.filePath("plugins/sub/NPmidi.dll")); }
    // The set-aside name is the original with TVX in front and BAK appended.
    bool disabled() const
    {
        return QFileInfo::exists(m_root.filePath("plugins/sub/TVXNPmidi.dllBAK"));
    }
    QByteArray settings() const
    {
        QFile f(m_root.filePath("prog/Tunevarium.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
};

// Three runs in a row. A normal close restores the plug-in and keeps the setting in the file. A
// kill leaves it set aside. The next run finds it already set aside, keeps it that way, and
// restores it at its own normal close.
TEST_F(DisableForThisRunTest, PlugInsComeBackAtANormalCloseAndStayAsideAfterAKill)
{
    auto run = start();
    EXPECT_TRUE(disabled() && !enabled()) << "set aside at start-up";
    end(*run, SIGTERM);
    EXPECT_TRUE(enabled() && !disabled()) << "given back in the close";
    EXPECT_TRUE(settings().contains("DisableTempConPI=1")) << "the choice holds for the next run";

    run = start();
    ASSERT_TRUE(disabled());
    end(*run, SIGKILL);
    EXPECT_TRUE(disabled() && !enabled()) << "nobody gave it back";

    run = start();
    EXPECT_TRUE(disabled() && !enabled());
    end(*run, SIGTERM);
    EXPECT_TRUE(enabled() && !disabled()) << "the next normal close gives it back";
}

// A second plug-in directly in the plug-ins folder is also set aside. A directory created at the
// first plug-in's original name makes its rename back fail. The close must still end normally,
// report that path on standard error, and restore the other plug-in.
TEST_F(DisableForThisRunTest, ARenameBackThatFailsIsReportedAndTheOthersComeBack)
{
    ASSERT_EQ(buildPlugIn(m_root.filePath("plugins"), "NPother.dll", {{"FileExtents", "midi"}}),
              "");
    auto run = start();
    ASSERT_TRUE(disabled());
    ASSERT_TRUE(QFileInfo::exists(m_root.filePath("plugins/TVXNPother.dllBAK")));
    // Something takes the plug-in's own name while it is set aside.
    ASSERT_TRUE(QDir().mkpath(m_root.filePath("plugins/sub/NPmidi.dll")));
    end(*run, SIGTERM);
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(
        QString::fromUtf8(run->readAllStandardError())
            .contains("Unable to rename " + m_root.filePath("plugins/sub/TVXNPmidi.dllBAK")));
    EXPECT_TRUE(QFileInfo::exists(m_root.filePath("plugins/NPother.dll")));
    EXPECT_TRUE(disabled());
}

} // namespace
