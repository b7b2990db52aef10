/*
 * Plays the built-in GM and GS reset MIDI files through a TMyMidi before a title starts.
 * playResets copies each non-empty resource to a scratch file in trashFolder and picks the order
 * from the setting. It hands each path to playOne, which blocks while pumping Qt events until
 * playback ends or closing answers true, and then deletes both scratch files.
 */
#include "playback/SynthReset.h"

#include "midi/MidiData.h"
#include "playback/MyMidi.h"

#include <QCoreApplication>
#include <QFile>

#include <stdexcept>

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/resets/") + name);
    // A resource that cannot be opened yields an empty array; playResets then writes no scratch
    // file for it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeScratch(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure; playResets ignores the result.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

void playOne(TMyMidi &midi, const QString &path, const std::function<bool()> &closing)
{
    // An empty path lets GMOnly and GSOnly play only one file, since the other slot stays empty.
    if (path.isEmpty() || !QFile::exists(path))
        return;
    std::int64_t size = 0;
    // Only a file for which MidiFileKind returns 1 is played; any other result skips it without
    // touching midi.
    if (MidiFileKind(QFile::encodeName(path).toStdString(), size) != 1)
        return;
    try {
        midi.setMidiFile(path);
        midi.open();
        midi.play();
        // Polls the mode, processing events for up to 5 ms between checks, so the window stays
        // responsive while the call blocks.
        for (;;) {
            const TMidiMode mode = midi.mode();
            if (mode != mmPlaying && mode != mmSeeking)
                break;
            if (closing && closing())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        midi.stop();
    } catch (const std::runtime_error &) {
        // A reset that cannot play leaves the synthesizer as it was; the title starts anyway.
    }
    // Runs after a caught runtime_error too, so the component is closed on both paths.
    midi.close();
}

} // namespace

QByteArray gmResetFile()
{
    return resource(QStringLiteral("GMRESET"));
}

QByteArray gsResetFile()
{
    return resource(QStringLiteral("GSRESET"));
}

void playResets(TMyMidi &midi, TResetSetting setting, const QString &trashFolder,
                const std::function<bool()> &closing)
{
    if (setting == TResetSetting::None)
        return;
    // trashFolder is joined without a separator, so it must end with '/'.
    const QString gmPath = trashFolder + QStringLiteral("M.dat");
    const QString gsPath = trashFolder + QStringLiteral("S.dat");
    const QByteArray gm = gmResetFile();
    const QByteArray gs = gsResetFile();
    if (!gm.isEmpty())
        writeScratch(gmPath, gm);
    if (!gs.isEmpty())
        writeScratch(gsPath, gs);

    QString first;
    QString second;
    switch (setting) {
    case TResetSetting::GMThenGS:
        first = gmPath;
        second = gsPath;
        break;
    case TResetSetting::GSThenGM:
        first = gsPath;
        second = gmPath;
        break;
    case TResetSetting::GMOnly:
        first = gmPath;
        break;
    case TResetSetting::GSOnly:
        second = gsPath;
        break;
    case TResetSetting::None:
        break;
    }
    playOne(midi, first, closing);
    playOne(midi, second, closing);
    // Both paths are removed whatever the setting or write result; removing a file that is not
    // there does no harm.
    QFile::remove(gmPath);
    QFile::remove(gsPath);
}
