/*
 * Tests TmsSMTP and the message writer against SmtpTestServer modes. It covers a full MIME send
 * with its event order and progress, uuencoded attachments, exact serialization, servers with
 * unusual dialogues, and refused recipients. It also covers messages rejected before any
 * connection, time-out, cancel, a refused port, STARTTLS with AUTH PLAIN, and text outside the
 * chosen character set. send() connects every SmtpEvents callback to an Outcome and turns a thrown
 * EMailError into its text, so an empty error means the mail went out.
 */
#include "mail/SmtpClient.h"
#include "SmtpTestServer.h"
#include "mail/MailErrors.h"
#include "mail/MessageWriter.h"

#include <QFile>
#include <QHostInfo>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Produces binary, non-text data that depends on both position and seed, so the two attachments
// differ.
QByteArray binaryBytes(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed + i / 251) & 0xff);
    return b;
}

TmsMessage sample()
{
    TmsMessage m;
    m.Sender = {QStringLiteral("J. Smith"), QStringLiteral("js@example.org")};
    // recipientsOf splits the text at ';', trims each piece, and drops the empty piece after the
    // last ';'.
    for (const QString &a : recipientsOf(QStringLiteral("a@x.org;  b@y.org ;")))
        m.Recipients.append({QString(), a});
    m.Subject = QStringLiteral("Two tunes");
    // The lines starting with '.' test dot-stuffing: they must arrive unchanged.
    m.Body = QStringList{
        QStringLiteral("Hello,"), QString(),           QStringLiteral(".a line with a dot"),
        QStringLiteral(".."),     QStringLiteral("."), QStringLiteral("bye")};
    // The attachment's path includes a folder, but it is sent under its bare file name, "Song
    // one.mid".
    m.Attachments.append(attachmentFor(QStringLiteral("/tmp/Song one.mid"), binaryBytes(5000, 1)));
    m.Attachments.append(attachmentFor(QStringLiteral("2 MIDI files.zip"), binaryBytes(300, 2)));
    return m;
}

struct Outcome
{
    QString error;
    QStringList events;
    QList<int> progress;
};

// Hooks every event before Send runs, so the recorded order is complete. A thrown EMailError
// becomes o.error, and any other exception propagates.
Outcome send(TmsSMTP &client, TmsMessage &message)
{
    Outcome o;
    client.MailMessage = &message;
    SmtpEvents &e = client.events;
    e.onOpen = [&] { o.events << "open"; };
    e.onPrepare = [&] { o.events << "prepare"; };
    e.onSending = [&] { o.events << "sending"; };
    e.onProgress = [&](int p) { o.progress << p; };
    e.onMailSent = [&] { o.events << "sent"; };
    e.onClosing = [&] { o.events << "closing"; };
    e.onClosed = [&] { o.events << "closed"; };
    e.onCancel = [&] { o.events << "cancel"; };
    e.onError = [&](const QString &) { o.events << "error"; };
    try {
        client.Send();
    } catch (const EMailError &err) {
        o.error = err.text();
    }
    return o;
}

Outcome sendTo(const SmtpTestServer &server, TmsMessage &message)
{
    TmsSMTP client;
    client.Server = server.address();
    client.TimeOut = 10;
    return send(client, message);
}

