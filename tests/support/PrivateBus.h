/*
 * Starts a private dbus-daemon that forks into the background, and reads the bus address and the
 * daemon's process id from the first two lines of its output. With fewer lines the address stays
 * empty, the pid stays 0 and error() holds whatever the daemon wrote to stderr. The destructor
 * ends the daemon with SIGTERM only when a pid was read.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>

// A session bus of the test's own (a forked dbus-daemon), ended with it.
class PrivateBus
{
public:
    PrivateBus()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1"), QStringLiteral("--fork"),
                      QStringLiteral("--nosyslog")});
        daemon.waitForFinished(10000);
        const QStringList lines =
            QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= 2) {
            m_address = lines[0].trimmed();
            m_pid = lines[1].trimmed().toInt();
        }
        m_error = QString::fromUtf8(daemon.readAllStandardError());
    }
    ~PrivateBus()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    // Not copyable, so exactly one object sends SIGTERM to the daemon.
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    const QString &address() const { return m_address; }
    const QString &error() const { return m_error; }

private:
    QString m_address;
    QString m_error;
    int m_pid = 0;
};
