/*
 * Builds the fixtures the import tests share: a scripted host whose archive window runs the
 * pipeline's member import while it is shown, and a library in a temporary folder with categories,
 * performers, the music store, zip operations and the import pipeline wired to each other. It also
 * builds small MIDI byte images.
 */
#include "ImportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

std::optional<QString> ScriptedHost::runArchiveWindow(const ArchiveJob &job)
{
    // The job is recorded and the import runs synchronously, so a test can inspect both once the
    // call returns; duringArchive runs first, while the window counts as visible.
    jobs << job;
    // The window runs the member import while it is shown, as the real one does.
    windowShown = true;
    if (duringArchive)
        duringArchive();
    QString status;
    pipeline->ImportArchiveMembers(job.path, ImportMode::Silent, status,
                                   job.checkDuplicates ? DuplicateCheck::On : DuplicateCheck::Off);
    windowShown = false;
    // The pipeline's status string is returned as is, so this host never answers nullopt.
    return status;
}

ImportLibrary::ImportLibrary()
{
    // The TempZips folder must exist before the pipeline is handed it as its temporary folder.
    QDir().mkpath(folder() + "TempZips");
    categories = std::make_unique<TCatList>(folder());
    categories->load();
    dmm2.setCategories(categories.get());
    dmm2.loadPerformers(folder());
    // The store is attached only after the categories are loaded, and opened once both lists know
    // it.
    categories->setStore(&dmm2.store());
    dmm2.store().open(folder() + "Music");
    zip = std::make_unique<TZipOperations>(host);
    pipeline = std::make_unique<TImportPipeline>(dmm2, *categories, *zip, host, folder(),
                                                 folder() + "TempZips/");
    // Without this back pointer runArchiveWindow could not reach the pipeline.
    host.pipeline = pipeline.get();
}

ImportLibrary::~ImportLibrary()
{
    // The destructor body runs before any member is destroyed, so the store is released while the
    // temporary folder still exists.
    dmm2.store().release();
}

QString ImportLibrary::file(const QString &relative, const QByteArray &bytes) const
{
    const QString path = folder() + "in/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QString ImportLibrary::import(const QString &path, ImportMode mode, DuplicateCheck duplicates,
                              const QString &category, const QString &artist)
{
    return pipeline->ImportFile(path, QFileInfo(path).fileName(), category, artist, path, mode,
                                duplicates);
}

QList<TitleRec> ImportLibrary::titles()
{
    QList<TitleRec> out;
    TMyDB &store = dmm2.store();
    for (int position = 1; position <= store.count(); ++position) {
        TitleRec rec;
        if (store.getRecordAt(position, rec) && rec.live)
            out << rec;
    }
    return out;
}

QByteArray smallSmf()
{
    QByteArray track;
    for (int i = 0; i < 60; ++i)
        track.append("\x00\x90\x3c\x40\x08\x80\x3c\x00", 8);
    track.append("\x00\xff\x2f\x00", 4);
    QByteArray out("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
    char length[4];
    // The track length is stored big-endian after "MTrk".
    qToBigEndian(quint32(track.size()), length);
    return out + QByteArray(length, 4) + track;
}

QByteArray riffMidi()
{
    const QByteArray smf = smallSmf();
    char size[4];
    QByteArray body("RMIDdata", 8);
    // RIFF sizes are little-endian: the 506-byte file gives a 518-byte body, and that body size is
    // written after "RIFF".
    qToLittleEndian(quint32(smf.size()), size);
    body += QByteArray(size, 4) + smf;
    qToLittleEndian(quint32(body.size()), size);
    return "RIFF" + QByteArray(size, 4) + body;
}

QByteArray corruptedSmf()
{
    return QByteArray("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\x7f\xff\xff\xff\0\x90\x40", 25);
}
