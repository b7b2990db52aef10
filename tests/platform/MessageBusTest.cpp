/*
 * Exercises MessageBus and BusWindow across processes, threads and the wire format. A Peer starts
 * bus_test_peer, waits for its "ready" line and finds the window it published; tests then send or
 * post to it and compare the peer's stdout line with peerLine. Raw QLocalSocket tests write frames
 * built by frame and sendPayload to check pipelining and the dropping of bad frames. Each test
 * runs in the fixture's own runtime folder, so endpoints of other tests are never seen.
 */
#include "BusTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace {

// A receiver process (bus_test_peer) with one published window.
class Peer
{
public:
    explicit Peer(const QString &className, const QString &title = QString())
    {
        // Stdout stays readable for the peer's message lines while its stderr goes to the test's
        // own; if the peer does not start or does not print ready, m_ref keeps its default and
        // ok() compares its pid with zero.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TV_BUS_PEER), {className, title});
        if (!m_process.waitForStarted() || readLine() != QLatin1String("ready"))
            return;
        // The window is picked by process id and class from the full list, not by findWindow,
        // because findWindow returns the newest window of a class and another peer may publish the
        // same class.
        for (const BusWindowRef &w : MessageBus::windows()) {
            if (w.pid == m_process.processId() && w.className == className)
                m_ref = w;
        }
    }
    ~Peer()
    {
        // Killed rather than asked to quit, so a peer stuck in a handler never blocks the end of a
        // test.
        m_process.kill();
        m_process.waitForFinished();
    }

    bool ok() const { return m_ref.pid != 0; }
    const BusWindowRef &ref() const { return m_ref; }
    QProcess &process() { return m_process; }
    QString readLine() { return readProcessLine(m_process); }
    void kill9()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    BusWindowRef m_ref;
};

// What the peer prints for a message it handled.
QString peerLine(const BusMessage &m)
{
    // Must match the peer's printf format field by field; atomText as hex of its UTF-8 and
    // atomData as hex keep each message on one line whatever bytes the atom carries.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(m.number)
        .arg(m.name)
        .arg(m.wParam)
        .arg(m.lParam)
        .arg(m.hasAtom ? 1 : 0)
        .arg(QString::fromLatin1(m.atomText.toUtf8().toHex()),
             QString::fromLatin1(m.atomData.toHex()));
}

// The peer answers wParam * 3 + lParam for names it does not act on, so named("echo", 5) gives 15.
BusMessage named(const char *name, qint64 wParam = 0)
{
    BusMessage m;
    m.name = QString::fromLatin1(name);
    m.wParam = wParam;
    return m;
}

class MessageBusTest : public BusFixture
{
};

TEST_F(MessageBusTest, SendDeliversEveryFieldAndReturnsTheHandlersAnswer)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    const QString longAtom(255, QLatin1Char('x'));
    const struct
    {
        quint32 number;
        const char *name;
        qint64 wParam, lParam;
        bool hasAtom;
        QString atom;
        QByteArray data = {};
    } cases[] = {
        {WM_USER + 431, "", 3, 0xC000, true, QStringLiteral("P/a b.mid\r\nZ/c.mid\r\n/d.mid")},
        {WM_USER + 687, "", 0, 0xC001, true, QStringLiteral("NV/tmp/x.mid[http://h/x.mid")},
        {0, "TV_BringToFront", 0, 0, false, QString()},
        {0, "TV_TrackBar_SetPos", 999, 0, false, QString()},
        {WM_USER + 431, "", 0, 0, false, QString()},
        {0, "TV_Large", -5, qint64(1) << 40, false, QString()},
        {WM_USER + 1, "", 1, 1, true, QStringLiteral("Ünïcödé 日本 🎵 € \t end")},
        {WM_USER + 2, "", 1, 1, true, QString()},
        {WM_USER + 3, "", 1, 1, true, longAtom},
        // Bytes that are not text: a path that is not UTF-8, a line break, a zero byte.
        {WM_USER + 431, "", 1, 1, true, QString(), QByteArray("/\xe9t\xe9\r\n\0\xff", 8)},
    };
    for (const auto &c : cases) {
        BusMessage m;
        m.number = c.number;
        m.name = QString::fromUtf8(c.name);
        m.wParam = c.wParam;
        m.lParam = c.lParam;
        m.hasAtom = c.hasAtom;
        m.atomText = c.atom;
        m.atomData = c.data;
        QString error;
        const auto answer = MessageBus::send(peer.ref(), m, -1, &error);
        ASSERT_TRUE(answer.has_value()) << qPrintable(error);
        EXPECT_EQ(*answer, c.wParam * 3 + c.lParam);
        // The line can be read after the answer because the peer flushes stdout before its handler
        // returns.
        EXPECT_EQ(peer.readLine(), peerLine(m)) << c.name << c.number;
    }
}

