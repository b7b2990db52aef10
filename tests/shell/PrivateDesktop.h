#pragma once

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test with a desktop of its own: XDG data, configuration and runtime folders (so the
// message bus too) in a temporary folder, and a program folder beside them. xdg-mime and the
// other desktop tools the program starts see only this tree.
class PrivateDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *name : {"data", "config", "run", "datadirs", "configdirs", "program"})
            ASSERT_TRUE(QDir().mkpath(m_root.filePath(QLatin1String(name))));
        QFile::setPermissions(m_root.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setEnv("XDG_DATA_HOME", dataHome());
        setEnv("XDG_CONFIG_HOME", configHome());
        setEnv("XDG_RUNTIME_DIR", m_root.filePath(QStringLiteral("run")));
        setEnv("XDG_DATA_DIRS", m_root.filePath(QStringLiteral("datadirs")));
        setEnv("XDG_CONFIG_DIRS", m_root.filePath(QStringLiteral("configdirs")));
    }
    void TearDown() override
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

    QString dataHome() const { return m_root.filePath(QStringLiteral("data")); }
    QString configHome() const { return m_root.filePath(QStringLiteral("config")); }
    QString programFolder() const { return m_root.filePath(QStringLiteral("program")) + '/'; }
    QString path(const QString &relative) const { return m_root.filePath(relative); }

    // Runs a tool to its end; answers its standard output, trimmed.
    static QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

    QTemporaryDir m_root;

private:
    void setEnv(const char *name, const QString &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toLocal8Bit());
    }
    QMap<QByteArray, QByteArray> m_saved;
};