// Finds the nth line whose first tab-separated field equals kind and returns its field at index,
// or "<missing>" when there is none.
QString field(const QStringList &lines, const QString &kind, int index = 1, int nth = 0)
{
    for (const QString &l : lines) {
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.first() == kind && nth-- == 0)
            return f.value(index);
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(SmtpClient, MessageArrivesAsEmailReadsIt)
{
    SmtpTestServer server(QStringLiteral("plain"));
    ASSERT_TRUE(server.running());
    QTemporaryDir dir;
    TmsMessage m = sample();
    TmsSMTP client;
    client.Server = server.address();
    client.LogFileName = dir.filePath(QStringLiteral("smtp.log"));
    const Outcome o = send(client, m);
    ASSERT_EQ(o.error, QString());
    // A successful send fires its events in this order and never fires error or cancel.
    EXPECT_EQ(o.events, (QStringList{"open", "prepare", "sending", "sent", "closing", "closed"}));
    ASSERT_FALSE(o.progress.isEmpty());
    EXPECT_EQ(o.progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));

    // Recipients trimmed, the empty piece after the last ";" dropped.
    EXPECT_EQ(server.envelope(1), (QStringList{"js@example.org", "a@x.org", "b@y.org"}));
    const QStringList p = server.parsed(1);
    // A name containing '.' is quoted, and the second header holds both recipients joined by ", ".
    EXPECT_EQ(field(p, "header", 2), QStringLiteral("\"J. Smith\" <js@example.org>"));
    EXPECT_EQ(field(p, "header", 2, 1), QStringLiteral("a@x.org, b@y.org"));
    EXPECT_EQ(field(p, "header", 2, 2), QStringLiteral("Two tunes"));
    EXPECT_EQ(field(p, "multipart"), QStringLiteral("multipart/mixed"));
    // The parsed body shows line ends as "\n". The dot-stuffed lines come back exactly as written.
    EXPECT_EQ(field(p, "text", 2),
              QStringLiteral("Hello,\\n\\n.a line with a dot\\n..\\n.\\nbye\\n"));
    EXPECT_EQ(field(p, "part", 1, 0), QStringLiteral("audio/midi"));
    EXPECT_EQ(field(p, "part", 2, 0), QStringLiteral("Song one.mid"));
    EXPECT_EQ(QByteArray::fromBase64(field(p, "part", 3, 0).toLatin1()), m.Attachments[0].data);
    EXPECT_EQ(field(p, "part", 1, 1), QStringLiteral("application/zip"));
    EXPECT_EQ(QByteArray::fromBase64(field(p, "part", 3, 1).toLatin1()), m.Attachments[1].data);

    QFile log(client.LogFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("RCPT TO:<b@y.org>\r\n"));
    // The log keeps the SMTP commands but replaces the body with a note, so no body text appears
    // in it.
    EXPECT_TRUE(logged.contains("Suppressing the message body\r\n"));
    EXPECT_FALSE(logged.contains("a line with a dot"));
}

TEST(SmtpClient, UuencodedAttachmentsDecodeInPython)
{
    SmtpTestServer server(QStringLiteral("plain"));
    ASSERT_TRUE(server.running());
    TmsMessage m = sample();
    m.Encoding = MessageEncoding::UUCode;
    ASSERT_EQ(sendTo(server, m).error, QString());
    const QStringList p = server.parsed(1);
    // Uuencoding sends no MIME headers, and each attachment is read back as a uufile record.
    EXPECT_FALSE(server.message(1).contains("Mime-Version"));
    EXPECT_EQ(field(p, "uufile", 1, 0), QStringLiteral("Song one.mid"));
    EXPECT_EQ(QByteArray::fromBase64(field(p, "uufile", 2, 0).toLatin1()), m.Attachments[0].data);
    EXPECT_EQ(QByteArray::fromBase64(field(p, "uufile", 2, 1).toLatin1()), m.Attachments[1].data);
}

TEST(SmtpClient, PlainAsciiMessageIsWrittenByteForByte)
{
    TmsMessage m;
    m.Sender = {QStringLiteral("Ann"), QStringLiteral("ann@x.org")};
    m.Recipients = {{QStringLiteral("Bob"), QStringLiteral("bob@y.org")},
                    {QStringLiteral("C. D."), QStringLiteral("cd@z.org")}};
    m.CC = {{QString(), QStringLiteral("e@x.org")}};
    m.BCC = {{QString(), QStringLiteral("hidden@x.org")}};
    m.Priority = MessagePriority::High;
    m.Headers = QStringList{QStringLiteral("X-Mailer: test"), QStringLiteral("Subject: other"),
                            QStringLiteral("content-type: text/html")};
    m.Subject = QStringLiteral("Hi");
    m.Body = QStringList{QStringLiteral("one"), QStringLiteral(".two")};
    m.Attachments.append(attachmentFor(QStringLiteral("a.mid"), QByteArray(60, 'A')));
    // A fixed boundary makes the output exact. BCC produces no header, and High priority becomes
    // X-Priority 1. Of the extra headers, only X-Mailer survives: "Subject:" and "content-type:"
    // are dropped regardless of case. ".two" is dot-stuffed to "..two". The 60 bytes encode to 80
    // Base64 characters, split into a 76-character line and a 4-character line.
    EXPECT_EQ(serializeMessage(m, QStringLiteral("01234567")).toStdString(),
              std::string(
                  "From:     Ann <ann@x.org>\r\n"
                  "To:       Bob <bob@y.org>,\r\n"
                  "          \"C. D.\" <cd@z.org>\r\n"
                  "CC:        <e@x.org>\r\n"
                  "X-Priority: 1\r\n"
                  "X-Mailer: test\r\n"
                  "Subject:  Hi\r\n"
                  "Mime-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=\"01234567\"\r\n"
                  "\r\n"
                  "This is a multipart message in MIME format\r\n"
                  "\r\n"
                  "--01234567\r\n"
                  "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                  "Content-Transfer-Encoding: 7bit\r\n"
                  "\r\n"
                  "one\r\n"
                  "..two\r\n"
                  "\r\n"
                  "--01234567\r\n"
                  "Content-Type: audio/midi; name=\"a.mid\"\r\n"
                  "Content-Transfer-Encoding: Base64\r\n"
                  "Content-Disposition: attachment; filename=\"a.mid\"\r\n"
                  "\r\n"
                  "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB\r\n"
                  "QUFB\r\n"
                  "\r\n"
                  "--01234567--\r\n"));
    // A generated boundary has 8 characters and never contains '9'.
    const QString b = newBoundary();
    EXPECT_EQ(b.size(), 8);
    EXPECT_FALSE(b.contains(QLatin1Char('9')));
}

