#include "platform/MessageBus.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Wire format, version 2. A published window listens on the local socket
// "<class>@<pid>-<serial>" in the runtime folder (class percent-encoded); its title is the
// UTF-8 content of the file "<socket>.title" beside it, so finding a window never waits on a
// busy receiver. A connection carries frames: quint32 big-endian payload length (at most
// kMaxPayload) + payload. The payload is a QDataStream (Qt_6_0, big endian) of quint8 version
// (kWireVersion), quint8 kind, then per kind:
//   Send, Post: quint32 number, QString name, qint64 wParam, qint64 lParam, bool hasAtom,
//               QString atomText, QByteArray atomData
//   Reply:      qint64 result (answer to Send, after the handler returned)
//   Ack:        nothing (answer to Post, once queued)
// A receiver drops a connection that sends a frame it cannot read in full (other version,
// unknown kind, bad length, trailing bytes).

namespace {

constexpr quint8 kWireVersion = 2;
constexpr quint32 kMaxPayload = 1024 * 1024;
static_assert(MessageBus::kMaxAtomBytes < qsizetype(kMaxPayload));
constexpr int kProbeTimeoutMs = 2000;
const QLatin1String kTitleSuffix(".title");

enum class FrameKind : quint8 { Send = 1, Post = 2, Reply = 3, Ack = 4 };

struct Frame
{
    FrameKind kind = FrameKind::Send;
    BusMessage msg;
    qint64 result = 0;
};

QByteArray encodeFrame(const Frame &f)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kWireVersion << quint8(f.kind);
        switch (f.kind) {
        case FrameKind::Send:
        case FrameKind::Post:
            out << f.msg.number << f.msg.name << f.msg.wParam << f.msg.lParam << f.msg.hasAtom
                << f.msg.atomText << f.msg.atomData;
            break;
        case FrameKind::Reply:
            out << f.result;
            break;
        case FrameKind::Ack:
            break;
        }
    }
    QByteArray frame;
    QDataStream len(&frame, QIODevice::WriteOnly);
    len << quint32(payload.size());
    return frame + payload;
}

std::optional<Frame> decodePayload(const QByteArray &payload)
{
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 version = 0, kind = 0;
    in >> version >> kind;
    if (version != kWireVersion)
        return std::nullopt;
    Frame f;
    f.kind = FrameKind(kind);
    switch (f.kind) {
    case FrameKind::Send:
    case FrameKind::Post:
        in >> f.msg.number >> f.msg.name >> f.msg.wParam >> f.msg.lParam >> f.msg.hasAtom >>
            f.msg.atomText >> f.msg.atomData;
        break;
    case FrameKind::Reply:
        in >> f.result;
        break;
    case FrameKind::Ack:
        break;
    default:
        return std::nullopt;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return f;
}

// Length of the frame at the head of buf: 0 while incomplete, -1 when the length is invalid.
qint64 completeFrameSize(const QByteArray &head, qint64 available)
{
    if (available < 4)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const quint32 len = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
    if (len > kMaxPayload)
        return -1;
    return available >= 4 + qint64(len) ? 4 + qint64(len) : 0;
}

// Windows of this process by endpoint, so that a send to one of them from its own thread
// calls the handler directly instead of waiting on a socket its own loop would have to serve.
QMutex g_localMutex;
QHash<QString, BusWindow *> g_localWindows;
QAtomicInteger<quint32> g_serial;

BusWindow *localWindowOfThisThread(const QString &endpoint)
{
    QMutexLocker lock(&g_localMutex);
    BusWindow *w = g_localWindows.value(endpoint);
    return w && w->thread() == QThread::currentThread() ? w : nullptr;
}

QString encodeClass(const QString &className)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(className, "", "@"));
}

struct EndpointName
{
    QString className;
    qint64 pid = 0;
};

// Parses "<class>@<pid>-<serial>"; anything else in the folder is not ours.
std::optional<EndpointName> parseEndpointName(const QString &fileName)
{
    const qsizetype at = fileName.indexOf('@');
    if (at <= 0)
        return std::nullopt;
    const QStringList parts = fileName.mid(at + 1).split('-');
    if (parts.size() != 2)
        return std::nullopt;
    bool okPid = false, okSerial = false;
    const qint64 pid = parts[0].toLongLong(&okPid);
    parts[1].toUInt(&okSerial);
    if (!okPid || !okSerial || pid <= 0)
        return std::nullopt;
    return EndpointName{QUrl::fromPercentEncoding(fileName.left(at).toLatin1()), pid};
}

