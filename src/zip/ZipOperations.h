#pragma once

#include "zip/ZipProgressSink.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QStringList>

// What one ZipFileList call did with the files it was given.
struct TZipListReport
{
    int added = 0;
    int alreadyPresent = 0; // names the archive held already; those members were kept
    QStringList failed;     // one line per file that could not be added, with the reason
};

// The ZIP writer and reader of the main window and the operations built on them. A packed title
// is an archive with one member, "AAATune.TTT", holding the title's MIDI file byte for byte.
// The writer and the reader serve one operation at a time. The sink must outlive this object.
class TZipOperations
{
public:
    explicit TZipOperations(TZipProgressSink &sink);

    TZipWriter &AZ1() { return m_writer; }
    TZipReader &AUZ1() { return m_reader; }

    // Replaces packedPath with an archive holding source under its bare name. False (and no
    // packed file) when the source cannot be read or the archive cannot be written.
    bool ZipTitleFile(const QString &source, const QString &packedPath);

    // Extracts the one member of a packed title into destinationFolder and sets extractedPath
    // to the file written. An empty file: beep, error "0 bytes in archive!", false. A packed
    // title with other than one member: error "Valid archive format but N files in archive",
    // true with extractedPath empty, since nothing was extracted. A file that is no intact
    // archive, or a member that cannot be extracted: an error naming the cause, false.
    bool UnzipTitleFile(const QString &packedPath, const QString &destinationFolder,
                        QString &extractedPath);

    // Writes the files into one archive, each under its bare name, adding to an archive that
    // exists. The name gets ".zip" unless its upper-case form contains ".ZIP". False for an
    // empty list, when writing fails or is aborted (the archive is then unchanged), or when no
    // archive exists afterwards because none of the files could be added.
    bool ZipFileList(const QStringList &files, const QString &archiveName);
    const TZipListReport &lastListReport() const { return m_listReport; }

    // The progress handlers of the writer and the reader.
    void AZ1ArchiveProgress(int percent, bool &abort);
    void AUZ1ArchiveProgress(int percent, bool &abort);

private:
    void archiveProgress(TZipProgressSink::Window window, int percent, bool &abort);

    TZipProgressSink &m_sink;
    TZipWriter m_writer;
    TZipReader m_reader;
    TZipListReport m_listReport;
};
