// Packing and unpacking figures for the ZIP operations, beside Info-ZIP's zip -9 and unzip on
// the same files: 1,000 MIDI-like files of 5 to 60 KB. Prints files/s and MB/s.
#include "QuietZipSink.h"
#include "zip/ZipOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Note events with running variation: compresses about as well as real MIDI files do.
QByteArray midiFile(int size, QRandomGenerator &random)
{
    // Each pass appends eight bytes, and the loop stops once the track is within 22 bytes of
    // `size`, which is the 18-byte header plus the 4-byte length. So the whole file is at least
    // `size` bytes and at most 7 more. `note` moves by -4 to +4 per event and is held between 36
    // and 84.
    QByteArray track;
    int note = 60;
    while (track.size() < size - 22) {
        note = qBound(36, note + int(random.bounded(9)) - 4, 84);
        track.append(char(random.bounded(8) * 12));
        track.append(char(0x90 | random.bounded(4)));
        track.append(char(note));
        track.append(char(50 + random.bounded(60)));
        track.append(char(random.bounded(6) * 24));
        track.append(char(0x80 | random.bounded(4)));
        track.append(char(note));
        track.append(char(0));
    }
    // The length is given explicitly because the literal holds NUL bytes, at which a length-less
    // QByteArray constructor would stop.
    QByteArray out("MThd\0\0\0\x06\0\x01\0\x01\x01\xe0MTrk", 18);
    // The track length is appended most significant byte first, after the header.
    const quint32 length = quint32(track.size());
    out.append(char(length >> 24)).append(char(length >> 16));
    out.append(char(length >> 8)).append(char(length));
    return out + track;
}

void line(const char *what, int files, qint64 bytes, qint64 ms)
{
    // A run that finishes within the millisecond counts as 1 ms, so the rates never divide by
    // zero; MB means 1e6 bytes.
    const double seconds = qMax<qint64>(ms, 1) / 1000.0;
    std::printf("%-46s %6lld ms %9.0f files/s %7.1f MB/s\n", what, static_cast<long long>(ms),
                files / seconds, bytes / seconds / 1e6);
}

// The time includes starting the process. A failed start or a nonzero exit is only reported on
// stderr, and the elapsed time is still returned, so that figure line is printed anyway.
qint64 runTimed(const QString &program, const QStringList &args, const QString &dir)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, args);
    // -1 waits without a timeout.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kFiles = 1000;
    QTemporaryDir dir;
    const QString in = dir.filePath("in");
    QDir().mkpath(in);
    // A fixed seed gives the same file sizes and contents on every run, so figures are comparable
    // between runs.
    QRandomGenerator random(2024);
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        // Sizes run from 5 KB up to just under 60 KB, since bounded() excludes its upper limit.
        const QByteArray data = midiFile(5 * 1024 + int(random.bounded(55 * 1024)), random);
        const QString name = QStringLiteral("%1/Tune %2.mid").arg(in).arg(i, 4, 10, QChar('0'));
        QFile file(name);
        // Exit code 2 means the test files could not be written; 1 means one of the timed
        // operations failed.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return 2;
        files.append(name);
        bytes += data.size();
    }
    std::printf("%d files, %.1f MB\n", kFiles, bytes / 1e6);

    QuietZipSink sink(ErrorEcho::Print);
    TZipOperations ops(sink);
    QElapsedTimer timer;

    timer.start();
    for (int i = 0; i < kFiles; ++i) {
        if (!ops.ZipTitleFile(files[i], dir.filePath("packed.zzz")))
            return 1;
    }
    line("ZipTitleFile, one packed title per file", kFiles, bytes, timer.elapsed());

    timer.restart();
    if (!ops.ZipFileList(files, dir.filePath("all.zip")))
        return 1;
    line("ZipFileList, one archive", kFiles, bytes, timer.elapsed());
    std::printf("%-46s %.1f MB\n", "  archive size",
                QFileInfo(dir.filePath("all.zip")).size() / 1e6);

    // Run inside `in` with "." and -r, so the members get names relative to that folder while
    // info.zip is written beside it.
    const qint64 zipMs = runTimed("zip", {"-9", "-q", dir.filePath("info.zip"), "-r", "."}, in);
    line("zip -9, one archive", kFiles, bytes, zipMs);
    std::printf("%-46s %.1f MB\n", "  archive size",
                QFileInfo(dir.filePath("info.zip")).size() / 1e6);

    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    // The timing covers opening and closing the archive as well as the extraction.
    timer.restart();
    if (!ops.AUZ1().open(dir.filePath("all.zip")))
        return 1;
    ops.AUZ1().setBaseFolder(out);
    const int extracted = int(ops.AUZ1().extractAll().size());
    ops.AUZ1().close();
    line("AUZ1 extractAll", extracted, bytes, timer.elapsed());

    const QString out2 = dir.filePath("out2");
    QDir().mkpath(out2);
    // The archive unpacked here is the one ZipFileList wrote, so both unpackers read the same
    // input; -j drops folder names and -o overwrites without asking.
    line("unzip -o -j", kFiles, bytes,
         runTimed("unzip", {"-q", "-o", "-j", dir.filePath("all.zip"), "-d", out2}, dir.path()));
    return 0;
}