TEST_F(MessageBusTest, AMessageTooLargeForTheBusFailsWithItsReasonAndTheReceiverGoesOn)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    BusMessage big;
    big.number = WM_USER + 431;
    big.hasAtom = true;
    // Two MiB of atom data; the send must fail with a reason and the message must not reach the
    // peer.
    big.atomData = QByteArray(2 * 1024 * 1024, 'x');
    QString error;
    EXPECT_FALSE(MessageBus::send(peer.ref(), big, 5000, &error));
    EXPECT_TRUE(error.contains("too large for the bus")) << error.toStdString();
    EXPECT_EQ(MessageBus::send(peer.ref(), named("echo", 5)), 15);
    // The next line the peer prints is the echo, showing the big message was never handled.
    EXPECT_EQ(peer.readLine(), peerLine(named("echo", 5))) << "the big one never arrived";
}

TEST_F(MessageBusTest, PostsAreAcknowledgedAndHandledInOrder)
{
    Peer peer(QStringLiteral("TMsgRcvFrm"));
    ASSERT_TRUE(peer.ok());
    // Posts are only acknowledged, so order is checked on the peer's stdout after all 40 have been
    // posted.
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        QString error;
        ASSERT_TRUE(MessageBus::post(peer.ref(), named("TV_TrackBar_Perc", i), &error))
            << qPrintable(error);
    }
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(peer.readLine(), peerLine(named("TV_TrackBar_Perc", i)));
}

TEST_F(MessageBusTest, FindWindowMatchesClassAndReadsTitles)
{
    Peer master(QStringLiteral("TMasterFrm"), QStringLiteral("Tunevarium"));
    Peer browser(QStringLiteral("Navigator"), QStringLiteral("Netscape - [page ü]"));
    ASSERT_TRUE(master.ok() && browser.ok());

    const auto found = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, master.process().processId());
    EXPECT_EQ(found->title, QStringLiteral("Tunevarium"));
    // Matching is exact and case-sensitive: a prefix or another casing of the class finds nothing.
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("TMaster")));
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("tmasterfrm")));

    const QList<BusWindowRef> all = MessageBus::windows();
    // Exactly two windows, one per Peer, since the fixture gives this test an empty runtime
    // folder.
    ASSERT_EQ(all.size(), 2);
    QStringList titles;
    for (const BusWindowRef &w : all)
        titles << w.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("Netscape - [page ü]")));

    // The newest of several windows of one class is found.
    Peer second(QStringLiteral("TMasterFrm"), QStringLiteral("Second"));
    ASSERT_TRUE(second.ok());
    // With two TMasterFrm windows published, findWindow returns the later one.
    EXPECT_EQ(MessageBus::findWindow(QStringLiteral("TMasterFrm"))->pid,
              second.process().processId());
}

