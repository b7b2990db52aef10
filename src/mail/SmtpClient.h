#pragma once

#include "MailMessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFile;
class QSslSocket;
class QTimer;

// How the connection is protected. None is the classic dialogue: HELO and no login.
enum class MailSecurity { None = 0, StartTls = 1, Tls = 2 };

// The SMTP client's events, in the order they fire during one send: open after the connection,
// prepare before the message is serialised, sending before the envelope, progress (percent)
// while the data goes out, mail sent after the final reply, closing and closed around the
// close that ends every send; error with the text of any failure, cancel when cancelled.
struct SmtpEvents
{
    std::function<void()> onOpen;
    std::function<void()> onPrepare;
    std::function<void()> onSending;
    std::function<void(int percent)> onProgress;
    std::function<void()> onMailSent;
    std::function<void()> onClosing;
    std::function<void()> onClosed;
    std::function<void()> onCancel;
    std::function<void(const QString &text)> onError;
};

// Sends one message through an SMTP server. Everything runs on the calling (GUI) thread: every
// wait runs the event loop, so windows stay live and Cancel can be pressed; the caller keeps
// its send controls disabled meanwhile. Each wait fails after TimeOut seconds without a byte
// going out or coming in. Failures throw ESocketError, EServerError or EMessageError after the
// connection has been closed.
class TmsSMTP : public QObject
{
    Q_OBJECT
public:
    explicit TmsSMTP(QObject *parent = nullptr);
    ~TmsSMTP() override;

    // Host name or address, optionally followed by ":" and a port, which then replaces
    // DefaultPort.
    QString Server;
    quint16 DefaultPort = 25;
    int TimeOut = 90; // seconds
    QString LogFileName;
    MailSecurity Security = MailSecurity::None;
    QString User; // empty: no login
    QString Password;
    // Trusted in addition to the system's certificate authorities.
    QList<QSslCertificate> ExtraCaCertificates;
    TmsMessage *MailMessage = nullptr;
    // Envelope recipients used instead of the message's addresses when not empty.
    QStringList Envelope;
    SmtpEvents events;

    void Send();
    void Cancel() { m_cancel = true; }
    bool busy() const { return m_busy; }
    // The last reply line read.
    const QString &lastReply() const { return m_lastReply; }

private:
    void validate() const;
    void open();
    void logIn();
    void hello();
    void extendedHello();
    void authenticate();
    void sendMessage();
    void close(bool polite);
    void waitFor(const std::function<bool()> &done);
    [[noreturn]] void fail(const QString &text);
    void restartTimer();
    QString readLine();
    int readReply();
    void expect(int replyClass);
    void sendLine(const QByteArray &line, const QByteArray &logged = {});
    void sendRaw(const QByteArray &data);
    void log(const QByteArray &line);

    std::unique_ptr<QSslSocket> m_socket;
    QTimer *m_timer = nullptr;
    std::unique_ptr<QFile> m_log;
    QString m_host;
    QString m_lastReply;
    QStringList m_replyLines;
    QString m_socketError;
    QString m_tlsReason;
    bool m_cancel = false;
    bool m_timedOut = false;
    bool m_busy = false;
    bool m_connected = false;
};
