/*
 * Starts a Python SMTP server script for one test and reads back what it recorded. The constructor
 * launches the script with a loopback port, the temporary directory and a mode, and waits for it
 * to print READY. In tls mode it first makes a self-signed certificate in that directory. The
 * accessors then read files from the directory, and the destructor kills the process.
 */
#include "SmtpTestServer.h"

#include <QFile>
#include <QTcpServer>

QString mailTestFile(const QString &name)
{
    return qEnvironmentVariable("TV_SOURCE_DIR") + QStringLiteral("/tests/mail/") + name;
}

// Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so the port
// is only likely to still be free when the server binds it.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray runPython(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), arguments);
    p.waitForFinished(60000);
    // Stderr is appended after stdout, so parsed() can also return error lines.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

SmtpTestServer::SmtpTestServer(const QString &mode)
{
    QStringList args{mailTestFile(QStringLiteral("smtpserver.py"))};
    if (mode == QLatin1String("tls")) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                       m_dir.filePath("k.pem"), "-out", m_dir.filePath("c.pem"), "-days", "1",
                       "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        openssl.waitForFinished(60000);
    }
    // The port can be taken before the script binds it, so up to three ports are tried. A failed
    // attempt's process is killed and reaped before the next start.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
        m_port = freeLoopbackPort();
        QStringList a = args;
        a << QString::number(m_port) << m_dir.path() << mode;
        if (mode == QLatin1String("tls"))
            a << m_dir.filePath("c.pem") << m_dir.filePath("k.pem");
        m_process.start(QStringLiteral("/usr/bin/python3"), a);
        // Waits until READY appears in a chunk of output. It gives up when 20 seconds pass with no
        // new output or when the process ends.
        while (m_process.waitForReadyRead(20000)) {
            if (m_process.readAllStandardOutput().contains("READY")) {
                m_ready = true;
                break;
            }
        }
        if (!m_ready) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

SmtpTestServer::~SmtpTestServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

QStringList SmtpTestServer::commands() const
{
    QFile f(m_dir.filePath(QStringLiteral("commands.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString SmtpTestServer::messagePath(int n) const
{
    return m_dir.filePath(QStringLiteral("message-%1.eml").arg(n));
}

QByteArray SmtpTestServer::message(int n) const
{
    QFile f(messagePath(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList SmtpTestServer::envelope(int n) const
{
    QFile f(m_dir.filePath(QStringLiteral("message-%1.env").arg(n)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList SmtpTestServer::parsed(int n) const
{
    return QString::fromUtf8(
               runPython({mailTestFile(QStringLiteral("readmail.py")), messagePath(n)}))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
