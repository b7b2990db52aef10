/*
 * Sends one message through an SMTP server. Send runs a fixed order of steps: validate checks the
 * message, open connects (plain, or TLS from the start), logIn reads the greeting and says HELO or
 * EHLO, with optional STARTTLS and AUTH, sendMessage sends the envelope and data, and close ends
 * every run. Every wait goes through waitFor, which runs the event loop until its condition holds.
 * It stops early on a cancel, on the first socket error recorded by the errorOccurred handler, or
 * when the single-shot timer fires; socket traffic restarts that timer. The reply lines of the
 * last EHLO stay in m_replyLines, and authenticate reads its login mechanisms from them.
 */
#include "SmtpClient.h"

#include "MailErrors.h"
#include "MessageWriter.h"
#include "WinsockText.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

// The message data goes out in slices of this many bytes, with a progress event after each slice.
constexpr qsizetype kBlockSize = 2047;

QByteArray crLf(const QByteArray &line)
{
    return line + "\r\n";
}

} // namespace

TmsSMTP::TmsSMTP(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // The timeout only raises a flag; waitFor notices it on its next pass and throws from there.
    connect(m_timer, &QTimer::timeout, this, [this] { m_timedOut = true; });
}

TmsSMTP::~TmsSMTP() = default;

// A successful run closes politely. On failure, QUIT is sent only after an EServerError, because
// then the server is still talking. onError fires before the close and the exception is rethrown.
// busy() is false again on both paths.
void TmsSMTP::Send()
{
    m_busy = true;
    m_cancel = false;
    m_lastReply.clear();
    bool polite = true;
    try {
        validate();
        open();
        logIn();
        sendMessage();
    } catch (const EMailError &e) {
        // After a socket failure or a cancel the server gets no QUIT: nothing would answer it.
        polite = dynamic_cast<const EServerError *>(&e) != nullptr;
        if (events.onError)
            events.onError(e.text());
        close(polite);
        m_busy = false;
        throw;
    }
    close(polite);
    m_busy = false;
}

// At least one recipient is needed, either in the message's three lists or in Envelope. Envelope
// entries become RCPT TO lines verbatim, so a CR or LF inside one would end that command line
// early.
void TmsSMTP::validate() const
{
    if (!MailMessage)
        throw EMessageError(MailText::kMessageRequired);
    const TmsMessage &m = *MailMessage;
    if (m.Sender.address.isEmpty())
        throw EMessageError(MailText::kSenderRequired);
    if (m.Recipients.isEmpty() && m.CC.isEmpty() && m.BCC.isEmpty() && Envelope.isEmpty())
        throw EMessageError(MailText::kRecipientRequired);
    checkLineBreaks(m);
    for (const QString &a : Envelope) {
        if (a.contains(QLatin1Char('\r')) || a.contains(QLatin1Char('\n')))
            throw EMessageError(QStringLiteral("A recipient must not contain a line break"));
    }
}

// Server may carry a port after a single colon. For example, "mail:587" connects to host "mail" on
// port 587. A string with more than one colon (such as an IPv6 address), a leading colon, or a
// port that is not a number in 1..65535 is left whole as the host, with DefaultPort (0 meaning
// 25).
void TmsSMTP::open()
{
    if (Server.trimmed().isEmpty())
        throw ESocketError(MailText::kServerRequired);
    m_host = Server.trimmed();
    quint16 port = DefaultPort == 0 ? 25 : DefaultPort;
    const qsizetype colon = m_host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && m_host.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint p = m_host.mid(colon + 1).toUInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = quint16(p);
            m_host = m_host.left(colon);
        }
    }
    // If the log file cannot be opened for appending, logging is simply off for this send.
    if (!LogFileName.isEmpty()) {
        m_log = std::make_unique<QFile>(LogFileName);
        if (!m_log->open(QIODevice::Append))
            m_log.reset();
    }
    // Each send gets a fresh socket, and the error and timeout state left from the previous send
    // is cleared.
    m_socket = std::make_unique<QSslSocket>();
    m_socketError.clear();
    m_tlsReason.clear();
    m_timedOut = false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!ExtraCaCertificates.isEmpty())
        tls.addCaCertificates(ExtraCaCertificates);
    m_socket->setSslConfiguration(tls);
    QSslSocket *s = m_socket.get();
    // Only the first error is kept. TLS failures show the certificate reasons gathered by the
    // sslErrors handler when it has any; other errors are mapped to Winsock-style text.
    connect(s, &QAbstractSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (!m_socketError.isEmpty())
            return;
        if (e == QAbstractSocket::SslHandshakeFailedError ||
            e == QAbstractSocket::SslInvalidUserDataError || e == QAbstractSocket::SslInternalError)
            m_socketError = QStringLiteral("The secure connection failed: ") +
                            (m_tlsReason.isEmpty() ? s->errorString() : m_tlsReason);
        else
            m_socketError = winsock::errorText(winsock::errorCode(e, s->errorString()));
    });
    connect(s, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList reasons;
        for (const QSslError &e : errors)
            reasons << e.errorString();
        m_tlsReason = reasons.join(QStringLiteral("; "));
    });
    // Any traffic in either direction restarts the timer, so TimeOut measures idle time, not total
    // time.
    connect(s, &QIODevice::readyRead, this, &TmsSMTP::restartTimer);
    connect(s, &QIODevice::bytesWritten, this, &TmsSMTP::restartTimer);
    connect(s, &QSslSocket::encryptedBytesWritten, this, &TmsSMTP::restartTimer);
    // With Tls the wait lasts until the handshake is done; otherwise it ends at the TCP
    // connection.
    if (Security == MailSecurity::Tls) {
        s->connectToHostEncrypted(m_host, port);
        waitFor([s] { return s->isEncrypted(); });
    } else {
        s->connectToHost(m_host, port);
        waitFor([s] { return s->state() == QAbstractSocket::ConnectedState; });
    }
    // m_connected gates readLine and sendRaw, and it decides whether close tries to send QUIT.
    m_connected = true;
    if (events.onOpen)
        events.onOpen();
}

