// Mails 100 titles (about 2 MB) as one compressed archive to a real SMTP server (aiosmtpd) on
// loopback, as the mail window does: pack, serialise, send. Prints the time taken and the
// longest stretch the event loop went without running (measured by a 2 ms timer).
#include "mail/MailComposer.h"
#include "mail/SmtpClient.h"
#include "zip/ZipOperations.h"
#include "zip/ZipProgressSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Runs the event loop whenever packing pumps, so the 2 ms timer can fire during it; it never
// cancels and shows no window or bar.
class PumpingSink : public TZipProgressSink
{
public:
    void pumpMessages() override { QCoreApplication::processEvents(); }
    bool cancelFlag() const override { return false; }
    bool isWindowVisible(Window) const override { return false; }
    bool isWindowCancelled(Window) const override { return false; }
    void startPercentBar(Window) override {}
    void setPercent(Window, int) override {}
    void showError(const QString &text, Sound) override
    {
        std::fprintf(stderr, "zip: %s\n", qPrintable(text));
    }
};

// A MIDI-like file: a header, then note events with some variety, so it packs like a title.
QByteArray titleBytes(int seed, int size)
{
    QRandomGenerator random{quint32(seed)};
    QByteArray b("MThd\0\0\0\x06\0\x01\0\x02\x01\xe0MTrk", 18);
    // After the 18-byte header, bytes are added four at a time until the size is reached, so
    // asking for 20,000 gives 18 + 4 × 4,996 = 20,002 bytes.
    while (b.size() < size) {
        b += char(random.bounded(0, 40));
        b += char(0x90 | random.bounded(0, 4));
        b += char(48 + random.bounded(0, 24));
        b += char(64 + random.bounded(0, 40));
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    quint16 port = 0;
    {
        // Listening on port 0 lets the system pick a free loopback port; the probe closes at the
        // end of the block so the server can take that port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QProcess server;
    server.start("/usr/bin/python3", {QStringLiteral(TV_SOURCE_DIR "/tests/mail/smtpserver.py"),
                                      QString::number(port), dir.path(), "plain"});
    // Waits up to 20 s for the first output and needs READY in what has arrived by then.
    if (!server.waitForReadyRead(20000) || !server.readAllStandardOutput().contains("READY")) {
        std::fprintf(stderr, "the SMTP server did not start\n");
        return 1;
    }

    const QString folder = dir.path() + "/TempMail/";
    QDir().mkpath(folder);
    QList<MailAttachmentLine> lines;
    qint64 total = 0;
    for (int i = 0; i < 100; ++i) {
        const QString path = folder + QString("Title %1.mid").arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray bytes = titleBytes(i, 20000);
        // total counts the bytes actually written: 100 × 20,002 = 2,000,200.
        total += f.write(bytes);
        lines.append({"Bench", "Artist", QString("Title %1").arg(i), path});
    }

    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer tick;
    // Each timeout records the time since the previous one; the timer fires only while the event
    // loop runs, so the largest gap is the longest stall.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = qMax(longestStall, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start(2);

    PumpingSink sink;
    TZipOperations zip(sink);
    TmsMessage message;
    message.Sender = {"Bench", "bench@x.org"};
    message.Recipients = {{QString(), "to@y.org"}};
    message.Subject = "100 titles";
    message.Body = QStringList{"The titles."};
    TmsSMTP client;
    client.Server = "127.0.0.1:" + QString::number(port);
    client.MailMessage = &message;

    QElapsedTimer clock;
    clock.start();
    // The stall clock starts with the work, so the first gap counts from there.
    sinceTick.start();
    // An empty string means the files were attached and the message is ready for Send.
    const QString problem = attachMailFiles(message, lines, MailPacking::Archive, folder, zip);
    client.Send();
    const qint64 elapsed = clock.elapsed();
    // The stretch after the last tick is counted too, since Send may end without the loop running
    // again.
    longestStall = qMax(longestStall, sinceTick.elapsed());
    // The server is stopped before the result is checked, so it does not outlive a failed run.
    server.kill();
    server.waitForFinished();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    // value(0) yields an empty attachment, printed as 0 MB, when none was added.
    std::printf("mailed 100 titles (%.2f MB) as a %.2f MB archive in %lld ms; longest event-loop "
                "stall %lld ms\n",
                total / 1048576.0, message.Attachments.value(0).data.size() / 1048576.0, elapsed,
                longestStall);
    return 0;
}