TEST_F(MessageBusTest, KilledReceiverLeavesAnEndpointThatIsIgnoredAndReplaced)
{
    Peer crashed(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(crashed.ok());
    const QString stale = crashed.ref().endpoint;
    crashed.kill9();
    ASSERT_TRUE(QFileInfo::exists(stale)) << "a killed process leaves its socket file";

    // The lookup meets the dead endpoint, removes it and its .title file, and reports no window.
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("TMasterFrm")));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(stale + QStringLiteral(".title")));
    QString error;
    // The ref kept from before the kill names the removed endpoint, so sending to it fails with a
    // reason.
    EXPECT_FALSE(MessageBus::send(crashed.ref(), named("TV_BringToFront"), -1, &error));
    EXPECT_FALSE(error.isEmpty());

    // Publishing after a crash sweeps the dead endpoint and takes over the class.
    Peer again(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(again.ok());
    const QString stale2 = again.ref().endpoint;
    again.kill9();
    // A process that died between writing its title and listening leaves only the title.
    const QString orphanTitle =
        QStringLiteral("%1/TMasterFrm@%2-99.title").arg(busFolder()).arg(again.ref().pid);
    for (const QString &leftover : {orphanTitle, orphanTitle + QStringLiteral(".part")}) {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    BusWindow mine(QStringLiteral("TMasterFrm"), QStringLiteral("Tunevarium"));
    ASSERT_TRUE(mine.publish(&error)) << qPrintable(error);
    EXPECT_FALSE(QFileInfo::exists(stale2));
    EXPECT_FALSE(QFileInfo::exists(orphanTitle));
    EXPECT_FALSE(QFileInfo::exists(orphanTitle + QStringLiteral(".part")));
    const auto found = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(found);
    // mine belongs to this test process, so after the sweep the only window left has this
    // process's pid.
    EXPECT_EQ(found->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(MessageBus::windows().size(), 1);
}

TEST_F(MessageBusTest, ReceiverDyingWhileHandlingGivesNoAnswerAndNoHang)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    QString error;
    // The peer prints its line and exits with code 3 inside the handler, so the connection closes
    // without an answer; send must return empty with an error instead of waiting.
    EXPECT_FALSE(MessageBus::send(peer.ref(), named("die"), -1, &error));
    EXPECT_FALSE(error.isEmpty());
    peer.process().waitForFinished();
    EXPECT_EQ(peer.process().exitCode(), 3);
}

TEST_F(MessageBusTest, TimedOutSendFailsAndTheReceiverServesTheNextOne)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    QString error;
    // The handler sleeps 1500 ms against a 100 ms timeout and the error names that timeout; the
    // next send waits until the single-threaded peer is done sleeping, then gets 2 * 3 = 6.
    EXPECT_FALSE(MessageBus::send(peer.ref(), named("slow", 1500), 100, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("100 ms"))) << qPrintable(error);
    EXPECT_EQ(MessageBus::send(peer.ref(), named("echo", 2), -1, &error), 6) << qPrintable(error);
}

TEST_F(MessageBusTest, HandlerThatPumpsEventsServesNestedSends)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    std::optional<qint64> outer;
    // The outer send blocks until its handler returns, so it runs on its own thread while the main
    // thread drives the peer.
    std::thread sender([&] { outer = MessageBus::send(peer.ref(), named("pump")); });
    EXPECT_EQ(peer.readLine(), peerLine(named("pump")));
    // release is served inside pump's nested event loop; it sets the flag and answers 200, and
    // pump then returns 100 to the waiting thread.
    EXPECT_EQ(MessageBus::send(peer.ref(), named("release")), 200);
    sender.join();
    EXPECT_EQ(outer, 100);
}

TEST_F(MessageBusTest, HandlerDeletingItsWindowStillAnswers)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    // The handler deletes its own window and still answers 7; the endpoint is gone afterwards
    // while the peer keeps running.
    EXPECT_EQ(MessageBus::send(peer.ref(), named("close")), 7);
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("TMasterFrm")));
    EXPECT_FALSE(QFileInfo::exists(peer.ref().endpoint));
    EXPECT_EQ(peer.process().state(), QProcess::Running);
}

QByteArray frame(const QByteArray &payload)
{
    QByteArray out;
    // QDataStream writes the quint32 length big-endian by default, ahead of the payload bytes.
    QDataStream(&out, QIODevice::WriteOnly) << quint32(payload.size());
    return out + payload;
}