bool processIsGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

enum class Probe { Live, Refused, Unknown };

Probe probe(const QString &endpoint)
{
    QLocalSocket s;
    s.connectToServer(endpoint);
    if (s.waitForConnected(kProbeTimeoutMs)) {
        s.abort();
        return Probe::Live;
    }
    const auto e = s.error();
    return e == QLocalSocket::ConnectionRefusedError || e == QLocalSocket::ServerNotFoundError
               ? Probe::Refused
               : Probe::Unknown;
}

void removeEndpointFiles(const QString &endpoint)
{
    QFile::remove(endpoint);
    QFile::remove(endpoint + kTitleSuffix);
}

QString readTitle(const QString &endpoint)
{
    QFile f(endpoint + kTitleSuffix);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The folder must be a directory of this user that nobody else can enter: every endpoint in
// it accepts messages from whoever can connect.
bool ensureRuntimeFolder(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create the message bus folder %1: %2")
                         .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("The message bus folder %1 is not a folder of this user")
                         .arg(folder);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        if (error)
            *error = QStringLiteral("Cannot restrict the message bus folder %1").arg(folder);
        return false;
    }
    return true;
}

struct Candidate
{
    QString endpoint;
    EndpointName name;
    QDateTime published;
};

QList<Candidate> candidates(const QString &className = {})
{
    QList<Candidate> out;
    const QDir dir(MessageBus::runtimeFolder());
    const QFileInfoList entries = dir.entryInfoList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QFileInfo &fi : entries) {
        const auto name = parseEndpointName(fi.fileName());
        if (!name || (!className.isNull() && name->className != className))
            continue;
        out.append({fi.absoluteFilePath(), *name, fi.lastModified()});
    }
    std::sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) {
        return a.published != b.published ? a.published > b.published : a.endpoint > b.endpoint;
    });
    return out;
}

// Connects to a candidate; a refused endpoint whose process is gone is removed. A refused
// endpoint of a live process is skipped but kept: it may be between bind and listen.
std::optional<BusWindowRef> liveWindow(const Candidate &c)
{
    if (probe(c.endpoint) != Probe::Live) {
        if (processIsGone(c.name.pid))
            removeEndpointFiles(c.endpoint);
        return std::nullopt;
    }
    return BusWindowRef{c.name.className, readTitle(c.endpoint), c.name.pid, c.endpoint};
}

// Endpoints of dead processes are swept when a window is published, so a crash never leaves
// a window behind that finders would have to skip. A title file without its socket is left
// by a process that died while publishing.
void sweepDeadEndpoints()
{
    for (const Candidate &c : candidates())
        liveWindow(c);
    const QDir dir(MessageBus::runtimeFolder());
    const QStringList leftovers = dir.entryList({QStringLiteral("*@*.title*")}, QDir::Files);
    for (const QString &file : leftovers) {
        const QString socket = dir.filePath(file.left(file.indexOf(kTitleSuffix)));
        const auto name = parseEndpointName(QFileInfo(socket).fileName());
        if (name && !QFileInfo::exists(socket) && processIsGone(name->pid))
            QFile::remove(dir.filePath(file));
    }
}

qint64 remaining(const QDeadlineTimer &deadline)
{
    return deadline.isForever() ? -1 : deadline.remainingTime();
}

