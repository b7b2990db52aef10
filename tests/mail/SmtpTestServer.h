#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (aiosmtpd, smtpserver.py) on a free loopback port, for one test. It stops
// when the object goes.
class SmtpTestServer
{
public:
    // plain, helo-bare, multiline, silent, tls (a certificate is made for it with openssl).
    explicit SmtpTestServer(const QString &mode);
    ~SmtpTestServer();

    bool running() const { return m_ready; }
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    QString certificatePath() const { return m_dir.filePath(QStringLiteral("c.pem")); }

    // The commands the server received, one a line.
    QStringList commands() const;
    QString messagePath(int n) const;
    QByteArray message(int n) const;
    // The envelope: sender, then the recipients.
    QStringList envelope(int n) const;
    // readmail.py's lines for message n.
    QStringList parsed(int n) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
};

// A port nothing listens on, free a moment ago.
quint16 freeLoopbackPort();

// Runs a python script with the Debian interpreter; its stdout.
QByteArray runPython(const QStringList &arguments);

// The source folder's tests/mail/ + name.
QString mailTestFile(const QString &name);