// The payload of a send frame, written independently of the bus's own encoder.
QByteArray sendPayload(const QString &name, qint64 wParam, const QString &atom)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // Version 2, kind 1, then number, name, wParam, lParam, hasAtom, atom and data; the number is
    // WM_USER when the name is empty and 0 otherwise. Qt_6_0 fixes how QString and QByteArray are
    // encoded.
    s << quint8(2) << quint8(1) << quint32(name.isEmpty() ? WM_USER : 0) << name << wParam
      << qint64(0) << !atom.isEmpty() << atom << QByteArray("");
    return out;
}

TEST_F(MessageBusTest, FramesPipelinedOnOneConnectionAreAnsweredInOrder)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    QLocalSocket raw;
    raw.connectToServer(peer.ref().endpoint);
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write(frame(sendPayload(QStringLiteral("pump"), 0, {})));
    raw.waitForBytesWritten(5000);
    EXPECT_EQ(peer.readLine(), peerLine(named("pump")));
    raw.write(frame(sendPayload(QStringLiteral("echo"), 4, {})));
    raw.waitForBytesWritten(5000);
    // The pumping handler serves other connections, but not the next frame of its own.
    EXPECT_EQ(MessageBus::send(peer.ref(), named("release")), 200);
    QByteArray replies;
    // Each reply is 14 bytes, a four-byte length of 10 followed by version 2, kind 3 and an
    // eight-byte answer, so reading stops once both replies are in or a wait times out.
    while (replies.size() < 2 * 14 && raw.waitForReadyRead(5000))
        replies += raw.readAll();
    // Answers come back in frame order: 0x64 is pump's 100, and 0x0c is echo's 4 * 3 = 12, handled
    // only after release let pump finish.
    const QByteArray expected =
        QByteArray::fromHex("0000000a0203") + QByteArray::fromHex("0000000000000064") +
        QByteArray::fromHex("0000000a0203") + QByteArray::fromHex("000000000000000c");
    EXPECT_EQ(replies.toHex(), expected.toHex());
}

TEST_F(MessageBusTest, BadFramesAreDroppedAndTheReceiverKeepsServing)
{
    Peer peer(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(peer.ok());
    const QByteArray good = sendPayload({}, 1, QStringLiteral("atom"));
    QByteArray badVersion = good;
    badVersion[0] = 9;
    QByteArray badKind = good;
    badKind[1] = 7;
    QByteArray lyingString = good;
    // The good payload ends with the atom as a four-byte length and eight UTF-16 bytes, then four
    // bytes for the empty array; size - 13 is the low byte of that length, turning 8 into 127.
    lyingString[lyingString.size() - 13] = 0x7f; // atom length far past the end
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"huge length", QByteArray::fromHex("ffffffff00")},
        {"other version", frame(badVersion)},
        {"unknown kind", frame(badKind)},
        {"reply kind from a sender", frame(QByteArray::fromHex("0203") + QByteArray(8, 0))},
        {"string past the end", frame(lyingString)},
        {"trailing bytes", frame(good + "junk")},
        {"empty payload", frame(QByteArray())},
        {"random bytes", QByteArray::fromHex("00000010deadbeefdeadbeefdeadbeefdeadbeef")},
    };
    for (const auto &c : cases) {
        QLocalSocket raw;
        raw.connectToServer(peer.ref().endpoint);
        ASSERT_TRUE(raw.waitForConnected(5000)) << c.what;
        raw.write(c.bytes);
        raw.waitForBytesWritten(5000);
        // The receiver must close the connection and write nothing back; a socket already
        // unconnected counts as closed.
        EXPECT_TRUE(raw.state() == QLocalSocket::UnconnectedState || raw.waitForDisconnected(5000))
            << c.what << ": the receiver keeps a connection that sent a bad frame";
        EXPECT_EQ(raw.bytesAvailable(), 0) << c.what;
    }
    // A truncated frame and a silent connection are simply abandoned by the sender.
    {
        QLocalSocket raw;
        raw.connectToServer(peer.ref().endpoint);
        ASSERT_TRUE(raw.waitForConnected(5000));
        // Ten bytes are the four-byte length and only six payload bytes; leaving the block
        // destroys the socket with the frame unfinished.
        raw.write(frame(good).left(10));
        raw.waitForBytesWritten(5000);
    }
    // The echo being the very next peer line shows no bad or truncated frame reached the handler.
    EXPECT_EQ(MessageBus::send(peer.ref(), named("echo", 5)), 15);
    EXPECT_EQ(peer.readLine(), peerLine(named("echo", 5))) << "no bad frame reached the handler";
}

