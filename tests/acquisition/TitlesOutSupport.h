#pragma once

#include "ImportTestSupport.h"
#include "store/TitleUnpacker.h"

// A library whose titles are named by the test and can be exported through the real ZIP
// operations, with the TempTrash working folder the archive and save commands use.
class TitlesLibrary : public ImportLibrary, public TitleUnpacker
{
public:
    TitlesLibrary();
    ~TitlesLibrary() override;

    // Imports a MIDI file of these bytes under this title; answers its key.
    qint32 add(const QString &title, const QByteArray &bytes);
    // Ends with '/'.
    QString trash() const { return folder() + QStringLiteral("TempTrash/"); }

    bool unzipTitleFile(const QString &packedPath, const QString &folder,
                        QString &extractedPath) override;
    bool zipTitleFile(const QString &sourcePath, const QString &packedPath) override;

private:
    int m_files = 0;
};

// A distinct small MIDI file for each seed.
QByteArray titleBytes(int seed);
