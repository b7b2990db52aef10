/*
 * Runs the tvplugin program against windows that this test process publishes. Commands must arrive
 * at a TMasterFrm window as the expected bus message, while bad arguments and a missing program
 * must give distinct exit codes. The listen command must publish a TMsgRcvFrm receiver and print
 * what it is sent. Since this process owns the windows tvplugin sends to, run keeps the event loop
 * turning until tvplugin exits.
 */
#include "BusTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>

namespace {

class TvpluginTest : public BusFixture
{
protected:
    // Runs tvplugin to the end while this process serves its windows.
    static int run(const QStringList &args, QString *err = nullptr)
    {
        // The test's windows answer only while its event loop runs, so waitPumping is used instead
        // of a plain waitForFinished; a crash or a kill by signal is reported as -1, like a failed
        // start.
        QProcess p;
        p.start(QStringLiteral(TV_TVPLUGIN), args);
        if (!p.waitForStarted())
            return -1;
        waitPumping(p);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(TvpluginTest, BadUsageExitsWithTwo)
{
    // One invocation per list: no command, nv with one argument, set-pos with no argument or a
    // non-number, show-mixer with an extra argument, and a lone play; each must exit with 2.
    const QStringList cases[] = {
        {},
        {QStringLiteral("nv"), QStringLiteral("/x.mid")},
        {QStringLiteral("set-pos")},
        {QStringLiteral("set-pos"), QStringLiteral("half")},
        {QStringLiteral("show-mixer"), QStringLiteral("now")},
        {QStringLiteral("play")},
    };
    for (const QStringList &args : cases)
        EXPECT_EQ(run(args), 2) << qPrintable(args.join(' '));
}

TEST_F(TvpluginTest, WithoutTheProgramEveryCommandExitsWithOne)
{
    // No TMasterFrm is published in this test's runtime folder, so each command must exit with 1
    // and name the class on stderr.
    const QStringList cases[] = {
        {QStringLiteral("nv"), QStringLiteral("/x.mid"), QStringLiteral("http://h/x.mid")},
        {QStringLiteral("bring-to-front")},
        {QStringLiteral("set-pos"), QStringLiteral("10")},
        {QStringLiteral("show-mixer")},
    };
    for (const QStringList &args : cases) {
        QString err;
        EXPECT_EQ(run(args, &err), 1) << qPrintable(args.join(' '));
        EXPECT_TRUE(err.contains(QStringLiteral("TMasterFrm"))) << qPrintable(err);
    }
}

TEST_F(TvpluginTest, CommandsReachTheProgramWindow)
{
    BusWindow program(QStringLiteral("TMasterFrm"), QStringLiteral("Tunevarium"));
    QList<BusMessage> got;
    program.setHandler([&](const BusMessage &m) {
        got << m;
        return 0;
    });
    ASSERT_TRUE(program.publish());

    // tvplugin inherits this process's working directory, so a relative nv path is expected joined
    // to it; NV, the path, '[' and the URL then make one atom.
    const QString cwd = QDir::currentPath();
    const struct
    {
        QStringList args;
        quint32 number;
        const char *name;
        qint64 wParam;
        QString atom;
    } cases[] = {
        {{QStringLiteral("nv"), QStringLiteral("cache/tune 1.mid"),
          QStringLiteral("http://example.org/a/tune%201.mid")},
         WM_USER + 687,
         "",
         0,
         QStringLiteral("NV") + cwd +
             QStringLiteral("/cache/tune 1.mid[http://example.org/a/tune%201.mid")},
        {{QStringLiteral("nv"), QStringLiteral("/tmp/ü.mid"), QStringLiteral("http://h/ü.mid")},
         WM_USER + 687,
         "",
         0,
         QStringLiteral("NV/tmp/ü.mid[http://h/ü.mid")},
        {{QStringLiteral("bring-to-front")}, 0, "TV_BringToFront", 0, QString()},
        {{QStringLiteral("set-pos"), QStringLiteral("500")},
         0,
         "TV_TrackBar_SetPos",
         500,
         QString()},
        {{QStringLiteral("show-mixer")}, 0, "TV_ShowMixerWindow", 0, QString()},
    };
    for (const auto &c : cases) {
        got.clear();
        ASSERT_EQ(run(c.args), 0) << qPrintable(c.args.join(' '));
        ASSERT_EQ(got.size(), 1);
        const BusMessage &m = got[0];
        EXPECT_EQ(m.number, c.number);
        EXPECT_EQ(m.name, QString::fromLatin1(c.name));
        EXPECT_EQ(m.wParam, c.wParam);
        EXPECT_EQ(m.hasAtom, !c.atom.isEmpty());
        // lParam is only checked to be nonzero exactly when an atom is sent.
        EXPECT_EQ(m.lParam != 0, !c.atom.isEmpty()) << "lParam stands for the atom";
        EXPECT_EQ(m.atomText, c.atom);
    }
}

TEST_F(TvpluginTest, ListenPrintsWhatTheProgramSendsItsReceiver)
{
    QProcess listener;
    listener.start(QStringLiteral(TV_TVPLUGIN), {QStringLiteral("listen")});
    ASSERT_TRUE(listener.waitForStarted());
    // Polls until listen has published its receiver; nothing is read from the listener before
    // that.
    const auto receiver = waitForWindow(QStringLiteral("TMsgRcvFrm"));
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->pid, listener.processId());

    auto msg = [](const char *name, qint64 wParam) {
        BusMessage m;
        m.name = QString::fromLatin1(name);
        m.wParam = wParam;
        return m;
    };
    EXPECT_EQ(MessageBus::send(*receiver, msg("TV_TrackBar_Perc", 250)), 0);
    EXPECT_EQ(readProcessLine(listener), QStringLiteral("TV_TrackBar_Perc 250"));
    ASSERT_TRUE(MessageBus::post(*receiver, msg("TV_ShowBadFileBitmap", 0)));
    EXPECT_EQ(readProcessLine(listener), QStringLiteral("TV_ShowBadFileBitmap"));
    // TV_BringToFront is answered with 0 but prints nothing, so the next line read must belong to
    // the following message.
    EXPECT_EQ(MessageBus::send(*receiver, msg("TV_BringToFront", 0)), 0) << "not printed";
    EXPECT_EQ(MessageBus::send(*receiver, msg("TV_TrackBar_Perc", 1000)), 0);
    EXPECT_EQ(readProcessLine(listener), QStringLiteral("TV_TrackBar_Perc 1000"));

    ::kill(pid_t(listener.processId()), SIGTERM);
    // On SIGTERM the listener must exit normally with 0, leave no unread output and remove its
    // endpoint.
    ASSERT_TRUE(listener.waitForFinished(10000));
    EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(listener.exitCode(), 0);
    EXPECT_EQ(listener.readAllStandardOutput(), QByteArray()) << "one line per message";
    EXPECT_FALSE(QFileInfo::exists(receiver->endpoint)) << "unpublished on SIGTERM";
}

} // namespace