std::optional<Frame> transact(const BusWindowRef &to, const Frame &request, int timeoutMs,
                              QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<Frame> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    auto timedOut = [&] { return !deadline.isForever() && deadline.hasExpired(); };
    const QString who = QStringLiteral("window \"%1\" of process %2").arg(to.className).arg(to.pid);

    const QByteArray frame = encodeFrame(request);
    if (frame.size() - 4 > qsizetype(kMaxPayload))
        return fail(QStringLiteral("The message to the %1 is too large for the bus: %2 bytes, "
                                   "at most %3")
                        .arg(who)
                        .arg(frame.size() - 4)
                        .arg(kMaxPayload));
    QLocalSocket socket;
    socket.connectToServer(to.endpoint);
    if (!socket.waitForConnected(int(remaining(deadline))))
        return fail(QStringLiteral("The %1 is gone: %2").arg(who, socket.errorString()));
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (timedOut() || !socket.waitForBytesWritten(int(remaining(deadline))))
            return fail(QStringLiteral("The message could not reach the %1: %2")
                            .arg(who, socket.errorString()));
    }
    QByteArray buf;
    for (;;) {
        const qint64 size = completeFrameSize(buf, buf.size());
        if (size < 0)
            return fail(QStringLiteral("The %1 answered with a bad frame").arg(who));
        if (size > 0) {
            const auto reply = decodePayload(buf.mid(4, size - 4));
            const FrameKind expected =
                request.kind == FrameKind::Send ? FrameKind::Reply : FrameKind::Ack;
            if (!reply || reply->kind != expected || size != buf.size())
                return fail(QStringLiteral("The %1 answered with a bad frame").arg(who));
            return reply;
        }
        if (timedOut())
            return fail(
                QStringLiteral("The %1 did not answer within %2 ms").arg(who).arg(timeoutMs));
        if (!socket.waitForReadyRead(int(remaining(deadline)))) {
            if (socket.state() != QLocalSocket::ConnectedState ||
                socket.error() == QLocalSocket::PeerClosedError)
                return fail(
                    QStringLiteral("The %1 closed the connection before answering").arg(who));
            if (timedOut())
                return fail(
                    QStringLiteral("The %1 did not answer within %2 ms").arg(who).arg(timeoutMs));
            return fail(QStringLiteral("No answer from the %1: %2").arg(who, socket.errorString()));
        }
        buf += socket.readAll();
    }
}

} // namespace

// One accepted connection of a published window. It lives until the peer hangs up or the
// window goes away, but never dies while one of its frames is being handled: the handler may
// pump events, unpublish or delete the window, and the reply is still written afterwards.
class BusConnection : public QObject
{
public:
    BusConnection(QLocalSocket *socket, BusWindow *window) : m_socket(socket), m_window(window)
    {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, &BusConnection::readFrames);
        connect(socket, &QLocalSocket::disconnected, this, &BusConnection::hangUp);
        // Bytes may have arrived before the signal was connected.
        QMetaObject::invokeMethod(
            this, [this] { readFrames(); }, Qt::QueuedConnection);
    }

    void hangUp()
    {
        m_closing = true;
        if (m_busy == 0)
            finish();
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_socket->disconnect(this);
        m_socket->abort();
        deleteLater();
    }

    void drop() { m_closing = true; }

    void readFrames()
    {
        if (m_busy > 0 || m_finished)
            return; // re-entered from a handler that pumps events; the outer call goes on
        ++m_busy;
        while (!m_closing) {
            const qint64 available = m_socket->bytesAvailable();
            const qint64 size = completeFrameSize(m_socket->peek(4), available);
            if (size == 0)
                break;
            if (size < 0) {
                drop();
                break;
            }
            const QByteArray payload = m_socket->read(size).mid(4);
            const auto frame = decodePayload(payload);
            if (!frame || !m_window ||
                (frame->kind != FrameKind::Send && frame->kind != FrameKind::Post)) {
                drop();
                break;
            }
            Frame answer;
            if (frame->kind == FrameKind::Post) {
                QPointer<BusWindow> window = m_window;
                QMetaObject::invokeMethod(
                    m_window.data(),
                    [window, msg = frame->msg] {
                        if (window)
                            window->dispatch(msg);
                    },
                    Qt::QueuedConnection);
                answer.kind = FrameKind::Ack;
            } else {
                answer.kind = FrameKind::Reply;
                answer.result = m_window->dispatch(frame->msg);
            }
            if (m_socket->state() == QLocalSocket::ConnectedState) {
                m_socket->write(encodeFrame(answer));
                m_socket->flush();
            }
        }
        --m_busy;
        if (m_closing || !m_window)
            finish();
    }

    QLocalSocket *m_socket;
    QPointer<BusWindow> m_window;
    int m_busy = 0;
    bool m_closing = false;
    bool m_finished = false;
};

BusWindow::BusWindow(QString className, QString title, QObject *parent)
    : QObject(parent), m_className(std::move(className)), m_title(std::move(title))
{
}

BusWindow::~BusWindow()
{
    unpublish();
}