TEST(SmtpClient, DialogueVariantsOfServers)
{
    struct Case
    {
        const char *mode;
        QStringList firstCommands;
    };
    const QString host = QHostInfo::localHostName();
    const Case cases[] = {
        // Refuses "HELO host", takes a bare "HELO".
        {"helo-bare", {"HELO " + host, "HELO", "MAIL FROM:<js@example.org>"}},
        // Three greeting lines are one reply: HELO follows all of them.
        {"multiline", {"HELO " + host, "MAIL FROM:<js@example.org>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_TRUE(server.running());
        TmsMessage m = sample();
        EXPECT_EQ(sendTo(server, m).error, QString());
        // Only the opening commands are compared; the rest of the dialogue follows the normal
        // pattern.
        EXPECT_EQ(server.commands().mid(0, c.firstCommands.size()), c.firstCommands);
        EXPECT_FALSE(server.message(1).isEmpty());
    }
}

TEST(SmtpClient, RefusedRecipientEndsBeforeData)
{
    SmtpTestServer server(QStringLiteral("plain"));
    ASSERT_TRUE(server.running());
    TmsMessage m = sample();
    m.Recipients = {{QString(), QStringLiteral("refuse@y.org")}, {QString(), "ok@x.org"}};
    const Outcome o = sendTo(server, m);
    // The server's own reply becomes the error text. The client stops at the first refused RCPT,
    // so neither the second recipient nor DATA is ever sent.
    EXPECT_EQ(o.error, QStringLiteral("550 5.1.1 <refuse@y.org>: Recipient address rejected"));
    EXPECT_TRUE(o.events.contains("error"));
    EXPECT_EQ(o.events.last(), QStringLiteral("closed"));
    const QStringList commands = server.commands();
    EXPECT_FALSE(commands.join('\n').contains("ok@x.org"));
    EXPECT_FALSE(commands.contains("DATA"));
}

TEST(SmtpClient, MessagesThatCannotGoNeverReachTheServer)
{
    SmtpTestServer server(QStringLiteral("plain"));
    ASSERT_TRUE(server.running());
    struct Case
    {
        const char *what;
        std::function<void(TmsMessage &)> spoil;
        QString error;
    };
    const QString lineBreak = QStringLiteral("must not contain a line break");
    // Each case spoils one field, either by leaving it empty or by putting a line break into a
    // header or envelope value. Every case must fail before connecting, which is why the server
    // sees no command at all.
    const Case cases[] = {
        {"no recipient", [](TmsMessage &m) { m.Recipients.clear(); }, MailText::kRecipientRequired},
        {"no sender", [](TmsMessage &m) { m.Sender.address.clear(); }, MailText::kSenderRequired},
        {"subject", [](TmsMessage &m) { m.Subject += "\r\nBcc: x@evil.org"; }, lineBreak},
        {"recipient",
         [](TmsMessage &m) { m.Recipients[0].address = "a@x.org>\r\nRCPT TO:<x@evil.org"; },
         lineBreak},
        {"sender name", [](TmsMessage &m) { m.Sender.name = "A\nB"; }, lineBreak},
        {"sender address", [](TmsMessage &m) { m.Sender.address = "a@x.org\rDATA"; }, lineBreak},
        {"attachment", [](TmsMessage &m) { m.Attachments[0].fileName = "a\r\nX: y.mid"; },
         lineBreak},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TmsMessage m = sample();
        c.spoil(m);
        EXPECT_TRUE(sendTo(server, m).error.contains(c.error));
    }
    EXPECT_EQ(server.commands(), QStringList());
}

TEST(SmtpClient, TimeOutCancelAndClosedPort)
{
    SmtpTestServer silent(QStringLiteral("silent"));
    ASSERT_TRUE(silent.running());
    {
        TmsMessage m = sample();
        TmsSMTP client;
        client.Server = silent.address();
        // The silent server never greets, so the 1-unit time-out expires.
        client.TimeOut = 1;
        EXPECT_EQ(send(client, m).error, MailText::kTimedOut);
    }
    {
        TmsMessage m = sample();
        TmsSMTP client;
        client.Server = silent.address();
        // The timer can fire only if Send processes events while it waits, so this checks that
        // Send stays responsive during the wait.
        QTimer::singleShot(200, &client, [&] { client.Cancel(); });
        const Outcome o = send(client, m);
        EXPECT_EQ(o.error, MailText::kCanceled);
        EXPECT_TRUE(o.events.contains("cancel"));
    }
    {
        TmsMessage m = sample();
        TmsSMTP client;
        // Nothing listens on the free port, so the connection is refused with this text.
        client.Server = QStringLiteral("127.0.0.1:") + QString::number(freeLoopbackPort());
        EXPECT_EQ(send(client, m).error, QStringLiteral("[10061] Connection refused"));
    }
    {
        TmsMessage m = sample();
        TmsSMTP client;
        // With no Server set, Send fails at once.
        EXPECT_EQ(send(client, m).error, MailText::kServerRequired);
    }
}

TEST(SmtpClient, StartTlsAndAuthPlain)
{
    SmtpTestServer server(QStringLiteral("tls"));
    ASSERT_TRUE(server.running());
    const auto certs = QSslCertificate::fromPath(server.certificatePath());
    ASSERT_EQ(certs.size(), 1);
    {
        TmsMessage m = sample();
        TmsSMTP client;
        client.Server = server.address();
        client.Security = MailSecurity::StartTls;
        client.User = QStringLiteral("tv");
        client.Password = QStringLiteral("secret");
        // The server's self-signed certificate is added as an extra trusted CA. The second block
        // leaves it out and must fail.
        client.ExtraCaCertificates = certs;
        EXPECT_EQ(send(client, m).error, QString());
        const QStringList c = server.commands();
        EXPECT_TRUE(c.contains("STARTTLS"));
        EXPECT_TRUE(c.contains("AUTH PLAIN accepted"));
        EXPECT_EQ(server.envelope(1).value(0), QStringLiteral("js@example.org"));
    }
    {
        // The certificate is not trusted: the reason is named and nothing is sent.
        TmsMessage m = sample();
        TmsSMTP client;
        client.Server = server.address();
        client.Security = MailSecurity::StartTls;
        client.User = QStringLiteral("tv");
        client.Password = QStringLiteral("secret");
        const QString error = send(client, m).error;
        EXPECT_TRUE(error.startsWith("The secure connection failed: ")) << qPrintable(error);
        EXPECT_TRUE(error.contains("self signed", Qt::CaseInsensitive) ||
                    error.contains("self-signed", Qt::CaseInsensitive))
            << qPrintable(error);
        // The failed handshake leaves no second message on the server.
        EXPECT_TRUE(server.message(2).isEmpty());
    }
}

TEST(SmtpClient, TextOutsideTheCharacterSetIsEncoded)
{
    SmtpTestServer server(QStringLiteral("plain"));
    ASSERT_TRUE(server.running());
    struct Case
    {
        MessageCharSet charSet;
        QString text;
        const char *bodyCharset;
    };
    // Case 1: non-ASCII text under US-ASCII falls back to utf-8. Case 2: text that fits Latin-1
    // keeps iso-8859-1. Case 3: the em dash and euro sign do not fit Latin-1, so it falls back to
    // utf-8.
    const Case cases[] = {
        {MessageCharSet::UsAscii,
         QStringLiteral("Grüße — 日本の歌 and a long enough subject to need "
                        "several encoded words, ünïcödé"),
         "utf-8"},
        {MessageCharSet::Iso8859_1, QStringLiteral("Grüße aus Köln"), "iso-8859-1"},
        {MessageCharSet::Iso8859_1, QStringLiteral("Grüße — €"), "utf-8"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        TmsMessage m = sample();
        m.CharSet = c.charSet;
        m.Subject = c.text;
        m.Sender.name = QStringLiteral("Jürgen");
        m.Body = QStringList{c.text, QStringLiteral(".second")};
        ASSERT_EQ(sendTo(server, m).error, QString());
        // All cases share one server, so message numbers count up from 1.
        const QStringList p = server.parsed(++n);
        EXPECT_EQ(field(p, "header", 2, 2), c.text);
        EXPECT_EQ(field(p, "header", 2, 0), QStringLiteral("Jürgen <js@example.org>"));
        EXPECT_EQ(field(p, "text", 1), QString::fromLatin1(c.bodyCharset));
        // The subject and sender name decode back to the original text, and the body's ".second"
        // line arrives unstuffed.
        EXPECT_EQ(field(p, "text", 2), c.text + QStringLiteral("\\n.second\\n"));
        // No 8-bit byte leaves the client.
        for (char ch : server.message(n))
            ASSERT_EQ(ch & 0x80, 0);
    }
}
