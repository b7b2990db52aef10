/*
 * Helpers that let the ZIP tests check archives against outside programs and build fixture data.
 * runPeer runs a program to completion and captures its exit code and output. The fixture-script
 * and inspectArchive helpers build on it to run the Python script and parse the JSON it prints.
 * writeFile, readFile and sha256Hex move bytes to and from disk and fingerprint them. midiBytes
 * builds repeatable MIDI-shaped content from a seed.
 */
#include "ZipTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

PeerRun runPeer(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    PeerRun run;
    // Waits up to two minutes. waitForFinished also returns false when the program never started,
    // so a missing peer lands here too. In that case err carries the reason, exitCode stays -1 and
    // out stays empty.
    if (!process.waitForFinished(120000)) {
        run.err = "did not finish: " + process.errorString().toUtf8();
        process.kill();
        // Waits again after the kill so that the process is reaped before the QProcess is
        // destroyed.
        process.waitForFinished();
        return run;
    }
    // A crash gives -1 rather than whatever exitCode() holds, so a test expecting 0 cannot pass on
    // a crashed peer.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString fixtureScript()
{
    return QStringLiteral(TV_ZIP_FIXTURE_SCRIPT);
}

PeerRun runFixtureScript(const QStringList &args)
{
    return runPeer("/usr/bin/python3", QStringList{fixtureScript()} + args);
}

QJsonObject inspectArchive(const QString &archive)
{
    const PeerRun run = runFixtureScript({"inspect", archive});
    // EXPECT rather than ASSERT, so the test goes on. If the run fails or prints no valid JSON,
    // fromJson gives a null document and the caller gets an empty object.
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return QJsonDocument::fromJson(run.out).object();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates any missing parent folders first. The ASSERTs below only return from this helper,
    // not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray midiBytes(int size, int seed)
{
    // The same seed always gives the same bytes.
    QRandomGenerator random(quint32(seed) + 1);
    QByteArray track;
    // The 22 reserved bytes are the 18 fixed bytes plus the 4-byte length added below. Each pass
    // adds 8 bytes, so the total can overshoot by up to 7. For size 100 the loop stops at 80 track
    // bytes, giving 102 in all. Below 22 no events are written.
    while (track.size() < size - 22) {
        // Each pass writes one note-on/note-off pair for the same note (48 to 71), each pair
        // preceded by its own delta time.
        const char note = char(48 + random.bounded(24));
        track.append(char(random.bounded(4) * 24));
        track.append(char(0x90));
        track.append(note);
        track.append(char(64 + random.bounded(40)));
        track.append(char(random.bounded(3) * 48 + 12));
        track.append(char(0x80));
        track.append(note);
        track.append(char(0));
    }
    QByteArray out("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    const quint32 length = quint32(track.size());
    // The track length is written big-endian, most significant byte first.
    out.append(char(length >> 24)).append(char(length >> 16));
    out.append(char(length >> 8)).append(char(length));
    return out + track;
}
