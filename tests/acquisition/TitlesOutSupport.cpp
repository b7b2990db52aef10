/*
 * Builds a test library whose titles come from generated MIDI files, and lets the library's store
 * pass its ZIP export work back to this object, which hands each call on to the zip helper. The
 * constructor creates the TempTrash folder and registers this object with the store. The
 * destructor unregisters it, so the store never keeps a pointer to a destroyed library.
 */
#include "TitlesOutSupport.h"

#include "zip/ZipTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TitlesLibrary::TitlesLibrary()
{
    QDir().mkpath(trash());
    dmm2.store().setExportSupport(this, trash());
}

TitlesLibrary::~TitlesLibrary()
{
    dmm2.store().setExportSupport(nullptr, QString());
}

qint32 TitlesLibrary::add(const QString &title, const QByteArray &bytes)
{
    // ++m_files numbers the files 1, 2, 3 and so on, so two titles that share a name still get
    // separate source files.
    const QString path = file(QStringLiteral("titles/%1.mid").arg(++m_files), bytes);
    const QString status = pipeline->ImportFile(path, title, QStringLiteral("Windows default"),
                                                QStringLiteral("Unknown"), path, ImportMode::Silent,
                                                DuplicateCheck::Off);
    EXPECT_EQ(status.toStdString(), "OK");
    return pipeline->lastAddedKey();
}

bool TitlesLibrary::unzipTitleFile(const QString &packedPath, const QString &folder,
                                   QString &extractedPath)
{
    return zip->UnzipTitleFile(packedPath, folder, extractedPath);
}

bool TitlesLibrary::zipTitleFile(const QString &sourcePath, const QString &packedPath)
{
    return zip->ZipTitleFile(sourcePath, packedPath);
}

QByteArray titleBytes(int seed)
{
    // Seed 1 gives midiBytes(3097, 1) and seed 2 gives midiBytes(3194, 2), so each seed yields
    // different bytes.
    return midiBytes(3000 + 97 * seed, seed);
}