TEST_F(MessageBusTest, WindowOfThisProcessIsServedWithoutDeadlock)
{
    BusWindow window(QStringLiteral("TMsgRcvFrm"), QStringLiteral("first"));
    QList<BusMessage> handled;
    window.setHandler([&](const BusMessage &m) {
        handled << m;
        return m.wParam + 1;
    });
    QString error;
    ASSERT_TRUE(window.publish(&error)) << qPrintable(error);
    ASSERT_TRUE(window.publish()) << "publishing twice is harmless";
    const auto ref = MessageBus::findWindow(QStringLiteral("TMsgRcvFrm"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->endpoint, window.endpoint());
    EXPECT_EQ(ref->title, QStringLiteral("first"));

    // A send to a window of this process is handled before send returns, so the handler has
    // already run once.
    EXPECT_EQ(MessageBus::send(*ref, named("TV_TrackBar_Perc", 41)), 42);
    ASSERT_TRUE(MessageBus::post(*ref, named("TV_ShowBadFileBitmap")));
    EXPECT_EQ(handled.size(), 1) << "a post waits for the event loop";
    // The post is queued and only runs when the event loop does.
    QCoreApplication::processEvents();
    ASSERT_EQ(handled.size(), 2);
    EXPECT_EQ(handled[1].name, QStringLiteral("TV_ShowBadFileBitmap"));

    window.setTitle(QStringLiteral("renamed"));
    // findWindow reads the new title right after setTitle.
    EXPECT_EQ(MessageBus::findWindow(QStringLiteral("TMsgRcvFrm"))->title,
              QStringLiteral("renamed"));

    window.unpublish();
    EXPECT_FALSE(window.isPublished());
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("TMsgRcvFrm")));
    // System is included so that leftover socket files also count against an empty folder.
    EXPECT_TRUE(QDir(busFolder()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(MessageBusTest, WindowInAnotherThreadIsReachedOverItsSocket)
{
    QThread worker;
    worker.start();
    auto *window = new BusWindow(QStringLiteral("TMasterFrm"), QString());
    window->moveToThread(&worker);
    std::optional<bool> published;
    // BlockingQueuedConnection runs setHandler and publish on the worker thread, where the window
    // now lives, and waits until they are done.
    QMetaObject::invokeMethod(
        window,
        [&] {
            window->setHandler([](const BusMessage &m) {
                // Returns -1 when called on the main thread and wParam otherwise, so an answer of
                // 9 shows the handler ran on the worker.
                return QThread::currentThread() == QCoreApplication::instance()->thread()
                           ? -1
                           : m.wParam;
            });
            published = window->publish();
        },
        Qt::BlockingQueuedConnection);
    ASSERT_EQ(published, true);
    const auto ref = MessageBus::findWindow(QStringLiteral("TMasterFrm"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(MessageBus::send(*ref, named("x", 9)), 9) << "handled on the window's own thread";
    QMetaObject::invokeMethod(
        window, [window] { delete window; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    EXPECT_FALSE(MessageBus::findWindow(QStringLiteral("TMasterFrm")));
}

TEST_F(MessageBusTest, RuntimeFolderIsPrivateToTheUser)
{
    EXPECT_EQ(MessageBus::runtimeFolder(), busFolder());
    ASSERT_TRUE(QDir().mkpath(busFolder()));
    ::chmod(QFile::encodeName(busFolder()).constData(), 0755);
    BusWindow window(QStringLiteral("TMasterFrm"), QString());
    ASSERT_TRUE(window.publish());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(busFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // With XDG_RUNTIME_DIR empty the folder moves to a per-user name under /tmp; TearDown restores
    // the variable afterwards.
    qputenv("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(MessageBus::runtimeFolder(), QStringLiteral("/tmp/tunevarium-%1").arg(::getuid()));
}

} // namespace