bool BusWindow::publish(QString *error)
{
    if (m_server)
        return true;
    const QString folder = MessageBus::runtimeFolder();
    if (!ensureRuntimeFolder(folder, error))
        return false;
    sweepDeadEndpoints();

    const QString endpoint = QStringLiteral("%1/%2@%3-%4")
                                 .arg(folder, encodeClass(m_className))
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(g_serial.fetchAndAddRelaxed(1));
    if (QFile::encodeName(endpoint).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        if (error)
            *error = QStringLiteral("The message bus path %1 is too long").arg(endpoint);
        return false;
    }
    // A file of this name can only be left by a dead process that had our pid.
    QLocalServer::removeServer(endpoint);
    m_endpoint = endpoint;
    writeTitleFile();
    auto *server = new QLocalServer(this);
    if (!server->listen(endpoint)) {
        if (error)
            *error = QStringLiteral("Cannot publish the window \"%1\": %2")
                         .arg(m_className, server->errorString());
        delete server;
        QFile::remove(endpoint + kTitleSuffix);
        m_endpoint.clear();
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &BusWindow::acceptConnections);
    QMutexLocker lock(&g_localMutex);
    g_localWindows.insert(m_endpoint, this);
    return true;
}

void BusWindow::unpublish()
{
    if (!m_server)
        return;
    {
        QMutexLocker lock(&g_localMutex);
        g_localWindows.remove(m_endpoint);
    }
    delete m_server;
    m_server = nullptr;
    removeEndpointFiles(m_endpoint);
    m_endpoint.clear();
    const auto connections = std::exchange(m_connections, {});
    for (const QPointer<BusConnection> &c : connections) {
        if (c)
            c->hangUp();
    }
}

bool BusWindow::isPublished() const
{
    return m_server != nullptr;
}

QString BusWindow::className() const
{
    return m_className;
}

QString BusWindow::title() const
{
    return m_title;
}

void BusWindow::setTitle(const QString &title)
{
    m_title = title;
    if (m_server)
        writeTitleFile();
}

QString BusWindow::endpoint() const
{
    return m_endpoint;
}

void BusWindow::setHandler(std::function<qint64(const BusMessage &)> handler)
{
    m_handler = std::move(handler);
}

qint64 BusWindow::dispatch(const BusMessage &msg)
{
    // A copy: the handler may replace itself or delete this window while it runs.
    const auto handler = m_handler;
    return handler ? handler(msg) : 0;
}

void BusWindow::acceptConnections()
{
    m_connections.removeAll(nullptr);
    while (m_server && m_server->hasPendingConnections())
        m_connections.append(new BusConnection(m_server->nextPendingConnection(), this));
}

void BusWindow::writeTitleFile()
{
    // Written aside and renamed over, so a finder never reads half a title. No QSaveFile: its
    // sync to disk would cost a publish milliseconds for a file that dies with the session.
    const QString path = m_endpoint + kTitleSuffix;
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m_title.toUtf8()) >= 0) {
        f.close();
        if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0)
            return;
    }
    QFile::remove(part);
}

namespace MessageBus {

QString runtimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && QFileInfo(xdg).isDir())
        return QDir::cleanPath(xdg) + QStringLiteral("/tunevarium-bus");
    return QStringLiteral("/tmp/tunevarium-%1").arg(::getuid());
}

std::optional<BusWindowRef> findWindow(const QString &className)
{
    for (const Candidate &c : candidates(className)) {
        if (auto ref = liveWindow(c))
            return ref;
    }
    return std::nullopt;
}

QList<BusWindowRef> windows()
{
    QList<BusWindowRef> out;
    for (const Candidate &c : candidates()) {
        if (auto ref = liveWindow(c))
            out.append(*ref);
    }
    return out;
}

std::optional<qint64> send(const BusWindowRef &to, const BusMessage &msg, int timeoutMs,
                           QString *error)
{
    if (BusWindow *w = localWindowOfThisThread(to.endpoint))
        return w->dispatch(msg);
    Frame request;
    request.kind = FrameKind::Send;
    request.msg = msg;
    const auto reply = transact(to, request, timeoutMs, error);
    if (!reply)
        return std::nullopt;
    return reply->result;
}

bool post(const BusWindowRef &to, const BusMessage &msg, QString *error, int timeoutMs)
{
    if (BusWindow *w = localWindowOfThisThread(to.endpoint)) {
        QPointer<BusWindow> window = w;
        QMetaObject::invokeMethod(
            w,
            [window, msg] {
                if (window)
                    window->dispatch(msg);
            },
            Qt::QueuedConnection);
        return true;
    }
    Frame request;
    request.kind = FrameKind::Post;
    request.msg = msg;
    return transact(to, request, timeoutMs, error).has_value();
}

} // namespace MessageBus
