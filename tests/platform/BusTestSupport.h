#pragma once

#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

// Reads the next line a process prints; empty when none comes.
inline QString readProcessLine(QProcess &p)
{
    QDeadlineTimer deadline(20000);
    while (!p.canReadLine() && !deadline.hasExpired())
        p.waitForReadyRead(100);
    return QString::fromUtf8(p.readLine()).trimmed();
}

// Every bus test gets a runtime folder of its own, so it neither sees nor leaves endpoints.
class BusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    QString busFolder() const { return m_runtime.path() + QStringLiteral("/tunevarium-bus"); }

    // Polls until a window of the class is published by another process.
    static std::optional<BusWindowRef> waitForWindow(const QString &className)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (auto w = MessageBus::findWindow(className))
                return w;
            QThread::msleep(10);
        }
        return std::nullopt;
    }

    // Runs the event loop while a process works: it may be sending to a window of ours.
    static void waitPumping(QProcess &p)
    {
        QDeadlineTimer deadline(30000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(1000);
    }

private:
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
};
