#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

// The built program copied into a program folder of its own, with a bus (runtime folder)
// and a home of its own, started as real processes.
class Install
{
public:
    Install()
    {
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The build folder is given by the test environment; otherwise this test program
        // sits in <build>/tests/app.
        QString build = qEnvironmentVariable("TV_BUILD_DIR");
        if (build.isEmpty())
            build = QCoreApplication::applicationDirPath() + "/../..";
        m_build = build;
        const QString built = build + "/src/app/Tunevarium";
        m_program = m_root.path() + "/prog/";
        QDir().mkpath(m_program);
        m_ok = QFile::copy(built, m_program + "Tunevarium");
        QDir().mkpath(m_root.path() + "/home");
    }
    bool ok() const { return m_ok; }
    QString programFolder() const { return m_program; }
    QString root() const { return m_root.path(); }
    QString builtTool(const QString &relative) const { return m_build + "/" + relative; }

    // Every process of a test shares this bus and home, and none touches the real ones.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("HOME", m_root.path() + "/home");
        env.insert("XDG_DATA_HOME", m_root.path() + "/home/.local/share");
        env.insert("XDG_CONFIG_HOME", m_root.path() + "/home/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "tunevarium.startup=true");
        return env;
    }

    // A start from another desktop session of the same user: a bus of its own.
    std::unique_ptr<QProcess> start(const QStringList &args, const QString &workingDir = {},
                                    const QString &runtimeDir = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        if (!runtimeDir.isEmpty())
            env.insert("XDG_RUNTIME_DIR", runtimeDir);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(workingDir.isEmpty() ? m_root.path() : workingDir);
        p->start(m_program + "Tunevarium", args);
        return p;
    }

    QString makeFile(const QString &relative)
    {
        const QString path = m_root.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("MThd");
        return path;
    }

    QByteArray settingsText() const
    {
        QFile f(m_program + "Tunevarium.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_runtime;
    QString m_program;
    QString m_build;
    bool m_ok = false;
};

class Watched
{
public:
    explicit Watched(std::unique_ptr<QProcess> p) : m_process(std::move(p)) {}
    ~Watched()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    QProcess &process() { return *m_process; }
    qint64 pid() const { return m_process->processId(); }

    // Waits until the error stream holds `text`.
    bool waitFor(const QString &text, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!output().contains(text)) {
            if (t.elapsed() > timeoutMs || m_process->state() == QProcess::NotRunning)
                return output().contains(text);
            m_process->waitForReadyRead(100);
        }
        return true;
    }
    // Everything the process wrote to its error stream so far.
    QString output()
    {
        m_seen += QString::fromUtf8(m_process->readAllStandardError());
        return m_seen;
    }

    bool endsWith(int signo, int timeoutMs = 10000)
    {
        ::kill(pid_t(pid()), signo);
        return m_process->waitForFinished(timeoutMs);
    }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_seen;
};

inline const char *kReady = "deferred start-up complete";

// Lines the running instance printed for the commands it carried out.
inline QStringList commandLines(const QString &output)
{
    QStringList lines;
    for (const QString &l : output.split('\n')) {
        if (l.contains("tunevarium.commands: command "))
            lines << l.mid(l.indexOf("command "));
    }
    return lines;
}
