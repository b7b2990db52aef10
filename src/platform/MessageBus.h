#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class BusConnection;

constexpr quint32 WM_USER = 0x0400;

// One window message. A message is identified either by number (number != 0, e.g.
// WM_USER + 431) or by registered name (name not empty, e.g. "TV_BringToFront"), never both.
// The text of a global atom travels with the message: hasAtom says an atom was passed
// (lParam non-zero on Windows); atomText is its text. atomData carries bytes that are not text
// (file names, which need not be UTF-8), for messages that define their layout.
struct BusMessage
{
    quint32 number = 0;
    QString name;
    qint64 wParam = 0;
    qint64 lParam = 0;
    bool hasAtom = false;
    QString atomText;
    QByteArray atomData;
};

// A published top-level window of this process: findable by class name by other processes
// of the same user, receives messages on the event loop of the thread it lives in.
//
// Each published window owns one local socket in MessageBus::runtimeFolder(), named after its
// class and the process id, so finding a window needs no broker. A handler may pump events
// (QCoreApplication::processEvents): messages arriving meanwhile are handled nested, as
// window procedures are. A handler may also unpublish or delete its own window.
class BusWindow : public QObject
{
    Q_OBJECT
public:
    BusWindow(QString className, QString title, QObject *parent = nullptr);
    ~BusWindow() override; // unpublishes

    // Starts listening; replaces an endpoint left behind by a dead process. False + *error
    // when the endpoint cannot be made.
    bool publish(QString *error = nullptr);
    void unpublish();
    bool isPublished() const;
    QString className() const;
    QString title() const;
    void setTitle(const QString &title);
    // The socket path while published, empty otherwise.
    QString endpoint() const;

    // Called for every message, sent or posted; its answer is the reply to a sent message.
    // Without a handler every message is answered 0.
    void setHandler(std::function<qint64(const BusMessage &)> handler);

    // Runs the handler for one message, as a delivery from the bus does.
    qint64 dispatch(const BusMessage &msg);

private:
    friend class BusConnection;
    void acceptConnections();
    void writeTitleFile();

    QString m_className;
    QString m_title;
    QString m_endpoint;
    QLocalServer *m_server = nullptr;
    QList<QPointer<BusConnection>> m_connections;
    std::function<qint64(const BusMessage &)> m_handler;
};

struct BusWindowRef
{ // a window of any process, as found on the bus
    QString className;
    QString title;
    qint64 pid = 0;
    QString endpoint; // how to reach it (socket path)
};

namespace MessageBus {
// What one message may carry in atomText (two bytes a character) and atomData together, with
// room left for the rest of its frame. Larger content is split by the sender into messages.
constexpr qsizetype kMaxAtomBytes = 1024 * 1024 - 4096;
// $XDG_RUNTIME_DIR/tunevarium-bus, or /tmp/tunevarium-$UID without a runtime folder.
QString runtimeFolder();
// FindWindow: a live window of that class (the most recently published when several are).
std::optional<BusWindowRef> findWindow(const QString &className);
// EnumWindows: every live window. Endpoints of dead processes are removed on the way.
QList<BusWindowRef> windows();
// SendMessage: blocks until the receiver's handler returned (no timeout by default: the
// sender waits as long as the receiver works). The waiting thread runs no events meanwhile.
// nullopt when the window is gone, the connection broke or the timeout passed (an error
// text in *error).
std::optional<qint64> send(const BusWindowRef &to, const BusMessage &msg, int timeoutMs = -1,
                           QString *error = nullptr);
// PostMessage: queued for the receiver; returns once delivered to its queue. A receiver
// that reads no messages for timeoutMs (stopped, or in a long handler that pumps no events)
// makes it fail rather than hang the poster.
bool post(const BusWindowRef &to, const BusMessage &msg, QString *error = nullptr,
          int timeoutMs = 30000);
} // namespace MessageBus