void TmsSMTP::restartTimer()
{
    // TimeOut is in seconds; the timer takes milliseconds.
    m_timer->start(TimeOut * 1000);
}

[[noreturn]] void TmsSMTP::fail(const QString &text)
{
    // The timer is stopped before throwing so that no timeout is left running after the wait has
    // ended.
    m_timer->stop();
    throw ESocketError(text);
}

// The condition is tested first, so one that already holds returns without running the event loop.
// After that, a cancel takes priority over a socket error, and a socket error over a timeout.
// WaitForMoreEvents blocks until something happens; the running timer guarantees a wake-up at the
// latest.
void TmsSMTP::waitFor(const std::function<bool()> &done)
{
    m_timedOut = false;
    restartTimer();
    for (;;) {
        if (done())
            break;
        if (m_cancel) {
            if (events.onCancel)
                events.onCancel();
            fail(MailText::kCanceled);
        }
        if (!m_socketError.isEmpty())
            fail(m_socketError);
        if (m_timedOut)
            fail(MailText::kTimedOut);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    m_timer->stop();
}

QString TmsSMTP::readLine()
{
    if (!m_connected)
        throw ESocketError(MailText::kNotConnected);
    QSslSocket *s = m_socket.get();
    waitFor([s] { return s->canReadLine(); });
    QByteArray line = s->readLine();
    // Every trailing CR and LF is removed, so a line ending in LF alone reads the same as one
    // ending in CR LF.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    log(line);
    return QString::fromUtf8(line);
}

// The code comes from the first line; a line that does not start with a digit gives -1, which no
// expect accepts. A "250-" line starts a multi-line reply that runs until a line with the same
// code followed by a space, or the code alone. For example, "250-host", "250-AUTH PLAIN", "250 OK"
// gives 250, three lines in m_replyLines, and "250 OK" as m_lastReply.
int TmsSMTP::readReply()
{
    const auto codeOf = [](const QString &line) {
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        return ok && line.size() >= 3 && line[0].isDigit() ? code : -1;
    };
    m_replyLines.clear();
    QString line = readLine();
    m_replyLines << line;
    const int code = codeOf(line);
    if (code > 0 && line.indexOf(QLatin1Char('-')) == 3) {
        // A line of three digits alone ends the reply too.
        while (
            !(codeOf(line) == code && (line.indexOf(QLatin1Char(' ')) == 3 || line.size() == 3))) {
            line = readLine();
            m_replyLines << line;
        }
    }
    m_lastReply = line;
    return code;
}

void TmsSMTP::expect(int replyClass)
{
    // Compares only the reply class: 354 / 100 = 3.
    if (readReply() / 100 != replyClass)
        throw EServerError(m_lastReply);
}

void TmsSMTP::sendLine(const QByteArray &line, const QByteArray &logged)
{
    // When logged is given, it is written to the log in place of the real line, which keeps
    // credentials out of the log file.
    log(logged.isEmpty() ? line : logged);
    sendRaw(crLf(line));
}

void TmsSMTP::sendRaw(const QByteArray &data)
{
    if (!m_connected)
        throw ESocketError(MailText::kNotConnected);
    QSslSocket *s = m_socket.get();
    // A short write is reported with the text for Winsock code 10055. The wait covers both the
    // plain buffer and the encrypted one.
    if (s->write(data) != data.size())
        fail(winsock::errorText(10055));
    waitFor([s] { return s->bytesToWrite() == 0 && s->encryptedBytesToWrite() == 0; });
}

void TmsSMTP::log(const QByteArray &line)
{
    if (m_log) {
        // The log is flushed after each line, so it stays complete up to the last line even if the
        // process fails.
        m_log->write(line + "\r\n");
        m_log->flush();
    }
}

void TmsSMTP::logIn()
{
    expect(2); // greeting
    // Plain HELO is used only with no security and no user. A user without security still gets
    // EHLO and AUTH over the unencrypted connection.
    if (Security == MailSecurity::None && User.isEmpty()) {
        hello();
        return;
    }
    extendedHello();
    if (Security == MailSecurity::StartTls) {
        sendLine("STARTTLS");
        expect(2);
        QSslSocket *s = m_socket.get();
        s->startClientEncryption();
        waitFor([s] { return s->isEncrypted(); });
        // EHLO is repeated after STARTTLS, so authenticate reads the capabilities offered over the
        // encrypted link.
        extendedHello();
    }
    if (!User.isEmpty())
        authenticate();
}

void TmsSMTP::hello()
{
    sendLine("HELO " + QHostInfo::localHostName().toUtf8());
    // If the server refuses HELO with the host name, a bare HELO is tried; that reply must be 2xx.
    if (readReply() / 100 == 2)
        return;
    sendLine("HELO");
    expect(2);
}

void TmsSMTP::extendedHello()
{
    sendLine("EHLO " + QHostInfo::localHostName().toUtf8());
    expect(2);
}

void TmsSMTP::authenticate()
{
    QStringList mechanisms;
    for (const QString &line : m_replyLines) {
        // mid(4) skips "250-" or "250 ". Both "AUTH " and "AUTH=" forms are read, so "250-AUTH
        // LOGIN PLAIN" adds LOGIN and PLAIN.
        const QString ext = line.mid(4).toUpper();
        if (ext.startsWith(QLatin1String("AUTH ")) || ext.startsWith(QLatin1String("AUTH=")))
            mechanisms += ext.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    const QByteArray user = User.toUtf8();
    const QByteArray password = Password.toUtf8();
    if (mechanisms.contains(QLatin1String("PLAIN"))) {
        // The PLAIN token is NUL, user, NUL, password, all base64-encoded in one piece.
        const QByteArray token = (QByteArray(1, '\0') + user + '\0' + password).toBase64();
        sendLine("AUTH PLAIN " + token, "AUTH PLAIN ********");
        expect(2);
    } else if (mechanisms.contains(QLatin1String("LOGIN"))) {
        sendLine("AUTH LOGIN");
        expect(3);
        sendLine(user.toBase64());
        expect(3);
        sendLine(password.toBase64(), "********");
        expect(2);
    } else {
        throw EServerError(QStringLiteral("The server offers no login by AUTH PLAIN or LOGIN"));
    }
}

void TmsSMTP::sendMessage()
{
    const TmsMessage &m = *MailMessage;
    if (events.onPrepare)
        events.onPrepare();
    // The message is serialised before MAIL FROM, so a serialising failure reaches the server as
    // nothing at all.
    QByteArray data = serializeMessage(m, newBoundary());
    data += "\r\n.\r\n";
    if (events.onSending)
        events.onSending();
    sendLine("MAIL FROM:<" + m.Sender.address.toUtf8() + '>');
    expect(2);
    // A non-empty Envelope replaces the message's addresses; otherwise To, CC and BCC are all
    // used.
    QStringList to = Envelope;
    if (to.isEmpty()) {
        for (const TmsAddressList *list : {&m.Recipients, &m.CC, &m.BCC}) {
            for (const TmsMailAddress &a : *list)
                to << a.address;
        }
    }
    for (const QString &address : to) {
        sendLine("RCPT TO:<" + address.toUtf8() + '>');
        // Any rejected recipient ends the whole send.
        expect(2);
    }
    sendLine("DATA");
    expect(3);
    // The log gets one note in place of the message body.
    if (m_log)
        log("Suppressing the message body");
    for (qsizetype at = 0; at < data.size(); at += kBlockSize) {
        sendRaw(data.mid(at, kBlockSize));
        // For example, 5000 bytes go out as 2047, 2047 and 906 bytes, reported as 40, 81 and 100
        // percent.
        const qsizetype sent = qMin(at + kBlockSize, data.size());
        if (events.onProgress)
            events.onProgress(int(sent * 100 / data.size()));
    }
    // The reply to the final "." must be 2xx before the mail counts as sent.
    expect(2);
    if (events.onMailSent)
        events.onMailSent();
}

void TmsSMTP::close(bool polite)
{
    if (events.onClosing)
        events.onClosing();
    if (m_connected && polite) {
        try {
            // An earlier cancel is set aside so that the QUIT exchange is not stopped by it.
            // Afterwards the flag is restored, and a cancel pressed during QUIT is kept as well.
            const bool cancelled = m_cancel;
            m_cancel = false;
            QCoreApplication::processEvents();
            sendLine("QUIT");
            readReply();
            m_cancel = m_cancel || cancelled;
        } catch (const EMailError &) {
            // The send has its outcome; a server that goes without saying goodbye changes none.
        }
    }
    m_timer->stop();
    m_connected = false;
    if (m_socket) {
        // Signals are disconnected before abort, so errors raised while tearing down cannot reach
        // the handlers connected in open.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.reset();
    }
    m_log.reset();
    if (events.onClosed)
        events.onClosed();
}
