#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

// A private PulseAudio server with a null sink named "tv": the desktop output path runs for
// real, and the sink's monitor records what reached it. It can be killed and started again on
// the same address, as a desktop's sound server restarts.
class PulseServer
{
public:
    explicit PulseServer(const QString &folder) : m_folder(folder) { start(); }
    ~PulseServer() { kill(); }

    void start()
    {
        // A killed server leaves its socket behind; the new one must be waited for.
        QFile::remove(socket());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_folder);
        env.insert("XDG_RUNTIME_DIR", m_folder);
        m_server.setProcessEnvironment(env);
        // The server's messages go to a file: a pipe nobody reads would stall it.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(logPath(), QIODevice::Append);
        m_server.start("pulseaudio",
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "-L", "module-null-sink sink_name=tv", "-L",
                        "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"});
        for (int i = 0; i < 100 && !QFileInfo::exists(socket()); ++i)
            QThread::msleep(50);
    }
    // As a crash would: the socket file stays behind.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    bool running() const
    {
        return m_server.state() != QProcess::NotRunning && QFileInfo::exists(socket());
    }
    QString address() const { return "unix:" + socket(); }
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QString socket() const { return m_folder + "/native"; }
    QString logPath() const { return m_folder + "/pulse.log"; }
    QString m_folder;
    QProcess m_server;
};

// Records the monitor of the server's sink into a file while it lives.
class MonitorRecorder
{
public:
    MonitorRecorder(const PulseServer &server, const QString &file) : m_file(file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", server.address());
        m_recorder.setProcessEnvironment(env);
        // To a file: a pipe nobody reads would stall the recorder.
        m_recorder.setStandardOutputFile(file);
        m_recorder.start("parec", {"--device=tv.monitor", "--format=s16le", "--rate=44100",
                                   "--channels=2", "--raw"});
    }
    ~MonitorRecorder() { finish(); }
    bool started() { return m_recorder.waitForStarted(5000); }
    void finish()
    {
        m_recorder.terminate();
        m_recorder.waitForFinished(5000);
    }
    // The recorded samples (16-bit stereo), once finished.
    QByteArray pcm() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static int loudest(const QByteArray &pcm)
    {
        const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
        int result = 0;
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            result = std::max(result, std::abs(int(samples[i])));
        return result;
    }

private:
    QString m_file;
    QProcess m_recorder;
};
